"""A loopback TCI server over a WebSocket (Debian's python3-websockets), for the tests of the rig
poller with TCI chosen, and checked itself against a real TCI client (JTDX).

On connect it replays an init block recorded from a real server (tests/fixtures/tci/), one
command a text frame as servers send them, then pushes what the test changes to every client.
Each text frame a client sends is recorded; a set a client sends ("vfo:...", "modulation:...")
is applied and echoed to every client, as a server does. "rx_sensors_enable:true,<ms>;" starts a
signal reading every <ms> (at least 100) unless the test said sensors=False.
"""
import asyncio
import threading
import time
from pathlib import Path

import websockets

from fake_tcp_server import Record

FIXTURES = Path(__file__).resolve().parents[1] / "fixtures" / "tci"


def init_block(name):
    """The commands of a recorded init block, each with its ';'."""
    text = (FIXTURES / name).read_text()
    return [line.strip() for line in text.splitlines() if line.strip()]


class Message(Record):
    """One text frame a client sent (see Record for the stamps)."""


class FakeTci:
    def __init__(self, block="expertsdr3-1.1.7.txt", port=0, sensors=True):
        self.block = init_block(block)
        self.sensors = sensors
        # Re-entrant: a test's predicate may read the fake while wait_for holds the lock.
        self.lock = threading.RLock()
        self.changed = threading.Condition(self.lock)
        self.messages = []
        self.accept_times = []
        self.clients = {}  # number -> websocket
        self.readings = 0  # signal readings sent
        self.silent = False  # sends nothing more, keeps every connection open
        self.port = port
        self.loop = asyncio.new_event_loop()
        self.server = None
        self.thread = threading.Thread(target=self.loop.run_forever, daemon=True)
        self.thread.start()
        self.start_listening()

    # -- the loop ----------------------------------------------------------------------
    def _run(self, coroutine, timeout=10):
        return asyncio.run_coroutine_threadsafe(coroutine, self.loop).result(timeout)

    def start_listening(self):
        async def serve():
            return await websockets.serve(self._connection, "127.0.0.1", self.port, max_size=None,
                                          ping_interval=None)
        self.server = self._run(serve())
        self.port = self.server.sockets[0].getsockname()[1]

    def stop_listening(self, close_clients=True):
        """Stops the server; its connections are closed (a clean WebSocket close) unless told not to."""
        async def stop():
            self.server.close()
            if close_clients:
                for ws in list(self.clients.values()):
                    await ws.close()
            await self.server.wait_closed() if close_clients else None
        self._run(stop(), timeout=30)

    def close(self):
        try:
            self.stop_listening()
        finally:
            self.loop.call_soon_threadsafe(self.loop.stop)
            self.thread.join(5)

    async def _connection(self, ws, path=None):
        with self.lock:
            number = len(self.accept_times)
            self.accept_times.append(time.monotonic())
            self.clients[number] = ws
            self.changed.notify_all()
        sensing = None
        try:
            for command in self.block:
                await ws.send(command)
            async for message in ws:
                if isinstance(message, bytes):
                    continue
                with self.lock:
                    self.messages.append(Message(number, message))
                    self.changed.notify_all()
                for command in [c.strip() for c in message.split(";") if c.strip()]:
                    name, _, args = command.partition(":")
                    name = name.strip().lower()
                    if name == "rx_sensors_enable" and self.sensors and sensing is None:
                        on, _, every = args.partition(",")
                        if on.strip().lower() == "true":
                            seconds = max(int(every or "1000"), 100) / 1000
                            sensing = asyncio.ensure_future(self._readings(ws, seconds))
                    elif name in ("vfo", "modulation"):
                        self._apply(name, args)
                        await self._to_all(f"{name}:{args};")
        except websockets.ConnectionClosed:
            pass
        finally:
            if sensing is not None:
                sensing.cancel()
            with self.lock:
                self.clients.pop(number, None)
                self.changed.notify_all()

    async def _readings(self, ws, seconds):
        while True:
            await asyncio.sleep(seconds)
            if self.silent:
                continue
            await ws.send("rx_sensors:0,-93.5;")
            with self.lock:
                self.readings += 1
                self.changed.notify_all()

    def _apply(self, name, args):
        parts = [a.strip() for a in args.split(",")]
        key = f"{name}:{','.join(parts[:2] if name == 'vfo' else parts[:1])},"
        for i, command in enumerate(self.block):
            if command.replace(" ", "").lower().startswith(key.lower()):
                self.block[i] = f"{name}:{args};"

    async def _to_all(self, text):
        for ws in list(self.clients.values()):
            try:
                await ws.send(text)
            except websockets.ConnectionClosed:
                pass

    # -- what a test does ----------------------------------------------------------------
    def push(self, text):
        """Sends one text frame to every client; returns the stamp taken just before."""
        stamp = time.monotonic()
        self._run(self._to_all(text))
        return stamp

    def change(self, receiver=0, hertz=None, mode=None):
        """The radio's VFO A or mode changed at the server: pushed to every client, and kept for
        the next one's state."""
        commands = []
        if hertz is not None:
            commands.append(f"vfo:{receiver},0,{hertz};")
        if mode is not None:
            commands.append(f"modulation:{receiver},{mode};")
        for command in commands:
            name, _, args = command[:-1].partition(":")
            self._apply(name, args)
        return self.push("".join(commands))

    def push_binary(self, size):
        stamp = time.monotonic()

        async def send():
            for ws in list(self.clients.values()):
                await ws.send(bytes(size))
        self._run(send())
        return stamp

    def close_clients(self):
        """Closes every connection (a clean close); the server goes on listening."""
        stamp = time.monotonic()

        async def close():
            for ws in list(self.clients.values()):
                await ws.close()
        self._run(close())
        return stamp

    # -- waiting -------------------------------------------------------------------------
    def wait_for(self, predicate, timeout=45, message="the fake TCI server's condition"):
        deadline = time.monotonic() + timeout
        with self.lock:
            while not predicate(self):
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"timed out waiting for {message}")
                self.changed.wait(min(left, 0.5))

    def wait_connections(self, count, timeout=45):
        self.wait_for(lambda f: len(f.accept_times) >= count, timeout, f"{count} connections")

    def connection_count(self):
        with self.lock:
            return len(self.accept_times)

    def texts(self, connection=None):
        with self.lock:
            return [m.text for m in self.messages if connection is None or m.connection == connection]
