"""Start-up, single instance, hiding and the confirmed exit of the real program."""
import re

from harness import (EXIT, IDNO, IDYES, LOGGER_ENABLE, VERSION, WM_LBUTTONDBLCLK, WM_RBUTTONUP, base_settings,
                     free_port, wait_until)

def file_layout(text):
    """The settings file's section headers and key names, in their order."""
    return [line if line.startswith("[") else line.split("=", 1)[0]
            for line in text.splitlines() if line.strip()]


def test_first_start_writes_every_key_and_shows_the_window_later_starts_in_the_tray(session):
    # A clean prefix: no folder, no file. Keep the update check quiet by not letting it reach
    # anything: the service URL is a loopback port nobody listens on here.
    app = session.start()
    assert app.title() == f"Vantrel by QX7KB  v{VERSION}"
    first = file_layout(session.settings_text())
    sections = re.findall(r"^\[(\w+)\]", session.settings_text(), re.M)
    assert len(sections) == len(set(sections)) >= 5, sections
    parsed = session.read_settings()
    assert parsed["udp"]["port"] == "12060"
    assert parsed["corvanta"]["interval"] == "30"
    assert parsed["hrd"]["host"] == "127.0.0.1"
    # start_minimized defaults on, but a first start shows the window all the same: nothing
    # works until a source and a dashboard are chosen there.
    assert parsed["app"]["start_minimized"] == "1"
    wait_until(app.shown, 30, message="the window of a first start")
    # Every key a Save writes (their order is the save rules' fact) was there from the start.
    app.save()
    assert first == file_layout(session.settings_text())
    app.exit()
    # The file is there now: the next start follows the setting, only the tray icon shows.
    again = session.start()
    # A control's text is fetched through the window's message loop, which runs only once the
    # start-up (and its ShowWindow) is over.
    assert "UDP" in again.text(LOGGER_ENABLE)
    assert not again.shown()


def test_second_start_shows_the_first_window_and_exits_zero(session):
    session.write_settings(base_settings(free_port(), app__start_minimized=1))
    first = session.start()
    assert not first.shown()
    second = session.start(wait_window=False)
    assert second.proc.wait(timeout=60) == 0
    wait_until(first.shown, 10, message="the first window to show")
    assert first.proc.poll() is None


def test_close_and_minimize_hide_and_exit_asks_first(session):
    session.write_settings(base_settings(free_port()))
    app = session.start()
    wait_until(app.shown, 10, message="window shown")
    app.close_window()
    wait_until(lambda: not app.shown(), 10, message="hidden after close")
    assert app.proc.poll() is None

    app.tray(WM_LBUTTONDBLCLK)
    wait_until(app.shown, 10, message="restored by a double-click on the tray icon")
    app.minimize()
    wait_until(lambda: not app.shown(), 10, message="hidden after minimize")

    app.tray(WM_RBUTTONUP)
    wait_until(lambda: app.probe_raw("menu").returncode == 0, 10, message="the tray menu")
    app.probe("menuchoose", 1)
    wait_until(app.shown, 10, message="restored through the tray menu")

    # No keeps everything as it was.
    app.click(EXIT)
    box = app.wait_dialog("Exit Vantrel")
    assert "This will fully close Vantrel and stop posting your station." in app.dialog_text(box)
    app.dialog_command(IDNO)
    wait_until(lambda: not app.dialogs(), 10, message="the question to close")
    assert app.proc.poll() is None
    assert app.shown()
    assert app.check(LOGGER_ENABLE) == 1

    app.click(EXIT)
    app.wait_dialog("Exit Vantrel")
    app.dialog_command(IDYES)
    assert app.proc.wait(timeout=30) == 0


def test_tray_menu_exit_asks_and_ends_the_process(session):
    session.write_settings(base_settings(free_port(), app__start_minimized=1))
    app = session.start()
    # Started in the tray: the icon is the only visible sign.
    wait_until(lambda: app.tray_icon_count() == 1, 10, message="the tray icon")
    assert not app.shown()
    app.tray(WM_RBUTTONUP)
    wait_until(lambda: app.probe_raw("menu").returncode == 0, 10, message="the tray menu")
    # After "Restore", "Open log folder" and "Save a diagnostic report"; the separator is skipped.
    app.probe("menuchoose", 4)
    app.wait_dialog("Exit Vantrel")
    app.dialog_command(IDYES)
    assert app.proc.wait(timeout=30) == 0
    assert app.tray_icon_count() == 0


def test_tray_icon_comes_back_when_the_shell_starts_again(session):
    session.write_settings(base_settings(free_port(), app__start_minimized=1))
    app = session.start()
    wait_until(lambda: app.tray_icon_count() == 1, 10, message="the tray icon")
    # The shell loses the icon, as when Explorer restarts.
    app.probe("traydelete")
    wait_until(lambda: app.tray_icon_count() == 0, 10, message="the icon gone")
    app.probe("taskbarcreated")
    wait_until(lambda: app.tray_icon_count() == 1, 10, message="the icon added again")
    app.tray(WM_LBUTTONDBLCLK)
    wait_until(app.shown, 10, message="restored from the icon")
    assert app.exit() == 0


def test_garbage_settings_file_never_stops_the_start(session):
    session.write_settings(b"\x00\xff\xfe garbage [[[ \r\n=\r\n[udp\r\nport=99999999999\r\n"
                           b"[corvanta]\r\ninterval=-5\r\nenabled=yes\r\n[app]\r\nstart_minimized=0\r\n"
                           b"update_check=0\r\n[hrd]\r\ninterval=7\r\nport=-1\r\n")
    app = session.start()
    wait_until(app.shown, 10, message="window shown")
    assert app.title() == f"Vantrel by QX7KB  v{VERSION}"
    assert app.exit() == 0
