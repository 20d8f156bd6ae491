"""Test mode in the real program: demo records every three seconds, posted to a loopback
dashboard and shown on the Live Status tab, while UDP datagrams are dropped unread."""
import socket
import time
from urllib.parse import unquote_plus

from harness import (DEMO_SOURCE, LOGGER_STATE, Dashboard, base_settings, form_fields, free_port,
                     send_udp, wait_until)

APP_TAB = 6
DUMP = "vantrel-udp-last.xml"
DEMO_SOURCE_LOGGER_TEXT = "Test mode ON \u2014 ignoring UDP"

DEMO = [
    ("14.074", "20m", "FT8", "Is calling"),
    ("7.130", "40m", "SSB", "Is searching"),
]


def radio_datagram(freq_10hz, mode, radio):
    return (f"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<RadioInfo><app>N1MM</app>"
            f"<RadioNr>1</RadioNr><Freq>{freq_10hz}</Freq><Mode>{mode}</Mode>"
            f"<RadioName>{radio}</RadioName><IsRunning>False</IsRunning></RadioInfo>").encode()


def fields(post):
    return {k: unquote_plus(v) for k, v in form_fields(post["body"])}


def live(app):
    return app.live_status()


def expect_demo(values, row):
    freq, band, mode, op_status = DEMO[row]
    assert (values["freq"], values["band"], values["mode"], values["op_status"]) == \
        (freq, band, mode, op_status)
    assert values["radio"] == "Test N1MM"
    assert values["mycall"] == "QX7KB"
    assert values["opcall"] == "TEST"
    assert values["call"] == "DL1ABC"
    assert values["contestname"] == "CQ WW DX"


def test_demo_records_replace_udp_until_test_mode_ends(session):
    dashboard = Dashboard()
    try:
        port = free_port(socket.SOCK_DGRAM)
        session.write_settings(base_settings(port, wp__enabled=1, wp__url=dashboard.url,
                                             wp__id="demo", wp__api_key="demo-key", wp__interval=1))
        app = session.start()
        listening = f"Listening on 127.0.0.1:{port}"
        app.wait_text(LOGGER_STATE, listening, timeout=20)

        # A datagram before test mode is dumped, shown and posted as usual.
        before = radio_datagram(352000, "CW", "UdpRig")
        send_udp(port, before)
        wait_until(lambda: session.dump(DUMP) == before, 10, message="the first dump")
        wait_until(lambda: live(app)["freq"] == "3.520", 10, message="the UDP record shown")
        baseline = len(dashboard.wait_posts(1))
        assert fields(dashboard.posts()[-1])["freq"] == "3.520"

        # Ticking the box: the first demo record at once, each next one three seconds later.
        # The demo source's clock starts when the click lands, after "ticked", and every post
        # leaves after its record was made, so the k-th record's post comes at least 3k s after
        # "ticked" however busy the machine; how soon after is up to the Poster's one-second
        # spacing and the machine, so the time-outs are generous.
        app.tab(APP_TAB)
        ticked = time.monotonic()
        app.click(DEMO_SOURCE)
        posts = dashboard.wait_posts(baseline + 1, timeout=30)
        first = posts[baseline]
        first_fields = fields(first)
        expect_demo(first_fields, 0)
        assert first_fields["app"] == "N1MM"
        app.wait_text(LOGGER_STATE, DEMO_SOURCE_LOGGER_TEXT, timeout=30)

        posts = dashboard.wait_posts(baseline + 2, timeout=30)
        expect_demo(fields(posts[baseline + 1]), 1)
        assert posts[baseline + 1]["time"] - ticked >= 2.95

        # A datagram during test mode changes neither the status nor the dump file.
        send_udp(port, radio_datagram(1012000, "RTTY", "Ignored"))
        time.sleep(1.5)
        assert session.dump(DUMP) == before
        shown = live(app)
        assert shown["freq"] != "10.120" and shown["radio"] == "Test N1MM"

        # The seven rows repeat: the eighth record equals the first. One post per record: the
        # records come every 3 s, the Poster may post every second.
        posts = dashboard.wait_posts(baseline + 8, timeout=90)
        assert posts[baseline + 7]["body"] == first["body"]
        assert len({p["body"] for p in posts[baseline:baseline + 7]}) == 7
        assert posts[baseline + 7]["time"] - ticked >= 7 * 3 - 0.05

        # Unticked between two records: none follows. The label changes once the demo source
        # has ended, so the record shown then is the last one there is.
        app.click(DEMO_SOURCE)
        app.wait_text(LOGGER_STATE, listening, timeout=30)
        last = live(app)
        assert last["radio"] == "Test N1MM"
        time.sleep(4)
        assert live(app) == last
        # Its post may still have been on its way when the box was unticked.
        wait_until(lambda: fields(dashboard.posts()[-1])["freq"] == last["freq"], 10,
                   message="the last record's post")
        count = len(dashboard.posts())
        time.sleep(4)
        assert len(dashboard.posts()) == count

        # UDP is read again.
        after = radio_datagram(1412300, "SSB", "UdpRig")
        send_udp(port, after)
        wait_until(lambda: session.dump(DUMP) == after, 10, message="the dump after test mode")
        wait_until(lambda: live(app)["freq"] == "14.123", 10, message="the UDP record shown again")
        assert app.exit() == 0
    finally:
        dashboard.close()


def test_test_mode_is_off_after_a_restart(session):
    port = free_port(socket.SOCK_DGRAM)
    session.write_settings(base_settings(port))
    app = session.start()
    app.tab(APP_TAB)
    app.click(DEMO_SOURCE)
    app.wait_text(LOGGER_STATE, DEMO_SOURCE_LOGGER_TEXT)
    assert app.check(DEMO_SOURCE) == 1
    # A save restarts the receiver; the label keeps saying that datagrams are dropped.
    app.save()
    wait_until(lambda: len([m for _, m in session.log_events()
                            if m.startswith("UDP receiver listening on")]) >= 2, 30,
               message="the receiver listening again")
    # The receiver tells the window with a posted message; give the window a moment for it.
    time.sleep(1)
    assert app.text(LOGGER_STATE) == DEMO_SOURCE_LOGGER_TEXT
    assert app.exit() == 0
    assert "test" not in session.settings_text().lower()
    session.processes.clear()

    app = session.start()
    assert app.check(DEMO_SOURCE) == 0
    app.wait_text(LOGGER_STATE, f"Listening on 127.0.0.1:{port}", timeout=20)
    send_udp(port, radio_datagram(700000, "CW", "Rig"))
    wait_until(lambda: session.dump(DUMP) is not None, 10, message="a dump: UDP is not dropped")
