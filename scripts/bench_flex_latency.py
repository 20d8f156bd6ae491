#!/usr/bin/env python3
"""Latency from a change at a FlexRadio to its POST at a loopback dashboard, through the real
Vantrel.exe under Wine following the loopback radio of the end-to-end tests (tests/e2e/fake_flex.py).
The radio pushes each change as a slice status line, at random moments more than a second apart;
the time runs from that line being sent to the POST with the new frequency arriving. The
dashboard takes a post every second. The goal is a median of 100 ms at the most: a pushed change
waits for nothing but the post itself (and, now and then, the rest of the dashboard's second
after the post that the radio's answer to a ping brought).

Usage: scripts/bench_flex_latency.py BUILD_DIR [N]
  BUILD_DIR: a Windows build, e.g. build/test-windows; N changes (default 40).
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
os.environ.setdefault("VANTREL_BUILD_DIR", str(build))
os.environ.setdefault("VANTREL_EXE", str(build / "Vantrel.exe"))
os.environ.setdefault("VANTREL_PROBE", str(build / "vantrel_probe.exe"))
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))

from fake_flex import FakeFlex  # noqa: E402
from harness import Dashboard, WineSession, base_settings, form_fields, free_port, wait_until  # noqa: E402

GOAL_MS = 100.0


def posted_freq(post):
    return urllib.parse.unquote_plus(dict(form_fields(post["body"])).get("freq", ""))


def main():
    radio = FakeFlex()
    session = WineSession("bench-flex-latency")
    board = Dashboard()
    try:
        session.write_settings(base_settings(
            free_port(socket.SOCK_DGRAM), udp__enabled=0, hrd__enabled=1, hrd__program="flex",
            hrd__port=radio.port, wp__enabled=1, wp__url=board.url, wp__id="bench",
            wp__api_key="k", wp__interval=1))
        session.start()
        wait_until(lambda: any(posted_freq(p) == "14.074" for p in board.posts()), 60,
                   message="the first post")
        latencies = []
        for i in range(count):
            time.sleep(random.uniform(1.1, 2.1))
            hertz = 14_080_000 + 1000 * i
            text = f"{hertz / 1e6:.3f}"
            seen = len(board.posts())
            sent = radio.change(0, RF_frequency=f"{hertz / 1e6:.6f}")
            post = wait_until(lambda: next((p for p in board.posts()[seen:]
                                            if posted_freq(p) == text), None), 10,
                              interval=0.01, message=f"the post of {hertz} Hz")
            latencies.append((post["time"] - sent) * 1000.0)
        ordered = sorted(latencies)
        median = statistics.median(ordered)
        print(f"FlexRadio change to post: median {median:.1f} ms, worst {ordered[-1]:.1f} ms, "
              f"best {ordered[0]:.1f} ms over {len(ordered)} changes; goal a median of at most "
              f"{GOAL_MS:.0f} ms: {'met' if median <= GOAL_MS else 'NOT met'}")
    finally:
        board.close()
        session.close()
        radio.close()


if __name__ == "__main__":
    main()
