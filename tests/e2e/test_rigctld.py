"""The rig poller with Hamlib's rigctld chosen: the real rigctld (Hamlib's dummy radio, driven
with rigctl as an operator's other programs would drive the radio) to the dashboard, a host
name that resolves and one that never does, and a fake rigctld for the failures the real one
will not produce."""
import shutil
import socket
import subprocess
import time

import pytest

from fake_hrd import FakeHrd
from fake_rigctld import CAPS, Close, Delay, FakeRigctld, Split, Withhold
from harness import (BUSY_MACHINE_SECONDS, RIG_PORT, RIG_STATE, RIG_PROGRAM, base_settings,
                     free_port, post_fields as fields, wait_post, wait_until)

DASH = "\u2014"


def start(session, port, dashboard=None, **overrides):
    settings = dict(hrd__enabled=1, hrd__program="rigctld", hrd__port=port, hrd__interval=1,
                    hrd__mycall="QX7KB", hrd__operator="QX7OP", udp__enabled=0)
    if dashboard is not None:
        settings.update(wp__enabled=1, wp__url=dashboard.url, wp__id="rigtest",
                        wp__api_key="rig-key", wp__interval=1)
    settings.update(overrides)
    session.write_settings(base_settings(free_port(socket.SOCK_DGRAM), **settings))
    return session.start()


def wait_state(app, expected, timeout=BUSY_MACHINE_SECONDS):
    return app.wait_text(RIG_STATE, expected, timeout=timeout)


def posted(dashboard, *keys):
    return [tuple(fields(p).get(k) for k in keys) for p in dashboard.posts()]


class RealRigctld:
    """Hamlib's rigctld with its dummy radio on a free loopback port, or on the port given (a
    rigctld started again where the one before it listened)."""

    def __init__(self, port=None):
        self.port = port or free_port()
        self.proc = subprocess.Popen(["rigctld", "-m", "1", "-T", "127.0.0.1", "-t", str(self.port)],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        wait_until(self._accepts, 15, message="rigctld to listen")

    def _accepts(self):
        try:
            socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
            return True
        except OSError:
            return False

    def rigctl(self, *args):
        """What an operator's other program does: a command through Hamlib's network radio."""
        subprocess.run(["rigctl", "-m", "2", "-r", f"127.0.0.1:{self.port}", *args], check=True,
                       timeout=30, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()


@pytest.fixture
def rigctld():
    if not shutil.which("rigctld"):
        pytest.fail("rigctld is not installed (Debian package libhamlib-utils, scripts/deps.sh)")
    server = RealRigctld()
    yield server
    server.close()


def test_real_rigctld_reaches_the_dashboard_and_follows_the_radio(session, rigctld, dashboard):
    rigctld.rigctl("F", "14074000")
    rigctld.rigctl("M", "USB", "2400")
    # A host name, looked up at the connection attempt.
    app = start(session, rigctld.port, dashboard, hrd__host="localhost")
    wait_state(app, f"Connected {DASH} Dummy")
    session.wait_log(f'rigctld connected to localhost:{rigctld.port}, radio "Dummy"')
    values = wait_post(dashboard, freq="14.074")
    assert {k: values[k] for k in ("freq", "band", "mode", "app", "radio", "mycall", "opcall")} == {
        "freq": "14.074", "band": "20m", "mode": "USB", "app": "Hamlib", "radio": "Dummy",
        "mycall": "QX7KB", "opcall": "QX7OP"}

    rigctld.rigctl("F", "7074000")
    rigctld.rigctl("M", "LSB", "2400")
    values = wait_post(dashboard, freq="7.074", mode="LSB")
    assert (values["band"], values["app"], values["radio"]) == ("40m", "Hamlib", "Dummy")
    assert not [m for _, m in session.log_events() if m.startswith("rigctld disconnected")]


@pytest.mark.parametrize("program, name", [("hrd", "HRD"), ("rigctld", "rigctld"), ("flrig", "FLRig"),
                                           ("flex", "FlexRadio"), ("tci", "TCI")])
def test_a_host_name_that_does_not_resolve_is_named_and_tried_again(session, program, name):
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(4)
    try:
        app = start(session, server.getsockname()[1], hrd__program=program,
                    hrd__host=" no-such-host.invalid ")
        wait_state(app, "Error: cannot resolve no-such-host.invalid")
        first = session.wait_log(f"{name} cannot resolve no-such-host.invalid: ")
        # Tried again after each 3 s pause, and logged only the first time.
        time.sleep(7)
        assert len(session.wait_log(f"{name} cannot resolve")) == len(first) == 1
        assert app.text(RIG_STATE) == "Error: cannot resolve no-such-host.invalid"
        # Nothing connected anywhere meanwhile.
        server.settimeout(0.5)
        with pytest.raises(socket.timeout):
            server.accept()
    finally:
        server.close()


# The reply that fails on the second poll of the first connection, so that it has posted
# before; the set-up's dump fails at once. The log line that says why, and what the least time
# to the next connection is timed from:
# - "answer": the fake's answer, which ends the connection; then the 3 s pause;
# - "silence": the fake's reply before the command that is never answered in time; then the
#   4 s reply limit and the pause;
# - "log": the program's own log line of the failure, where no answer came before (the set-up's
#   first command); then the pause, to the next set-up's "connected" line.
# Each is a stamp taken before what it times, so that a fake or program slowed by a busy
# machine can only lengthen what is measured; the tenth spares only the clocks' grain.
PAUSE = 2.9
LIMIT_AND_PAUSE = 6.9
FAILURES = [
    ("frequency-late", "f", Delay(5, "14074000\n"), 'rigctld disconnected: no reply to "f"', "silence"),
    ("frequency-rprt", "f", "RPRT -11\n", 'rigctld disconnected: rigctld answered "f" with RPRT -11', "answer"),
    ("mode-rprt", "m", "RPRT -1\n", 'rigctld disconnected: rigctld answered "m" with RPRT -1', "answer"),
    ("closed", "f", Close, 'rigctld disconnected: no reply to "f" (the connection was closed)', "answer"),
    ("garbage", "f", "garbage\n", 'rigctld disconnected: unreadable reply to "f"', "answer"),
    ("mode-garbage", "m", "USB\nwide\n", 'rigctld disconnected: unreadable reply to "m"', "answer"),
    ("two-replies", "f", "14074000\n14074000\n", 'rigctld disconnected: more than one reply to "f"', "answer"),
    ("dump-withheld", CAPS, Withhold, "rigctld at 127.0.0.1:{port} took the connection but did not "
                                      'answer "+\\dump_caps"', "log"),
    # Not a failure: one reply in several TCP segments is still one reply.
    ("split", "m", Split(["US", "B\n24", "00\n"]), None, None),
]


@pytest.mark.parametrize("name, failing, action, logged, timed_from", FAILURES, ids=[f[0] for f in FAILURES])
def test_failed_exchange_ends_the_connection_and_a_fresh_one_follows(session, dashboard, name,
                                                                     failing, action, logged, timed_from):
    fake = FakeRigctld()
    try:
        def reply(command):
            if command.connection == 0:
                sent = [c for c in fake.commands_of(0) if c.text == command.text]
                if command.text == failing and (failing == CAPS or len(sent) == 2):
                    return action
                return {"f": "14074000\n", "m": "USB\n2400\n"}.get(command.text, fake_caps)
            return {"f": "7074000\n", "m": "LSB\n2400\n"}.get(command.text, fake_caps)

        fake_caps = fake.replies[CAPS]
        for text in ("f", "m", CAPS):
            fake.set_reply(text, reply)
        app = start(session, fake.port, dashboard)

        if logged is None:
            fake.wait_for(lambda s: s.texts(0).count("m") >= 4, timeout=60, message="polls after the split")
            assert fake.connection_count() == 1
            assert ("14.074", "20m", "USB") in posted(dashboard, "freq", "band", "mode")
            assert set(posted(dashboard, "mode")) == {("USB",)}
            wait_state(app, f"Connected {DASH} FakeRig 9000")
            return

        fake.wait_connections(2, timeout=60)
        fake.wait_for(lambda s: s.texts(1).count("m") >= 2, timeout=30, message="polling again")
        commands = fake.commands_of(0)
        assert commands[-1].text == failing
        assert fake.texts(1)[:3] == [CAPS, "f", "m"]
        if timed_from == "answer":
            assert fake.accept_times[1] - commands[-1].replied >= PAUSE
        elif timed_from == "silence":
            assert fake.accept_times[1] - commands[-2].replied >= LIMIT_AND_PAUSE
        wait_post(dashboard, freq="7.074", band="40m", mode="LSB", app="Hamlib", radio="FakeRig 9000")
        # Every post is one poll's whole answer: never a late or second reply read as the next.
        assert set(posted(dashboard, "freq", "band", "mode")) <= {("14.074", "20m", "USB"),
                                                                  ("7.074", "40m", "LSB")}
        expected = logged.format(port=fake.port)
        events = session.log_events()
        failed = [t for t, m in events if m.startswith(expected)]
        assert failed, events[-10:]
        if timed_from == "log":
            connected = session.wait_log(f"rigctld connected to 127.0.0.1:{fake.port}")
            assert connected[0][0] - failed[0] >= PAUSE, (failed, connected)
        wait_state(app, f"Connected {DASH} FakeRig 9000")
    finally:
        fake.close()


def test_a_connection_whose_every_poll_fails_is_logged_once_until_a_poll_works(session):
    fake = FakeRigctld()
    fake.set_reply("m", "RPRT -1\n")
    try:
        app = start(session, fake.port)
        # Each set-up works and its first poll fails; a fresh connection follows each pause.
        fake.wait_connections(4, timeout=90)
        fake.wait_for(lambda s: "m" in s.texts(3), timeout=30, message="the fourth connection's poll")
        connected = f"rigctld connected to 127.0.0.1:{fake.port}"
        failed = 'rigctld disconnected: rigctld answered "m" with RPRT -1'

        def lines():
            return [m for _, m in session.log_events() if m.startswith((connected, failed))]
        # The first of the run only, as for every failure that repeats.
        assert lines() == [f'{connected}, radio "FakeRig 9000"', failed], lines()

        # Once a poll works, the log says it is connected again.
        fake.set_reply("m", "USB\n2400\n")
        session.wait_log(lambda m: lines()[2:] == [f'{connected}, radio "FakeRig 9000"'],
                         message="connected again")
        wait_state(app, f"Connected {DASH} FakeRig 9000")
        assert lines() == [f'{connected}, radio "FakeRig 9000"', failed,
                           f'{connected}, radio "FakeRig 9000"'], lines()
    finally:
        fake.close()


def test_the_program_choice_swaps_default_ports_is_saved_and_the_poller_follows_it(session, dashboard):
    hrd = FakeHrd()
    fake = FakeRigctld()
    try:
        app = start(session, hrd.port, dashboard, hrd__program="hrd")
        wait_state(app, f"Connected {DASH} IC-7300")
        wait_post(dashboard, app="HRD", radio="IC-7300")
        assert app.combo(RIG_PROGRAM)[0] == 0

        # A port the operator never chose follows the program; one typed stays.
        app.set_text(RIG_PORT, "7809")
        for index, port in [(1, "4532"), (2, "12345"), (0, "7809"), (2, "12345"), (1, "4532")]:
            app.select_combo(RIG_PROGRAM, index)
            assert app.text(RIG_PORT) == port, (index, port)
        app.set_text(RIG_PORT, str(fake.port))
        app.select_combo(RIG_PROGRAM, 0)
        app.select_combo(RIG_PROGRAM, 1)
        assert app.text(RIG_PORT) == str(fake.port)
        # Nothing changes before the Save: HRD is still polled.
        polls = len(hrd.texts())
        hrd.wait_for(lambda s: len(s.texts()) > polls + 2, message="HRD polled on")
        assert fake.connection_count() == 0

        app.save()
        settings = session.read_settings()
        assert settings.get("hrd", "program") == "rigctld"
        assert settings.get("hrd", "port") == str(fake.port)
        wait_state(app, f"Connected {DASH} FakeRig 9000")
        session.wait_log("HRD connection closed to connect again with the saved settings")
        session.wait_log(f'rigctld connected to 127.0.0.1:{fake.port}, radio "FakeRig 9000"')
        wait_post(dashboard, app="Hamlib", radio="FakeRig 9000", freq="14.074")
        # One rig control program at a time: HRD is asked nothing more.
        asked = len(hrd.texts())
        fake.wait_for(lambda s: s.texts().count("f") >= 3, message="rigctld polled")
        assert len(hrd.texts()) == asked
        assert hrd.connection_count() == 1

        # The choice survives a restart.
        assert app.exit() == 0
        app = session.start()
        assert app.combo(RIG_PROGRAM)[0] == 1
        assert app.text(RIG_PORT) == str(fake.port)
        wait_state(app, f"Connected {DASH} FakeRig 9000")
    finally:
        fake.close()
        hrd.close()
