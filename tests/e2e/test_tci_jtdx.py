"""The loopback TCI server of the TCI tests checked from a real TCI client's side: Debian's JTDX,
its rig "TCI Client RX1", takes the fake's recorded init block and shows each frequency the fake
pushes in its WSJT-X Status datagrams, while Vantrel, connected to the same fake, posts the same
frequency."""
import shutil
import socket
import struct

import pytest

from fake_tci import FakeTci
from harness import first_post, start_qt_program, stop_qt_program, wait_until
from test_js8call import ASOUNDRC
from test_tci import DASH, start, wait_state

WSJTX_MAGIC = 0xADBCCBDA


def status_dial(datagram):
    """The dial frequency of a WSJT-X Status datagram (type 1); None for any other."""
    if len(datagram) < 16:
        return None
    magic, _, kind = struct.unpack(">III", datagram[:12])
    if magic != WSJTX_MAGIC or kind != 1:
        return None
    length = struct.unpack(">I", datagram[12:16])[0]
    at = 16 + (0 if length == 0xFFFFFFFF else length)
    if len(datagram) < at + 8:
        return None
    return struct.unpack(">Q", datagram[at:at + 8])[0]


class RealJtdx:
    """JTDX from a HOME of its own on the session's display, its rig the TCI server on tci_port
    (receiver 0, no audio over TCI), its WSJT-X messages to udp_port; in a process group (and,
    where one can be made, an IPC namespace) of its own."""

    def __init__(self, session, tci_port, udp_port):
        self.home = session.root / "jtdx-home"
        shutil.rmtree(self.home, ignore_errors=True)
        config = self.home / ".config"
        config.mkdir(parents=True)
        (self.home / "tmp").mkdir()
        (self.home / ".asoundrc").write_text(ASOUNDRC)
        (config / "JTDX.ini").write_text("\n".join([
            "[Configuration]",
            "MyCall=QX7KB",
            "MyGrid=JO62",
            "SoundInName=vantrelnull",
            "SoundOutName=vantrelnull",
            "NotificationSoundOutName=vantrelnull",
            "Rig=TCI Client RX1",
            f"CATTCIPort=127.0.0.1:{tci_port}",
            "TCIAudio=false",
            "UDPServer=127.0.0.1",
            f"UDPServerPort={udp_port}",
            "",
        ]))
        self.proc, self.output = start_qt_program("jtdx", self.home, config, session.display)

    def close(self):
        stop_qt_program(self.proc, self.output)


def test_jtdx_and_vantrel_both_follow_what_the_fake_tci_server_pushes(session, dashboard):
    if not shutil.which("jtdx"):
        pytest.skip("jtdx is not installed (Debian package jtdx, scripts/deps.sh)")
    fake = FakeTci("expertsdr3-1.1.7.txt")
    udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    udp.bind(("127.0.0.1", 0))
    udp.settimeout(0.5)
    jtdx = RealJtdx(session, fake.port, udp.getsockname()[1])
    try:
        app = start(session, fake.port, dashboard)
        wait_state(app, f"Connected {DASH} SunSDR2PRO")
        first_post(dashboard, 0, freq="3.520", mode="LSB")
        # Vantrel and JTDX on the one server.
        fake.wait_connections(2, timeout=90)

        def udp_heard():
            try:
                data, _ = udp.recvfrom(65536)
            except socket.timeout:
                return False
            return status_dial(data) is not None

        def dial_seen(hertz):
            def seen():
                try:
                    data, _ = udp.recvfrom(65536)
                except socket.timeout:
                    return None
                return status_dial(data) == hertz or None
            return seen

        # JTDX is up and reporting once its Status datagrams come.
        wait_until(udp_heard, 90, message="JTDX's Status")
        for hertz, shown in ((21074000, "21.074"), (14074000, "14.074")):
            pushed = fake.change(0, hertz)
            wait_until(dial_seen(hertz), 60, message=f"JTDX's dial {hertz}")
            first_post(dashboard, pushed, freq=shown)
    finally:
        jtdx.close()
        udp.close()
        fake.close()
