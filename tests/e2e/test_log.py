"""The diagnostics log vantrel.log beside settings.ini, read as an operator would: its lines,
its turn-over to vantrel.log.1, what it must never hold, and the tray menu's way to it."""
import re
import socket
import time

from fake_hrd import FakeHrd
from harness import VERSION, Dashboard, WM_RBUTTONUP, base_settings, free_port, send_udp, wait_until

LINE = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}  (.*)$")
KEY = "Zx9-very-secret-4711"


def radio(call):
    return (f"<RadioInfo><RadioNr>1</RadioNr><Freq>1407400</Freq><Mode>USB</Mode>"
            f"<MyCall>QX7KB</MyCall><call>{call}</call></RadioInfo>").encode()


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
    wait_until(app.shown, 10, message="the window with its controls")
    assert app.exit() == 0
    assert (session.settings_dir / "vantrel.log.1").read_bytes() == old.encode()
    messages = events(session)
    assert messages[0] == (f"Vantrel {VERSION} started; settings "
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


def count(messages, prefix):
    return len([m for m in messages if m.startswith(prefix)])


def logged(session, prefix):
    return wait_until(lambda: count(events(session), prefix), 20, message=f"a log line {prefix!r}")


def test_receiver_and_post_outcomes_are_logged_and_the_key_never(session):
    wp = Dashboard(status=401)
    try:
        port = free_port(socket.SOCK_DGRAM)
        session.write_settings(base_settings(port, wp__enabled=1, wp__url=wp.url, wp__id="wp1",
                                             wp__api_key=KEY))
        app = session.start()
        logged(session, f"UDP receiver listening on 127.0.0.1:{port}")
        send_udp(port, radio("DL1ABC"))
        wp.wait_posts(1)
        logged(session, "WP dashboard post failed: HTTP 401 in ")
        # The recovery is logged, further successes within the minute are not.
        wp.status = 200
        send_udp(port, radio("OK1XYZ"))
        wp.wait_posts(2)
        logged(session, "WP dashboard post: HTTP 200 in ")
        send_udp(port, radio("W1AW"))
        posts = wp.wait_posts(3)
        assert app.exit() == 0
    finally:
        wp.close()
    messages = events(session)
    assert count(messages, f"UDP datagram from 127.0.0.1:") == 1
    assert count(messages, "WP dashboard post failed: HTTP 401 in ") == 1
    assert count(messages, "WP dashboard post: HTTP 200 in ") == 1
    assert messages[-2:] == ["UDP receiver stopped", "Vantrel exited"]
    raw = log_path(session).read_bytes()
    assert all(KEY in post["body"].decode() for post in posts)
    for secret in [KEY.encode(), b"api_key"] + [post["body"] for post in posts]:
        assert secret not in raw


def test_hrd_connection_and_its_loss_are_logged_once(session):
    hrd = FakeHrd()
    try:
        session.write_settings(base_settings(free_port(socket.SOCK_DGRAM), udp__enabled=0,
                                             hrd__enabled=1, hrd__port=hrd.port))
        app = session.start()
        logged(session, f'HRD connected to 127.0.0.1:{hrd.port}, radio "IC-7300"')
    finally:
        hrd.close()
    logged(session, "HRD disconnected: ")
    logged(session, f"HRD not reachable at 127.0.0.1:{hrd.port}: code 10061")
    # Retries every few seconds; the same failure is logged only once.
    time.sleep(8)
    assert count(events(session), "HRD not reachable") == 1
    assert app.exit() == 0
    assert events(session)[-2:] == ["HRD poller stopped", "Vantrel exited"]
