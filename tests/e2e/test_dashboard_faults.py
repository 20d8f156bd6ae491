"""Dashboards that hang or fail: bounded waits, a second try one interval later, a prompt exit."""
import socket
import time

from harness import (SERVICE_PORT, Dashboard, SilentServer, base_settings, free_port, send_udp,
                     wait_until)
import pytest

RADIO = (b"<RadioInfo><app>N1MM</app><RadioNr>1</RadioNr><Freq>1407400</Freq><Mode>USB</Mode>"
         b"<MyCall>QX7KB</MyCall><RadioName>IC 7300</RadioName><call>DL1ABC</call></RadioInfo>")
NEW_CALL = RADIO.replace(b"DL1ABC", b"OK1XYZ")


def last_post_labels(app):
    return [c["text"] for c in app.children() if c["text"].startswith("Last post:")]


@pytest.fixture
def servers():
    corvanta = SilentServer(SERVICE_PORT)
    wp = Dashboard(status=500)
    yield corvanta, wp
    corvanta.close()
    wp.close()


def test_silent_dashboard_fails_fast_failed_post_goes_again_exit_is_prompt(session, servers):
    corvanta, wp = servers
    port = free_port(socket.SOCK_DGRAM)
    session.write_settings(base_settings(
        port, corvanta__enabled=1, corvanta__id="cv-1", corvanta__api_key="CVKEY",
        wp__enabled=1, wp__url=wp.url, wp__id="wp-1", wp__api_key="WPKEY", wp__interval=5))
    app = session.start()
    wait_until(lambda: app.label_at(24, 180).startswith("Listening"), 15, message="listening")

    sent = time.monotonic()
    send_udp(port, RADIO)
    # The silent Corvanta dashboard holds the pass for no more than its time limit.
    first = wp.wait_posts(1, timeout=5)[0]
    assert first["time"] - sent < 5
    wait_until(lambda: last_post_labels(app)[0] == "Last post: FAILED",
               5 - (time.monotonic() - sent), interval=0.2,
               message="the silent dashboard's post reported as failed")
    assert corvanta.accepted() == 1

    # The WP dashboard answered 500: with no new datagram the same state goes out once more
    # one interval (5 s) later, and only once.
    wp.status = 200
    second = wp.wait_posts(2, timeout=12)[1]
    assert 4.5 <= second["time"] - first["time"] <= 8
    assert second["body"] == first["body"]
    wait_until(lambda: last_post_labels(app)[1] == "Last post: OK", 5,
               message="the second try's OK")
    time.sleep(6)
    assert len(wp.posts()) == 2

    # A new call goes to the silent dashboard at once; exit while that post hangs.
    send_udp(port, NEW_CALL)
    wait_until(lambda: corvanta.accepted() == 2, 5, interval=0.05, message="the hanging post")
    started = time.monotonic()
    assert app.exit(timeout=10) == 0
    assert time.monotonic() - started < 10
