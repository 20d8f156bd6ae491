"""The rig poller with FLRig chosen, against FLRig itself (Debian's flrig) running headless on the
file's virtual display: once in its test mode, where its own XML-RPC set calls change what it
reports, and once with its TS-2000 driver on a pseudo-terminal that a Kenwood emulator serves,
where the radio itself is turned. Either way a frequency and mode changed there reach the
dashboard through FLRig, on the one connection FLRig keeps.

FLRig's XML-RPC server listens on every interface and has no setting for loopback only, so this
file runs in a network of its own (own_network.sh) and starts FLRig only where loopback is the
only interface. The failures FLRig will not produce are test_flrig.py's, against the fake."""
import http.client
import os
import shutil
import signal
import socket
import subprocess
import time
import xmlrpc.client
from pathlib import Path

import pytest

from harness import BUSY_MACHINE_SECONDS, RIG_STATE, base_settings, free_port, wait_post, wait_until
from kenwood_cat import KenwoodTs2000

DASH = "\u2014"
# FLRig answers within seconds on an idle machine; a loaded one, with the radio's start-up
# exchange on the serial port before, may take many times that. It only bounds a failure.
FLRIG_START_SECONDS = 120


def other_interfaces():
    names = [line.split(":")[0].strip() for line in Path("/proc/self/net/dev").read_text().splitlines()[2:]]
    return [name for name in names if name != "lo"]


class _Transport(xmlrpc.client.Transport):
    """A call that cannot hang the test: a time-out on the connection and every read."""

    def make_connection(self, host):
        connection = super().make_connection(host)
        connection.timeout = 10
        return connection


class RealFlrig:
    """FLRig in a process group of its own, with a HOME and configuration folder of its own, on
    the session's virtual display, its XML-RPC server on a free port. serial_port is the radio's
    port for the TS-2000 driver; without one it runs in its test mode, with no radio."""

    def __init__(self, session, name, serial_port=None):
        self.root = session.root / name
        shutil.rmtree(self.root, ignore_errors=True)
        self.config = self.root / "config"
        self.config.mkdir(parents=True)
        self.port = free_port()
        self.xcvr = "NONE" if serial_port is None else "TS-2000"
        self._write_prefs(serial_port)
        self.output_path = self.root / "output.txt"
        self.args = ["flrig", "--config-dir", str(self.config)]
        if serial_port is None:
            self.args.append("--test")
        self.env = dict(os.environ, HOME=str(self.root), DISPLAY=session.display)
        self.start()

    def start(self):
        """Starts FLRig and waits until its XML-RPC server answers; again after close, as an
        operator starts it again, on the same port."""
        with open(self.output_path, "ab") as output:
            self.proc = subprocess.Popen(self.args, env=self.env, cwd=self.root,
                                         stdin=subprocess.DEVNULL, stdout=output,
                                         stderr=subprocess.STDOUT, start_new_session=True)
        try:
            wait_until(self._answers, FLRIG_START_SECONDS, interval=0.5,
                       message="FLRig's XML-RPC server to answer")
        except BaseException:
            self.close()
            raise

    def _prefs(self, name, entries):
        lines = ["; FLTK preferences file format 1.0", "; vendor: w1hkj.com",
                 f"; application: {name}", "", "[.]", ""]
        lines += [f"{key}:{value}" for key, value in entries]
        (self.config / f"{name}.prefs").write_text("\n".join(lines) + "\n")

    def _write_prefs(self, serial_port):
        self._prefs("flrig", [("xcvr_name", self.xcvr)])
        # The transceiver's own file ("NONE" in the test mode) holds the XML-RPC port, and FLRig
        # reads it only when it has a version line. Baud rate 7 is 38400 (an index): the
        # default 300 would make the start-up exchange take many seconds.
        entries = [("version", "1.4.7"), ("xmlport", self.port)]
        if serial_port is not None:
            entries += [("xcvr_serial_port", serial_port), ("comm_baudrate", 7)]
        self._prefs(self.xcvr, entries)

    def output(self):
        return self.output_path.read_text(errors="replace")[-2000:]

    def _answers(self):
        if self.proc.poll() is not None:
            raise AssertionError(f"FLRig ended with {self.proc.returncode}: {self.output()}")
        try:
            return self.call("rig.get_xcvr")
        except (OSError, http.client.HTTPException, xmlrpc.client.Error):
            return None

    def call(self, method, *params):
        """One XML-RPC call on a connection of its own, closed after the answer."""
        with xmlrpc.client.ServerProxy(f"http://127.0.0.1:{self.port}/RPC2",
                                       transport=_Transport()) as proxy:
            return getattr(proxy, method)(*params)

    def close(self):
        """Ends FLRig's process group, which closes its connections and its server."""
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(timeout=15)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait(timeout=15)


# Each way of running FLRig has its changes: the frequency and mode made at FLRig's side, and the
# frequency and band the dashboard must then show.
class WithoutRadio:
    """FLRig without a radio: what it reports is changed by its own XML-RPC set calls, as a
    logging or digital-mode program would change it."""

    radio = "NONE"
    # Its transceiver "NONE" knows only these two modes, and ignores a set of any other.
    changes = [(7074000, "LSB", "7.074", "40m"), (14074000, "USB", "14.074", "20m")]

    def __init__(self, session):
        self.flrig = RealFlrig(session, "flrig-test-mode")

    def change(self, hertz, mode):
        # FLRig takes the frequency as a double and refuses an int.
        self.flrig.call("rig.set_vfo", float(hertz))
        self.flrig.call("rig.set_mode", mode)

    def close(self):
        self.flrig.close()


class WithTs2000:
    """FLRig with its TS-2000 driver on a pseudo-terminal: the radio itself is turned."""

    radio = "TS-2000"
    changes = [(7074000, "LSB", "7.074", "40m"), (10136000, "CW", "10.136", "30m"),
               (14074000, "USB", "14.074", "20m")]

    def __init__(self, session):
        self.emulator = KenwoodTs2000(14074000, "USB")
        try:
            self.flrig = RealFlrig(session, "flrig-ts2000", serial_port=self.emulator.path)
        except BaseException:
            self.emulator.close()
            raise

    def change(self, hertz, mode):
        self.emulator.tune(hertz, mode)

    def close(self):
        self.flrig.close()
        self.emulator.close()


@pytest.fixture(params=[WithoutRadio, WithTs2000], ids=["test-mode", "ts-2000"])
def peer(request, session):
    if not shutil.which("flrig"):
        pytest.fail("flrig is not installed (Debian package flrig, scripts/deps.sh)")
    others = other_interfaces()
    if others:
        pytest.skip(f"interfaces besides loopback ({', '.join(others)}): FLRig listens on every "
                    "interface, so it runs only in a network of the test's own (own_network.sh)")
    peer = request.param(session)
    yield peer
    peer.close()


def start(session, port, dashboard):
    settings = dict(hrd__enabled=1, hrd__program="flrig", hrd__port=port, hrd__interval=1,
                    hrd__mycall="QX7KB", hrd__operator="QX7OP", udp__enabled=0,
                    wp__enabled=1, wp__url=dashboard.url, wp__id="flrigreal",
                    wp__api_key="flrig-key", wp__interval=1)
    session.write_settings(base_settings(free_port(socket.SOCK_DGRAM), **settings))
    return session.start()


def connections_to(port):
    """The client ends (local ports) of this network's established TCP connections to port."""
    ends = set()
    for table in (Path("/proc/net/tcp"), Path("/proc/net/tcp6")):
        if not table.exists():  # a kernel without IPv6
            continue
        for line in table.read_text().splitlines()[1:]:
            local, remote, state = line.split()[1:4]
            if state == "01" and int(remote.rsplit(":", 1)[1], 16) == port:
                ends.add(int(local.rsplit(":", 1)[1], 16))
    return ends


def change_and_wait(peer, hertz, mode):
    """Makes the change at FLRig's side and waits until FLRig itself reports it."""
    peer.change(hertz, mode)
    wait_until(lambda: (peer.flrig.call("rig.get_vfo"), peer.flrig.call("rig.get_mode")) == (str(hertz), mode),
               BUSY_MACHINE_SECONDS, interval=0.5, message=f"FLRig to report {hertz} {mode}")


def test_a_change_at_the_real_flrig_reaches_the_dashboard(session, dashboard, peer):
    flrig = peer.flrig
    # FLRig reports the change before Vantrel starts, so that the first post has it.
    change_and_wait(peer, 21074000, "USB")
    app = start(session, flrig.port, dashboard)
    app.wait_text(RIG_STATE, f"Connected {DASH} {peer.radio}", timeout=BUSY_MACHINE_SECONDS)
    session.wait_log(f'FLRig connected to 127.0.0.1:{flrig.port}, radio "{peer.radio}"')
    values = wait_post(dashboard, freq="21.074", mode="USB")
    assert {k: values[k] for k in ("freq", "band", "mode", "app", "radio", "mycall", "opcall")} == {
        "freq": "21.074", "band": "15m", "mode": "USB", "app": "FLRig", "radio": peer.radio,
        "mycall": "QX7KB", "opcall": "QX7OP"}
    # FLRig keeps an HTTP/1.1 connection open: every poll from here on goes on this one.
    kept = connections_to(flrig.port)
    assert len(kept) == 1, kept

    for hertz, mode, freq, band in peer.changes:
        peer.change(hertz, mode)
        values = wait_post(dashboard, freq=freq, mode=mode)
        assert (values["band"], values["app"], values["radio"]) == (band, "FLRig", peer.radio)

    assert connections_to(flrig.port) == kept
    assert not [m for _, m in session.log_events() if m.startswith("FLRig disconnected")]
    app.wait_text(RIG_STATE, f"Connected {DASH} {peer.radio}", timeout=BUSY_MACHINE_SECONDS)


@pytest.mark.parametrize("peer", [WithoutRadio], ids=["test-mode"], indirect=True)
def test_the_real_flrig_closed_and_started_again_is_followed(session, dashboard, peer):
    flrig = peer.flrig
    change_and_wait(peer, 21074000, "USB")
    app = start(session, flrig.port, dashboard)
    wait_post(dashboard, freq="21.074", mode="USB", radio="NONE")

    # The operator closes FLRig: its connection and its server are gone.
    flrig.close()
    app.wait_text(RIG_STATE, f"FLRig not reachable {DASH} retrying", timeout=BUSY_MACHINE_SECONDS)
    session.wait_log("FLRig disconnected: ")
    unreachable = f"FLRig not reachable at 127.0.0.1:{flrig.port}: "
    session.wait_log(unreachable)
    # Tried again after each 3 s pause, and logged only the first time.
    time.sleep(7)
    assert len(session.wait_log(unreachable)) == 1
    assert app.text(RIG_STATE) == f"FLRig not reachable {DASH} retrying"

    # Started again on the same port, with a change made there before the poller is back.
    flrig.start()
    change_and_wait(peer, 7074000, "LSB")
    app.wait_text(RIG_STATE, f"Connected {DASH} NONE", timeout=BUSY_MACHINE_SECONDS)
    values = wait_post(dashboard, freq="7.074", mode="LSB")
    assert (values["band"], values["app"], values["radio"]) == ("40m", "FLRig", "NONE")
    connected = session.wait_log(f'FLRig connected to 127.0.0.1:{flrig.port}, radio "NONE"')
    assert len(connected) == 2, connected
