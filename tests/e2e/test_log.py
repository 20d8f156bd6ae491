"""The diagnostics log vantrel.log beside settings.ini, read as an operator would: its lines,
its turn-over to vantrel.log.1, what it must never hold, and the tray menu's way to it."""
import re

from harness import WM_RBUTTONUP, base_settings, free_port, wait_until

LINE = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}  (.*)$")


def log_path(session):
    return session.settings_dir / "vantrel.log"


def events(session):
    """The log's messages, in order; every line must carry a stamp."""
    messages = []
    for line in log_path(session).read_bytes().decode("utf-8").split("\r\n")[:-1]:
        match = LINE.match(line)
        assert match, f"not a log line: {line!r}"
        messages.append(match.group(1))
    return messages


def test_start_and_exit_lines_and_turn_over_at_one_mebibyte(session):
    session.write_settings(base_settings(free_port()))
    # A log just short of the limit: the start line no longer fits.
    old = ("x" * 99 + "\n") * (1024 * 1024 // 100) + "y" * (1024 * 1024 % 100 - 10)
    log_path(session).write_bytes(old.encode())
    app = session.start()
    assert app.exit() == 0
    assert (session.settings_dir / "vantrel.log.1").read_bytes() == old.encode()
    messages = events(session)
    assert messages[0] == ("Vantrel 1.7.2 started; settings "
                           "C:\\users\\" + session.user_dir.name + "\\AppData\\Roaming\\Vantrel\\settings.ini")
    assert messages[-1] == "Vantrel exited"


def test_tray_menu_opens_the_log_folder(session):
    session.write_settings(base_settings(free_port(), app__start_minimized=1))
    app = session.start()

    def explorer_on_the_folder():
        for line in app.probe("windows").splitlines():
            pid, cls, visible, _, title = line.split("\t", 4)
            if cls == "ExplorerWClass" and visible == "1" and title == "Vantrel":
                return True
        return False

    assert not explorer_on_the_folder()
    app.tray(WM_RBUTTONUP)
    wait_until(lambda: app.probe_raw("menu").returncode == 0, 10, message="the tray menu")
    app.probe("menuchoose", 2)
    wait_until(explorer_on_the_folder, 30, message="Explorer on the settings folder")
    assert app.proc.poll() is None
    assert not app.shown()
