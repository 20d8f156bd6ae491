"""Saving settings.ini: a save killed at any moment leaves the old file or the new one, never a
mix; a save that fails leaves the file byte for byte as it was and says so; values of any length
survive a restart; a key that must be entered again is kept until a new one is typed."""
import configparser
import os
import random
import signal
import socket
import sys
import threading
import time

from harness import (CV_KEY, IDOK, SAVE, LOGGER_PORT, WP_KEY, WP_URL, base_settings, free_port,
                     wait_until)

# A protected key as another user's or PC's data protection would have written it: the blob
# header, then data that does not unprotect here.
FOREIGN_KEY = "AQAAAFdpbmUgQ3J5cHQzMiBvawABAAAAV2luZSBD" + "Q" * 48
LOST = "API key must be entered again"
NOT_CHANGED = "Settings could not be saved: settings.ini was not changed."
KILL_ROUNDS = 20


def udp_port():
    return free_port(socket.SOCK_DGRAM)


def parse_whole(data):
    """The file as {section: {key: value}}; fails unless it is a whole UTF-16 settings file."""
    assert data.startswith(b"\xff\xfe"), data[:40]
    parser = configparser.RawConfigParser(strict=True, interpolation=None)
    parser.optionxform = str
    parser.read_string(data[2:].decode("utf-16-le"))
    return {section: dict(parser[section]) for section in parser.sections()}


def copy_path(session):
    return session.settings_file.with_name("settings.ini.tmp")


def press_save(app):
    """Presses "Save settings"; returns the text of the box that answers, once it is closed."""
    app.click(SAVE)
    box = app.wait_dialog("Vantrel", timeout=30)
    text = app.dialog_text(box)
    app.dialog_command(IDOK)
    wait_until(lambda: not app.dialogs(), 10, message="the box to close")
    return text


def file_signature(path):
    try:
        st = os.stat(path)
    except FileNotFoundError:
        return None
    return (st.st_ino, st.st_size, st.st_mtime_ns)


def click_save_and_wait_for_it_to_start(app, session, timeout=60):
    """Presses "Save settings"; returns at the save's first touch of the copy or the file, with
    the thread that pressed it (join it once the program is gone)."""
    watched = [copy_path(session), session.settings_file]
    before = [file_signature(p) for p in watched]
    # Pressed from a thread of its own, so that the watch runs while the program saves: under
    # Wine the probe's own exit can take longer than a whole save, and a watch that began only
    # then would find every save finished and no kill could land before the replace.
    presser = threading.Thread(target=app.click, args=(SAVE,), daemon=True)
    presser.start()
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if [file_signature(p) for p in watched] != before:
            return presser
        time.sleep(0.001)
    raise AssertionError("the save never touched the settings folder")


def stop_when_the_copy_appears(app, session, timeout=60):
    """Presses "Save settings" and stops the program (SIGSTOP) the moment settings.ini.tmp is
    seen; returns (whether the copy was still there once it stood still, the pressing thread).
    A save that was quicker than the look finds the copy already renamed."""
    copy = copy_path(session)
    presser = threading.Thread(target=app.click, args=(SAVE,), daemon=True)
    presser.start()
    deadline = time.monotonic() + timeout
    while not copy.exists():
        if time.monotonic() > deadline:
            raise AssertionError("the save never wrote its copy")
    os.kill(app.proc.pid, signal.SIGSTOP)
    return copy.exists(), presser


def kill(app, presser):
    """SIGKILL of the process that runs Vantrel.exe: no exit code runs (a stopped one too)."""
    app.proc.kill()
    app.proc.wait(timeout=30)
    presser.join(timeout=60)


def type_round(app, typed):
    app.set_text(CV_KEY, typed["cv"])
    app.set_text(WP_KEY, typed["wp"])
    app.set_text(LOGGER_PORT, typed["port"])


def assert_new_file(old, now, typed, round_no):
    """Every setting holds the new value: the typed ones, the rest as before, and both keys
    protected anew (the next start checks that they unprotect to the typed ones)."""
    assert {s: set(keys) for s, keys in now.items()} == {s: set(keys) for s, keys in old.items()}
    for section, keys in old.items():
        for key, value in keys.items():
            if (section, key) == ("udp", "port"):
                assert now[section][key] == typed["port"], round_no
            elif key == "api_key":
                assert now[section][key] not in (value, "", typed["cv"], typed["wp"]), round_no
            else:
                assert now[section][key] == value, (round_no, section, key)


def test_a_save_killed_before_or_after_the_replace_leaves_the_old_file_or_the_new_one(session):
    rng = random.Random(1)
    session.write_settings(base_settings(udp_port()))
    app = session.start()
    clear = typed_round(rng, 0)
    type_round(app, clear)
    assert "Settings saved." in press_save(app)
    old_bytes = session.settings_file.read_bytes()
    old = parse_whole(old_bytes)
    # The process that Wine runs Vantrel.exe in is the one started, so its stop and kill are
    # the program's.
    assert open(f"/proc/{app.proc.pid}/comm").read().strip() == "Vantrel.exe"

    # Killed while the copy is being written: the file is the old one, byte for byte, and the
    # copy left beside it is ignored at the next start. A save quicker than the look (the copy
    # already renamed once the program stood still) is a whole new file and is tried again.
    caught = False
    for round_no in range(1, 11):
        typed = typed_round(rng, round_no)
        type_round(app, typed)
        copy_there, presser = stop_when_the_copy_appears(app, session)
        if copy_there:
            assert session.settings_file.read_bytes() == old_bytes, round_no
            kill(app, presser)
            assert session.settings_file.read_bytes() == old_bytes, round_no
            assert copy_path(session).exists(), round_no
            caught = True
            app = session.start()
            assert (app.text(CV_KEY), app.text(WP_KEY)) == (clear["cv"], clear["wp"])
            break
        now = parse_whole(session.settings_file.read_bytes())
        assert_new_file(old, now, typed, round_no)
        os.kill(app.proc.pid, signal.SIGCONT)
        box = app.wait_dialog("Vantrel", timeout=30)
        assert "Settings saved." in app.dialog_text(box)
        app.dialog_command(IDOK)
        wait_until(lambda: not app.dialogs(), message="the box to close")
        presser.join(timeout=60)
        old_bytes = session.settings_file.read_bytes()
        old, clear = now, typed
    assert caught, "every save was over before the program could be stopped in it"

    # Killed once the save has said so: the file is the new one, and no copy is left.
    typed = typed_round(rng, 99)
    type_round(app, typed)
    presser = threading.Thread(target=app.click, args=(SAVE,), daemon=True)
    presser.start()
    assert "Settings saved." in app.dialog_text(app.wait_dialog("Vantrel", timeout=30))
    kill(app, presser)
    assert not copy_path(session).exists()
    assert_new_file(old, parse_whole(session.settings_file.read_bytes()), typed, "after")
    app = session.start()
    assert (app.text(CV_KEY), app.text(WP_KEY)) == (typed["cv"], typed["wp"])
    assert app.exit() == 0


def typed_round(rng, round_no):
    """New values for the fields a round changes: both keys (of varied length) and the port."""
    def key(prefix):
        return f"{prefix}{round_no}-" + "".join(rng.choice("abcXYZ0189+/=") for _ in range(rng.randint(1, 120)))
    return {"cv": key("cv"), "wp": key("wp"), "port": str(udp_port())}


def test_a_save_killed_at_random_moments_leaves_the_old_file_or_the_new_one(session):
    seed = int(os.environ.get("VANTREL_KILL_SEED", time.time_ns() % 1_000_000))
    print(f"VANTREL_KILL_SEED={seed}", file=sys.stderr)
    rng = random.Random(seed)
    session.write_settings(base_settings(udp_port()))

    # A save that completes first: the file is then the program's own, with both keys
    # protected, and the time a save takes on this machine sets the range of the kill delays.
    app = session.start()
    typed = typed_round(rng, 0)
    app.set_text(CV_KEY, typed["cv"])
    app.set_text(WP_KEY, typed["wp"])
    app.set_text(LOGGER_PORT, typed["port"])
    presser = click_save_and_wait_for_it_to_start(app, session)
    began = time.monotonic()
    wait_until(lambda: not copy_path(session).exists(), 30, interval=0.001, message="the save")
    save_seconds = time.monotonic() - began
    assert "Settings saved." in app.dialog_text(app.wait_dialog("Vantrel", timeout=30))
    # The process that Wine runs Vantrel.exe in is the one started, so its kill is the program's.
    assert open(f"/proc/{app.proc.pid}/comm").read().strip() == "Vantrel.exe"
    app.proc.kill()
    app.proc.wait(timeout=30)
    presser.join(timeout=60)

    old_bytes = session.settings_file.read_bytes()
    old = parse_whole(old_bytes)
    clear = typed
    assert old["udp"]["port"] == typed["port"]
    # Half the kills' range: it follows the outcomes, so that on a fast or a slow machine the
    # kills keep landing on both sides of the replace.
    reach = min(max(save_seconds, 0.02), 2.0)
    outcomes = []
    for round_no in range(1, KILL_ROUNDS + 1):
        app = session.start()
        # The program loads what the file holds: the protected keys unprotect to what was typed
        # for the version of the file that remained, whatever a killed save left beside it.
        assert (app.text(CV_KEY), app.text(WP_KEY)) == (clear["cv"], clear["wp"]), round_no
        typed = typed_round(rng, round_no)
        app.set_text(CV_KEY, typed["cv"])
        app.set_text(WP_KEY, typed["wp"])
        app.set_text(LOGGER_PORT, typed["port"])
        presser = click_save_and_wait_for_it_to_start(app, session)
        time.sleep(rng.uniform(0, 2 * reach))
        app.proc.kill()  # SIGKILL of the process that runs Vantrel.exe: no exit code runs
        app.proc.wait(timeout=30)
        presser.join(timeout=60)

        data = session.settings_file.read_bytes()
        now = parse_whole(data)
        assert {s: set(keys) for s, keys in now.items()} == {s: set(keys) for s, keys in old.items()}
        copy_left = copy_path(session).exists()
        if data == old_bytes:
            outcomes.append(("old", copy_left))
            reach = min(reach * 1.25, 5.0)
            continue
        assert_new_file(old, now, typed, round_no)
        outcomes.append(("new", copy_left))
        # No floor worth the name: where a whole save takes under a few milliseconds, kills
        # within them are what still lands before the replace.
        reach = max(reach * 0.8, 0.0002)
        old_bytes, old, clear = data, now, typed

    # Where the kills fell depends on the machine; each outcome was checked above, and the
    # test before this one lands a kill on each side of the replace for certain.
    print(f"outcomes (file, copy left): {outcomes}; a save took {save_seconds:.3f} s",
          file=sys.stderr)

    # A copy left by the last kill is ignored at the start and written over by the next save.
    app = session.start()
    assert (app.text(CV_KEY), app.text(WP_KEY)) == (clear["cv"], clear["wp"])
    app.set_text(LOGGER_PORT, str(udp_port()))
    assert "Settings saved." in press_save(app)
    assert not copy_path(session).exists()
    assert app.exit() == 0


def test_a_save_into_a_read_only_file_leaves_it_byte_for_byte_and_says_so(session):
    session.write_settings(base_settings(udp_port(), wp__api_key="wp-secret"))
    app = session.start()
    app.set_text(CV_KEY, "cv-secret")
    assert "Settings saved." in press_save(app)
    before = session.settings_file.read_bytes()

    session.settings_file.chmod(0o444)
    try:
        app.set_text(LOGGER_PORT, str(udp_port()))
        app.set_text(CV_KEY, "cv-changed")
        text = press_save(app)
        assert "Settings saved." not in text
        assert NOT_CHANGED in text
        assert session.settings_file.read_bytes() == before
        assert not copy_path(session).exists()
    finally:
        session.settings_file.chmod(0o644)

    # Writable again: the next save succeeds and says so.
    assert "Settings saved." in press_save(app)
    assert session.settings_file.read_bytes() != before
    assert app.exit() == 0


# Keys of every length, paired so that three starts cover them, and a long WP URL.
LONG_VALUE_ROUNDS = [(1, 4000, 2000), (64, 1000, 30), (300, 1, 1025)]


def long_text(length, letters):
    return "".join(letters[i % len(letters)] for i in range(length))


def test_keys_and_urls_of_any_length_survive_a_save_and_a_restart(session):
    session.write_settings(base_settings(udp_port()))
    app = session.start()
    for cv_length, wp_length, url_length in LONG_VALUE_ROUNDS:
        cv_key = long_text(cv_length, "Kk9+/=-")
        wp_key = long_text(wp_length, "wP7_. ~")
        url = "https://wp.example/" + long_text(url_length - 19, "path/x")
        assert len(url) == url_length or url_length < 19
        app.set_text(CV_KEY, cv_key)
        app.set_text(WP_KEY, wp_key)
        app.set_text(WP_URL, url)
        assert "Settings saved." in press_save(app)
        assert app.exit() == 0

        app = session.start()
        assert app.text(CV_KEY) == cv_key, cv_length
        assert app.text(WP_KEY) == wp_key, wp_length
        assert app.text(WP_URL) == url, url_length
        assert app.last_post_labels() == ["Last post: -", "Last post: -"]
    assert app.exit() == 0


def test_a_key_that_must_be_entered_again_is_kept_until_a_new_one_is_typed(session):
    session.write_settings(base_settings(udp_port(), corvanta__api_key="cv-plain",
                                         wp__api_key=FOREIGN_KEY))
    app = session.start()
    assert app.text(WP_KEY) == ""
    assert app.last_post_labels() == ["Last post: -", LOST]

    new_port = str(udp_port())
    app.set_text(LOGGER_PORT, new_port)
    assert "Settings saved." in press_save(app)
    saved = parse_whole(session.settings_file.read_bytes())
    assert saved["udp"]["port"] == new_port
    assert saved["wp"]["api_key"] == FOREIGN_KEY
    assert saved["corvanta"]["api_key"] not in ("", "cv-plain")
    assert app.last_post_labels() == ["Last post: -", LOST]

    # Typing a key replaces the stored one.
    app.set_text(WP_KEY, "typed-key")
    assert "Settings saved." in press_save(app)
    saved = parse_whole(session.settings_file.read_bytes())
    assert saved["wp"]["api_key"] not in ("", FOREIGN_KEY, "typed-key")
    assert app.last_post_labels() == ["Last post: -", "Last post: -"]
    assert app.exit() == 0

    app = session.start()
    assert app.text(WP_KEY) == "typed-key"
    assert app.exit() == 0
