"""The WSJT-X listener: WSJT-X's Status and QSO Logged messages reach the dashboard, what is no
message changes nothing, Heartbeat and Close show on its status line, and on a multicast group
another program listening on the same group and port still receives every datagram."""
import fcntl
import socket
import struct
import time

import pytest

from harness import (WSJTX_ENABLE, WSJTX_STATE, base_settings, form_fields, free_port, send_udp,
                     wait_until)
import wsjtx_messages as wsjtx

GROUP = "239.255.0.1"


def settings_for(dashboard, wsjtx_port, address="127.0.0.1", enabled=1):
    # The logger receiver stays on beside it, as an operator with a logger runs it.
    sections = base_settings(free_port(socket.SOCK_DGRAM), wp__enabled=1, wp__url=dashboard.url,
                             wp__id="station", wp__api_key="k", wp__interval=300)
    sections["wsjtx"] = {"enabled": enabled, "ip": address, "port": wsjtx_port}
    return sections


def posted(post):
    fields = dict(form_fields(post["body"]))
    return {k: fields.get(k) for k in ("freq", "band", "mode", "mycall", "locator", "call",
                                       "op_status", "app", "radio")}


def start_listening(session, dashboard, address="127.0.0.1"):
    port = free_port(socket.SOCK_DGRAM)
    session.write_settings(settings_for(dashboard, port, address))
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
    assert app.live_status()["mode"] == "FT4"

    # One line for each sender heard, none for each message.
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
    time.sleep(1.5)  # a post the bad ones caused would be due by now
    assert len(dashboard.posts()) == 2
    assert app.text(WSJTX_STATE) == "Heard WSJT-X"
    # One line for the first datagram that is no message, not one for each.
    ignored = [m for _, m in session.log_events() if m.startswith("WSJT-X listener ignored")]
    assert len(ignored) == 1
    assert app.exit() == 0


def test_heartbeat_and_close_show_on_the_status_line(session, dashboard):
    app, port = start_listening(session, dashboard)
    send_udp(port, wsjtx.heartbeat("WSJT-X", "2.6.1"))
    app.wait_text(WSJTX_STATE, "Heard WSJT-X 2.6.1")
    session.wait_log('WSJT-X listener: "WSJT-X" is version 2.6.1')

    # Its Status keeps the line it named; its Close says so.
    send_udp(port, wsjtx.status(dx_call="QX7AB"))
    dashboard.wait_posts(1)
    assert app.text(WSJTX_STATE) == "Heard WSJT-X 2.6.1"
    send_udp(port, wsjtx.close("WSJT-X"))
    app.wait_text(WSJTX_STATE, "Closed: WSJT-X")
    session.wait_log('WSJT-X listener: "WSJT-X" closed')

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
    app.tab(2)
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
