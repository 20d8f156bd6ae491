"""A steady stream of logger radio datagrams to a loopback port, for the flood test and the flood
benchmark. Every datagram of a flood is the same typical RadioInfo of about 800 bytes except for a
numbered comment element, so the call (and with it the Poster's behaviour) stays the same; only the
last one also carries a call of its own, so the live status and the next post can show that it won."""
import re
import socket
import subprocess
import time

FLOOD_CALL = "QX7FL"

_HEAD = ('<?xml version="1.0" encoding="utf-8"?>\r\n<RadioInfo>\r\n\t<app>N1MM</app>\r\n'
         "\t<StationName>CONTEST-PC</StationName>\r\n\t<RadioNr>1</RadioNr>\r\n\t<Freq>1407400</Freq>\r\n"
         "\t<TXFreq>1407400</TXFreq>\r\n\t<Mode>USB</Mode>\r\n\t<MyCall>QX7KB</MyCall>\r\n"
         "\t<OpCall>QX7KB</OpCall>\r\n\t<IsRunning>False</IsRunning>\r\n\t<FocusEntry>00000</FocusEntry>\r\n"
         "\t<EntryWindowHwnd>00000</EntryWindowHwnd>\r\n\t<Antenna>4</Antenna>\r\n"
         "\t<FocusRadioNr>1</FocusRadioNr>\r\n\t<IsStereo>False</IsStereo>\r\n\t<IsSplit>False</IsSplit>\r\n"
         "\t<ActiveRadioNr>1</ActiveRadioNr>\r\n\t<IsTransmitting>False</IsTransmitting>\r\n"
         "\t<FunctionKeyCaption>F1 CQ</FunctionKeyCaption>\r\n\t<RadioName>IC-7610</RadioName>\r\n"
         "\t<AuxAntSelected>-1</AuxAntSelected>\r\n\t<IsConnected>True</IsConnected>\r\n\t<contestname>CQ-WW-SSB</contestname>\r\n").encode()
_TAIL = "\t<Comment>flood {:08d}</Comment>\r\n\t<call>{}</call>\r\n</RadioInfo>\r\n"
_NUMBER = re.compile(rb"<Comment>flood (\d{8})<")


def datagram(number, call=FLOOD_CALL):
    return _HEAD + _TAIL.format(number, call).encode()


def datagram_number(data):
    """The number of a flood datagram, or None for anything else."""
    match = _NUMBER.search(data or b"")
    return int(match.group(1)) if match else None


# What the UDP receiver asks the system for; a smaller grant is logged (a fresh Debian allows
# 208 KiB, net.core.rmem_max 212992, which Linux doubles for its bookkeeping).
ASKED_RECEIVE_BUFFER = 4 << 20
_GRANTED = re.compile(r"UDP receive buffer: (\d+) bytes granted of (\d+) asked for")
_KERNEL_BUFFER = re.compile(r"\brb(\d+)\b")


def granted_receive_buffer(log_events, port=None):
    """The receive buffer the UDP receiver got: the logged grant when the program was told of
    less than it asked for, else what it asked for, and never more than the kernel's own figure
    for the socket on this loopback port (ss). Wine answers the program with the size asked
    for even where the kernel capped it, so only the kernel's figure is sure."""
    granted = ASKED_RECEIVE_BUFFER
    for _, message in log_events:
        match = _GRANTED.match(message)
        if match:
            granted = int(match.group(1))
            break
    if port is not None:
        shown = subprocess.run(["ss", "-u", "-a", "-m", "-n", "-H", f"sport = :{port}"],
                               capture_output=True, text=True, timeout=30).stdout
        match = _KERNEL_BUFFER.search(shown)
        assert match, f"no socket on UDP port {port}: {shown!r}"
        granted = min(granted, int(match.group(1)))
    return granted


def socket_queue(port):
    """(bytes queued, datagrams dropped) at the receiving loopback socket, from /proc/net/udp.
    The queued bytes count what the kernel charges to the buffer, overhead included."""
    with open("/proc/net/udp") as table:
        for line in table.readlines()[1:]:
            fields = line.split()
            if int(fields[1].split(":")[1], 16) == port:
                return int(fields[4].split(":")[1], 16), int(fields[-1])
    return 0, 0


def send_flood(port, rate, duration, last_call, make=None, queue_limit=None):
    """Sends rate*duration datagrams numbered from 0 at a steady rate, the last with last_call;
    returns (sent, seconds taken). Bounded: gives up after three times the planned duration.
    make(number, call) builds each datagram (by default the radio datagram above). With
    queue_limit (bytes), sending waits while the receiving socket holds that much, so that a
    small receive buffer does not turn the flood into drops."""
    make = make or datagram
    total = max(1, int(rate * duration))
    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    target = ("127.0.0.1", port)
    sent = 0
    start = time.monotonic()
    give_up = start + 3 * duration + 5
    try:
        while sent < total:
            now = time.monotonic()
            if now > give_up:
                break
            due = min(total, int((now - start) * rate) + 1)
            while sent < due and (queue_limit is None or socket_queue(port)[0] < queue_limit):
                sender.sendto(make(sent, last_call if sent == total - 1 else FLOOD_CALL), target)
                sent += 1
            if sent < total:
                time.sleep(0.0005)
    finally:
        sender.close()
    return sent, time.monotonic() - start


def udp_drops(port):
    """Datagrams the kernel dropped at the receiving socket on this loopback port (full buffer)."""
    with open("/proc/net/udp") as table:
        for line in table.readlines()[1:]:
            fields = line.split()
            if int(fields[1].split(":")[1], 16) == port:
                return int(fields[-1])
    return 0
