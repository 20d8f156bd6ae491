"""Sleep and wake: the window is told of them by WM_POWERBROADCAST, sent from another process as
Windows sends it, and a wake starts every source afresh at once. Hamlib's rigctld goes away
during the sleep and comes back with the radio on another frequency, as when the PC and the
radio's computer both slept."""
import shutil
import socket
import time

import pytest

from harness import (BUSY_MACHINE_SECONDS, RIG_STATE, base_settings, first_post, free_port,
                     wait_post, wait_until)
from test_rigctld import RealRigctld

DASH = "\u2014"
PBT_APMSUSPEND, PBT_APMRESUMESUSPEND, PBT_APMRESUMEAUTOMATIC = 0x4, 0x7, 0x12
# Far longer than the dashboard's interval and than the steps between the sleep and the wake
# take on a busy machine: until its next poll the poller before the sleep cannot have noticed
# that rigctld went away, so only the wake can explain a new connection and the new frequency.
POLL_SECONDS = 30
# The pause rig control takes after a failed attempt, less the clocks' grain: a wake that waited
# it would put at least this much between "Resumed" and the connection, which on loopback takes
# milliseconds even on a busy machine.
PAUSE = 2.9


def power(app, event):
    """Sends the power event and returns the window's answer, once it has handled it."""
    return int(app.probe("power", event))


def events_from(session, message):
    """The log's messages from the first one equal to message on (inclusive)."""
    messages = [m for _, m in session.log_events()]
    return messages[messages.index(message):] if message in messages else []


@pytest.fixture
def rigctld():
    if not shutil.which("rigctld"):
        pytest.fail("rigctld is not installed (Debian package libhamlib-utils, scripts/deps.sh)")
    servers = [RealRigctld()]
    yield servers
    for server in servers:
        server.close()


def test_a_wake_reconnects_rig_control_at_once_and_rebinds_the_receiver(session, rigctld, dashboard):
    radio = rigctld[0]
    radio.rigctl("F", "14074000")
    udp_port = free_port(socket.SOCK_DGRAM)
    session.write_settings(base_settings(
        udp_port, hrd__enabled=1, hrd__program="rigctld", hrd__port=radio.port,
        hrd__interval=POLL_SECONDS, wp__enabled=1, wp__url=dashboard.url, wp__id="sleeper",
        wp__api_key="sleep-key", wp__interval=1))
    app = session.start()
    connected = f'rigctld connected to 127.0.0.1:{radio.port}, radio "Dummy"'
    session.wait_log(connected, timeout=BUSY_MACHINE_SECONDS)
    session.wait_log(f"UDP receiver listening on 127.0.0.1:{udp_port}")
    wait_post(dashboard, freq="14.074")
    app.wait_text(RIG_STATE, f"Connected {DASH} Dummy")

    # The sleep. Windows is answered yes, and the log says so.
    assert power(app, PBT_APMSUSPEND) == 1
    session.wait_log(lambda m: m == "Suspended", message="Suspended")
    # rigctld is gone during the sleep and back on the same port with the radio elsewhere.
    radio.close()
    rigctld.append(RealRigctld(radio.port))
    radio = rigctld[-1]
    radio.rigctl("F", "7074000")
    # The poller before the sleep has not polled since: nothing it did explains what follows.
    assert not [m for _, m in session.log_events() if m.startswith("rigctld disconnected")], \
        "the poll interval was not long enough to keep the old poller unaware"
    resumed_at = time.monotonic()

    # The wake, with both of the events Windows may send for it: one fresh start.
    assert power(app, PBT_APMRESUMEAUTOMATIC) == 1
    assert power(app, PBT_APMRESUMESUSPEND) == 1
    # The next post carries the new frequency: nothing older, nothing emptied, came between.
    values, _ = first_post(dashboard, resumed_at)
    assert (values["freq"], values["band"], values["app"], values["radio"]) == (
        "7.074", "40m", "Hamlib", "Dummy"), values
    app.wait_text(RIG_STATE, f"Connected {DASH} Dummy")

    # In the log: "Resumed", the old connection closed for it, and the new one at once, with no
    # failed attempt (each one is followed by the 3 s pause) between them.
    wait_until(lambda: connected in events_from(session, "Resumed"), message="the new connection")
    wake = events_from(session, "Resumed")
    rig_lines = [m for m in wake[:wake.index(connected) + 1] if m.startswith("rigctld")]
    assert rig_lines == ["rigctld connection closed to connect again after the PC resumed",
                         connected], wake
    stamps = session.log_events()
    resumed_stamp = next(t for t, m in stamps if m == "Resumed")
    connected_stamp = next(t for t, m in stamps if m == connected and t >= resumed_stamp)
    assert connected_stamp - resumed_stamp < PAUSE, (resumed_stamp, connected_stamp)
    # The receiver was started afresh too, once (a stop logs its line before the window goes
    # on): its socket bound again.
    wait_until(lambda: f"UDP receiver listening on 127.0.0.1:{udp_port}" in events_from(
        session, "Resumed"), message="the receiver listening again")
    wake = events_from(session, "Resumed")
    assert wake.count(f"UDP receiver listening on 127.0.0.1:{udp_port}") == 1, wake
    assert wake.count("UDP receiver stopped") == 1, wake

    # One wake, one fresh start: the second resume event changed nothing, and the new poller
    # polls on without connecting again.
    polls = len(dashboard.posts())
    radio.rigctl("F", "10136000")
    wait_post(dashboard, timeout=POLL_SECONDS + BUSY_MACHINE_SECONDS, freq="10.136")
    assert len(dashboard.posts()) > polls
    wake = events_from(session, "Resumed")
    assert wake.count("Resumed") == 1 and wake.count(connected) == 1, wake
    assert [m for _, m in session.log_events()].count("Suspended") == 1
    assert not [m for m in wake if m.startswith("rigctld disconnected")], wake
    assert app.text(RIG_STATE) == f"Connected {DASH} Dummy"


def test_a_resume_without_a_suspend_starts_afresh_once_and_other_power_events_change_nothing(
        session, rigctld, dashboard):
    radio = rigctld[0]
    session.write_settings(base_settings(
        free_port(socket.SOCK_DGRAM), hrd__enabled=1, hrd__program="rigctld",
        hrd__port=radio.port, hrd__interval=POLL_SECONDS))
    app = session.start()
    connected = f'rigctld connected to 127.0.0.1:{radio.port}, radio "Dummy"'
    session.wait_log(connected, timeout=BUSY_MACHINE_SECONDS)
    # A power-status change (PBT_APMPOWERSTATUSCHANGE) is answered and is no wake.
    assert power(app, 0xA) == 1
    # A wake whose suspend the window never heard of is a wake all the same, once.
    for event in (PBT_APMRESUMEAUTOMATIC, PBT_APMRESUMESUSPEND, PBT_APMRESUMEAUTOMATIC):
        assert power(app, event) == 1
    wait_until(lambda: connected in events_from(session, "Resumed"),
               message="the connection after the wake")
    app.wait_text(RIG_STATE, f"Connected {DASH} Dummy")
    messages = [m for _, m in session.log_events()]
    assert messages.count("Resumed") == 1 and "Suspended" not in messages
    assert messages.count(connected) == 2, messages
    assert messages.count("rigctld connection closed to connect again after the PC resumed") == 1
    # The receiver's stop is logged before the window handles the next event: one fresh start.
    assert events_from(session, "Resumed").count("UDP receiver stopped") == 1, messages
