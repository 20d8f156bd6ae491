"""A loopback FlexRadio speaking SmartSDR's TCP API as its public documentation and published
captures show it, for the tests of the rig poller with FlexRadio chosen.

On connect the radio sends "V<version>" and "H<handle>". Each command line "C<seq>|<command>"
is recorded and answered "R<seq>|<hex code>|<message>": "info" with the radio's properties,
everything else with code 0 and nothing, unless the test set another action for the command.
"sub slice all" is followed by a status line for each slice; from then on the test's changes
to a slice go to the connection as status lines "S<handle>|slice <n> key=value ...", with only
the keys that changed, as the radio sends them.
"""
import re
import socket
import threading
import time

from fake_tcp_server import FakeTcpServer, Record

HANDLE = "6F1B2C3D"


class Withhold:
    """Reads the command and never answers it; the connection stays open."""


class Close:
    """Closes the connection instead of answering."""


class Code:
    """Answers with a non-zero code, as the radio refuses a command."""

    def __init__(self, code, message=""):
        self.code = code
        self.message = message


class Raw:
    """Sends these bytes instead of the answer."""

    def __init__(self, data):
        self.data = data


class Command(Record):
    """One command line as received: text is the command without "C<seq>|" (see Record for the
    stamps); sequence is its number."""


def status_line(index, keys):
    pairs = " ".join(f"{k}={v}" for k, v in keys.items())
    return f"S{HANDLE}|slice {index} {pairs}\n"


class FakeFlex(FakeTcpServer):
    """Listens on 127.0.0.1. replies maps a command to one of the actions above, or a callable
    taking the Command and returning one or None (the usual answer). greet False: the radio
    takes the connection and says nothing at all."""

    def __init__(self, model="FLEX-6600", slices=None):
        self.model = model
        self.greet = True
        self.replies = {}
        # index -> keys, as the radio would report the slice in full
        self.slices = {0: {"in_use": 1, "RF_frequency": "14.074000", "mode": "USB", "tx": 1,
                           "active": 1}} if slices is None else dict(slices)
        self.subscribed = {}  # connection number -> socket, for the slices' status lines
        self.send_lock = threading.Lock()
        super().__init__(nodelay=True, name="the fake FlexRadio")

    @property
    def commands(self):
        return self.records

    def serve(self, conn, number):
        try:
            self._serve_commands(conn, number)
        finally:
            with self.lock:
                self.subscribed.pop(number, None)

    def _serve_commands(self, conn, number):
        if not self.greet:
            while conn.recv(4096):
                pass
            return
        self._send(conn, f"V1.4.0.0\nH{HANDLE}\n".encode())
        pending = b""
        while True:
            while b"\n" not in pending:
                chunk = conn.recv(4096)
                if not chunk:
                    return
                pending += chunk
            line, pending = pending.split(b"\n", 1)
            match = re.fullmatch(r"C(\d+)\|(.*)", line.decode("latin-1").rstrip("\r"))
            if not match:
                continue
            command = self.record(Command(number, match.group(2), sequence=int(match.group(1))))
            with self.lock:
                action = self.replies.get(command.text)
            if callable(action) and not isinstance(action, type):
                action = action(command)
            if not self._answer(conn, number, command, action):
                return

    def _answer(self, conn, number, command, action):
        """Returns False when the connection is to end."""
        if isinstance(action, Withhold) or action is Withhold:
            return True
        command.mark_replied()
        if isinstance(action, Close) or action is Close:
            conn.shutdown(socket.SHUT_RDWR)
            return False
        if isinstance(action, Raw):
            self._send(conn, action.data)
            return True
        seq = command.sequence
        if isinstance(action, Code):
            self._send(conn, f"R{seq}|{action.code}|{action.message}\n".encode())
            return True
        if command.text == "info":
            self._send(conn, (f'R{seq}|0|model="{self.model}",chassis_serial="1234-5678",'
                              f'name="Shack",callsign="QX7KB",slice=4,software_ver=3.9.19\n').encode())
            return True
        self._send(conn, f"R{seq}|0|\n".encode())
        if command.text == "sub slice all":
            with self.lock:
                slices = sorted(self.slices.items())
                self.subscribed[number] = conn
            for index, keys in slices:
                self._send(conn, status_line(index, keys).encode())
        return True

    def _send(self, conn, data):
        with self.send_lock:
            conn.sendall(data)

    # -- what the radio does while a client follows it ----------------------------------
    def change(self, index, **keys):
        """Changes a slice (a new one when it has no such number) and tells every subscribed
        connection only what changed; in_use=0 removes it. Returns the stamp taken just before
        the status line went out."""
        with self.lock:
            if keys.get("in_use") == 0:
                self.slices.pop(index, None)
            else:
                self.slices.setdefault(index, {}).update(keys)
        return self.push(status_line(index, keys))

    def push(self, text, pieces=1, gap=0.1):
        """Sends a status line to every subscribed connection, in so many TCP segments, gap
        seconds apart. Returns the stamp taken just before its first byte went out."""
        data = text.encode()
        size = -(-len(data) // pieces)
        with self.lock:
            connections = list(self.subscribed.items())
        stamp = time.monotonic()
        for _, conn in connections:
            for at in range(0, len(data), size):
                try:
                    self._send(conn, data[at:at + size])
                except OSError:
                    break
                if at + size < len(data):
                    time.sleep(gap)
        return stamp

    def set_reply(self, command, reply):
        with self.lock:
            self.replies[command] = reply

    def commands_of(self, connection):
        return self.records_of(connection)
