"""Dashboards that hang or fail: bounded waits, a second try one interval later, a prompt exit."""
import socket
import time

from harness import (SERVICE_PORT, UDP_STATE, Dashboard, SilentServer, base_settings, free_port,
                     send_udp, wait_until)
import pytest

RADIO = (b"<RadioInfo><app>N1MM</app><RadioNr>1</RadioNr><Freq>1407400</Freq><Mode>USB</Mode>"
         b"<MyCall>QX7KB</MyCall><RadioName>IC 7300</RadioName><call>DL1ABC</call></RadioInfo>")
NEW_CALL = RADIO.replace(b"DL1ABC", b"OK1XYZ")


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
    app.wait_text(UDP_STATE, lambda text: text.startswith("Listening"), 15)

    send_udp(port, RADIO)
    # The silent Corvanta dashboard holds the pass for its time limit (2 s), then the WP
    # dashboard is posted: the gap between the two arrivals shows the limit, the time-out only
    # what a busy machine keeps.
    first = wp.wait_posts(1, timeout=30)[0]
    assert corvanta.accepted() == 1
    held = first["time"] - corvanta.accept_times[0]
    assert 1.9 <= held < 15, held
    wait_until(lambda: app.last_post_labels()[0] == "Last post: FAILED", 30, interval=0.2,
               message="the silent dashboard's post reported as failed")
    assert corvanta.accepted() == 1

    # The WP dashboard answered 500: with no new datagram the same state goes out once more
    # one interval (5 s) later, and only once. The interval runs from the end of the failed
    # post, after the dashboard received it.
    wp.status = 200
    second = wp.wait_posts(2, timeout=30)[1]
    assert second["time"] - first["time"] >= 4.95
    assert second["body"] == first["body"]
    wait_until(lambda: app.last_post_labels()[1] == "Last post: OK", 30,
               message="the second try's OK")
    # Two more intervals without news: nothing more.
    time.sleep(max(0.0, second["time"] + 11 - time.monotonic()))
    assert len(wp.posts()) == 2

    # A new call goes to the silent dashboard at once; exit while that post hangs, or soon
    # after on a busy machine. The bound is a time-out: the post gives up after 2 s anyway.
    send_udp(port, NEW_CALL)
    wait_until(lambda: corvanta.accepted() >= 2, 30, interval=0.05, message="the hanging post")
    assert app.exit(timeout=30) == 0
