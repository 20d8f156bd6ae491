"""A dashboard set to post again after a minute without change gets the unchanged state once a
minute and no more often; one set to never (0, or a value out of range in the file) gets it once.
Both dashboards run side by side in one program, so the minutes this costs are spent once. A
wait typed past the longest is stored as the longest, and every field shows what was stored as
soon as Save is pressed."""
import socket
import time

from harness import (CV_REPOST, LOGGER_STATE, SERVICE_PORT, WP_REPOST, WSJTX_PORT, Dashboard,
                     base_settings, form_fields, free_port, send_udp)
import pytest

RADIO = (b"<RadioInfo><app>N1MM</app><RadioNr>1</RadioNr><Freq>1407400</Freq><Mode>USB</Mode>"
         b"<MyCall>QX7KB</MyCall><RadioName>IC 7300</RadioName><call>DL1ABC</call></RadioInfo>")


@pytest.fixture
def dashboards():
    corvanta = Dashboard(port=SERVICE_PORT)
    wp = Dashboard()
    yield corvanta, wp
    corvanta.close()
    wp.close()


def test_unchanged_state_is_posted_again_after_a_minute_and_never_when_off(session, dashboards):
    corvanta, wp = dashboards
    port = free_port(socket.SOCK_DGRAM)
    # 121 is past the longest wait the page offers: it loads as never.
    session.write_settings(base_settings(
        port, corvanta__enabled=1, corvanta__id="cv-1", corvanta__api_key="CVKEY",
        corvanta__interval=30, corvanta__repost_minutes=121,
        wp__enabled=1, wp__url=wp.url, wp__id="wp-1", wp__api_key="WPKEY", wp__interval=30,
        wp__repost_minutes=1))
    app = session.start()
    app.wait_text(LOGGER_STATE, lambda text: text.startswith("Listening"), 15)
    assert app.texts(CV_REPOST, WP_REPOST) == ["0", "1"]

    send_udp(port, RADIO)
    first = wp.wait_posts(1, timeout=30)[0]
    corvanta.wait_posts(1, timeout=30)
    # No data after the first post: the wait runs from the end of that post, after the
    # dashboard received it, so the repost can come no sooner than a minute after it.
    second = wp.wait_posts(2, timeout=120)[1]
    gap = second["time"] - first["time"]
    print(f"repost after {gap:.3f} s")
    assert 60.0 <= gap < 65.0, gap
    assert form_fields(second["body"]) == form_fields(first["body"])
    assert second["path"] == first["path"] == "/?station_update=wp-1"
    # Nothing more within the next 50 s, and nothing ever again to the dashboard set to never.
    time.sleep(max(0.0, second["time"] + 50 - time.monotonic()))
    assert len(wp.posts()) == 2
    assert len(corvanta.posts()) == 1

    # A wait typed past the longest is the longest the page offers, not never: the row says
    # the range, and after Save each field shows what was stored, without a restart. So does
    # a port out of range, which is stored as its default (the WSJT-X listener's, which is off).
    app.tab(0)
    app.set_text(CV_REPOST, "45")
    app.tab(1)
    app.set_text(WP_REPOST, "250")
    app.tab(3)
    app.set_text(WSJTX_PORT, "70000")
    assert app.texts(CV_REPOST, WP_REPOST, WSJTX_PORT) == ["45", "250", "70000"]
    app.save()
    saved = session.read_settings()
    assert (saved["corvanta"]["repost_minutes"], saved["wp"]["repost_minutes"]) == ("45", "120")
    assert (saved["wsjtx"]["enabled"], saved["wsjtx"]["port"]) == ("0", "2237")
    assert app.texts(CV_REPOST, WP_REPOST, WSJTX_PORT) == ["45", "120", "2237"]
    assert app.exit() == 0
