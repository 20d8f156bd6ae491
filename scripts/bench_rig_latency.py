#!/usr/bin/env python3
"""Latency from a change at the radio to its POST at a loopback dashboard, through the real
Vantrel.exe under Wine polling Hamlib's real rigctld (its dummy radio) at the shortest interval.
The radio is changed the way another program changes it, with a "F <hertz>" line to rigctld,
at a random moment of the poll cycle; the time runs from that line being sent to the POST with
the new frequency arriving. The goal is one poll interval plus 100 ms at the most: a change
waits for the next poll, then is posted at once.

Usage: scripts/bench_rig_latency.py BUILD_DIR [N [INTERVAL]]
  BUILD_DIR: a Windows build, e.g. build/test-windows; N changes (default 30); INTERVAL the rig
  page's poll interval in seconds (default 2, the page's default). The dashboard takes a post
  every second. With a poll interval of 1 s, polls and the dashboard's one post a second (counted
  from the end of the last post) run at the same rate, so a poll's post may have to wait for the
  end of the second that the previous post began.
Needs rigctld (Debian package libhamlib-utils). On a shared machine run it in a network
namespace of its own: unshare -n sh -c 'ip link set lo up && python3 scripts/bench_rig_latency.py ...'
"""
import os
import random
import socket
import statistics
import subprocess
import sys
import time
import urllib.parse
from pathlib import Path

args = sys.argv[1:]
build = Path(args[0]).resolve()
count = int(args[1]) if len(args) > 1 else 30
INTERVAL = float(args[2]) if len(args) > 2 else 2.0  # seconds, the rig page's poll interval
os.environ.setdefault("VANTREL_BUILD_DIR", str(build))
os.environ.setdefault("VANTREL_EXE", str(build / "Vantrel.exe"))
os.environ.setdefault("VANTREL_PROBE", str(build / "vantrel_probe.exe"))
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))

from harness import Dashboard, WineSession, base_settings, form_fields, free_port, wait_until  # noqa: E402

GOAL_MS = INTERVAL * 1000 + 100


def freq_text(hertz):
    return f"{hertz / 1e6:.3f}"


def posted_freq(post):
    return urllib.parse.unquote_plus(dict(form_fields(post["body"])).get("freq", ""))


def set_frequency(rig, hertz):
    """Sends the change to rigctld; returns the monotonic time it was sent."""
    sent = time.monotonic()
    rig.sendall(f"F {hertz}\n".encode())
    reply = b""
    while not reply.endswith(b"\n"):
        chunk = rig.recv(64)
        if not chunk:
            raise RuntimeError("rigctld closed the connection")
        reply += chunk
    if reply.strip() != b"RPRT 0":
        raise RuntimeError(f"rigctld refused the change: {reply!r}")
    return sent


def main():
    rig_port = free_port()
    rigctld = subprocess.Popen(["rigctld", "-m", "1", "-T", "127.0.0.1", "-t", str(rig_port)],
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    session = WineSession("bench-rig-latency")
    board = Dashboard()
    try:
        rig = wait_until(lambda: _connect(rig_port), 15, message="rigctld")
        set_frequency(rig, 14_000_000)
        session.write_settings(base_settings(
            free_port(socket.SOCK_DGRAM), udp__enabled=0, hrd__enabled=1, hrd__program="rigctld",
            hrd__port=rig_port, hrd__interval=int(INTERVAL), wp__enabled=1, wp__url=board.url,
            wp__id="bench", wp__api_key="k", wp__interval=1))
        session.start()
        wait_until(lambda: any(posted_freq(p) == "14.000" for p in board.posts()), 60,
                   message="the first post")
        latencies = []
        for i in range(count):
            # A random moment of the poll cycle, so that the figures cover all of it.
            time.sleep(random.uniform(0.3, 0.3 + INTERVAL))
            hertz = 14_001_000 + 1000 * i
            seen = len(board.posts())
            sent = set_frequency(rig, hertz)
            post = wait_until(lambda: next((p for p in board.posts()[seen:]
                                            if posted_freq(p) == freq_text(hertz)), None), 10,
                              interval=0.01, message=f"the post of {hertz} Hz")
            latencies.append((post["time"] - sent) * 1000.0)
        ordered = sorted(latencies)
        p99 = ordered[min(len(ordered) - 1, int(round(0.99 * len(ordered))) - 1)]
        over = sum(1 for value in ordered if value > GOAL_MS)
        print(f"rig change to post (rigctld, {INTERVAL:.0f} s interval): median "
              f"{statistics.median(ordered):.1f} ms, p99 {p99:.1f} ms, min/max {ordered[0]:.1f} / "
              f"{ordered[-1]:.1f} ms over {len(ordered)} changes; goal at most {GOAL_MS:.0f} ms, "
              f"{over} over it")
    finally:
        board.close()
        session.close()
        rigctld.terminate()
        rigctld.wait(timeout=10)


def _connect(port):
    try:
        return socket.create_connection(("127.0.0.1", port), timeout=5)
    except OSError:
        return None


if __name__ == "__main__":
    main()
