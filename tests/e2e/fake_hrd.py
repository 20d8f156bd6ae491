"""A loopback stand-in for Ham Radio Deluxe's TCP interface.

Every command and reply travels as one frame: a 16-byte header of four little-endian 32-bit
fields (whole frame size, 0x1234ABCD, 0xABCD1234, checksum 0) followed by UTF-16LE text and a
terminating NUL character. The server records every command frame it receives and answers
from a script of replies per command text, which the test may change while the program polls.
"""
import socket
import struct
import threading
import time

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


class Command:
    """One command frame as received: time is time.monotonic(), wall is time.time(), the clock
    the program's log stamps can be compared with."""

    def __init__(self, connection, text, raw, when, wall=None):
        self.connection = connection
        self.text = text
        self.raw = raw
        self.time = when
        self.wall = time.time() if wall is None else wall

    def __repr__(self):
        return f"Command({self.connection}, {self.text!r})"


def default_replies():
    return {
        "Get ID": "Fake HRD TCP server",
        "Get Context": "1",
        "Get Radio": "IC-7300",
        "[1] get mode": "USB",
        "[1] get frequency": "14074000",
    }


class FakeHrd:
    """Listens on 127.0.0.1; replies maps a command text to a reply text or to one of the actions
    above (or to a callable taking the Command and returning either). Unknown commands get an
    empty reply."""

    def __init__(self, replies=None, port=0, listen=True):
        self.replies = default_replies() if replies is None else dict(replies)
        self.commands = []
        self.accept_times = []
        self.accept_walls = []
        self.lock = threading.Lock()
        self.changed = threading.Condition(self.lock)
        self.connections = []
        self.stopping = False
        self.listener = None
        self.port = port
        self.thread = None
        if listen:
            self.start_listening()

    # -- server ----------------------------------------------------------------------
    def start_listening(self):
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(("127.0.0.1", self.port))
        listener.listen(8)
        listener.settimeout(0.2)
        self.port = listener.getsockname()[1]
        self.listener = listener
        self.stopping = False
        self.thread = threading.Thread(target=self._accept_loop, args=(listener,), daemon=True)
        self.thread.start()

    def stop_listening(self):
        """Stops accepting; connections already made stay open."""
        self.stopping = True
        if self.thread:
            self.thread.join(timeout=5)
        if self.listener:
            self.listener.close()
        self.listener = None

    def close(self):
        self.stop_listening()
        self.drop_connections()

    def _accept_loop(self, listener):
        while not self.stopping:
            try:
                conn, _ = listener.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            conn.settimeout(None)
            with self.lock:
                index = len(self.accept_times)
                self.accept_times.append(time.monotonic())
                self.accept_walls.append(time.time())
                self.connections.append(conn)
                self.changed.notify_all()
            threading.Thread(target=self._serve, args=(conn, index), daemon=True).start()

    def drop_connections(self):
        """Closes every open connection from the server's side, as HRD does when it quits."""
        with self.lock:
            connections, self.connections = self.connections, []
        for conn in connections:
            try:
                conn.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            conn.close()

    def _serve(self, conn, index):
        try:
            while True:
                head = self._read(conn, HEADER.size)
                if head is None:
                    return
                size = HEADER.unpack(head)[0]
                rest = self._read(conn, size - HEADER.size) if size > HEADER.size else b""
                if rest is None:
                    return
                raw = head + rest
                text = rest[: (len(rest) // 2) * 2].decode("utf-16-le", "replace").rstrip("\0")
                command = Command(index, text, raw, time.monotonic())
                with self.lock:
                    self.commands.append(command)
                    action = self.replies.get(text, "")
                    self.changed.notify_all()
                if callable(action) and not isinstance(action, type):
                    action = action(command)
                if not self._answer(conn, action):
                    return
        except OSError:
            return
        finally:
            conn.close()

    @staticmethod
    def _read(conn, count):
        data = b""
        while len(data) < count:
            chunk = conn.recv(count - len(data))
            if not chunk:
                return None
            data += chunk
        return data

    @staticmethod
    def _answer(conn, action):
        """Returns False when the connection is to end."""
        if isinstance(action, (list, tuple)):
            return all(FakeHrd._answer(conn, step) for step in action)
        if isinstance(action, Withhold) or action is Withhold:
            return True
        if isinstance(action, Close) or action is Close:
            conn.shutdown(socket.SHUT_RDWR)
            return False
        if isinstance(action, Raw):
            conn.sendall(action.data)
            return True
        if isinstance(action, Delay):
            time.sleep(action.seconds)
            conn.sendall(frame(action.text))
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

    def texts(self, connection=None):
        with self.lock:
            return [c.text for c in self.commands if connection is None or c.connection == connection]

    def commands_of(self, connection):
        with self.lock:
            return [c for c in self.commands if c.connection == connection]

    def connection_count(self):
        with self.lock:
            return len(self.accept_times)

    def wait_for(self, predicate, timeout=20, message="the fake HRD server"):
        """Waits until predicate(self) is true; predicate runs with the lock released."""
        deadline = time.monotonic() + timeout
        while True:
            result = predicate(self)
            if result:
                return result
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"timed out after {timeout}s waiting for {message}; "
                                     f"commands so far: {self.texts()}")
            with self.lock:
                self.changed.wait(min(left, 0.2))

    def wait_command(self, text, count=1, timeout=20):
        return self.wait_for(lambda s: len([t for t in s.texts() if t == text]) >= count, timeout,
                             message=f"{count} x {text!r}")

    def wait_connections(self, count, timeout=20):
        return self.wait_for(lambda s: s.connection_count() >= count, timeout,
                             message=f"{count} connections")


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
