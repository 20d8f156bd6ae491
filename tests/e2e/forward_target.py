"""A program that takes the datagrams a listener forwards, as a grid map or a second logger
would: a plain UDP socket on loopback, drained by a thread of its own, for the forwarding tests
and the benchmarks that run with forward targets."""
import socket
import threading
import time

from flood import udp_drops

# Large enough that a burst the listener forwards is not dropped here, at the test's own socket
# (root may go past net.core.rmem_max; anyone else gets what the kernel allows).
RECEIVE_BUFFER = 8 << 20


class PlainReceiver:
    """Binds 127.0.0.1 on a free port; keeps every datagram in arrival order (or, with keep
    False, only counts them) and the addresses they came from."""

    def __init__(self, keep=True):
        self.keep = keep
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        try:
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUFFORCE, RECEIVE_BUFFER)
        except (AttributeError, OSError):
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, RECEIVE_BUFFER)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.settimeout(0.2)
        self.port = self.sock.getsockname()[1]
        self.address = f"127.0.0.1:{self.port}"
        self._lock = threading.Lock()
        self._datagrams = []
        self._senders = set()
        self._count = 0
        self._last = None
        self._stopped = False
        self._thread = threading.Thread(target=self._drain, daemon=True)
        self._thread.start()

    def _drain(self):
        while not self._stopped:
            try:
                data, sender = self.sock.recvfrom(65536)
            except socket.timeout:
                continue
            except OSError:
                if self._stopped:
                    break
                continue  # an ICMP error from an earlier reply: the socket still receives
            with self._lock:
                self._count += 1
                self._last = data
                self._senders.add(sender)
                if self.keep:
                    self._datagrams.append(data)

    def received(self):
        with self._lock:
            return list(self._datagrams)

    def count(self):
        with self._lock:
            return self._count

    def last(self):
        """The newest datagram, kept or not."""
        with self._lock:
            return self._last

    def senders(self):
        with self._lock:
            return set(self._senders)

    def dropped_here(self):
        """Datagrams the kernel dropped at this socket: none, or a shortfall is this test's own."""
        return udp_drops(self.port)

    def wait_count(self, count, timeout):
        """Waits until count datagrams have come (or timeout seconds); returns how many came."""
        deadline = time.monotonic() + timeout
        while self.count() < count and time.monotonic() < deadline:
            time.sleep(0.05)
        return self.count()

    def close(self):
        self._stopped = True
        self._thread.join(timeout=5)
        self.sock.close()
