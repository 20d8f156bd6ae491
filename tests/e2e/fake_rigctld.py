"""A loopback stand-in for Hamlib's rigctld, for the failures the real one will not produce.

rigctld reads one command per line and answers in lines: "f" with the frequency, "m" with the
mode and the passband, "+\\dump_caps" with the capabilities dump ending in "RPRT 0", an error
with "RPRT <negative>". The server records every command line it receives, with its time, and
answers from a table of replies per command, which the test may change while the program polls.
"""
import socket
import threading
import time

CAPS = "+\\dump_caps"


def caps_dump(model="FakeRig 9000"):
    return (f"dump_caps:\nCaps dump for model: 1\nModel name:\t{model}\nMfg name:\tHamlib\n"
            "Backend status:\tStable\nRig type:\tOther\nRPRT 0\n")


def default_replies():
    return {"f": "14074000\n", "m": "USB\n2400\n", CAPS: caps_dump()}


class Withhold:
    """Reads the command and never answers it; the connection stays open."""


class Close:
    """Closes the connection instead of answering."""


class Delay:
    """Sends the reply only after a pause, on the same connection if it is still open."""

    def __init__(self, seconds, text):
        self.seconds = seconds
        self.text = text


class Split:
    """Sends the reply in these pieces, each its own TCP segment, gap seconds apart."""

    def __init__(self, pieces, gap=0.05):
        self.pieces = pieces
        self.gap = gap


class Command:
    def __init__(self, connection, text, when, wall):
        self.connection = connection
        self.text = text
        self.time = when
        self.wall = wall

    def __repr__(self):
        return f"Command({self.connection}, {self.text!r})"


class FakeRigctld:
    """Listens on 127.0.0.1; replies maps a command line to reply text or bytes, one of the
    actions above, or a callable taking the Command and returning either."""

    def __init__(self, replies=None):
        self.replies = default_replies() if replies is None else dict(replies)
        self.commands = []
        self.accept_times = []
        self.lock = threading.Lock()
        self.changed = threading.Condition(self.lock)
        self.connections = []
        self.stopping = False
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(8)
        self.listener.settimeout(0.2)
        self.port = self.listener.getsockname()[1]
        self.thread = threading.Thread(target=self._accept_loop, daemon=True)
        self.thread.start()

    def close(self):
        self.stopping = True
        self.thread.join(timeout=5)
        self.listener.close()
        with self.lock:
            connections, self.connections = self.connections, []
        for conn in connections:
            try:
                conn.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            conn.close()

    def _accept_loop(self):
        while not self.stopping:
            try:
                conn, _ = self.listener.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            conn.settimeout(None)
            conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            with self.lock:
                index = len(self.accept_times)
                self.accept_times.append(time.monotonic())
                self.connections.append(conn)
                self.changed.notify_all()
            threading.Thread(target=self._serve, args=(conn, index), daemon=True).start()

    def _serve(self, conn, index):
        pending = b""
        try:
            while True:
                while b"\n" not in pending:
                    chunk = conn.recv(4096)
                    if not chunk:
                        return
                    pending += chunk
                line, pending = pending.split(b"\n", 1)
                command = Command(index, line.decode("latin-1").rstrip("\r"), time.monotonic(),
                                  time.time())
                with self.lock:
                    self.commands.append(command)
                    action = self.replies.get(command.text, "RPRT -4\n")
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
    def _answer(conn, action):
        """Returns False when the connection is to end."""
        if isinstance(action, Withhold) or action is Withhold:
            return True
        if isinstance(action, Close) or action is Close:
            conn.shutdown(socket.SHUT_RDWR)
            return False
        if isinstance(action, Delay):
            time.sleep(action.seconds)
            conn.sendall(action.text.encode())
            return True
        if isinstance(action, Split):
            for piece in action.pieces:
                conn.sendall(piece.encode() if isinstance(piece, str) else piece)
                time.sleep(action.gap)
            return True
        conn.sendall(action if isinstance(action, bytes) else action.encode())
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

    def wait_for(self, predicate, timeout=20, message="the fake rigctld"):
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

    def wait_connections(self, count, timeout=20):
        return self.wait_for(lambda s: s.connection_count() >= count, timeout,
                             message=f"{count} connections")
