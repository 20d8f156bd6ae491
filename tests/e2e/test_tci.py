"""The rig poller with TCI chosen, against a loopback TCI server that replays init blocks recorded
from real servers (ExpertSDR3, Thetis) and then pushes changes: the followed receiver reaches the
dashboard as soon as the server pushes it, without waiting for any poll; a quiet server is asked
for its VFO and kept while it answers; and the failures: a server that closes, falls silent after
its signal readings, stops without a word (its PC asleep), or sends a frame past the bound."""
import socket
import time

import pytest

from fake_tci import FakeTci, FakeTciProcess
from harness import (BUSY_MACHINE_SECONDS, RIG_PORT, RIG_PROGRAM, RIG_STATE, base_settings,
                     first_post, free_port, post_fields as fields, wait_until)

DASH = "\u2014"
TCI = 4  # the program's place in the rig page's choice
TCI_RECEIVER = 1078
CONNECTED = f"Connected {DASH} SunSDR2PRO"


def refused_connects():
    """TCP connects that failed in this network (this file runs in a network of its own, see
    own_network.sh): each refused connect counts one."""
    with open("/proc/net/snmp") as snmp:
        rows = [line.split() for line in snmp if line.startswith("Tcp:")]
    return int(rows[1][rows[0].index("AttemptFails")])


def start(session, port, dashboard=None, **overrides):
    # A poll interval far longer than any test waits: nothing here may wait for a poll.
    settings = dict(hrd__enabled=1, hrd__program="tci", hrd__port=port, hrd__interval=300,
                    hrd__mycall="QX7KB", hrd__operator="QX7OP", udp__enabled=0)
    if dashboard is not None:
        settings.update(wp__enabled=1, wp__url=dashboard.url, wp__id="tcitest",
                        wp__api_key="tci-key", wp__interval=1)
    settings.update(overrides)
    session.write_settings(base_settings(free_port(socket.SOCK_DGRAM), **settings))
    return session.start()


def wait_state(app, expected, timeout=BUSY_MACHINE_SECONDS):
    return app.wait_text(RIG_STATE, expected, timeout=timeout)


# Each recorded server, the receiver followed, and what the dashboard first shows; then what a
# change pushed to that receiver shows, while the other receiver's changes show nothing.
SERVERS = [
    ("expertsdr3-1.1.7.txt", 0, ("3.520", "80m", "LSB")),
    ("thetis-2.10.3.9.txt", 0, ("7.070", "40m", "DIGU")),
    ("thetis-2.10.3.9.txt", 1, ("14.027", "20m", "CW")),
    # The radio not started: "stop;" right before "ready;" keeps the connection.
    ("expertsdr3-1.8-stopped.txt", 0, ("144.666", "2m", "USB")),
]


@pytest.mark.parametrize("block, receiver, shown", SERVERS,
                         ids=[f"{s[0][:-4]}-rx{s[1]}" for s in SERVERS])
def test_the_followed_receiver_reaches_the_dashboard_as_the_server_pushes_it(
        session, dashboard, block, receiver, shown):
    fake = FakeTci(block)
    try:
        app = start(session, fake.port, dashboard, hrd__tci_receiver=receiver)
        wait_state(app, f"Connected {DASH} SunSDR2PRO")
        session.wait_log(f'TCI connected to 127.0.0.1:{fake.port}, radio "SunSDR2PRO"')
        freq, band, mode = shown
        values, _ = first_post(dashboard, 0, freq=freq, mode=mode)
        assert {k: values[k] for k in ("band", "app", "radio", "mycall", "opcall")} == {
            "band": band, "app": "TCI", "radio": "SunSDR2PRO", "mycall": "QX7KB", "opcall": "QX7OP"}
        # A read-only client: after the state it asks only for the signal readings.
        fake.wait_for(lambda f: f.texts(0), message="the client's first frame")
        assert fake.texts(0) == ["rx_sensors_enable:true,1000;"]

        other = 1 - receiver
        for hertz, mode, shown_freq, shown_mode in [(21074000, "digu", "21.074", "DIGU"),
                                                     (7030000, "cw", "7.030", "CW"),
                                                     (14200000, "usb", "14.200", "USB")]:
            # The other receiver and VFO B first: they are not followed.
            fake.change(other, hertz + 1000, "am")
            fake.push(f"vfo:{receiver},1,{hertz + 2000};trx:{receiver},true;stop;start;")
            pushed = fake.change(receiver, hertz, mode)
            values, arrived = first_post(dashboard, pushed, freq=shown_freq, mode=shown_mode)
            # Well inside the 300 s poll interval: the push carried it.
            assert arrived - pushed < 20, (hertz, arrived - pushed)
            assert values["radio"] == "SunSDR2PRO"
        assert not [p for p in dashboard.posts() if fields(p).get("freq") in ("21.075", "21.076")]
        assert fake.connection_count() == 1
        assert not [m for _, m in session.log_events() if m.startswith("TCI disconnected")]
    finally:
        fake.close()


def test_binary_frames_are_dropped_and_the_connection_goes_on(session, dashboard):
    fake = FakeTci("thetis-2.10.3.9.txt")
    try:
        app = start(session, fake.port, dashboard)
        wait_state(app, f"Connected {DASH} SunSDR2PRO")
        for size in (10, 70000, 300000):
            fake.push_binary(size)
        pushed = fake.change(0, 10136000, "digu")
        first_post(dashboard, pushed, freq="10.136", band="30m", mode="DIGU")
        assert fake.connection_count() == 1
    finally:
        fake.close()


# What the server does, the log line it leads to and how the label reads between the attempts.
FAILURES = [
    ("closed", lambda f: f.close_clients(), "TCI disconnected: the connection was closed"),
    ("oversized", lambda f: f.push("x" * 70000), "TCI disconnected: a text frame longer than 65536 bytes"),
    ("no-semicolon", lambda f: [f.push("y" * 40000) for _ in range(2)][0],
     "TCI disconnected: a command without ';' longer than 65536 bytes"),
]


@pytest.mark.parametrize("name, fail, logged", FAILURES, ids=[f[0] for f in FAILURES])
def test_a_connection_that_ends_is_reported_and_followed_again(session, dashboard, name, fail, logged):
    fake = FakeTci("expertsdr3-1.1.7.txt")
    try:
        app = start(session, fake.port, dashboard)
        wait_state(app, f"Connected {DASH} SunSDR2PRO")
        fake.wait_for(lambda f: f.readings >= 1, message="a signal reading")
        fail(fake)
        session.wait_log(logged)
        # A fresh connection after the pause, followed as before.
        fake.wait_connections(2, timeout=60)
        pushed = fake.change(0, 18100000, "usb")
        first_post(dashboard, pushed, freq="18.100", band="17m", mode="USB")
        wait_state(app, f"Connected {DASH} SunSDR2PRO")
    finally:
        fake.close()


def test_a_lost_server_is_not_reachable_logged_once_and_followed_when_back(session, dashboard):
    fake = FakeTci("thetis-2.10.3.9.txt")
    port = fake.port
    try:
        app = start(session, port, dashboard)
        wait_state(app, f"Connected {DASH} SunSDR2PRO")
        fake.stop_listening()
        session.wait_log("TCI disconnected: the connection was closed")
        wait_state(app, f"TCI not reachable {DASH} retrying")
        # Tried again every 3 s; the failure is logged once for the whole run of them. Once
        # three more attempts have been refused, the second's line would be in the log.
        before = refused_connects()
        wait_until(lambda: refused_connects() >= before + 3, timeout=60,
                   message="three more refused attempts")
        refused = [m for _, m in session.log_events() if m.startswith(f"TCI not reachable at 127.0.0.1:{port}")]
        assert len(refused) == 1, session.log_events()[-10:]

        fake.port = port
        fake.start_listening()
        back = time.monotonic()
        wait_state(app, f"Connected {DASH} SunSDR2PRO")
        pushed = fake.change(0, 3573000, "digu")
        first_post(dashboard, max(back, pushed), freq="3.573", band="80m", mode="DIGU")
    finally:
        fake.close()


def test_a_server_silent_after_its_readings_is_noticed(session, dashboard):
    fake = FakeTci("expertsdr3-1.1.7.txt")
    try:
        app = start(session, fake.port, dashboard)
        wait_state(app, f"Connected {DASH} SunSDR2PRO")
        fake.wait_for(lambda f: f.readings >= 2, message="signal readings")
        silenced = time.monotonic()
        fake.silent = True
        session.wait_log("TCI disconnected: no frame within 15 s", timeout=60)
        fake.wait_connections(2, timeout=60)
        # Fifteen seconds without a frame (the queries meanwhile unanswered), then the 3 s pause.
        assert fake.accept_times[1] - silenced >= 17.9
        assert fake.texts(0)[1:] == ["vfo:0,0;"] * 2
        fake.silent = False
        wait_state(app, f"Connected {DASH} SunSDR2PRO")
    finally:
        fake.close()


def test_a_server_without_readings_is_asked_and_kept_while_quiet(session, dashboard):
    fake = FakeTci("thetis-2.10.3.9.txt", sensors=False)
    try:
        app = start(session, fake.port, dashboard)
        wait_state(app, f"Connected {DASH} SunSDR2PRO")
        # Asked for the followed VFO after each 5 s without a frame, and answered: the third
        # query comes 15 s into the quiet, by when an unanswered server would have been lost.
        fake.wait_for(lambda f: f.texts(0).count("vfo:0,0;") >= 3, message="three queries")
        # The fake's pings (every 10 s, dropped after 20 s unanswered) are answered too.
        fake.wait_for(lambda f: f.pongs >= 1, message="an answered ping")
        sent = fake.texts(0)
        assert sent == ["rx_sensors_enable:true,1000;"] + ["vfo:0,0;"] * (len(sent) - 1)
        assert fake.connection_count() == 1
        pushed = fake.change(0, 5357000, "digu")
        first_post(dashboard, pushed, freq="5.357", mode="DIGU")
        assert fake.connection_count() == 1
        assert not [m for _, m in session.log_events() if m.startswith("TCI disconnected")]
    finally:
        fake.close()


def test_a_quiet_server_that_stops_is_lost_and_followed_when_it_goes_on(session, dashboard):
    # No signal readings: only the queries can show that the server went.
    fake = FakeTciProcess("thetis-2.10.3.9.txt", sensors=False)
    try:
        app = start(session, fake.port, dashboard)
        wait_state(app, CONNECTED)
        fake.wait_for(lambda f: "vfo:0,0;" in f.texts(0), message="a query of the VFO")
        paused = fake.pause()
        wait_state(app, lambda text: text != CONNECTED, timeout=20)
        assert time.monotonic() - paused < 20
        session.wait_log("TCI disconnected: no frame within 15 s")
        # Taken by the sleeping PC's system, never upgraded.
        wait_state(app, f"TCI not reachable {DASH} retrying")

        fake.resume()
        wait_state(app, CONNECTED)
        pushed = fake.change(0, 5357000, "digu")
        first_post(dashboard, pushed, freq="5.357", mode="DIGU")
        assert fake.connections >= 2
    finally:
        fake.close()


def test_the_program_choice_offers_tci_with_its_port_and_receiver_and_saves_them(session, dashboard):
    fake = FakeTci("thetis-2.10.3.9.txt")
    try:
        app = start(session, free_port(), dashboard, hrd__program="hrd", hrd__port=7809)
        assert app.combo(RIG_PROGRAM)[1][TCI][1] == "TCI (SDR programs)"
        assert app.combo(TCI_RECEIVER) == (0, [(0, "0 (RX1)"), (0, "1 (RX2)")])
        app.select_combo(RIG_PROGRAM, TCI)
        assert app.text(RIG_PORT) == "50001"
        app.set_text(RIG_PORT, str(fake.port))
        app.select_combo(TCI_RECEIVER, 1)
        app.save()
        settings = session.read_settings()
        assert settings.get("hrd", "program") == "tci"
        assert settings.get("hrd", "tci_receiver") == "1"
        wait_state(app, f"Connected {DASH} SunSDR2PRO")
        first_post(dashboard, 0, app="TCI", freq="14.027", mode="CW")

        assert app.exit() == 0
        app = session.start()
        assert app.combo(RIG_PROGRAM)[0] == TCI
        assert app.combo(TCI_RECEIVER)[0] == 1
        wait_state(app, f"Connected {DASH} SunSDR2PRO")
    finally:
        fake.close()


def test_stop_and_save_do_not_wait_on_a_server_that_never_answers(session, dashboard):
    # Takes the connection and never upgrades it: the client is waiting inside WinHTTP.
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(4)
    port = server.getsockname()[1]
    try:
        app = start(session, port, dashboard)
        conn, _ = server.accept()
        started = time.monotonic()
        app.save()
        wait_until(lambda: app.text(RIG_STATE) in ("Connecting...", f"TCI not reachable {DASH} retrying"), 20)
        assert time.monotonic() - started < 10
        conn.close()
        stopped = time.monotonic()
        assert app.exit() == 0
        assert time.monotonic() - stopped < 20
    finally:
        server.close()
