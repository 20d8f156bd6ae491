"""A loopback stand-in for Hamlib's rigctld, for the failures the real one will not produce.

rigctld reads one command per line and answers in lines: "f" with the frequency, "m" with the
mode and the passband, "+\\dump_caps" with the capabilities dump ending in "RPRT 0", an error
with "RPRT <negative>". The server records every command line it receives, with its time, and
answers from a table of replies per command, which the test may change while the program polls.
"""
import socket
import time

from fake_tcp_server import FakeTcpServer, Record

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


class Command(Record):
    """One command line as received (see Record for the stamps)."""


class FakeRigctld(FakeTcpServer):
    """Listens on 127.0.0.1; replies maps a command line to reply text or bytes, one of the
    actions above, or a callable taking the Command and returning either."""

    def __init__(self, replies=None):
        self.replies = default_replies() if replies is None else dict(replies)
        super().__init__(nodelay=True, name="the fake rigctld")

    @property
    def commands(self):
        return self.records

    def serve(self, conn, number):
        pending = b""
        while True:
            while b"\n" not in pending:
                chunk = conn.recv(4096)
                if not chunk:
                    return
                pending += chunk
            line, pending = pending.split(b"\n", 1)
            command = self.record(Command(number, line.decode("latin-1").rstrip("\r")))
            with self.lock:
                action = self.replies.get(command.text, "RPRT -4\n")
            if callable(action) and not isinstance(action, type):
                action = action(command)
            if not self._answer(conn, action, command):
                return

    @staticmethod
    def _answer(conn, action, command):
        """Returns False when the connection is to end."""
        if isinstance(action, Withhold) or action is Withhold:
            return True
        if isinstance(action, Delay):
            time.sleep(action.seconds)
            action = action.text
        command.mark_replied()
        if isinstance(action, Close) or action is Close:
            conn.shutdown(socket.SHUT_RDWR)
            return False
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

    def commands_of(self, connection):
        return self.records_of(connection)
