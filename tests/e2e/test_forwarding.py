"""Forwarding: every datagram a UDP listener takes goes on, unchanged and in order, to the programs
in its "Forward to" list. WSJT-X's own receivers of its protocol (udp_daemon, message_aggregator)
decode what the WSJT-X listener forwards, messages Vantrel does not use included; plain receivers
get every datagram of each listener byte for byte; a target that refuses, one that would loop and
one that is no address leave the others and the posting as they were, and the last two are named
in the log; a target too slow to take what comes has its datagrams dropped and counted, once in
the log, without holding up the others, the posting or the program's exit."""
import os
import random
import re
import shutil
import socket
import struct
import subprocess
import time
from pathlib import Path

import pytest

import message_aggregator
import wsjtx_messages as wsjtx
from flood import socket_queue, udp_drops
from forward_target import PlainReceiver
from harness import (BUSY_MACHINE_SECONDS, LOGGER_FORWARD_CHECK, LOGGER_STATE, WSJTX_ENABLE,
                     WSJTX_FORWARD_CHECK, WSJTX_STATE, base_settings, free_port, send_udp,
                     post_fields, stop_qt_program, wait_until)
from test_js8call import JS8CALL_STATE, log_qso, message as js8_message, ping, rig_freq
from test_udp_spray import memory, program_pid
from test_wsjtx import addresses_off_loopback

GROUP = "239.255.0.1"
END_CALL = "QX7END"


# -- The listeners, as a table ------------------------------------------------------------------

class Listener:
    """One of the UDP listeners: its settings section, state label, the name its log lines give
    it, and datagrams of its own kind (the last carries END_CALL, which the dashboard shows)."""

    def __init__(self, section, state, who, own, last):
        self.section, self.state, self.who, self.own, self.last = section, state, who, own, last

    def listening(self, address, port):
        where = f"group {address}" if address == GROUP else address
        return f"Listening on {where}:{port}"


def radio_info(call, freq=1407400):
    return (f'<?xml version="1.0" encoding="utf-8"?>\r\n<RadioInfo><RadioNr>1</RadioNr>'
            f"<Freq>{freq}</Freq><Mode>USB</Mode><call>{call}</call></RadioInfo>").encode()


def contact_info(call):
    return (f"<contactinfo><app>N1MM</app><mycall>QX7KB</mycall><call>{call}</call>"
            f"<band>20</band><mode>USB</mode></contactinfo>").encode()


def decode(text, sender="WSJT-X"):
    """A WSJT-X Decode (type 2), a message the WSJT-X listener has no use for."""
    return (wsjtx.header(2, sender) + struct.pack(">?Ii", True, 45_000_000, -12)
            + struct.pack(">d", 0.2) + struct.pack(">I", 1234) + wsjtx.text("~") + wsjtx.text(text)
            + struct.pack(">??", False, False))


LISTENERS = {
    "udp": Listener("udp", LOGGER_STATE, "UDP receiver",
                    lambda i: [radio_info(f"QX7A{i:03d}", 1407400 + i), contact_info(f"QX7C{i:03d}")][i % 2],
                    lambda: radio_info(END_CALL)),
    "wsjtx": Listener("wsjtx", WSJTX_STATE, "WSJT-X listener",
                      lambda i: [wsjtx.status(dial=14074000 + i, dx_call=f"QX7W{i:03d}"),
                                 wsjtx.heartbeat(), decode(f"CQ QX7D{i:03d} JO40")][i % 3],
                      lambda: wsjtx.status(dx_call=END_CALL)),
    "js8call": Listener("js8call", JS8CALL_STATE, "JS8Call listener",
                        lambda i: [rig_freq(7078000 + i), ping(),
                                   js8_message("STATION.CALLSIGN", f"QX7J{i:03d}")][i % 3],
                        lambda: log_qso(END_CALL)),
}


def mixed_datagrams(listener, count, seed):
    """count datagrams: the listener's own kind, other listeners' kinds, bytes that are no text,
    one of nearly the largest size, and the one that ends them; never an empty one."""
    rng = random.Random(seed)
    out = []
    for i in range(count - 1):
        kind = i % 4
        if kind == 0:
            out.append(listener.own(i))
        elif kind == 1:
            out.append(bytes(rng.randrange(256) for _ in range(rng.randrange(1, 1400))))
        elif kind == 2:
            other = LISTENERS[("udp", "wsjtx", "js8call")[(i // 4) % 3]]
            out.append(other.own(i))
        else:
            out.append(bytes([i % 256]) * rng.randrange(1, 200))
    out[count // 2] = bytes(rng.randrange(256) for _ in range(60000))
    out.append(listener.last())
    return out


def settings_for(dashboard, listener, address, port, forward):
    """The dashboard on and the listener under test on address:port with its forward list; the
    logger receiver stays on beside another listener, as an operator with a logger runs it."""
    logger_port = port if listener.section == "udp" else free_port(socket.SOCK_DGRAM)
    sections = base_settings(logger_port, wp__enabled=1, wp__url=dashboard.url, wp__id="station",
                             wp__api_key="k", wp__interval=300)
    if listener.section == "udp":
        sections["udp"].update(ip=address, forward=forward)
    else:
        sections[listener.section] = {"enabled": 1, "ip": address, "port": port, "forward": forward}
    return sections


def start_forwarding(session, dashboard, listener, forward, address="127.0.0.1", port=None):
    port = port or free_port(socket.SOCK_DGRAM)
    text = forward(port) if callable(forward) else forward
    session.write_settings(settings_for(dashboard, listener, address, port, text))
    app = session.start()
    app.wait_text(listener.state, listener.listening(address, port), BUSY_MACHINE_SECONDS)
    return app, port


class Sender:
    """Sends to the listener's address the way its peers do: to loopback, or to the group out
    through loopback."""

    def __init__(self, address, port):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.to = (address if address == GROUP else "127.0.0.1", port)
        if address == GROUP:
            self.sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton("127.0.0.1"))
            self.sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_LOOP, 1)

    def send(self, data):
        self.sock.sendto(data, self.to)

    def close(self):
        self.sock.close()


def send_in_bursts(sender, datagrams, receivers, burst=10):
    """Sends the datagrams in bursts, each once the receivers have had the one before, so that
    Vantrel's own socket never overflows; stops early when they wait in vain (then the
    comparison that follows shows what is missing)."""
    for start in range(0, len(datagrams), burst):
        for data in datagrams[start:start + burst]:
            sender.send(data)
        sent = min(len(datagrams), start + burst)
        if any(r.wait_count(sent, BUSY_MACHINE_SECONDS) < sent for r in receivers):
            return


def send_as_the_listener_takes_them(sender, datagrams, port, receiver, burst=20, queued=64 << 10):
    """Sends every datagram, each once Vantrel's own socket holds less than queued bytes, and
    each burst once the receiver has had the one before, for as long as it keeps up: what is
    sent never hangs on what a target does."""
    keeping_up = True
    for i, data in enumerate(datagrams):
        wait_until(lambda: socket_queue(port)[0] < queued, BUSY_MACHINE_SECONDS, interval=0.001,
                   message="Vantrel's socket to be read")
        sender.send(data)
        if keeping_up and i % burst == burst - 1:
            keeping_up = receiver.wait_count(i + 1, 10) > i


def assert_received_in_order(receiver, sent, listener_port):
    got = receiver.received()
    if got != sent:
        first = next((i for i, (a, b) in enumerate(zip(got, sent)) if a != b), min(len(got), len(sent)))
        raise AssertionError(
            f"{receiver.address} got {len(got)} of {len(sent)} datagrams, the first difference at "
            f"{first}; the kernel dropped {udp_drops(listener_port)} at Vantrel's port and "
            f"{receiver.dropped_here()} at the receiver")
    # From a socket of the forwarder's own, not the listener's.
    ports = {port for _, port in receiver.senders()}
    assert len(ports) == 1 and listener_port not in ports, receiver.senders()


def forwarding_lines(session, who):
    return [m for _, m in session.log_events() if m.startswith(who) and "forward" in m]


@pytest.fixture
def receivers():
    made = []

    def make(keep=True):
        receiver = PlainReceiver(keep)
        made.append(receiver)
        return receiver
    yield make
    for receiver in made:
        receiver.close()


# -- Real receivers of the WSJT-X protocol --------------------------------------------------------

class UdpDaemon:
    """WSJT-X's udp_daemon, a receiver of its protocol that prints what it decodes. It listens on
    every interface (unicast): the file runs in a network of its own, where loopback is the only one."""

    def __init__(self, folder):
        self.port = free_port(socket.SOCK_DGRAM)
        self.out_path = Path(folder) / f"udp_daemon-{self.port}.out"
        self.output = open(self.out_path, "wb")
        self.proc = subprocess.Popen(["udp_daemon", "-p", str(self.port)], cwd=str(folder),
                                     env={**os.environ, "HOME": str(folder)},
                                     stdin=subprocess.DEVNULL, stdout=self.output,
                                     stderr=subprocess.STDOUT, start_new_session=True)
        wait_until(self._listening, BUSY_MACHINE_SECONDS, message="udp_daemon listening")

    def _listening(self):
        if self.proc.poll() is not None:
            raise AssertionError(f"udp_daemon ended with {self.proc.returncode}: {self.text()!r}")
        shown = subprocess.run(["ss", "-u", "-l", "-n", "-H", f"sport = :{self.port}"],
                               capture_output=True, text=True, timeout=30).stdout
        return shown.strip()

    def text(self):
        return self.out_path.read_bytes().decode("utf-8", "replace")

    def wait_line(self, *parts):
        def found():
            return [line for line in self.text().splitlines() if all(p in line for p in parts)]
        return wait_until(found, BUSY_MACHINE_SECONDS, message=f"udp_daemon to print {parts}")

    def close(self):
        stop_qt_program(self.proc, self.output)  # a Qt program in a session of its own


def skip_unless_loopback_only():
    others = addresses_off_loopback()
    if others:
        pytest.skip(f"interfaces besides loopback ({', '.join(others)}): run in a network namespace "
                    "with only lo, e.g. unshare -n sh -c 'ip link set lo up && ...'")


def test_wsjtx_messages_reach_udp_daemon_message_aggregator_and_a_plain_receiver(session, dashboard,
                                                                                   receivers):
    if not shutil.which("udp_daemon"):
        pytest.fail("udp_daemon is not installed (Debian package wsjtx, scripts/deps.sh)")
    lacking = message_aggregator.missing()
    if lacking:
        pytest.fail(f"message_aggregator cannot run: {lacking}")
    skip_unless_loopback_only()
    daemon = UdpDaemon(session.root)
    aggregator = None
    try:
        aggregator = message_aggregator.MessageAggregator(session.root)
        plain = receivers()
        targets = f"127.0.0.1:{daemon.port}, 127.0.0.1:{message_aggregator.PORT}, {plain.address}"
        app, port = start_forwarding(session, dashboard, LISTENERS["wsjtx"], targets)
        session.wait_log(f"WSJT-X listener forwards every datagram it takes to {targets}")
        sent = [wsjtx.heartbeat("QX-FWD", "2.6.1"),
                wsjtx.status(dial=10136000, mode="FT8", dx_call="QX7FW", sender="QX-FWD"),
                decode("CQ QX7ZZ JO40", sender="QX-FWD"),
                wsjtx.status(dial=10138000, mode="FT4", dx_call="QX7FX", sender="QX-FWD")]
        closing = wsjtx.close("QX-FWD")
        sender = Sender("127.0.0.1", port)
        try:
            send_in_bursts(sender, sent, [plain], burst=1)
            beats = []

            # The sender's Heartbeat again, as WSJT-X sends one every 15 s: the aggregator closes
            # the window of a sender it has not heard from for that long, even while it is read.
            def keep_alive():
                if not beats or time.monotonic() - beats[-1] >= 2:
                    sender.send(sent[0])
                    beats.append(time.monotonic())

            # The aggregator names the sender by its id and where its datagrams came from, which is
            # Vantrel's forwarding socket on loopback, and shows the newest dial frequency.
            window, title = aggregator.wait_sender_window("QX-FWD", keep_alive)
            assert re.fullmatch(r"QX-FWD\((::ffff:)?127\.0\.0\.1\) v2\.6\.1 \(d1b7a0\)", title), title
            aggregator.wait_shows(window, r"QRG: 10\.138 000", keep_alive)
            # WSJT-X's own receivers decoded each: the sender's id and version, the dial
            # frequencies, the decode (a message Vantrel has no use for).
            daemon.wait_line("Discovered WSJT-X instance: QX-FWD(", "v2.6.1")
            daemon.wait_line("QX-FWD(", "Dial frequency changed to 10136000")
            daemon.wait_line("QX-FWD(", "Decoded CQ QX7ZZ JO40")
            daemon.wait_line("QX-FWD(", "Dial frequency changed to 10138000")

            # A Close ends the sender in both.
            send_in_bursts(sender, [closing], [plain], burst=1)
        finally:
            sender.close()
        daemon.wait_line("Removed WSJT-X instance: QX-FWD(")
        wait_until(lambda: not aggregator.sender_windows("QX-FWD"), BUSY_MACHINE_SECONDS,
                   message="message_aggregator to close the window of QX-FWD")
        assert_received_in_order(plain, sent + [sent[0]] * len(beats) + [closing], port)
        # Vantrel took them too.
        values = wait_until(lambda: [post_fields(p) for p in dashboard.posts()
                                     if post_fields(p).get("call") == "QX7FX"],
                            BUSY_MACHINE_SECONDS, message="QX7FX posted")[0]
        assert (values["freq"], values["mode"], values["app"]) == ("10.138", "FT4", "QX-FWD")
        assert app.exit() == 0
    finally:
        if aggregator:
            aggregator.close()
        daemon.close()


# -- Plain receivers, every listener ---------------------------------------------------------------

@pytest.mark.parametrize("kind", ["udp", "wsjtx", "js8call"])
def test_every_datagram_reaches_two_receivers_byte_for_byte_in_order(session, dashboard, receivers, kind):
    listener = LISTENERS[kind]
    first, second = receivers(), receivers()
    app, port = start_forwarding(session, dashboard, listener, f"{first.address},{second.address}")
    session.wait_log(f"{listener.who} forwards every datagram it takes to "
                     f"{first.address}, {second.address}")
    sent = mixed_datagrams(listener, 200, seed=kind)
    sender = Sender("127.0.0.1", port)
    try:
        send_in_bursts(sender, sent, [first, second])
    finally:
        sender.close()
    assert_received_in_order(first, sent, port)
    assert_received_in_order(second, sent, port)
    # Forwarding took nothing from the listener's own work: the last one is posted.
    wait_until(lambda: any(post_fields(p).get("call") == END_CALL for p in dashboard.posts()),
               BUSY_MACHINE_SECONDS, message=f"{END_CALL} posted")
    assert app.exit() == 0


# -- Targets that refuse, would loop or are no address -----------------------------------------------

# (listener, address it listens on, an entry that would loop, an entry that is no target, the
# reason the log gives for that one)
REFUSED = [
    ("udp", "127.0.0.1", "127.0.0.1:{port}", "dashboard.example.com:2237",
     "not an IPv4 address (names are not looked up)"),
    ("udp", "0.0.0.0", "127.0.0.2:{port}", "127.0.0.1:70000", "port must be 1-65535"),
    ("wsjtx", GROUP, GROUP + ":{port}", "127.0.0.1", "not address:port"),
]


@pytest.mark.parametrize("kind,address,loop,bad,why", REFUSED,
                         ids=[f"{row[0]}-{row[1]}" for row in REFUSED])
def test_refusing_looping_and_bad_targets_leave_the_others_working(session, dashboard, receivers,
                                                                   kind, address, loop, bad, why):
    if address == GROUP:
        skip_unless_loopback_only()  # the group is joined on every interface
    listener = LISTENERS[kind]
    good = receivers()
    refusing = free_port(socket.SOCK_DGRAM)  # nobody listens there: each datagram is refused
    port = free_port(socket.SOCK_DGRAM)
    loop = loop.format(port=port)
    app, _ = start_forwarding(session, dashboard, listener,
                              f"127.0.0.1:{refusing}, {loop}, {bad}, {good.address}", address, port)
    listener_text = f"{address}:{port}"
    refused = session.wait_log(lambda m: m.startswith(f'{listener.who} on {listener_text} does not '
                                                      f'forward to "{loop}": loops back'),
                               message="the loop target refused")
    assert len(refused) == 1
    session.wait_log(f'{listener.who} on {listener_text} does not forward to "{bad}"')
    assert [m for _, m in session.log_events() if f'"{bad}"' in m][0].endswith(why)
    session.wait_log(f"{listener.who} forwards every datagram it takes to "
                     f"127.0.0.1:{refusing}, {good.address}")

    sent = mixed_datagrams(listener, 60, seed=f"{kind}-{address}")
    sender = Sender(address, port)
    try:
        send_in_bursts(sender, sent, [good])
    finally:
        sender.close()
    # Exactly what was sent, once: a loop would have sent each back to the listener, and the good
    # target would have had it again.
    assert_received_in_order(good, sent, port)
    wait_until(lambda: any(post_fields(p).get("call") == END_CALL for p in dashboard.posts()),
               BUSY_MACHINE_SECONDS, message=f"{END_CALL} posted")
    assert not app.text(listener.state).startswith("Error"), app.text(listener.state)
    # The refusing target is no news for every datagram: a line a minute at most.
    about_refusing = [m for _, m in session.log_events() if f"127.0.0.1:{refusing}" in m]
    assert len(about_refusing) <= 2, about_refusing
    assert app.exit() == 0


# -- A target too slow to take what comes ----------------------------------------------------------

# A LAN of the test's own, with one host behind a link that carries 8 kbit/s: what is sent there
# waits in the link's queue, so the sending socket's buffer fills and its sends wait, as towards
# a program behind a slow VPN.
SLOW_LINK, SLOW_HOST = "vtfwd0", "10.77.0.2"


@pytest.fixture
def slow_target():
    skip_unless_loopback_only()
    if not shutil.which("tc"):
        pytest.skip("no tc (iproute2) to make a slow link with")
    commands = [["ip", "link", "add", SLOW_LINK, "type", "veth", "peer", "name", SLOW_LINK + "p"],
                ["ip", "addr", "add", "10.77.0.1/24", "dev", SLOW_LINK],
                ["ip", "link", "set", SLOW_LINK, "up"],
                ["ip", "link", "set", SLOW_LINK + "p", "up"],
                # No neighbour lookup: the host is "there", so datagrams wait in the link's queue.
                ["ip", "neigh", "replace", SLOW_HOST, "lladdr", "02:00:00:00:77:02", "dev", SLOW_LINK],
                ["tc", "qdisc", "add", "dev", SLOW_LINK, "root", "tbf", "rate", "8kbit", "burst",
                 "1600", "limit", "100000000"]]
    try:
        for command in commands:
            made = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                  timeout=30)
            if made.returncode:
                pytest.skip(f"cannot make a slow link here ({' '.join(command)}: {made.stderr.strip()})")
        yield f"{SLOW_HOST}:9"
    finally:
        subprocess.run(["ip", "link", "del", SLOW_LINK], stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)


def test_a_slow_target_drops_and_counts_without_holding_up_the_rest(session, dashboard, receivers,
                                                                     slow_target):
    listener = LISTENERS["udp"]
    good = receivers()
    app, port = start_forwarding(session, dashboard, listener, f"{slow_target},{good.address}")
    session.wait_log(f"UDP receiver forwards every datagram it takes to {slow_target}, {good.address}")
    # Far more than the slow link, the socket's buffer and a queue of 256 hold together.
    sent = [radio_info(f"QX7S{i:04d}") for i in range(1499)] + [radio_info(END_CALL)]
    sender = Sender("127.0.0.1", port)
    try:
        send_as_the_listener_takes_them(sender, sent, port, good)
    finally:
        sender.close()
    # The receiver and the posting went on.
    wait_until(lambda: any(post_fields(p).get("call") == END_CALL for p in dashboard.posts()),
               BUSY_MACHINE_SECONDS, message=f"{END_CALL} posted")
    assert udp_drops(port) == 0
    # The slow one's drops were counted and said, once (a line a minute at most).
    dropped = session.wait_log("UDP receiver dropped ", timeout=90, message="the drops logged")
    line = dropped[0][1]
    assert f" for {slow_target}: its queue of 256 datagrams or 1 MiB was full" in line, dropped
    count = int(line.split(" dropped ", 1)[1].split(" ", 1)[0])
    assert 0 < count <= len(sent), line
    # The other target had every one, in order: the slow one's queue is its own.
    assert_received_in_order(good, sent, port)
    assert len(dropped) == 1, dropped
    # Its sends still wait on the slow link: the program ends all the same.
    assert app.exit() == 0


# -- Listeners forwarding to each other ------------------------------------------------------------

LOOPS_INTO = "loops back into this program: "
TICKS = os.sysconf("SC_CLK_TCK")
# How long the program's CPU time is watched once nothing more is sent, and the share of it the
# program may use: an idle one uses next to none, one that sends a datagram round and round as
# much as the machine gives it (a third of a core and more, measured).
IDLE_WATCH_SECONDS, IDLE_SHARE = 4, 0.1


def cpu_seconds(pid):
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def assert_idle(session):
    """The program's own process uses next to no CPU over a few seconds (measured from /proc, on
    a machine that may be busy: the share is of the time that passed)."""
    pid = program_pid(session)
    assert pid, "no Vantrel.exe process of this session"
    before, start = cpu_seconds(pid), time.monotonic()
    time.sleep(IDLE_WATCH_SECONDS)
    used, elapsed = cpu_seconds(pid) - before, time.monotonic() - start
    assert used <= IDLE_SHARE * elapsed, f"Vantrel used {used:.2f} s of CPU in {elapsed:.1f} s"


def crossed_settings(logger_port, logger_forward, wsjtx_address, wsjtx_port, wsjtx_forward,
                     logger_address="127.0.0.1"):
    sections = base_settings(logger_port, udp__ip=logger_address, udp__forward=logger_forward)
    sections["wsjtx"] = {"enabled": 1, "ip": wsjtx_address, "port": wsjtx_port,
                         "forward": wsjtx_forward}
    return sections


def send_one(port, data, third, count):
    """Sends one datagram to a listener on this PC and waits until the third target has had
    count datagrams in all."""
    send_udp(port, data)
    assert third.wait_count(count, BUSY_MACHINE_SECONDS) >= count, (
        f"the third target has {third.count()} datagrams, waiting for {count}")


def test_listeners_forwarding_to_each_other_are_refused_and_named(session, receivers):
    """The logger receiver forwarding to the WSJT-X listener while that forwards to the logger,
    each also to a third program: both entries are refused, named on the page and in the log,
    and each datagram reaches the third once, with the program idle afterwards."""
    third = receivers()
    logger_port, wsjtx_port = free_port(socket.SOCK_DGRAM), free_port(socket.SOCK_DGRAM)
    to_wsjtx, to_logger = f"127.0.0.1:{wsjtx_port}", f"127.0.0.1:{logger_port}"
    session.write_settings(crossed_settings(logger_port, f"{to_wsjtx}, {third.address}",
                                            "127.0.0.1", wsjtx_port, f"{to_logger}, {third.address}"))
    app = session.start()
    for who, where, entry, other in (("UDP receiver", to_logger, to_wsjtx, "the WSJT-X listener"),
                                     ("WSJT-X listener", to_wsjtx, to_logger, "the UDP receiver")):
        session.wait_log(f'{who} on {where} does not forward to "{entry}": {LOOPS_INTO}{other}')
        session.wait_log(f"{who} forwards every datagram it takes to {third.address}")
    app.wait_text(LOGGER_FORWARD_CHECK, f'Not used: "{to_wsjtx}", {LOOPS_INTO}the WSJT-X listener')
    app.wait_text(WSJTX_FORWARD_CHECK, f'Not used: "{to_logger}", {LOOPS_INTO}the UDP receiver')
    # One to each listener, then one more to the first, which must come next.
    sent = [radio_info("QX7LP1"), wsjtx.status(dx_call="QX7LP2"), radio_info("QX7LP3")]
    send_one(logger_port, sent[0], third, 1)
    send_one(wsjtx_port, sent[1], third, 2)
    assert_idle(session)
    send_one(logger_port, sent[2], third, 3)
    assert third.received() == sent
    # The line follows the other listener's box: switched off, it is no longer in the way.
    app.click(WSJTX_ENABLE)
    app.wait_text(LOGGER_FORWARD_CHECK, "")
    assert app.exit() == 0


LATE_ADDRESS = "10.78.0.1"


@pytest.fixture
def late_address():
    """Gives this network's loopback a further address when called, as when a PC gets an address
    (a DHCP lease, a VPN) after Vantrel has started; taken away at the end."""
    skip_unless_loopback_only()
    added = []

    def add():
        made = subprocess.run(["ip", "addr", "add", f"{LATE_ADDRESS}/32", "dev", "lo"],
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=30)
        if made.returncode:
            pytest.skip(f"cannot add an address here: {made.stderr.strip()}")
        added.append(LATE_ADDRESS)
    yield add
    for address in added:
        subprocess.run(["ip", "addr", "del", f"{address}/32", "dev", "lo"], stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)


def test_a_datagram_the_program_forwarded_is_never_forwarded_again(session, receivers,
                                                                   late_address):
    """Two listeners on every interface that forward to each other at an address that becomes
    this PC's only after the start (which the rule at start cannot refuse), and each to a third
    program: a datagram either takes reaches the third once, the other listener does not send
    it on (the log says so, once), and the program stays idle."""
    third = receivers()
    logger_port, wsjtx_port = free_port(socket.SOCK_DGRAM), free_port(socket.SOCK_DGRAM)
    to_wsjtx, to_logger = f"{LATE_ADDRESS}:{wsjtx_port}", f"{LATE_ADDRESS}:{logger_port}"
    session.write_settings(crossed_settings(logger_port, f"{to_wsjtx}, {third.address}",
                                            "0.0.0.0", wsjtx_port, f"{to_logger}, {third.address}",
                                            logger_address="0.0.0.0"))
    app = session.start()
    session.wait_log(f"UDP receiver forwards every datagram it takes to {to_wsjtx}, {third.address}")
    session.wait_log(f"WSJT-X listener forwards every datagram it takes to {to_logger}, "
                     f"{third.address}")
    late_address()
    not_again = "does not send on what this program's own forwarding sent it, from "
    sent = [radio_info("QX7LP1"), wsjtx.status(dx_call="QX7LP2"), radio_info("QX7LP3")]
    # The logger's datagram reaches the WSJT-X listener first (its first target), which takes
    # it without sending it on; had it sent it on, that copy would reach the third before the
    # one the test then sends the WSJT-X listener itself. The same the other way.
    send_one(logger_port, sent[0], third, 1)
    session.wait_log(lambda m: m.startswith(f"WSJT-X listener {not_again}"),
                     message="the WSJT-X listener to take the logger's datagram")
    send_one(wsjtx_port, sent[1], third, 2)
    session.wait_log(lambda m: m.startswith(f"UDP receiver {not_again}"),
                     message="the logger receiver to take the WSJT-X listener's datagram")
    assert_idle(session)
    send_one(logger_port, sent[2], third, 3)
    assert third.received() == sent
    # Said once each, however many came.
    assert len([m for _, m in session.log_events() if not_again in m]) == 2
    assert app.exit() == 0


# -- A flood of large datagrams --------------------------------------------------------------------

LARGE = 60_000
FLOOD_LARGE = 1500


def test_a_flood_of_large_datagrams_leaves_no_memory_behind(session, receivers):
    """A flood of 60 KB datagrams at a listener with four targets, sent faster than the program
    forwards them: each target's queue stays within its bytes, and once the flood is over the
    program holds less than 8 MB more than before it."""
    targets = [receivers(keep=False) for _ in range(4)]
    port = free_port(socket.SOCK_DGRAM)
    forward = ", ".join(t.address for t in targets)
    session.write_settings(base_settings(port, udp__forward=forward))
    app = session.start()
    session.wait_log(f"UDP receiver forwards every datagram it takes to {forward}")
    pid = program_pid(session)
    assert pid, "no Vantrel.exe process of this session"

    def through(data):
        """Sends data until every target has had it last: what the flood left queued is sent
        first, and a copy dropped because a queue was full is sent again."""
        def arrived():
            if all(t.last() == data for t in targets):
                return True
            send_udp(port, data)
            return False
        wait_until(arrived, BUSY_MACHINE_SECONDS, interval=0.5, message="the datagram forwarded")

    # Every buffer a large datagram needs on its way, before the baseline.
    for i in range(20):
        through(bytes([i]) * LARGE)
    rss_before, anon_before = memory(pid)
    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        for i in range(FLOOD_LARGE):
            sender.sendto(bytes([i % 251]) * LARGE, ("127.0.0.1", port))
    finally:
        sender.close()
    through(b"after the flood" * 100)
    assert all(t.count() > 20 for t in targets)
    rss_after, anon_after = memory(pid)
    grown = (anon_after - anon_before) / 2**20
    assert grown < 8, f"Vantrel holds {grown:.1f} MiB more after the flood (resident anonymous)"
    assert (rss_after - rss_before) / 2**20 < 8, (rss_before, rss_after)
    # A queue that overflowed said so, naming its bounds.
    dropped = [m for _, m in session.log_events() if m.startswith("UDP receiver dropped ")]
    assert all("its queue of 256 datagrams or 1 MiB was full" in m for m in dropped), dropped
    assert app.exit() == 0
