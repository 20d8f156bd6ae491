"""The probe that reads the window for the other files: a window that does not answer makes it
fail, never print an empty text or an unticked box that a test would take for the window's."""
import os
import signal
import socket

import pytest

from harness import LOGGER_ENABLE, LOGGER_IP, base_settings, free_port

# (what is read, the probe command) for each kind of answer a test relies on.
READS = [
    (lambda app: app.text(LOGGER_IP), ("text", LOGGER_IP)),
    (lambda app: app.check(LOGGER_ENABLE), ("check", LOGGER_ENABLE)),
    (lambda app: app.children(), ("children",)),
]


def test_a_hung_window_fails_every_read_and_an_answering_one_passes_it(session):
    session.write_settings(base_settings(free_port(socket.SOCK_DGRAM)))
    app = session.start()
    assert app.text(LOGGER_IP) == "127.0.0.1"
    assert app.check(LOGGER_ENABLE) == 1
    # The process that runs Vantrel.exe, stopped: its window thread answers nothing.
    assert open(f"/proc/{app.proc.pid}/comm").read().strip() == "Vantrel.exe"
    os.kill(app.proc.pid, signal.SIGSTOP)
    try:
        for read, command in READS:
            # 3: a message was not answered; 2: Wine could not even find the window of a process
            # that stands still. Either way no answer is taken for the window's.
            result = app.probe_raw(*command)
            assert result.returncode in (2, 3), (command, result.returncode, result.stdout)
            if result.returncode == 3:
                assert b"not answered" in result.stderr, command
            with pytest.raises(AssertionError, match="failed with [23]"):
                read(app)
    finally:
        os.kill(app.proc.pid, signal.SIGCONT)
    assert app.text(LOGGER_IP) == "127.0.0.1"
    assert app.check(LOGGER_ENABLE) == 1
    assert app.exit() == 0
