"""Start with Windows as the registry of the test's Wine prefix shows it: the repair at start,
Windows' own StartupApproved switch, the legacy Startup-folder shortcut and the check box."""
import time

import pytest

from harness import EXE, START_WITH_WINDOWS, base_settings, free_port, wait_until

APP_TAB = 6
RUN = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
APPROVED = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run"
# Wine runs a Unix path as the same path on drive Z:.
CURRENT = '"Z:' + EXE.replace("/", "\\") + '"'


def read_value(session, key):
    """(type, data) of the value "Vantrel" under key, or None."""
    out = session.reg("query", key, "/v", "Vantrel", check=False)
    for line in out.splitlines():
        parts = line.strip().split(None, 2)
        if len(parts) >= 2 and parts[0] == "Vantrel":
            return parts[1], parts[2] if len(parts) > 2 else ""
    return None


def delete_value(session, key):
    session.reg("delete", key, "/v", "Vantrel", "/f", check=False)


def set_run(session, text, kind="REG_SZ"):
    session.reg("add", RUN, "/v", "Vantrel", "/t", kind, "/d", text, "/f")


def set_approved(session, first_byte):
    session.reg("add", APPROVED, "/v", "Vantrel", "/t", "REG_BINARY", "/d",
                f"{first_byte:02x}" + "00" * 11, "/f")


def startup_folder(session):
    programs = session.user_dir / "AppData" / "Roaming" / "Microsoft" / "Windows" / "Start Menu" / "Programs"
    for child in programs.iterdir() if programs.exists() else []:
        if child.name.lower() == "startup":
            return child
    folder = programs / "Startup"
    folder.mkdir(parents=True, exist_ok=True)
    return folder


def shortcut(session):
    return startup_folder(session) / "Vantrel.lnk"


@pytest.fixture
def clean(session):
    delete_value(session, RUN)
    delete_value(session, APPROVED)
    shortcut(session).unlink(missing_ok=True)
    session.write_settings(base_settings(free_port()))
    yield session
    delete_value(session, RUN)
    delete_value(session, APPROVED)
    shortcut(session).unlink(missing_ok=True)


def start(session):
    app = session.start()
    app.tab(APP_TAB)
    return app


def click_box(app, expected):
    app.click(START_WITH_WINDOWS)
    wait_until(lambda: app.check(START_WITH_WINDOWS) == expected, 10,
               message=f"the check box to read {expected}")
    time.sleep(1)
    assert app.dialogs() == [], "no warning box"


@pytest.mark.parametrize("stored, kind", [
    (r'"C:\Program Files\Old Vantrel\Vantrel.exe"', "REG_SZ"),
    (CURRENT[1:-1], "REG_SZ"),
    (r'"%ProgramFiles%\Vantrel\Vantrel.exe"', "REG_EXPAND_SZ"),
], ids=["old-place", "current-unquoted", "expandable"])
def test_other_registration_is_rewritten_at_start(clean, stored, kind):
    session = clean
    set_run(session, stored, kind)
    set_approved(session, 0x03)
    shortcut(session).write_bytes(b"")
    assert read_value(session, RUN) == (kind, stored)
    app = start(session)
    assert read_value(session, RUN) == ("REG_SZ", CURRENT)
    # The rewrite keeps Windows' own switch: the user turned the start off there.
    assert read_value(session, APPROVED) is not None
    assert not shortcut(session).exists()
    assert app.check(START_WITH_WINDOWS) == 0


def test_switched_off_in_windows_shows_unchecked_until_ticked(clean):
    session = clean
    set_run(session, CURRENT)
    set_approved(session, 0x03)
    app = start(session)
    assert app.check(START_WITH_WINDOWS) == 0
    assert read_value(session, APPROVED) is not None
    assert read_value(session, RUN) == ("REG_SZ", CURRENT)
    click_box(app, 1)
    assert read_value(session, APPROVED) is None
    assert read_value(session, RUN) == ("REG_SZ", CURRENT)


def test_approved_entry_marked_on_shows_checked(clean):
    session = clean
    set_run(session, CURRENT)
    set_approved(session, 0x02)
    app = start(session)
    assert app.check(START_WITH_WINDOWS) == 1
    assert read_value(session, APPROVED) is not None


def test_legacy_shortcut_counts_and_clearing_removes_it(clean):
    session = clean
    shortcut(session).write_bytes(b"")
    app = start(session)
    assert app.check(START_WITH_WINDOWS) == 1
    # Without a Run value the repair at start leaves the shortcut alone.
    assert shortcut(session).exists()
    # Clearing finds no Run value to delete, which counts as success.
    click_box(app, 0)
    assert not shortcut(session).exists()
    assert read_value(session, RUN) is None


def test_ticking_and_clearing_without_a_value(clean):
    session = clean
    app = start(session)
    assert app.check(START_WITH_WINDOWS) == 0
    assert read_value(session, RUN) is None
    click_box(app, 1)
    assert read_value(session, RUN) == ("REG_SZ", CURRENT)
    click_box(app, 0)
    assert read_value(session, RUN) is None
    # Clearing once more, with the value already gone, is still a success.
    click_box(app, 1)
    delete_value(session, RUN)
    click_box(app, 0)
    assert read_value(session, RUN) is None
