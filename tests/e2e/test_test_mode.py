"""Test mode in the real program: demo records every three seconds, posted to a loopback
dashboard and shown on the Live Status tab, while UDP datagrams are dropped unread."""
import socket
import time
from urllib.parse import unquote_plus

from harness import TEST_MODE, Dashboard, base_settings, form_fields, free_port, send_udp, wait_until

APP_TAB = 5
UDP_STATE = (24, 180)
DUMP = "vantrel-udp-last.xml"
TEST_MODE_ON = "Test mode ON \u2014 ignoring UDP"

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
        app.wait_label_at(*UDP_STATE, listening, timeout=20)

        # A datagram before test mode is dumped, shown and posted as usual.
        before = radio_datagram(352000, "CW", "UdpRig")
        send_udp(port, before)
        wait_until(lambda: session.dump(DUMP) == before, 10, message="the first dump")
        wait_until(lambda: live(app)["freq"] == "3.520", 10, message="the UDP record shown")
        baseline = len(dashboard.wait_posts(1))
        assert fields(dashboard.posts()[-1])["freq"] == "3.520"

        # Ticking the box: the first demo record at once, the next three seconds later.
        app.tab(APP_TAB)
        ticked = time.monotonic()
        app.click(TEST_MODE)
        posts = dashboard.wait_posts(baseline + 1, timeout=10)
        first = posts[baseline]
        assert first["time"] - ticked < 5
        first_fields = fields(first)
        expect_demo(first_fields, 0)
        assert first_fields["app"] == "N1MM"
        app.wait_label_at(*UDP_STATE, TEST_MODE_ON)

        posts = dashboard.wait_posts(baseline + 2, timeout=10)
        gap = posts[baseline + 1]["time"] - first["time"]
        assert 2.5 <= gap <= 4.5, gap
        expect_demo(fields(posts[baseline + 1]), 1)

        # A datagram during test mode changes neither the status nor the dump file.
        send_udp(port, radio_datagram(1012000, "RTTY", "Ignored"))
        time.sleep(1.5)
        assert session.dump(DUMP) == before
        shown = live(app)
        assert shown["freq"] in ("7.130", "21.025") and shown["radio"] == "Test N1MM"

        # The seven rows repeat: the eighth record equals the first.
        posts = dashboard.wait_posts(baseline + 8, timeout=30)
        assert posts[baseline + 7]["body"] == first["body"]
        assert len({p["body"] for p in posts[baseline:baseline + 7]}) == 7

        # Untick right after a record, long before the next one is due: no record follows.
        app.click(TEST_MODE)
        app.wait_label_at(*UDP_STATE, listening, timeout=10)
        stopped_at = len(dashboard.posts())
        assert stopped_at == baseline + 8
        time.sleep(4)
        assert len(dashboard.posts()) == stopped_at
        shown = live(app)
        assert shown["freq"] == "14.074" and shown["radio"] == "Test N1MM"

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
    app.click(TEST_MODE)
    app.wait_label_at(*UDP_STATE, TEST_MODE_ON)
    assert app.check(TEST_MODE) == 1
    # A save restarts the receiver; the label keeps saying that datagrams are dropped.
    app.save()
    time.sleep(2)
    assert app.label_at(*UDP_STATE) == TEST_MODE_ON
    assert app.exit() == 0
    assert "test" not in session.settings_text().lower()
    session.processes.clear()

    app = session.start()
    assert app.check(TEST_MODE) == 0
    app.wait_label_at(*UDP_STATE, f"Listening on 127.0.0.1:{port}", timeout=20)
    send_udp(port, radio_datagram(700000, "CW", "Rig"))
    wait_until(lambda: session.dump(DUMP) is not None, 10, message="a dump: UDP is not dropped")
