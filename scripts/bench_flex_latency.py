#!/usr/bin/env python3
"""Latency from a change at a pushing rig peer to its POST at a loopback dashboard, through the
real Vantrel.exe under Wine following the loopback peers of the end-to-end tests: a FlexRadio
(tests/e2e/fake_flex.py), which pushes each change as a slice status line, and a TCI server
(tests/e2e/fake_tci.py), which pushes it as a WebSocket text frame. The changes come at random
moments more than a second apart; the time runs from the change being sent to the POST with the
new frequency arriving. The dashboard takes a post every second. The goal is a median of 100 ms
at the most: a pushed change waits for nothing but the post itself (and, now and then, the rest
of the dashboard's second after a post that the peer's sign of life brought).

Usage: scripts/bench_flex_latency.py BUILD_DIR [N] [PEERS]
  BUILD_DIR: a Windows build, e.g. build/test-windows; N changes (default 40); PEERS: which
  peers, comma-separated, of flex and tci (default both).
On a shared machine run it in a network namespace of its own:
  unshare -n sh -c 'ip link set lo up && python3 scripts/bench_flex_latency.py ...'
"""
import os
import random
import socket
import statistics
import sys
import time
import urllib.parse
from pathlib import Path

args = sys.argv[1:]
build = Path(args[0]).resolve()
count = int(args[1]) if len(args) > 1 else 40
peers = (args[2] if len(args) > 2 else "flex,tci").split(",")
os.environ.setdefault("VANTREL_BUILD_DIR", str(build))
os.environ.setdefault("VANTREL_EXE", str(build / "Vantrel.exe"))
os.environ.setdefault("VANTREL_PROBE", str(build / "vantrel_probe.exe"))
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))

from fake_flex import FakeFlex  # noqa: E402
from fake_tci import FakeTci  # noqa: E402
from harness import Dashboard, WineSession, base_settings, form_fields, free_port, wait_until  # noqa: E402

GOAL_MS = 100.0


def posted_freq(post):
    return urllib.parse.unquote_plus(dict(form_fields(post["body"])).get("freq", ""))


# Each peer: its name in the printout, the loopback peer, its settings value, the frequency it
# starts on as posted, and how it pushes a new frequency (returning when it sent it).
PEERS = {
    "flex": ("FlexRadio", FakeFlex, "flex", "14.074",
             lambda peer, hertz: peer.change(0, RF_frequency=f"{hertz / 1e6:.6f}")),
    "tci": ("TCI", lambda: FakeTci("expertsdr3-1.1.7.txt"), "tci", "3.520",
            lambda peer, hertz: peer.change(0, hertz)),
}


def measure(name, make, program, first, push):
    peer = make()
    session = WineSession(f"bench-{program}-latency")
    board = Dashboard()
    try:
        session.write_settings(base_settings(
            free_port(socket.SOCK_DGRAM), udp__enabled=0, hrd__enabled=1, hrd__program=program,
            hrd__port=peer.port, wp__enabled=1, wp__url=board.url, wp__id="bench",
            wp__api_key="k", wp__interval=1))
        session.start()
        wait_until(lambda: any(posted_freq(p) == first for p in board.posts()), 60,
                   message="the first post")
        latencies = []
        for i in range(count):
            time.sleep(random.uniform(1.1, 2.1))
            hertz = 14_080_000 + 1000 * i
            text = f"{hertz / 1e6:.3f}"
            seen = len(board.posts())
            sent = push(peer, hertz)
            post = wait_until(lambda: next((p for p in board.posts()[seen:]
                                            if posted_freq(p) == text), None), 10,
                              interval=0.01, message=f"the post of {hertz} Hz")
            latencies.append((post["time"] - sent) * 1000.0)
        ordered = sorted(latencies)
        median = statistics.median(ordered)
        print(f"{name} change to post: median {median:.1f} ms, worst {ordered[-1]:.1f} ms, "
              f"best {ordered[0]:.1f} ms over {len(ordered)} changes; goal a median of at most "
              f"{GOAL_MS:.0f} ms: {'met' if median <= GOAL_MS else 'NOT met'}", flush=True)
    finally:
        board.close()
        session.close()
        peer.close()


def main():
    for peer in peers:
        measure(*PEERS[peer])


if __name__ == "__main__":
    main()
