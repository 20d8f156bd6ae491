"""The WSJT-X listener: WSJT-X's Status and QSO Logged messages reach the dashboard, what is no
message changes nothing, Heartbeat and Close show on its status line, a sender that floods them
neither fills the log nor holds up the window, on a multicast group another program listening
on the same group and port still receives every datagram, and a group takes only this PC's own
messages unless the operator ticks the box for other PCs; the JS8Call listener's group follows
the same rule with a box of its own."""
import fcntl
import shutil
import socket
import struct
import subprocess
import sys
import time

import pytest

import wsjtx_messages as wsjtx
from harness import (BUSY_MACHINE_SECONDS, JS8CALL_OTHER_PCS, WSJTX_ENABLE, WSJTX_OTHER_PCS,
                     WSJTX_STATE, base_settings, form_fields, free_port, send_udp, wait_until)
from test_js8call import JS8CALL_STATE, log_qso

GROUP = "239.255.0.1"
RIG_STATE, WP_LAST_POST = 1076, 1066
DASH = "\u2014"


def settings_for(dashboard, wsjtx_port, address="127.0.0.1", enabled=1, **overrides):
    # The logger receiver stays on beside it, as an operator with a logger runs it.
    sections = base_settings(free_port(socket.SOCK_DGRAM), wp__enabled=1, wp__url=dashboard.url,
                             wp__id="station", wp__api_key="k", wp__interval=300, **overrides)
    sections["wsjtx"] = {"enabled": enabled, "ip": address, "port": wsjtx_port,
                         **sections.get("wsjtx", {})}
    return sections


def posted(post):
    fields = dict(form_fields(post["body"]))
    return {k: fields.get(k) for k in ("freq", "band", "mode", "mycall", "locator", "call",
                                       "op_status", "app", "radio")}


def start_listening(session, dashboard, address="127.0.0.1", **overrides):
    port = free_port(socket.SOCK_DGRAM)
    session.write_settings(settings_for(dashboard, port, address, **overrides))
    app = session.start()
    where = f"group {address}" if address == GROUP else address
    app.wait_text(WSJTX_STATE, f"Listening on {where}:{port}", 20)
    return app, port


def test_status_and_qso_logged_reach_the_dashboard(session, dashboard):
    app, port = start_listening(session, dashboard)
    assert dashboard.posts() == []

    send_udp(port, wsjtx.status(dial=7074000, dx_call="QX7AB", tx_message="QX7AB QX7KB JO62"))
    assert posted(dashboard.wait_posts(1)[0]) == {
        "freq": "7.074", "band": "40m", "mode": "FT8", "mycall": "QX7KB", "locator": "JO62",
        "call": "QX7AB", "op_status": "Is+searching", "app": "WSJT-X", "radio": "WSJT-X"}
    app.wait_text(WSJTX_STATE, "Heard WSJT-X")

    # A contact logged: only the call changes.
    send_udp(port, wsjtx.qso_logged("QX7CD"))
    second = posted(dashboard.wait_posts(2)[1])
    assert (second["call"], second["freq"], second["op_status"]) == ("QX7CD", "7.074", "Is+searching")

    # Dial 0 (no answer from the radio yet) keeps the frequency and band; the rest applies. (A
    # new call is what makes the dashboard hear of a change at once.)
    send_udp(port, wsjtx.status(dial=0, mode="FT4", dx_call="QX7EF", tx_message="CQ QX7KB JO62",
                                sender="JTDX"))
    third = posted(dashboard.wait_posts(3)[2])
    assert third == {"freq": "7.074", "band": "40m", "mode": "FT4", "mycall": "QX7KB",
                     "locator": "JO62", "call": "QX7EF", "op_status": "Is+calling", "app": "JTDX",
                     "radio": "JTDX"}
    wait_until(lambda: app.live_status()["mode"] == "FT4", 10, message="FT4 on the Live Status page")

    # One line for each sender heard, none for each message.
    session.wait_log('WSJT-X listener heard "JTDX"')
    heard = [m for _, m in session.log_events() if m.startswith("WSJT-X listener heard")]
    assert [m.split(" from ")[0] for m in heard] == ['WSJT-X listener heard "WSJT-X"',
                                                      'WSJT-X listener heard "JTDX"']
    assert app.exit() == 0


def bad_status():
    """A Status with other values than the good ones, for the datagrams that must change nothing,
    and where its oldest published layout ends: a datagram cut anywhere before that is no message."""
    data = wsjtx.status(dial=21074000, mode="JT65", dx_call="QX7BAD", de_call="QX7BAD")
    oldest_end = (len(wsjtx.header(wsjtx.STATUS)) + 8 + 2 * len(wsjtx.text("JT65"))
                  + len(wsjtx.text("QX7BAD")) + len(wsjtx.text("-15")) + 2)
    return data, oldest_end


def test_what_is_no_message_changes_nothing(session, dashboard):
    app, port = start_listening(session, dashboard)
    send_udp(port, wsjtx.status(dial=7074000, dx_call="QX7AB"))
    dashboard.wait_posts(1)

    bad, oldest_end = bad_status()
    datagrams = [bad[:n] for n in range(1, oldest_end)]
    datagrams += [
        bytes(4) + bad[4:],                                         # another magic
        bad[:4] + struct.pack(">I", 4) + bad[8:],                   # a schema from the future
        bad[:4] + struct.pack(">I", 1) + bad[8:],                   # and one from the past
        bad[:12] + struct.pack(">I", 0x7FFFFFFF) + bad[16:],        # an id longer than the datagram
        b"<RadioInfo><Freq>2107400</Freq></RadioInfo>",             # a logger's datagram
        b"\xff" * 3000,
        b"",
    ]
    for data in datagrams:
        send_udp(port, data)
    # Then a good one: if anything above had been taken, this post would show it.
    send_udp(port, wsjtx.status(dial=0, mode="FT8", dx_call="QX7OK"))
    posts = dashboard.wait_posts(2)
    assert posted(posts[1]) == {"freq": "7.074", "band": "40m", "mode": "FT8", "mycall": "QX7KB",
                                "locator": "JO62", "call": "QX7OK", "op_status": "Is+searching",
                                "app": "WSJT-X", "radio": "WSJT-X"}
    # The window has read the good one's status, and with it any line the bad ones changed.
    wait_until(lambda: app.live_status()["call"] == "QX7OK", 10, message="QX7OK on the Live Status page")
    assert app.text(WSJTX_STATE) == "Heard WSJT-X"
    # A last good one, after everything above: a post the bad ones caused would come before
    # its post, and anything they changed would show in it.
    send_udp(port, wsjtx.status(dial=0, mode="FT8", dx_call="QX7END"))
    posts = dashboard.wait_posts(3)
    assert posted(posts[2]) == {**posted(posts[1]), "call": "QX7END"}
    assert app.text(WSJTX_STATE) == "Heard WSJT-X"
    # One line for the first datagram that is no message, not one for each.
    session.wait_log("WSJT-X listener ignored")
    ignored = [m for _, m in session.log_events() if m.startswith("WSJT-X listener ignored")]
    assert len(ignored) == 1
    assert app.exit() == 0


def test_heartbeat_and_close_show_on_the_status_line(session, dashboard):
    app, port = start_listening(session, dashboard)
    send_udp(port, wsjtx.heartbeat("WSJT-X", "2.6.1"))
    app.wait_text(WSJTX_STATE, "Heard WSJT-X 2.6.1")
    # The first message of a sender names it, where from and its version, in one line.
    heard = session.wait_log('WSJT-X listener heard "WSJT-X" from 127.0.0.1:')
    assert heard[0][1].endswith(", version 2.6.1")

    # Its Status keeps the line it named; its Close says so.
    send_udp(port, wsjtx.status(dx_call="QX7AB"))
    dashboard.wait_posts(1)
    # The window has read the Status's station, and with it any line the Status changed.
    wait_until(lambda: app.live_status()["call"] == "QX7AB", 10, message="QX7AB on the Live Status page")
    assert app.text(WSJTX_STATE) == "Heard WSJT-X 2.6.1"
    send_udp(port, wsjtx.close("WSJT-X"))
    app.wait_text(WSJTX_STATE, "Closed: WSJT-X")
    # The sender had its line this minute: its Close is counted for the line at the minute's end
    # (the flood test waits for that line).

    # Started again, it is heard again, by the version its Heartbeat gave.
    send_udp(port, wsjtx.status(mode="FT4", dx_call="QX7XY"))
    app.wait_text(WSJTX_STATE, "Heard WSJT-X 2.6.1")
    send_udp(port, wsjtx.heartbeat("JTDX", "2.2.159", schema=3))
    app.wait_text(WSJTX_STATE, "Heard JTDX 2.2.159")
    # Neither a Close nor a Heartbeat changed a field: the post after them shows the Status's.
    second = posted(dashboard.wait_posts(2)[1])
    assert (second["mode"], second["call"], second["app"]) == ("FT4", "QX7XY", "WSJT-X")
    assert app.exit() == 0


def test_taken_port_is_an_error_and_save_disables(session, dashboard):
    port = free_port(socket.SOCK_DGRAM)
    holder = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    holder.bind(("127.0.0.1", port))
    try:
        session.write_settings(settings_for(dashboard, port))
        app = session.start()
        app.wait_text(WSJTX_STATE, f"Error: cannot bind 127.0.0.1:{port}", 20)
        session.wait_log(f"WSJT-X listener on 127.0.0.1:{port} not started: cannot bind")
    finally:
        holder.close()
    # A Save starts it afresh on the port now free; unticked and saved, it lets go of it.
    app.tab(3)
    app.save()
    app.wait_text(WSJTX_STATE, f"Listening on 127.0.0.1:{port}", 20)
    app.click(WSJTX_ENABLE)
    app.save()
    app.wait_text(WSJTX_STATE, "Disabled")
    session.wait_log("WSJT-X listener stopped")
    again = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    again.bind(("127.0.0.1", port))
    again.close()
    assert session.read_settings()["wsjtx"]["enabled"] == "0"
    assert app.exit() == 0


def addresses_off_loopback():
    """The interfaces that have an IPv4 address and are not loopback: joining a group there would
    announce the membership (IGMP) on that network."""
    found = []
    probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        for _, name in socket.if_nameindex():
            request = struct.pack("256s", name.encode()[:15])
            try:
                address = fcntl.ioctl(probe.fileno(), 0x8915, request)[20:24]  # SIOCGIFADDR
            except OSError:
                continue  # no IPv4 address
            if address[0] != 127:
                found.append(name)
    finally:
        probe.close()
    return found


def group_listener(port):
    """Another program on the group, as GridTracker or JTAlert listens: the port shared, the
    group joined on loopback."""
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("", port))
    sock.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                    socket.inet_aton(GROUP) + socket.inet_aton("127.0.0.1"))
    sock.settimeout(10)
    return sock


def test_multicast_group_is_shared_with_another_listener(session, dashboard):
    # The listener joins its group on every interface, and the tests send nothing off loopback:
    # they run where loopback is the only network (a network namespace, as CI has). Loopback
    # needs nothing more there: a group is joined on 127.0.0.1 and the sender picks loopback
    # with IP_MULTICAST_IF, so no multicast route and no MULTICAST flag on lo are needed.
    others = addresses_off_loopback()
    if others:
        pytest.skip(f"interfaces besides loopback ({', '.join(others)}): run in a network namespace "
                    "with only lo, e.g. unshare -n sh -c 'ip link set lo up && ...'")
    port = free_port(socket.SOCK_DGRAM)
    other = group_listener(port)
    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    # Out through loopback, which is all a machine without a network has.
    sender.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton("127.0.0.1"))
    sender.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_LOOP, 1)
    try:
        session.write_settings(settings_for(dashboard, port, GROUP))
        app = session.start()
        app.wait_text(WSJTX_STATE, f"Listening on group {GROUP}:{port}", 20)
        session.wait_log(f"WSJT-X listener joined group {GROUP} on 127.0.0.1")

        count = 60
        sent = [wsjtx.status(dx_call=f"QX7G{i:02d}") for i in range(count)]
        received = []
        for i, data in enumerate(sent):
            sender.sendto(data, (GROUP, port))
            if i % 10 == 9:
                time.sleep(0.05)
        while len(received) < count:
            received.append(other.recvfrom(65536)[0])
        assert received == sent

        # Vantrel took them too: the newest call reaches the dashboard.
        wait_until(lambda: any(posted(p)["call"] == f"QX7G{count - 1:02d}" for p in dashboard.posts()),
                   15, message="the last call posted")
        assert app.exit() == 0

        # With Vantrel gone the other program still receives.
        sender.sendto(sent[0], (GROUP, port))
        assert other.recvfrom(65536)[0] == sent[0]
    finally:
        sender.close()
        other.close()


# -- A sender that floods ----------------------------------------------------------------------

def resend_until_seen(port, data, seen, what, timeout=90):
    def sent_and_seen():
        if seen():
            return True
        send_udp(port, data)
        return False
    wait_until(sent_and_seen, timeout, interval=1.0, message=what)


def about_the_flooder(message):
    return message.startswith("WSJT-X listener") and '"WSJT-X"' in message


def test_a_sender_that_alternates_heartbeats_and_closes_fills_neither_log_nor_window(session, dashboard):
    if not shutil.which("rigctld"):
        pytest.fail("rigctld is not installed (Debian package libhamlib-utils, scripts/deps.sh)")
    # Rig control on beside it, pointed at a port where rigctld starts only after the flood: its
    # state, like the post's result, has to reach the window through the same message queue.
    rig_port = free_port()
    app, port = start_listening(session, dashboard, hrd__enabled=1, hrd__program="rigctld",
                                hrd__port=rig_port, hrd__interval=1, udp__enabled=0)
    assert app.text(WP_LAST_POST) == "Last post: -"

    # Every datagram changes the status line and is news for the log: a version other than the
    # one before, or a Close.
    burst = [wsjtx.heartbeat("WSJT-X", "2.6.1"), wsjtx.close("WSJT-X"),
             wsjtx.heartbeat("WSJT-X", "2.7.0"), wsjtx.close("WSJT-X")]
    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        for i in range(20000):
            sender.sendto(burst[i % 4], ("127.0.0.1", port))
    finally:
        sender.close()

    # The window answers, and what is sent after the burst shows: the listener's newest line,
    # a post's result and the rig's state. (The socket's queue may still be full of the burst
    # and drop a datagram: each is sent again until it is seen.)
    resend_until_seen(port, wsjtx.heartbeat("WSJT-X", "2.9.9"),
                      lambda: app.text(WSJTX_STATE) == "Heard WSJT-X 2.9.9", "the newest heartbeat")
    resend_until_seen(port, wsjtx.status(dx_call="QX7FL"), lambda: dashboard.posts(), "a post")
    app.wait_text(WP_LAST_POST, "Last post: OK", 30)
    rig = subprocess.Popen(["rigctld", "-m", "1", "-T", "127.0.0.1", "-t", str(rig_port)],
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    try:
        app.wait_text(RIG_STATE, f"Connected {DASH} Dummy", BUSY_MACHINE_SECONDS)
    finally:
        rig.terminate()
        try:
            rig.wait(timeout=10)
        except subprocess.TimeoutExpired:
            rig.kill()

    # The log: the sender's first line, then, when its minute ends, one line counting the rest.
    counted = session.wait_log(lambda m: about_the_flooder(m) and " left out in the last minute" in m,
                               timeout=150, message="the count of the lines left out")
    assert counted[0][1].startswith('WSJT-X listener: ') and ' more lines about "WSJT-X"' in counted[0][1]
    lines = [m for _, m in session.log_events() if about_the_flooder(m)]
    assert lines[0].startswith('WSJT-X listener heard "WSJT-X" from 127.0.0.1:'), lines[:3]
    assert len(lines) <= 10, lines
    assert app.exit() == 0


# -- Other PCs in the group --------------------------------------------------------------------

# A LAN of the test's own: this network namespace and a second one, joined by a veth pair. The
# other PC sends from its own address, as WSJT-X on another PC of a club station would.
THIS_PC, OTHER_PC = "10.231.0.1", "10.231.0.2"
THIS_END, OTHER_END = "vtwsjtx0", "vtwsjtx1"

OTHER_PC_SCRIPT = f"""
import socket, subprocess, sys
print("ready", flush=True)
sys.stdin.readline()
for command in (["ip", "link", "set", "lo", "up"],
                ["ip", "addr", "add", "{OTHER_PC}/24", "dev", "{OTHER_END}"],
                ["ip", "link", "set", "{OTHER_END}", "up"]):
    subprocess.run(command, check=True)
sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
sender.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton("{OTHER_PC}"))
print("up", flush=True)
for line in sys.stdin:
    host, port, data = line.split()
    sender.sendto(bytes.fromhex(data), (host, int(port)))
    print("sent", flush=True)
"""


def ip(*args):
    subprocess.run(["ip", *args], check=True, timeout=30, stdin=subprocess.DEVNULL)


class OtherPc:
    """A process in a network namespace of its own, reached through a veth pair."""

    def __init__(self):
        self.proc = subprocess.Popen(["unshare", "-n", sys.executable, "-c", OTHER_PC_SCRIPT],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        try:
            self._expect("ready")
            ip("link", "add", THIS_END, "type", "veth", "peer", "name", OTHER_END, "netns",
               str(self.proc.pid))
            ip("addr", "add", f"{THIS_PC}/24", "dev", THIS_END)
            ip("link", "set", THIS_END, "up")
            self._say("go")
            self._expect("up")
        except Exception:
            self.close()
            raise

    def _say(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def _expect(self, word):
        line = self.proc.stdout.readline().strip()
        assert line == word, f"the other PC said {line!r}, not {word!r}"

    def send(self, data, host, port):
        self._say(f"{host} {port} {data.hex()}")
        self._expect("sent")

    def close(self):
        self.proc.kill()
        self.proc.wait(timeout=10)
        # The pair goes with the other namespace; this end is taken away too where it stayed.
        subprocess.run(["ip", "link", "del", THIS_END], stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)


def skip_without_a_lan_of_our_own():
    others = addresses_off_loopback()
    if others:
        pytest.skip(f"interfaces besides loopback ({', '.join(others)}): run in a network namespace "
                    "with only lo, e.g. unshare -n sh -c 'ip link set lo up && ...'")
    if not shutil.which("unshare") or subprocess.run(
            ["unshare", "-n", "true"], stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode:
        pytest.skip("no second network namespace can be made here")


@pytest.fixture
def other_pc():
    skip_without_a_lan_of_our_own()
    pc = OtherPc()
    yield pc
    pc.close()


def this_pc_sender(interface_address):
    """A sender on this PC that sends the group's datagrams out of the given interface."""
    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sender.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(interface_address))
    sender.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_LOOP, 1)
    return sender


def calls_posted(dashboard):
    return [posted(p)["call"] for p in dashboard.posts()]


# The listeners with a box for other PCs, each with its settings section, its state label, its
# box and a message of its program that carries a call.
GROUP_LISTENERS = {
    "WSJT-X": ("wsjtx", WSJTX_STATE, WSJTX_OTHER_PCS, lambda call: wsjtx.status(dx_call=call)),
    "JS8Call": ("js8call", JS8CALL_STATE, JS8CALL_OTHER_PCS, log_qso),
}


def start_group_listener(session, dashboard, section, state):
    port = free_port(socket.SOCK_DGRAM)
    sections = settings_for(dashboard, port, GROUP, enabled=int(section == "wsjtx"))
    if section != "wsjtx":
        sections["wsjtx"]["port"] = free_port(socket.SOCK_DGRAM)
        sections[section] = {"enabled": 1, "ip": GROUP, "port": port}
    session.write_settings(sections)
    app = session.start()
    app.wait_text(state, f"Listening on group {GROUP}:{port}", 20)
    return app, port


@pytest.mark.parametrize("program", GROUP_LISTENERS)
def test_a_group_takes_other_pcs_messages_only_with_the_box_ticked(session, dashboard, other_pc,
                                                                   program):
    section, state, box, message = GROUP_LISTENERS[program]
    app, port = start_group_listener(session, dashboard, section, state)
    session.wait_log(f"{program} listener joined group {GROUP} on {THIS_PC}")
    assert app.check(box) == 0

    # Another PC's station is not this one: ignored, and said once for its address.
    other_pc.send(message("QX7OTH"), GROUP, port)
    ignored = session.wait_log(f"{program} listener ignored a datagram from another PC, {OTHER_PC}:")
    assert f'tick "Also take {program} messages from other PCs"' in ignored[0][1]
    other_pc.send(message("QX7OTH"), GROUP, port)

    # This PC's own messages are taken, through loopback and through its LAN interface.
    for interface, call in (("127.0.0.1", "QX7LO"), (THIS_PC, "QX7LAN")):
        sender = this_pc_sender(interface)
        try:
            sender.sendto(message(call), (GROUP, port))
        finally:
            sender.close()
        wait_until(lambda: call in calls_posted(dashboard), 20, message=f"{call} posted")
    assert "QX7OTH" not in calls_posted(dashboard)
    wait_until(lambda: app.live_status()["call"] == "QX7LAN", 10, message="QX7LAN on the Live Status page")
    ignored = [m for _, m in session.log_events() if "ignored a datagram from another PC" in m]
    assert len(ignored) == 1, ignored

    # Ticked and saved: the other PC's messages are taken too; the other listener's box is its own.
    app.tab(3)
    app.click(box)
    wait_until(lambda: app.check(box) == 1, 10, message="the box ticked")
    app.save()
    saved = session.read_settings()
    assert {s: saved[s]["other_pcs"] for s in ("wsjtx", "js8call")} == {
        s: "1" if s == section else "0" for s in ("wsjtx", "js8call")}
    app.wait_text(state, f"Listening on group {GROUP}:{port}", 20)
    other_pc.send(message("QX7OTH"), GROUP, port)
    wait_until(lambda: "QX7OTH" in calls_posted(dashboard), 20, message="the other PC's call posted")
    assert app.exit() == 0


def test_a_unicast_listener_takes_every_sender_as_before(session, dashboard, other_pc):
    app, port = start_listening(session, dashboard, "0.0.0.0")
    other_pc.send(wsjtx.status(dx_call="QX7OTH"), THIS_PC, port)
    wait_until(lambda: "QX7OTH" in calls_posted(dashboard), 20, message="the other PC's call posted")
    assert not [m for _, m in session.log_events() if "from another PC" in m]
    assert app.exit() == 0


def test_a_group_is_joined_on_an_interface_that_comes_up_later(session, dashboard):
    skip_without_a_lan_of_our_own()
    app, port = start_listening(session, dashboard, GROUP, wsjtx__other_pcs=1)
    session.wait_log(f"WSJT-X listener joined group {GROUP} on 127.0.0.1")
    # The LAN comes up while the listener runs, as after sleep or with a VPN. (Wine never calls
    # back for an address change: there the listener's own look at its interfaces, every 30 s,
    # finds it.)
    pc = OtherPc()
    try:
        session.wait_log(f"WSJT-X listener joined group {GROUP} on {THIS_PC}", timeout=90)

        def sent_and_posted():
            if "QX7LATE" in calls_posted(dashboard):
                return True
            pc.send(wsjtx.status(dx_call="QX7LATE"), GROUP, port)
            return False
        wait_until(sent_and_posted, 30, interval=1.0, message="the other PC's call posted")
    finally:
        pc.close()
    assert app.exit() == 0
