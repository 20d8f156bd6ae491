"""The UDP listen address, typed into the form or written in settings.ini: blanks around it are
dropped, anything but a dotted IPv4 address binds nothing and says so, and only 0.0.0.0 opens
the port on every interface. The bound socket is read from the kernel's table, as a port
scanner on this machine would see it."""
import os
import socket

import pytest

from harness import LOGGER_IP, LOGGER_PORT, LOGGER_STATE, base_settings, free_port, wait_until

# Typed text, the address that must be bound (None: nothing bound) and the label's text.
CASES = [
    ("127.0.0.1 ", "127.0.0.1", "Listening on 127.0.0.1:{port}"),
    ("localhost", None, "Error: invalid address localhost"),
    (" 127.0.0.1", "127.0.0.1", "Listening on 127.0.0.1:{port}"),
    ("256.1.1.1", None, "Error: invalid address 256.1.1.1"),
    ("0.0.0.0", "0.0.0.0", "Listening on 0.0.0.0:{port}"),
    ("1.2.3", None, "Error: invalid address 1.2.3"),
    ("127.0.0.1", "127.0.0.1", "Listening on 127.0.0.1:{port}"),
    ("", None, "Error: invalid address "),
]
IDS = ["trailing-blank", "localhost", "leading-blank", "octet-too-big", "wildcard", "three-parts",
       "loopback", "empty"]


def bound_udp_addresses(port):
    """Local IPv4 addresses of every UDP socket bound to this port in this network namespace."""
    found = []
    with open("/proc/net/udp") as table:
        next(table)
        for line in table:
            local = line.split()[1]
            address, port_hex = local.split(":")
            if int(port_hex, 16) == port:
                found.append(socket.inet_ntoa(bytes.fromhex(address)[::-1]))
    return found


def check_bound(app, port, bound, label):
    label = label.format(port=port)
    app.wait_text(LOGGER_STATE, label, timeout=15)
    if bound is None:
        # The receiver refuses before it creates a socket; nothing may turn up later either.
        assert bound_udp_addresses(port) == []
    else:
        wait_until(lambda: bound_udp_addresses(port) == [bound], 10,
                   message=f"one socket bound to {bound}:{port} (found {bound_udp_addresses(port)})")


def test_addresses_typed_into_the_form(session):
    port = free_port(socket.SOCK_DGRAM)
    session.write_settings(base_settings(port))
    app = session.start()
    app.wait_text(LOGGER_STATE, f"Listening on 127.0.0.1:{port}", timeout=15)
    for (typed, bound, label), name in zip(CASES, IDS):
        # A fresh port per row, so that a socket or label left over from the last row cannot pass.
        port = free_port(socket.SOCK_DGRAM)
        app.set_text(LOGGER_IP, typed)
        app.set_text(LOGGER_PORT, str(port))
        app.save()
        check_bound(app, port, bound, label)
        assert session.read_settings()["udp"]["ip"] == typed.strip(), name
    assert app.exit() == 0


@pytest.mark.parametrize("typed,bound,label", CASES, ids=IDS)
def test_addresses_read_from_the_settings_file(session, typed, bound, label):
    port = free_port(socket.SOCK_DGRAM)
    # Quotes keep the blanks: the profile reader drops them from unquoted values by itself.
    session.write_settings(base_settings(port, udp__ip=f'"{typed}"'))
    app = session.start()
    check_bound(app, port, bound, label)
    # What the out-of-range rows below rely on: the prefix's sockets show the program's.
    assert session_udp_sockets(session) == ([] if bound is None else [(bound, port)])


def session_udp_sockets(session):
    """The UDP sockets (address, port) that this test's Wine prefix holds: those open in any of
    its processes, the program and its wineserver (which makes Wine's sockets). Other files' tests
    bind and close sockets in the same network at the same time, so the whole table would be no
    evidence."""
    prefix = f"WINEPREFIX={session.prefix}".encode()
    inodes = set()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as environ:
                if prefix not in environ.read().split(b"\0"):
                    continue
            for fd in os.listdir(f"/proc/{entry}/fd"):
                target = os.readlink(f"/proc/{entry}/fd/{fd}")
                if target.startswith("socket:["):
                    inodes.add(target[len("socket:["):-1])
        except OSError:
            continue
    with open("/proc/net/udp") as table:
        next(table)
        rows = [line.split() for line in table]
    return sorted((socket.inet_ntoa(bytes.fromhex(row[1].split(":")[0])[::-1]),
                   int(row[1].split(":")[1], 16)) for row in rows if row[9] in inodes)


# A hand-edited port outside 1..65535: a socket call would take 70000 as 4464 (modulo 65536) and
# 0 or 65536 as "any free port". The port the wrap would give must stay free too.
@pytest.mark.parametrize("port,wrapped", [(70000, 4464), (0, 0), (65536, 0), (-1, 65535)],
                         ids=["70000", "zero", "65536", "negative"])
def test_port_out_of_range_binds_nothing(session, port, wrapped):
    session.write_settings(base_settings(port))
    app = session.start()
    app.wait_text(LOGGER_STATE, f"Error: port {port} is out of range", timeout=15)
    assert any(m.startswith(f"UDP receiver not started: port {port} is out of range")
               for _, m in session.log_events())
    assert session_udp_sockets(session) == []
    if wrapped:
        assert bound_udp_addresses(wrapped) == []
    assert app.exit() == 0
