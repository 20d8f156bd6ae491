"""Logger datagrams over UDP reach both dashboards; the receiver's states and the dump file."""
import socket
import time

from harness import (SERVICE_PORT, LOGGER_ENABLE, LOGGER_STATE, Dashboard, base_settings, form_fields,
                     free_port, send_udp, wait_until)
import pytest

RADIO_1 = (b'<?xml version="1.0" encoding="utf-8"?>\r\n'
           b"<RadioInfo>\r\n  <app>N1MM</app>\r\n  <StationName>SHACK-PC</StationName>\r\n"
           b"  <RadioNr>1</RadioNr>\r\n  <Freq>1407400</Freq>\r\n  <TXFreq>1407400</TXFreq>\r\n"
           b"  <Mode>USB</Mode>\r\n  <MyCall>QX7KB</MyCall>\r\n  <OpCall>QX7KB</OpCall>\r\n"
           b"  <IsRunning>False</IsRunning>\r\n  <RadioName>IC 7300</RadioName>\r\n"
           b"  <call>DL1ABC</call>\r\n  <contestname>CQ-WW/DX</contestname>\r\n</RadioInfo>")

RADIO_2 = (b"<RadioInfo><RadioNr>2</RadioNr><Freq>703000</Freq><Mode>CW</Mode>"
           b"<IsRunning>True</IsRunning><RadioName>K3</RadioName><call>OK1XYZ</call></RadioInfo>")

CONTACT = (b"<contactinfo><app>N1MM</app><contestname>ARRL-DX</contestname><mycall>QX7KB</mycall>"
           b"<call>W1AW</call><band>20</band><mode>USB</mode></contactinfo>")

RADIO_1_FORM = [
    ("freq", "14.074"), ("band", "20m"), ("mode", "USB"), ("mycall", "QX7KB"), ("opcall", "QX7KB"),
    ("radio", "IC+7300"), ("radio_label", "IC+7300"), ("op_status", "Is+searching"), ("locator", ""),
    ("location", ""), ("call", "DL1ABC"), ("contestname", "CQ-WW%2FDX"), ("app", "N1MM"),
]


@pytest.fixture
def dashboards():
    corvanta = Dashboard(port=SERVICE_PORT)
    wp = Dashboard()
    yield corvanta, wp
    corvanta.close()
    wp.close()


def settings_for(udp_port, wp_url, **extra):
    return base_settings(udp_port, corvanta__enabled=1, corvanta__id="cv-1", corvanta__api_key="CVKEY",
                         wp__enabled=1, wp__url=wp_url + "/hook/", wp__id="wp 7&x=1", wp__api_key="WP KEY",
                         **extra)


def test_datagrams_reach_both_dashboards(session, dashboards):
    corvanta, wp = dashboards
    port = free_port(socket.SOCK_DGRAM)
    session.write_settings(settings_for(port, wp.url))
    app = session.start()
    wait_until(lambda: app.text(LOGGER_STATE) == f"Listening on 127.0.0.1:{port}", 15, message="listening")
    assert corvanta.posts() == [] and wp.posts() == []

    send_udp(port, RADIO_1)
    first_cv = corvanta.wait_posts(1)[0]
    first_wp = wp.wait_posts(1)[0]
    assert first_cv["path"] == "/?station_update=cv-1"
    assert form_fields(first_cv["body"]) == RADIO_1_FORM + [("api_key", "CVKEY")]
    assert first_cv["headers"]["Content-Type"] == "application/x-www-form-urlencoded"
    assert first_cv["headers"]["User-Agent"] == "Vantrel/1.0"
    # The ID is encoded like a form value, so it cannot add query parameters.
    assert first_wp["path"] == "/hook/?station_update=wp+7%26x%3D1"
    assert form_fields(first_wp["body"]) == RADIO_1_FORM + [("api_key", "WP+KEY")]
    wait_until(lambda: session.dump("vantrel-udp-last.xml") == RADIO_1, 10,
               message="the dump of the newest datagram")

    # A second radio with a new call is posted at once, merged behind the first.
    send_udp(port, RADIO_2)
    merged = corvanta.wait_posts(2)[1]
    fields = dict(form_fields(merged["body"]))
    keys = [k for k, _ in form_fields(merged["body"])]
    assert keys[12:] == ["app", "radios", "freq2", "band2", "mode2", "radio2", "radio2_label",
                         "op_status2", "api_key"]
    assert (fields["freq"], fields["radio"], fields["call"]) == ("14.074", "IC+7300", "OK1XYZ")
    assert (fields["radios"], fields["freq2"], fields["band2"], fields["mode2"]) == ("2", "7.030", "40m", "CW")
    assert (fields["radio2"], fields["radio2_label"], fields["op_status2"]) == ("K3", "K3", "Is+calling")
    wait_until(lambda: session.dump("vantrel-udp-last.xml") == RADIO_2, 10,
               message="the dump of the newest datagram")
    # Each dashboard's one-second gap runs from the end of its own last post, so the WP post
    # may come a moment after the Corvanta one: a contact sent before it would be merged into it.
    assert dict(form_fields(wp.wait_posts(2)[1]["body"]))["call"] == "OK1XYZ"

    # A contact with a new call: call and contest name change, the rest stays.
    send_udp(port, CONTACT)
    contact = dict(form_fields(corvanta.wait_posts(3)[2]["body"]))
    assert (contact["call"], contact["contestname"], contact["freq"]) == ("W1AW", "ARRL-DX", "14.074")
    wp.wait_posts(3)
    assert app.last_post_labels() == ["Last post: OK", "Last post: OK"]


def test_failed_replies_show_failed_and_empty_datagram_keeps_listening(session, dashboards):
    corvanta, wp = dashboards
    corvanta.status, wp.status = 401, 500
    port = free_port(socket.SOCK_DGRAM)
    session.write_settings(settings_for(port, wp.url))
    app = session.start()
    wait_until(lambda: app.text(LOGGER_STATE).startswith("Listening"), 15, message="listening")

    send_udp(port, RADIO_1)
    corvanta.wait_posts(1)
    wp.wait_posts(1)
    wait_until(lambda: app.last_post_labels() == ["Last post: FAILED", "Last post: FAILED"], 10,
               message="both posts reported as failed")

    # An empty datagram from anyone must not switch the receiver off.
    send_udp(port, b"")
    time.sleep(0.5)
    assert app.text(LOGGER_STATE) == f"Listening on 127.0.0.1:{port}"
    corvanta.status, wp.status = 200, 204
    send_udp(port, RADIO_2)
    corvanta.wait_posts(2)
    wp.wait_posts(2)
    wait_until(lambda: app.last_post_labels() == ["Last post: OK", "Last post: OK"], 10,
               message="both posts reported as OK")
    wait_until(lambda: session.dump("vantrel-udp-last.xml") == RADIO_2, 10,
               message="the dump of the newest datagram")


def test_port_held_exclusively_then_bound_again(session):
    port = free_port(socket.SOCK_DGRAM)
    holder = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    holder.bind(("127.0.0.1", port))
    session.write_settings(base_settings(port))
    app = session.start()
    try:
        wait_until(lambda: app.text(LOGGER_STATE) == f"Error: cannot bind port {port}", 15, message="bind error")
        assert app.check(LOGGER_ENABLE) == 1
    finally:
        holder.close()
    # Unticking and ticking starts a fresh receiver, which joins the one that ended.
    app.click(LOGGER_ENABLE)
    wait_until(lambda: app.check(LOGGER_ENABLE) == 0, 10, message="box unticked")
    app.click(LOGGER_ENABLE)
    wait_until(lambda: app.text(LOGGER_STATE) == f"Listening on 127.0.0.1:{port}", 15, message="bound again")
    assert app.exit() == 0


def test_stop_while_waiting_returns_at_once(session):
    port = free_port(socket.SOCK_DGRAM)
    session.write_settings(base_settings(port))
    app = session.start()
    wait_until(lambda: app.text(LOGGER_STATE).startswith("Listening"), 15, message="listening")
    # No datagram comes, so a receiver that waited for one would never stop; the bound is a
    # time-out a busy machine keeps.
    app.click(LOGGER_ENABLE)
    wait_until(lambda: app.text(LOGGER_STATE) == "Stopped", 30, interval=0.05, message="stopped")
    session.wait_log("UDP receiver stopped", message="the receiver's end")
    # The port is free again: the socket was closed.
    probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    probe.bind(("127.0.0.1", port))
    probe.close()
    assert app.exit() == 0
