#!/usr/bin/env python3
"""Latency from a radio datagram with a new call to its POST at a loopback dashboard, through
the real Vantrel.exe under Wine, and in the same run through a bare relay (bench/post_relay_win.cpp:
a receive loop that POSTs each datagram on one kept WinHTTP session), turn about, so that both
see the same machine. Prints each one's median and 99th percentile over N datagrams and the
ratio of the medians. A WSJT-X Status (with a new DX call) takes its turn beside each radio
datagram, through the same program's WSJT-X listener, and its row is printed beside the logger's.

Usage: scripts/bench_udp_latency.py [--keep-alive] [--forward T] BUILD_DIR [N [RELAY_EXE]]
  BUILD_DIR: a Windows build, e.g. build/test-windows; RELAY_EXE defaults to its post_relay.exe
  (give another build's to measure a build without one; without any, only Vantrel is measured).
  The dashboards close each connection after their reply, unless --keep-alive: then they keep
  it for the next post, as most real ones do. (Under Wine, WinHTTP writes a request's headers
  and its body in two sends without TCP_NODELAY, so on a kept connection the body waits for
  the dashboard's delayed acknowledgement, about 40 ms on Linux, in both programs alike.)
  --forward T: each of Vantrel's two listeners forwards to T plain receivers of this script (at
  most 4), drained by threads of its own; the end says how many datagrams each one got.
"""
import os
import socket
import statistics
import subprocess
import sys
import time
from pathlib import Path

keep_alive = "--keep-alive" in sys.argv[1:]
args = [a for a in sys.argv[1:] if a != "--keep-alive"]
forward = 0
if args[:1] == ["--forward"] and len(args) > 1:
    forward = int(args[1])
    args = args[2:]
if not args or not 0 <= forward <= 4:
    sys.exit(__doc__)
build = Path(args[0]).resolve()
count = int(args[1]) if len(args) > 1 else 200
relay_exe = Path(args[2]).resolve() if len(args) > 2 else build / "post_relay.exe"
os.environ.setdefault("VANTREL_BUILD_DIR", str(build))
os.environ.setdefault("VANTREL_EXE", str(build / "Vantrel.exe"))
os.environ.setdefault("VANTREL_PROBE", str(build / "vantrel_probe.exe"))
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))

from forward_target import PlainReceiver  # noqa: E402
from harness import (LOGGER_STATE, WSJTX_STATE, Dashboard, WineSession, base_settings,  # noqa: E402
                     free_port, wait_until)
import wsjtx_messages  # noqa: E402

WARM_UP = 5  # the first few open WinHTTP's session and connection and wake the Poster's path


def datagram(i):
    return (f"<RadioInfo><RadioNr>1</RadioNr><Freq>1407400</Freq><Mode>CW</Mode>"
            f"<call>BENCH{i}</call></RadioInfo>").encode()


def wsjtx_status(i):
    return wsjtx_messages.status(dial=14074000, dx_call=f"WSJTX{i}")


def one_post(sender, port, dashboard, i, make=datagram):
    """Milliseconds from sending datagram i to its POST arriving at the dashboard."""
    seen = len(dashboard.posts())
    start = time.monotonic()
    sender.sendto(make(i), ("127.0.0.1", port))
    dashboard.wait_posts(seen + 1, timeout=10)
    return (dashboard.posts()[seen]["time"] - start) * 1000.0


def start_relay(session, dashboard):
    port = free_port(socket.SOCK_DGRAM)
    seconds = 60 + count * 3
    proc = subprocess.Popen(["wine", str(relay_exe), str(port), dashboard.url + "/relay", str(seconds)],
                            env=session.env(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    session.processes.append(proc)
    if proc.stdout.readline().strip() != "ready":
        raise RuntimeError("the relay did not start")
    return proc, port


def summary(name, latencies):
    ordered = sorted(latencies)
    p99 = ordered[min(len(ordered) - 1, int(round(0.99 * len(ordered))) - 1)]
    median = statistics.median(ordered)
    print(f"{name}: median {median:.2f} ms, p99 {p99:.2f} ms, "
          f"min/max {ordered[0]:.2f} / {ordered[-1]:.2f} ms over {len(ordered)} datagrams")
    return median, p99


def main():
    session = WineSession("bench-latency")
    vantrel_board = Dashboard(keep_alive=keep_alive)
    relay_board = Dashboard(keep_alive=keep_alive)
    logger_targets = [PlainReceiver(keep=False) for _ in range(forward)]
    wsjtx_targets = [PlainReceiver(keep=False) for _ in range(forward)]
    try:
        port = free_port(socket.SOCK_DGRAM)
        wsjtx_port = free_port(socket.SOCK_DGRAM)
        settings = base_settings(port, wp__enabled=1, wp__url=vantrel_board.url,
                                 wp__id="bench", wp__api_key="k", wp__interval=300)
        settings["wsjtx"] = {"enabled": 1, "ip": "127.0.0.1", "port": wsjtx_port}
        if forward:
            settings["udp"]["forward"] = ",".join(t.address for t in logger_targets)
            settings["wsjtx"]["forward"] = ",".join(t.address for t in wsjtx_targets)
        session.write_settings(settings)
        app = session.start()
        wait_until(lambda: app.text(LOGGER_STATE).startswith("Listening"), 30, message="listening")
        wait_until(lambda: app.text(WSJTX_STATE).startswith("Listening"), 30,
                   message="the WSJT-X listener listening")
        relay = None
        if relay_exe.exists():
            relay, relay_port = start_relay(session, relay_board)
        else:
            print(f"no relay at {relay_exe}: Vantrel only")
        sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        vantrel, bare, from_wsjtx = [], [], []

        def wait_post_gap():
            # The Poster sends at most one post per target a second; a datagram sent sooner
            # would measure that gap, not the data path. The relay's turn fills the wait.
            if vantrel_board.posts():
                gap = vantrel_board.posts()[-1]["time"] + 1.05 - time.monotonic()
                if gap > 0:
                    time.sleep(gap)

        for i in range(count + WARM_UP):
            wait_post_gap()
            took = one_post(sender, port, vantrel_board, i)
            if i >= WARM_UP:
                vantrel.append(took)
            wait_post_gap()
            took = one_post(sender, wsjtx_port, vantrel_board, i, wsjtx_status)
            if i >= WARM_UP:
                from_wsjtx.append(took)
            if relay is not None:
                took = one_post(sender, relay_port, relay_board, i)
                if i >= WARM_UP:
                    bare.append(took)
        for name, targets in (("logger", logger_targets), ("WSJT-X", wsjtx_targets)):
            if targets:
                got = ", ".join(str(t.wait_count(count + WARM_UP, 10)) for t in targets)
                print(f"forward targets of the {name} listener got {got} of {count + WARM_UP} datagrams")
        print(f"dashboards {'keep' if keep_alive else 'close'} connections; accepted: "
              f"Vantrel {vantrel_board.connections()}, "
              f"relay {relay_board.connections()}")
        median, p99 = summary("Vantrel", vantrel)
        wsjtx_median, _ = summary("Vantrel, WSJT-X Status", from_wsjtx)
        print(f"median ratio WSJT-X Status/logger datagram: {wsjtx_median / median:.2f} (goal about 1)")
        if bare:
            relay_median, relay_p99 = summary("relay", bare)
            print(f"median ratio Vantrel/relay: {median / relay_median:.2f} "
                  f"(goal at most 1.5), Vantrel p99 {p99:.2f} ms (goal under 50)")
            sender.sendto(b"stop", ("127.0.0.1", relay_port))
            relay.wait(timeout=30)
            print("relay: " + relay.stdout.read().strip())
    finally:
        vantrel_board.close()
        relay_board.close()
        session.close()
        for target in logger_targets + wsjtx_targets:
            target.close()


if __name__ == "__main__":
    main()
