"""Rig control host names against a name server that never answers: the program's threads do
not grow however often it retries and the operator saves, and Exit still ends it at once.

Runs in a network and a mount namespace of the file's own (own_network.sh gives the network;
the mount namespace is made here), where /etc/resolv.conf is a file of the test's, naming a
loopback address whose port 53 takes queries and never answers. Where either cannot be made
the file exits with the skip code, which ctest reports as skipped."""
import collections
import ctypes
import os
import socket
import subprocess
import threading
import time
from pathlib import Path

import pytest

from harness import (BUILD_DIR, EXE, EXIT, RIG_HOST, RIG_PORT, RIG_STATE, IDYES, base_settings, free_port,
                     wait_until)

SKIP_CODE = 77
NAME_SERVER = "127.0.0.53"
CLONE_NEWNS = 0x00020000
MS_BIND, MS_REC, MS_PRIVATE = 0x1000, 0x4000, 0x40000
# Names in the reserved domain "test", in no hosts file: only the name server could answer.
NAMES = [f"shack-{c}.lookup.test" for c in "abcdef"]
LATER = "shack-later.lookup.test"


def _skip(reason):
    pytest.exit(f"skipped: {reason}", returncode=SKIP_CODE)


def _own_network():
    """Loopback is the only interface this process sees."""
    names = [line.split(":")[0].strip() for line in Path("/proc/self/net/dev").read_text().splitlines()[2:]]
    return names == ["lo"]


def not_found_reply(query):
    """The answer "no such name" to a DNS query: its id and question, no records."""
    end = 12
    while end < len(query) and query[end]:
        end += 1 + query[end]
    question = query[12:end + 5]
    return query[:2] + b"\x81\x83" + b"\x00\x01" + b"\x00\x00" * 3 + question


class NameServer:
    """Port 53 on a loopback address, over UDP and TCP: queries are taken and never answered,
    until told to answer each with "no such name"."""

    def __init__(self):
        self.udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.udp.bind((NAME_SERVER, 53))
        self.tcp = socket.create_server((NAME_SERVER, 53))
        self.answering = threading.Event()
        self.closed = False
        self.thread = threading.Thread(target=self._answer, daemon=True)
        self.thread.start()

    def _answer(self):
        self.answering.wait()
        self.udp.settimeout(0.2)
        while not self.closed:
            try:
                query, sender = self.udp.recvfrom(4096)
            except (socket.timeout, OSError):
                continue
            self.udp.sendto(not_found_reply(query), sender)

    def queued(self):
        """Whether a query has reached the UDP socket while it did not answer (none is read)."""
        self.udp.setblocking(False)
        try:
            self.udp.recv(1, socket.MSG_PEEK)
            return True
        except BlockingIOError:
            return False
        finally:
            self.udp.setblocking(True)

    def close(self):
        self.closed = True
        self.answering.set()
        self.thread.join(timeout=5)
        self.udp.close()
        self.tcp.close()


@pytest.fixture(scope="module", autouse=True)
def name_server():
    """Before the module's Wine session starts: its own mounts, resolv.conf and name server."""
    if not _own_network():
        _skip("no network namespace of its own (tests/e2e/own_network.sh could not make one)")
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(CLONE_NEWNS) != 0:
        _skip(f"no mount namespace of its own: {os.strerror(ctypes.get_errno())}")
    if libc.mount(b"none", b"/", None, MS_REC | MS_PRIVATE, None) != 0:
        _skip(f"mounts cannot be made private: {os.strerror(ctypes.get_errno())}")
    resolv = BUILD_DIR / "e2e" / "test_rig_lookup-resolv.conf"
    resolv.parent.mkdir(parents=True, exist_ok=True)
    resolv.write_text(f"nameserver {NAME_SERVER}\noptions timeout:30 attempts:5\n")
    hosts = BUILD_DIR / "e2e" / "test_rig_lookup-hosts"
    hosts.write_text(Path("/etc/hosts").read_text())
    for made, real in [(resolv, "/etc/resolv.conf"), (hosts, "/etc/hosts")]:
        if libc.mount(str(made).encode(), real.encode(), None, MS_BIND, None) != 0:
            _skip(f"{real} cannot be replaced: {os.strerror(ctypes.get_errno())}")
        assert Path(real).read_text() == made.read_text()
    for name in NAMES + [LATER]:
        assert name not in Path("/etc/hosts").read_text()
    server = NameServer()
    yield server
    server.close()


def parent_of(pid):
    try:
        return int(Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[1])
    except (OSError, IndexError, ValueError):
        return 0


def program_pid(app):
    """The Linux process that runs this test's Vantrel.exe under Wine (Wine threads are its
    tasks): named after it, and the process the test started or one of its descendants (other
    programs' Vantrel.exe may run on the machine)."""
    exe = os.path.basename(EXE).encode()[:15]

    def ours(pid):
        for _ in range(64):
            if pid == app.proc.pid:
                return True
            if pid <= 1:
                return False
            pid = parent_of(pid)
        return False

    def find():
        for entry in Path("/proc").iterdir():
            if not entry.name.isdigit():
                continue
            try:
                comm = (entry / "comm").read_bytes().strip()
            except OSError:
                continue
            if comm == exe and ours(int(entry.name)):
                return int(entry.name)
        return None
    return wait_until(find, 30, message="the process of Vantrel.exe")


def thread_count(pid):
    try:
        return len(os.listdir(f"/proc/{pid}/task"))
    except OSError:
        return 0


class ThreadWatch:
    """The most threads the process kept, sampled until stopped. A count counts once it has held
    for a few seconds: a Save's stopped poller on its way out, or a thread Wine starts for a
    moment, come and go within that, while a lookup left behind waits minutes for the name
    server."""

    HELD = 3.0

    def __init__(self, pid):
        self.pid = pid
        self.most = 0
        self.samples = collections.deque()
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self._watch, daemon=True)
        self.thread.start()

    def _watch(self):
        first = time.monotonic()
        while True:
            now = time.monotonic()
            self.samples.append((now, thread_count(self.pid)))
            while self.samples and self.samples[0][0] < now - self.HELD:
                self.samples.popleft()
            if now - first >= self.HELD:
                self.most = max(self.most, min(count for _, count in self.samples))
            if self.stopped.wait(0.05):
                return

    def stop(self):
        self.stopped.set()
        self.thread.join(timeout=5)
        return self.most


def failed_lookups(session):
    return [m for _, m in session.log_events() if m.startswith("rigctld cannot resolve ")]


def test_a_name_server_that_never_answers_leaves_no_threads_behind(session, name_server):
    port = free_port()  # nothing listens there: an address is tried and not reached
    session.write_settings(base_settings(free_port(socket.SOCK_DGRAM), hrd__enabled=1,
                                         hrd__program="rigctld", hrd__host="127.0.0.1",
                                         hrd__port=port, hrd__interval=1, udp__enabled=0))
    app = session.start()
    session.wait_log(f"rigctld not reachable at 127.0.0.1:{port}")
    pid = program_pid(app)
    # Where it starts: the threads it keeps across a Save that restarts the poller.
    watch = ThreadWatch(pid)
    app.set_text(RIG_PORT, str(port + 1 if port < 65535 else port - 1))
    app.save()
    session.wait_log(f"rigctld not reachable at 127.0.0.1:{port + 1 if port < 65535 else port - 1}")
    time.sleep(2 * ThreadWatch.HELD)
    start = watch.stop()
    assert start > 1
    watch = ThreadWatch(pid)

    # A Save before each failure: every name and port a new run of the poller, so that each
    # logs its first failure. Names come round again while their lookups still hang.
    saves = 0
    while len(failed_lookups(session)) < 20:
        assert saves < 40, failed_lookups(session)
        before = len(failed_lookups(session))
        app.set_text(RIG_HOST, NAMES[saves % len(NAMES)])
        app.set_text(RIG_PORT, str(1024 + saves))
        app.save()
        saves += 1
        wait_until(lambda: len(failed_lookups(session)) > before, 60,
                   message=f"a failed lookup after Save {saves}")
    most = watch.stop()
    logged = failed_lookups(session)
    print(f"threads: {start} at the start, at most {most} over {saves} Saves")
    assert name_server.queued(), "no query reached the name server"
    # The name server never answered, and at most four lookups were left waiting for it.
    assert most <= start + 4, (start, most, logged)
    assert any(m.endswith(": no answer from the name server within 10 s") for m in logged), logged
    assert any(m.endswith(": the name server has not yet answered 4 earlier lookups, so no more "
                          "are started") for m in logged), logged

    app.click(EXIT)
    app.wait_dialog("Exit Vantrel")
    began = time.monotonic()
    app.dialog_command(IDYES)
    app.proc.wait(timeout=60)
    wait_until(lambda: not Path(f"/proc/{pid}").exists() or thread_count(pid) == 0, 60,
               message="the process of Vantrel.exe to end")
    assert time.monotonic() - began < 10


def test_a_name_not_found_is_found_at_a_later_attempt(session, name_server):
    """Nothing remembers that a name was not found: once the hosts file knows it, the next
    attempt connects, to the real rigctld."""
    name_server.answering.set()
    port = free_port()
    rigctld = subprocess.Popen(["rigctld", "-m", "1", "-T", "127.0.0.1", "-t", str(port)],
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        session.write_settings(base_settings(free_port(socket.SOCK_DGRAM), hrd__enabled=1,
                                             hrd__program="rigctld", hrd__host=LATER,
                                             hrd__port=port, hrd__interval=1, udp__enabled=0))
        app = session.start()
        failed = session.wait_log(f"rigctld cannot resolve {LATER}: ")
        assert not any("no answer" in m for _, m in failed), failed
        app.wait_text(RIG_STATE, f"Error: cannot resolve {LATER}", timeout=30)
        with open("/etc/hosts", "a") as hosts:
            hosts.write(f"127.0.0.1 {LATER}\n")
        session.wait_log(f'rigctld connected to {LATER}:{port}, radio "Dummy"', timeout=60)
        app.wait_text(RIG_STATE, "Connected \u2014 Dummy", timeout=30)
        assert app.exit() == 0
    finally:
        rigctld.terminate()
        rigctld.wait(timeout=10)
