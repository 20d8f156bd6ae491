"""The update check against a loopback update service on the built-in service address.

Where the browser would open: Wine's ShellExecuteW hands http URLs to winebrowser, which runs the
Unix commands listed in HKCU\\Software\\Wine\\WineBrowser\\Browsers with the URL as argument. The
tests list a small shell script there that appends its arguments to a file, so "Download now"
is seen exactly as the URL the program asked to open, and no real browser ever starts."""
import json
import threading
import time
from pathlib import Path

import pytest

from harness import (CHECK_UPDATES, SERVICE_PORT, SERVICE_URL, UPDATE_STATUS, VERSION, Dashboard,
                     base_settings, free_port, wait_until)

HELP_TAB = 7
UPDATE_TITLE = "Update available"
DOWNLOAD, LATER = 6, 7
FAILED = "Update check failed (no internet?)."
UP_TO_DATE = f"You are up to date (v{VERSION})."
# Versions the service offers, newer than the program's own whatever it is.
MAJOR, MINOR, PATCH = (int(part) for part in VERSION.split("."))
NEWER = f"{MAJOR}.{MINOR + 1}.0"
NEWER_PATCH = f"{MAJOR}.{MINOR + 1}.1"
NEWER_TWO_DIGITS = f"{MAJOR}.{MINOR + 10}.0"
OTHER_SKIPPED = f"{MAJOR}.{MINOR}.{PATCH + 7}"


def today():
    return time.strftime("%Y%m%d")


class UpdateService:
    """Answers GET /api/vantrel/latest with a chosen status and body, optionally after a delay."""

    def __init__(self):
        self.status = 200
        self.body = b""
        self.delay = 0.0
        self.hold = None  # an Event the reply waits for, when set
        self.server = Dashboard(port=SERVICE_PORT, status=self._status, body=lambda path: self.body)

    def _status(self, path):
        if self.delay:
            time.sleep(self.delay)
        if self.hold is not None:
            self.hold.wait(60)
        return self.status if path == "/api/vantrel/latest" else 404

    def reply(self, status=200, **members):
        self.status = status
        self.body = json.dumps(members).encode()

    def gets(self):
        return self.server.received("GET")


@pytest.fixture
def service():
    s = UpdateService()
    yield s
    s.server.close()


@pytest.fixture
def browser(session):
    """Makes winebrowser record the URLs it is asked to open instead of starting a browser."""
    log = session.root / "opened-urls.txt"
    script = session.root / "record-url.sh"
    script.write_text(f"#!/bin/sh\nprintf '%s\\n' \"$@\" >> '{log}'\n")
    script.chmod(0o755)
    if log.exists():
        log.unlink()
    session.reg("add", r"HKCU\Software\Wine\WineBrowser", "/v", "Browsers", "/t", "REG_SZ",
                "/d", str(script), "/f")
    return log


def opened(log):
    return log.read_text().splitlines() if log.exists() else []


def start(session, **overrides):
    session.write_settings(base_settings(free_port(), **overrides))
    app = session.start()
    app.tab(HELP_TAB)
    return app


def status_label(app):
    return app.text(UPDATE_STATUS)


def wait_status(app, expected, timeout=20):
    return wait_until(lambda: status_label(app) == expected, timeout,
                      message=f"update label {expected!r}")


def check_now(app):
    app.click(CHECK_UPDATES)


def settings_app(session):
    """The [app] section as a dict; empty when the file was caught between two saves, so a
    waiting check simply looks again."""
    parser = session.read_settings()
    return dict(parser["app"]) if parser.has_section("app") else {}


def task_dialog(app):
    box = app.wait_dialog(UPDATE_TITLE, timeout=20)
    texts = [c["text"] for c in box["controls"]]
    return box, texts


SKIP_BOX = "Do not remind me about this version"


def skip_box_state(app):
    return int(app.probe("dlgchecktext", SKIP_BOX))


def answer(app, button, skip=False):
    task_dialog(app)
    assert skip_box_state(app) == 0
    if skip:
        app.probe("dlgclicktext", SKIP_BOX)
        wait_until(lambda: skip_box_state(app) == 1, 10, message="the check box ticked")
    app.dialog_command(button)
    wait_until(lambda: not app.dialogs(), 10, message="the update dialog to close")


def test_up_to_date_records_the_day(session, service):
    service.reply(version=VERSION, url="/downloads/x")
    app = start(session, app__update_last="20000101")
    check_now(app)
    wait_status(app, UP_TO_DATE)
    wait_until(lambda: settings_app(session).get("update_last") == today(), 10, message="update_last written")
    assert app.dialogs() == []
    assert [r["path"] for r in service.gets()] == ["/api/vantrel/latest"]
    assert service.gets()[0]["headers"].get("User-Agent") == "Vantrel/1.0"


@pytest.mark.parametrize("status, body", [
    (404, b'{"version":"9.9.9","url":"/x"}'),
    (200, b'{"version":1.9,"url":"/x"}'),
    (200, b'{"url":"/x"}'),
    (200, b'{"version":"9.9.9'),
], ids=["not-found", "version-not-text", "no-version", "cut-short"])
def test_failed_checks_show_the_failure_and_keep_the_day(session, service, status, body):
    service.status, service.body = status, body
    app = start(session, app__update_last="20000101")
    check_now(app)
    wait_status(app, FAILED)
    time.sleep(1)
    assert app.dialogs() == []
    assert settings_app(session).get("update_last") == "20000101"


def test_no_service_at_all_fails_quietly(session):
    # Nothing listens on the service port in this test.
    app = start(session)
    check_now(app)
    wait_status(app, FAILED, timeout=30)
    assert app.dialogs() == []


def test_newer_version_answered_later(session, service, browser):
    service.reply(version=NEWER, url="/downloads/x")
    app = start(session, app__update_skip=OTHER_SKIPPED)
    check_now(app)
    box, texts = task_dialog(app)
    assert "A new version of Vantrel is available." in texts
    assert f"Installed:  v{VERSION}\nNewest:   v{NEWER}" in texts
    assert "Download now" in texts and "Later" in texts
    assert status_label(app) == f"New version available: v{NEWER}"
    wait_until(lambda: settings_app(session).get("update_last") == today(), 10, message="update_last written")
    answer(app, LATER)
    # Answering without the check box clears an earlier skip.
    wait_until(lambda: settings_app(session).get("update_skip") == "", 10, message="update_skip cleared")
    time.sleep(2)
    assert opened(browser) == []


@pytest.mark.parametrize("url, target", [
    ("/downloads/x", SERVICE_URL + "/downloads/x"),
    ("downloads/x", SERVICE_URL + "/downloads/x"),
    (None, SERVICE_URL),
], ids=["absolute-path", "relative-path", "no-url"])
def test_download_now_opens_the_download_page(session, service, browser, url, target):
    members = {"version": NEWER_TWO_DIGITS}
    if url is not None:
        members["url"] = url
    service.reply(**members)
    app = start(session)
    check_now(app)
    answer(app, DOWNLOAD)
    wait_until(lambda: opened(browser), 20, message="the browser to be asked")
    urls = opened(browser)
    if url is None:
        # Wine's winebrowser canonicalises a URL with an empty path by adding the root slash.
        assert urls in ([target], [target + "/"])
    else:
        assert urls == [target]


def test_check_box_skips_the_version_for_automatic_checks_only(session, service, browser):
    service.reply(version=NEWER, url="/downloads/x")
    app = start(session)
    check_now(app)
    answer(app, LATER, skip=True)
    wait_until(lambda: settings_app(session).get("update_skip") == NEWER, 10,
               message="update_skip written")
    app.exit()

    # The automatic check at the next start finds the skipped version: label only, no dialog.
    session.processes.clear()
    app = start(session, app__update_check=1, app__update_last="", app__update_skip=NEWER)
    wait_status(app, f"New version available: v{NEWER}")
    assert len(service.gets()) == 2
    time.sleep(2)
    assert app.dialogs() == []
    wait_until(lambda: settings_app(session).get("update_last") == today(), 10, message="update_last written")

    # A manual check of the same version still asks.
    check_now(app)
    task_dialog(app)
    answer(app, LATER)
    wait_until(lambda: settings_app(session).get("update_skip") == "", 10, message="update_skip cleared")
    assert opened(browser) == []


def test_automatic_check_shows_a_version_that_is_not_skipped(session, service):
    service.reply(version=NEWER_PATCH)
    app = start(session, app__update_check=1, app__update_last="", app__update_skip=NEWER)
    task_dialog(app)
    assert status_label(app) == f"New version available: v{NEWER_PATCH}"
    answer(app, LATER)


def test_no_automatic_check_when_checked_today(session, service):
    service.reply(version=VERSION)
    app = start(session, app__update_check=1, app__update_last=today())
    # The automatic check would have begun with the window; a while later nothing has asked.
    time.sleep(5)
    assert service.gets() == []
    assert status_label(app) == ""
    # A manual check still works and writes the same date again.
    check_now(app)
    wait_status(app, UP_TO_DATE)
    assert len(service.gets()) == 1
    wait_until(lambda: settings_app(session).get("update_last") == today(), 10, message="update_last written")


def test_automatic_check_runs_when_last_check_was_another_day(session, service):
    service.reply(version=VERSION)
    app = start(session, app__update_check=1, app__update_last="20000101")
    wait_status(app, UP_TO_DATE)
    assert len(service.gets()) == 1
    wait_until(lambda: settings_app(session).get("update_last") == today(), 10, message="update_last written")


def test_two_quick_presses_make_one_request(session, service):
    service.reply(version=VERSION)
    app = start(session)
    # The reply is held back until every press has been handled, which must happen while the
    # first check still waits for it: the program gives up after 5 s. A busy machine that
    # takes longer for the presses makes the attempt count for nothing, and it is made again.
    for attempt in range(3):
        release = threading.Event()
        service.hold = release
        before = len(service.gets())
        app.send_click(CHECK_UPDATES)
        wait_until(lambda: len(service.gets()) > before, 30, message="the first request")
        asked = service.gets()[before]["time"]
        app.send_click(CHECK_UPDATES)
        assert status_label(app) == "Checking..."
        app.send_click(CHECK_UPDATES)
        handled = time.monotonic()
        release.set()
        if handled - asked < 4.0:
            wait_status(app, UP_TO_DATE, timeout=30)
            assert len(service.gets()) == before + 1
            break
        wait_until(lambda: status_label(app) in (UP_TO_DATE, FAILED), 30, message="the check's end")
    else:
        raise AssertionError("the presses never landed within 4 s of the request")
    service.hold = None
    assert status_label(app) == UP_TO_DATE


def test_exit_while_a_check_waits_for_the_service_ends_cleanly(session, service):
    service.reply(version=NEWER)
    service.delay = 4.0
    app = start(session)
    check_now(app)
    wait_until(lambda: len(service.gets()) == 1, 30, message="the request")
    # The check gives up after 5 s at the most; the bound is a time-out a busy machine keeps.
    assert app.exit(timeout=30) == 0
