"""The skeleton every fake TCP peer of the tests shares: a listener on 127.0.0.1 that accepts in
a thread of its own, numbers each connection from 0, time-stamps it and hands it to the fake's
serve(conn, number) on a thread of its own, closing it when serve returns; and what the fake
records (commands, calls), kept in order under one lock that a test can wait on.

A fake either passes serve to the constructor or overrides serve. Time stamps are
time.monotonic() (time) and time.time() (wall, the clock the program's log stamps can be set
beside).

A lower bound on the program's waits is timed from a stamp the fake takes before it acts (the
reply it sends, the close it makes), never from when it noticed something: a fake slowed by a
busy machine notices late, which would shorten what is measured; it can only act late, which
lengthens it.
"""
import socket
import threading
import time


class Record:
    """One thing a connection asked for: its connection number, its text and when it arrived.
    replied (and replied_wall) is the stamp taken just before the fake answered it (sent its first
    byte, closed the connection or sent what was no answer), None while it has not."""

    def __init__(self, connection, text, **extra):
        self.connection = connection
        self.text = text
        self.time = time.monotonic()
        self.wall = time.time()
        self.replied = None
        self.replied_wall = None
        self.__dict__.update(extra)

    def mark_replied(self):
        self.replied_wall = time.time()
        self.replied = time.monotonic()

    def __repr__(self):
        return f"{type(self).__name__}({self.connection}, {self.text!r})"


class FakeTcpServer:
    def __init__(self, serve=None, port=0, listen=True, nodelay=False, name="the fake server"):
        if serve is not None:
            self.serve = serve
        self.name = name
        self.nodelay = nodelay
        self.records = []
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

    def serve(self, conn, number):
        """Answers one connection until it ends; overridden by the fake or given to it."""
        raise NotImplementedError

    # -- listening ---------------------------------------------------------------------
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

    def drop_connections(self):
        """Closes every open connection from the server's side, as a program does when it quits
        or a server with a connection that stood idle too long."""
        with self.lock:
            connections, self.connections = self.connections, []
        for conn in connections:
            try:
                conn.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            conn.close()

    def _accept_loop(self, listener):
        while not self.stopping:
            try:
                conn, _ = listener.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            conn.settimeout(None)
            if self.nodelay:
                conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            with self.lock:
                number = len(self.accept_times)
                self.accept_times.append(time.monotonic())
                self.accept_walls.append(time.time())
                self.connections.append(conn)
                self.changed.notify_all()
            threading.Thread(target=self._serve, args=(conn, number), daemon=True).start()

    def _serve(self, conn, number):
        try:
            self.serve(conn, number)
        except OSError:
            pass
        finally:
            with self.lock:
                if conn in self.connections:
                    self.connections.remove(conn)
            conn.close()

    # -- records -----------------------------------------------------------------------
    def record(self, item):
        """Keeps item in order and wakes whoever waits; returns it."""
        with self.lock:
            self.records.append(item)
            self.changed.notify_all()
        return item

    def records_of(self, connection=None):
        with self.lock:
            return [r for r in self.records if connection is None or r.connection == connection]

    def texts(self, connection=None):
        return [r.text for r in self.records_of(connection)]

    def connection_count(self):
        with self.lock:
            return len(self.accept_times)

    def wait_for(self, predicate, timeout=20, message=None):
        """Waits until predicate(self) is true and returns it; predicate runs with the lock
        released."""
        deadline = time.monotonic() + timeout
        while True:
            result = predicate(self)
            if result:
                return result
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"timed out after {timeout}s waiting for "
                                     f"{message or self.name}; so far: {self.texts()[-20:]}")
            with self.lock:
                self.changed.wait(min(left, 0.2))

    def wait_connections(self, count, timeout=20):
        return self.wait_for(lambda s: s.connection_count() >= count, timeout,
                             message=f"{count} connections")


def read_exactly(conn, count):
    """count bytes, or None when the peer closes first."""
    data = b""
    while len(data) < count:
        chunk = conn.recv(count - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def closed_within(conn, seconds):
    """Waits up to seconds for the peer to close the connection (bytes it sends meanwhile stay
    unread); True when it did."""
    deadline = time.monotonic() + seconds
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            return False
        conn.settimeout(left)
        try:
            data = conn.recv(1, socket.MSG_PEEK)
        except socket.timeout:
            return False
        except OSError:
            return True
        finally:
            conn.settimeout(None)
        if not data:
            return True
        # Something came that is not read here: wait out the rest without spinning on it.
        time.sleep(min(0.05, max(0.0, deadline - time.monotonic())))
