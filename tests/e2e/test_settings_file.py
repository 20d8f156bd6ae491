"""Saving when the settings file cannot be written: the user is told, not reassured."""
import shutil
import socket

from harness import IDOK, SAVE, UDP_PORT, base_settings, free_port, wait_until


def test_unwritable_settings_file_is_reported_and_values_still_apply(session):
    port = free_port(socket.SOCK_DGRAM)
    session.write_settings(base_settings(port))
    app = session.start()
    wait_until(lambda: app.label_at(24, 180).startswith("Listening"), 15, message="listening")

    # A folder where the file should be: every profile write fails.
    session.settings_file.unlink()
    session.settings_file.mkdir()
    new_port = free_port(socket.SOCK_DGRAM)
    app.set_text(UDP_PORT, str(new_port))
    app.click(SAVE)
    box = app.wait_dialog("Vantrel")
    text = app.dialog_text(box)
    assert "Settings saved." not in text
    assert "Settings could not be written to" in text
    assert "settings.ini" in text
    app.dialog_command(IDOK)
    wait_until(lambda: not app.dialogs(), 10, message="the box to close")
    # The new values are in use for this run.
    wait_until(lambda: app.label_at(24, 180) == f"Listening on 127.0.0.1:{new_port}", 15,
               message="listening on the new port")

    # Once the file can be written again, the next save says so.
    shutil.rmtree(session.settings_file)
    app.save()
    assert session.read_settings()["udp"]["port"] == str(new_port)
    assert app.exit() == 0
