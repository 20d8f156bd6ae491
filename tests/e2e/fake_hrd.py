"""A loopback stand-in for Ham Radio Deluxe's TCP interface.

Every command and reply travels as one frame: a 16-byte header of four little-endian 32-bit
fields (whole frame size, 0x1234ABCD, 0xABCD1234, checksum 0) followed by UTF-16LE text and a
terminating NUL character. The server records every command frame it receives and answers
from a script of replies per command text, which the test may change while the program polls.
"""
import socket
import struct
import time

from fake_tcp_server import FakeTcpServer, Record, closed_within, read_exactly

FIRST_MARKER = 0x1234ABCD
SECOND_MARKER = 0xABCD1234
HEADER = struct.Struct("<IIII")


def frame(text, first=FIRST_MARKER, second=SECOND_MARKER, checksum=0, terminator=True):
    body = text.encode("utf-16-le") + (b"\0\0" if terminator else b"")
    return HEADER.pack(HEADER.size + len(body), first, second, checksum) + body


class Withhold:
    """Reads the command and never answers it; the connection stays open."""


class Close:
    """Closes the connection instead of answering."""


class Raw:
    """Sends these bytes as they are instead of a frame."""

    def __init__(self, data):
        self.data = data


class Delay:
    """Sends the reply for this text only after a pause, on the same connection if it is still
    open: a reply that comes later than the client waits."""

    def __init__(self, seconds, text):
        self.seconds = seconds
        self.text = text


class Hold:
    """Sends the reply for this text after a pause, unless the client closes the connection
    first: cut is then the time the close was seen, and the connection ends unanswered."""

    def __init__(self, seconds, text):
        self.seconds = seconds
        self.text = text
        self.cut = None


class Trickle:
    """Sends the reply frame for this text one byte at a time; sent_times holds the server's time
    stamp of each byte it got out, so a test can tell how much of the frame the client waited for."""

    def __init__(self, text, delay=0.05):
        self.text = text
        self.delay = delay
        self.size = len(frame(text))
        self.sent_times = []


class Once:
    """The first action for the first command it answers, the second one ever after."""

    def __init__(self, first, then):
        self.first = first
        self.then = then
        self.used = False

    def __call__(self, command):
        if self.used:
            return self.then
        self.used = True
        return self.first


class Command(Record):
    """One command frame as received, with its raw bytes (see Record for the stamps)."""

    def __init__(self, connection, text, raw):
        super().__init__(connection, text, raw=raw)


def default_replies():
    return {
        "Get ID": "Fake HRD TCP server",
        "Get Context": "1",
        "Get Radio": "IC-7300",
        "[1] get mode": "USB",
        "[1] get frequency": "14074000",
    }


class FakeHrd(FakeTcpServer):
    """Listens on 127.0.0.1; replies maps a command text to a reply text or to one of the actions
    above (or to a callable taking the Command and returning either). Unknown commands get an
    empty reply."""

    def __init__(self, replies=None, port=0, listen=True):
        self.replies = default_replies() if replies is None else dict(replies)
        super().__init__(port=port, listen=listen, name="the fake HRD server")

    @property
    def commands(self):
        return self.records

    def serve(self, conn, number):
        while True:
            head = read_exactly(conn, HEADER.size)
            if head is None:
                return
            size = HEADER.unpack(head)[0]
            rest = read_exactly(conn, size - HEADER.size) if size > HEADER.size else b""
            if rest is None:
                return
            text = rest[: (len(rest) // 2) * 2].decode("utf-16-le", "replace").rstrip("\0")
            command = self.record(Command(number, text, head + rest))
            with self.lock:
                action = self.replies.get(text, "")
            if callable(action) and not isinstance(action, type):
                action = action(command)
            if not self._answer(conn, action, command):
                return

    @staticmethod
    def _answer(conn, action, command):
        """Returns False when the connection is to end."""
        if isinstance(action, (list, tuple)):
            return all(FakeHrd._answer(conn, step, command) for step in action)
        if isinstance(action, Withhold) or action is Withhold:
            return True
        if isinstance(action, Close) or action is Close:
            command.mark_replied()
            conn.shutdown(socket.SHUT_RDWR)
            return False
        if isinstance(action, Hold):
            if closed_within(conn, action.seconds):
                action.cut = time.monotonic()
                return False
            action = action.text
        elif isinstance(action, Delay):
            time.sleep(action.seconds)
            action = action.text
        if command.replied is None:
            command.mark_replied()
        if isinstance(action, Raw):
            conn.sendall(action.data)
            return True
        if isinstance(action, Trickle):
            for byte in frame(action.text):
                conn.sendall(bytes([byte]))
                action.sent_times.append(time.monotonic())
                time.sleep(action.delay)
            return True
        if isinstance(action, bytes):
            conn.sendall(action)
            return True
        conn.sendall(frame(action))
        return True

    # -- scripting and inspection ------------------------------------------------------
    def set_reply(self, command, reply):
        with self.lock:
            self.replies[command] = reply

    def commands_of(self, connection):
        return self.records_of(connection)

    def wait_command(self, text, count=1, timeout=20):
        return self.wait_for(lambda s: len([t for t in s.texts() if t == text]) >= count, timeout,
                             message=f"{count} x {text!r}")


class Unreachable:
    """A loopback port whose listener never completes a connection: its one-slot backlog is
    already filled, so further connection attempts get no answer at all and time out."""

    def __init__(self):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(0)
        self.port = self.listener.getsockname()[1]
        self.fillers = []
        # Linux queues backlog + 1 connections; anything beyond waits for an answer that
        # never comes.
        for _ in range(2):
            filler = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            filler.setblocking(False)
            try:
                filler.connect(("127.0.0.1", self.port))
            except BlockingIOError:
                pass
            self.fillers.append(filler)
        time.sleep(0.2)

    def close(self):
        for filler in self.fillers:
            filler.close()
        self.listener.close()
