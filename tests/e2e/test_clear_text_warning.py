"""A WP URL that sends the API key unencrypted off this PC: the WP page warns while the URL is
typed and after it is loaded or saved, the log says so once a run, and posting goes on. Run at
144 dpi; the window layout test places the warning line at 96 dpi too."""
import re
import socket
from urllib.parse import urlsplit

import pytest

from harness import (BUILD_DIR, WP_CLEAR_TEXT, WP_URL, Dashboard, base_settings, free_port,
                     send_udp, wait_until)

WINE_DPI = 144
WARNING = "Not encrypted: the API key is sent in clear text"
LOG_LINE = "WP dashboard URL is not encrypted (http): the API key is sent in clear text"
KEY = "Wp-secret-0815-clear"


STAMPED = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}  (.*)$")


def log_path(session):
    return session.settings_dir / "vantrel.log"


def events(session):
    """The log's messages, in order."""
    lines = log_path(session).read_bytes().decode("utf-8").split("\r\n")[:-1]
    return [STAMPED.match(line).group(1) for line in lines]


def count(messages, line):
    return messages.count(line)


def radio(call):
    return (f"<RadioInfo><RadioNr>1</RadioNr><Freq>1407400</Freq><Mode>USB</Mode>"
            f"<MyCall>QX7KB</MyCall><call>{call}</call></RadioInfo>").encode()


def warning_reads(app, expected, timeout=10):
    app.wait_text(WP_CLEAR_TEXT, expected, timeout)


def test_plain_http_to_another_host_warns_keeps_posting_and_is_logged_once_a_run(session):
    # 127.0.0.2 is loopback, but not one of the names this PC is always reached by.
    wp = Dashboard(host="127.0.0.2")
    local = Dashboard()
    try:
        port = free_port(socket.SOCK_DGRAM)
        url = wp.url + "/board"
        session.write_settings(base_settings(port, wp__enabled=1, wp__url=url, wp__id="wp1",
                                             wp__api_key=KEY, wp__interval=1))
        app = session.start()
        app.tab(1)
        warning_reads(app, WARNING)
        session.screenshot(BUILD_DIR / "screenshots" / f"wp_clear_text_warning_{WINE_DPI}dpi.png")
        send_udp(port, radio("DL1ABC"))
        assert KEY in wp.wait_posts(1)[0]["body"].decode()

        # The line follows the field as it is typed, each row changing it from the one before.
        for typed, expected in [
                ("https://wp.example.org/board", ""),
                ("http://wp.example.org/board", WARNING),
                (local.url + "/board", ""),
                ("http://192.168.1.20:8080/wp", WARNING),
                ("http://localhost/board", ""),
                ("http://localhost@wp.example.org/", WARNING),
                ("HTTP://LocalHost.:8080/", ""),
                (url, WARNING)]:
            app.set_text(WP_URL, typed)
            warning_reads(app, expected)

        # Saved again and again: still one log line, the warning stays, the posts go on.
        for _ in range(3):
            app.save()
            warning_reads(app, WARNING)
        send_udp(port, radio("OK1XYZ"))
        wait_until(lambda: any("OK1XYZ" in p["body"].decode() for p in wp.posts()), 15,
                   message="a post after the saves")
        assert app.exit() == 0
        assert count(events(session), LOG_LINE) == 1

        # A new run says it once more.
        app = session.start()
        app.tab(1)
        warning_reads(app, WARNING)
        assert app.exit() == 0
        assert count(events(session), LOG_LINE) == 2
        assert local.posts() == []
    finally:
        wp.close()
        local.close()
    assert KEY.encode() not in log_path(session).read_bytes()


# A URL's length when it is filled to it; a path longer than 1,024 characters once failed every
# post.
LONG_URL = 2000


@pytest.mark.parametrize("template,enabled", [
    ("https://wp.example.org/board", 0),
    ("{local}/board", 1),
    ("http://localhost:{port}/board", 0),
    ("{local}/{filler}", 1),
], ids=["https", "loopback_ip_posting", "localhost", "loopback_2000_characters_posting"])
def test_encrypted_or_loopback_urls_neither_warn_nor_log(session, template, enabled):
    local = Dashboard()
    try:
        port = free_port(socket.SOCK_DGRAM)
        short = len(template.format(local=local.url, port=local.port, filler=""))
        url = template.format(local=local.url, port=local.port, filler="w" * (LONG_URL - short))
        session.write_settings(base_settings(port, wp__enabled=enabled, wp__url=url, wp__id="wp1",
                                             wp__api_key=KEY, wp__interval=1))
        app = session.start()
        app.tab(1)
        # The line works in this run: typing a remote http URL shows it, the URL back clears it.
        warning_reads(app, "")
        app.set_text(WP_URL, "http://wp.example.org/board")
        warning_reads(app, WARNING)
        app.set_text(WP_URL, url)
        warning_reads(app, "")
        if enabled:
            send_udp(port, radio("DL1ABC"))
            post = local.wait_posts(1)[0]
            assert KEY in post["body"].decode()
            # The whole path reaches the dashboard, however long.
            assert post["path"] == urlsplit(url).path + "/?station_update=wp1"
        app.save()
        warning_reads(app, "")
        assert app.exit() == 0
    finally:
        local.close()
    messages = events(session)
    assert messages[-1] == "Vantrel exited"
    assert count(messages, LOG_LINE) == 0
