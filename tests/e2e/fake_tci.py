"""A loopback TCI server over a WebSocket (Debian's python3-websockets), for the tests of the rig
poller with TCI chosen, and checked itself against a real TCI client (JTDX).

On connect it replays an init block recorded from a real server (tests/fixtures/tci/), one
command a text frame as servers send them, then pushes what the test changes to every client.
Each text frame a client sends is recorded; a set a client sends ("vfo:...", "modulation:...")
is applied and echoed to every client, as a server does, and a query ("vfo:<rx>,<ch>;",
"modulation:<rx>;") is answered to the client that asked with the value it asks for.
"rx_sensors_enable:true,<ms>;" starts a signal reading every <ms> (at least 100) unless the test
said sensors=False. Like real servers it pings every client every 10 s, and drops one whose
answer does not come within 20 s; the answers are counted (pongs).

Run as a program (python3 fake_tci.py <block> [--no-sensors]) it is the same server in a process
of its own, which a test can stop and continue (SIGSTOP, SIGCONT) as a PC that sleeps and wakes:
it prints "port <n>", then "connection <n>" for each client, "text <n> <frame>" for each frame
a client sends and "pong <n>" for each answer to a ping, and takes "change <rx> <hertz> <mode>" lines on its standard input.
FakeTciProcess drives it.
"""
import asyncio
import os
import signal
import subprocess
import sys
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
    def __init__(self, block="expertsdr3-1.1.7.txt", port=0, sensors=True, report=None):
        self.block = init_block(block)
        self.sensors = sensors
        self.report = report  # called with each event's line, the lock held
        # Re-entrant: a test's predicate may read the fake while wait_for holds the lock.
        self.lock = threading.RLock()
        self.changed = threading.Condition(self.lock)
        self.messages = []
        self.accept_times = []
        self.clients = {}  # number -> websocket
        self.readings = 0  # signal readings sent
        self.pongs = 0  # answers to the server's pings
        # Sends no frame of its own any more, readings and answers included (the WebSocket's
        # pings go on), and keeps every connection open.
        self.silent = False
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
            self._report(f"connection {number}")
        sensing = None
        keeping = asyncio.ensure_future(self._keepalive(ws, number))
        try:
            for command in self.block:
                await ws.send(command)
            async for message in ws:
                if isinstance(message, bytes):
                    continue
                with self.lock:
                    self.messages.append(Message(number, message))
                    self._report(f"text {number} {message}")
                for command in [c.strip() for c in message.split(";") if c.strip()]:
                    name, _, args = command.partition(":")
                    name = name.strip().lower()
                    if name == "rx_sensors_enable" and self.sensors and sensing is None:
                        on, _, every = args.partition(",")
                        if on.strip().lower() == "true":
                            seconds = max(int(every or "1000"), 100) / 1000
                            sensing = asyncio.ensure_future(self._readings(ws, seconds))
                    elif name in ("vfo", "modulation"):
                        if len(args.split(",")) == (2 if name == "vfo" else 1):
                            await self._answer(ws, name, args)
                        else:
                            self._apply(name, args)
                            await self._to_all(f"{name}:{args};")
        except websockets.ConnectionClosed:
            pass
        finally:
            keeping.cancel()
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

    async def _keepalive(self, ws, number):
        """The pings a real server sends (as websockets' own keepalive does, but counted)."""
        try:
            while True:
                await asyncio.sleep(10)
                # Without data, as Qt's QWebSocket pings by default: Wine's WinHTTP answers such
                # a ping, but reads the data of one that carries some as the next frame's header.
                answered = await ws.ping(b"")
                try:
                    await asyncio.wait_for(answered, 20)
                except asyncio.TimeoutError:
                    await ws.close(1011, "keepalive ping timeout")
                    return
                with self.lock:
                    self.pongs += 1
                    self._report(f"pong {number}")
        except websockets.ConnectionClosed:
            pass

    def _report(self, line):
        self.changed.notify_all()
        if self.report is not None:
            self.report(line)

    async def _answer(self, ws, name, args):
        """A query's answer: the block's command that holds the value asked for."""
        key = f"{name}:{','.join(a.strip() for a in args.split(','))},".lower()
        for command in self.block:
            if command.replace(" ", "").lower().startswith(key) and not self.silent:
                await ws.send(command)
                return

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


class FakeTciProcess:
    """The fake in a process of its own, to be stopped and continued; what it reports is kept
    here: the connections it took and each text frame a client sent."""

    def __init__(self, block="expertsdr3-1.1.7.txt", sensors=True):
        command = [sys.executable, __file__, block] + ([] if sensors else ["--no-sensors"])
        self.proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True, bufsize=1)
        self.changed = threading.Condition()
        self.port = None
        self.connections = 0
        self.pongs = 0
        self.messages = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.wait_for(lambda f: f.port is not None, timeout=30, message="the fake's port")

    def _read(self):
        for line in self.proc.stdout:
            kind, _, rest = line.rstrip("\n").partition(" ")
            with self.changed:
                if kind == "port":
                    self.port = int(rest)
                elif kind == "connection":
                    self.connections += 1
                elif kind == "pong":
                    self.pongs += 1
                elif kind == "text":
                    number, _, text = rest.partition(" ")
                    self.messages.append(Message(int(number), text))
                self.changed.notify_all()

    def wait_for(self, predicate, timeout=45, message="the fake TCI server's condition"):
        deadline = time.monotonic() + timeout
        with self.changed:
            while not predicate(self):
                left = deadline - time.monotonic()
                if left <= 0 or self.proc.poll() is not None:
                    raise AssertionError(f"timed out waiting for {message}")
                self.changed.wait(min(left, 0.5))

    def texts(self, connection=None):
        with self.changed:
            return [m.text for m in self.messages if connection is None or m.connection == connection]

    def pause(self):
        """The server's PC falls asleep: nothing of it runs, its connections stay open."""
        os.kill(self.proc.pid, signal.SIGSTOP)
        return time.monotonic()

    def resume(self):
        os.kill(self.proc.pid, signal.SIGCONT)
        return time.monotonic()

    def change(self, receiver, hertz, mode):
        """As FakeTci.change; returns the stamp taken just before."""
        stamp = time.monotonic()
        self.proc.stdin.write(f"change {receiver} {hertz} {mode}\n")
        self.proc.stdin.flush()
        return stamp

    def close(self):
        try:
            self.resume()
            self.proc.stdin.close()
            self.proc.wait(20)
        except (OSError, subprocess.TimeoutExpired):
            self.proc.kill()
            self.proc.wait(10)
        self.reader.join(5)


def main():
    block = sys.argv[1]
    fake = FakeTci(block, sensors="--no-sensors" not in sys.argv[2:],
                   report=lambda line: print(line, flush=True))
    print(f"port {fake.port}", flush=True)
    try:
        for line in sys.stdin:
            words = line.split()
            if words[:1] == ["change"] and len(words) == 4:
                fake.change(int(words[1]), int(words[2]), words[3])
    finally:
        fake.close()


if __name__ == "__main__":
    main()
