"""The settings file: any text survives a restart, an older single-byte file is converted, a key
protected elsewhere is asked for again, and a file that cannot be written is reported."""
import shutil
import socket

from harness import (RIG_OPERATOR, IDOK, SAVE, LOGGER_PORT, LOGGER_STATE, WP_ID, WP_KEY, WSJTX_ENABLE,
                     WSJTX_IP, WSJTX_PORT, CV_REPOST, WP_REPOST, base_settings, free_port,
                     wait_until)

# A protected key as another user's or PC's data protection would have written it: the blob
# header, then data that does not unprotect here.
FOREIGN_KEY = "AQAAAFdpbmUgQ3J5cHQzMiBvawABAAAAV2luZSBD" + "Q" * 48
LOST = "API key must be entered again"


def test_any_text_survives_a_restart_and_a_foreign_key_is_asked_for_again(session):
    session.write_settings(base_settings(
        free_port(), wp__enabled=1, wp__id="M\u00fcller", wp__api_key=FOREIGN_KEY,
        corvanta__api_key="plain-key", hrd__mycall="QX7KB"))
    raw = session.settings_file.read_bytes()
    assert b"M\xfcller" in raw
    app = session.start()
    assert app.text(WP_ID) == "M\u00fcller"
    assert app.text(WP_KEY) == ""
    assert app.last_post_labels() == ["Last post: -", LOST]
    # Starting alone changes nothing in the file.
    assert session.settings_file.read_bytes() == raw
    # The file is from before the WSJT-X listener: it shows its defaults, off.
    assert (app.check(WSJTX_ENABLE), app.text(WSJTX_IP), app.text(WSJTX_PORT)) == (0, "127.0.0.1", "2237")
    # Nor a repost wait: never, as before there was one.
    assert app.texts(CV_REPOST, WP_REPOST) == ["0", "0"]

    app.set_text(WP_ID, "\u00c6r\u00f8-7 \u65e5\u672c")
    app.set_text(RIG_OPERATOR, "\u0141ukasz")
    app.set_text(WP_KEY, "NEW KEY")
    app.save()
    assert app.last_post_labels() == ["Last post: -", "Last post: -"]
    assert session.settings_file.read_bytes().startswith(b"\xff\xfe")
    saved = session.read_settings()
    assert saved["wp"]["id"] == "\u00c6r\u00f8-7 \u65e5\u672c"
    assert saved["hrd"]["operator"] == "\u0141ukasz"
    assert saved["hrd"]["mycall"] == "QX7KB"
    assert dict(saved["wsjtx"]) == {"enabled": "0", "ip": "127.0.0.1", "port": "2237",
                                   "other_pcs": "0", "forward": ""}
    # A new key goes at the end of its section.
    assert [list(saved[s])[-1] for s in ("corvanta", "wp")] == ["repost_minutes"] * 2
    assert (saved["corvanta"]["repost_minutes"], saved["wp"]["repost_minutes"]) == ("0", "0")
    # Nothing is forwarded for a file from before forwarding.
    assert [list(saved[s])[-1] for s in ("udp", "wsjtx")] == ["forward"] * 2
    assert [saved[s]["forward"] for s in ("udp", "wsjtx", "js8call")] == [""] * 3
    # Nor are other PCs' JS8Call messages taken for a file from before its box.
    assert list(saved["js8call"])[-2:] == ["forward", "other_pcs"]
    assert saved["js8call"]["other_pcs"] == "0"
    # The posting balloons stay on for a file from before them.
    assert (list(saved["app"])[-1], saved["app"]["notify_posting"]) == ("notify_posting", "1")
    text = session.settings_text()
    assert text.index("[hrd]") < text.index("[wsjtx]")
    assert saved["wp"]["api_key"] not in ("", FOREIGN_KEY, "NEW KEY")
    assert saved["corvanta"]["api_key"] not in ("", "plain-key")
    assert app.exit() == 0

    app = session.start()
    assert app.text(WP_ID) == "\u00c6r\u00f8-7 \u65e5\u672c"
    assert app.text(RIG_OPERATOR) == "\u0141ukasz"
    assert app.text(WP_KEY) == "NEW KEY"
    assert app.last_post_labels() == ["Last post: -", "Last post: -"]
    assert app.exit() == 0


def test_unwritable_settings_file_is_reported_and_values_still_apply(session):
    port = free_port(socket.SOCK_DGRAM)
    session.write_settings(base_settings(port))
    app = session.start()
    app.wait_text(LOGGER_STATE, lambda text: text.startswith("Listening"), 15)

    # A folder where the file should be: every profile write fails.
    session.settings_file.unlink()
    session.settings_file.mkdir()
    new_port = free_port(socket.SOCK_DGRAM)
    app.set_text(LOGGER_PORT, str(new_port))
    app.click(SAVE)
    box = app.wait_dialog("Vantrel")
    text = app.dialog_text(box)
    assert "Settings saved." not in text
    assert "Settings could not be saved: settings.ini was not changed." in text
    assert "settings.ini" in text
    app.dialog_command(IDOK)
    wait_until(lambda: not app.dialogs(), 10, message="the box to close")
    # The new values are in use for this run.
    app.wait_text(LOGGER_STATE, f"Listening on 127.0.0.1:{new_port}", 15)

    # Once the file can be written again, the next save says so.
    shutil.rmtree(session.settings_file)
    app.save()
    assert session.read_settings()["udp"]["port"] == str(new_port)
    assert app.exit() == 0
