#!/usr/bin/env python3
"""Latency from a radio datagram with a new call to its POST at a loopback dashboard, through
the real Vantrel.exe under Wine. Prints the median and 99th percentile over N datagrams.

Usage: scripts/bench_udp_latency.py BUILD_DIR [N]   (BUILD_DIR: a Windows build, e.g. build/test-windows)
"""
import os
import socket
import statistics
import sys
import time
from pathlib import Path

build = Path(sys.argv[1]).resolve()
count = int(sys.argv[2]) if len(sys.argv) > 2 else 200
os.environ.setdefault("VANTREL_BUILD_DIR", str(build))
os.environ.setdefault("VANTREL_EXE", str(build / "Vantrel.exe"))
os.environ.setdefault("VANTREL_PROBE", str(build / "vantrel_probe.exe"))
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))

from harness import Dashboard, WineSession, base_settings, free_port, wait_until  # noqa: E402


def main():
    session = WineSession("bench-latency")
    dashboard = Dashboard()
    try:
        port = free_port(socket.SOCK_DGRAM)
        session.write_settings(base_settings(port, wp__enabled=1, wp__url=dashboard.url, wp__id="bench",
                                             wp__api_key="k", wp__interval=300))
        app = session.start()
        wait_until(lambda: app.label_at(24, 180).startswith("Listening"), 30, message="listening")
        sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        latencies = []
        for i in range(count + 5):
            datagram = (f"<RadioInfo><RadioNr>1</RadioNr><Freq>1407400</Freq><Mode>CW</Mode>"
                        f"<call>BENCH{i}</call></RadioInfo>").encode()
            seen = len(dashboard.posts())
            # The Poster sends at most one post per target a second; a datagram sent sooner
            # would measure that gap, not the data path.
            if seen:
                gap = dashboard.posts()[-1]["time"] + 1.05 - time.monotonic()
                if gap > 0:
                    time.sleep(gap)
            start = time.perf_counter()
            sender.sendto(datagram, ("127.0.0.1", port))
            dashboard.wait_posts(seen + 1, timeout=10)
            arrived = dashboard.posts()[seen]["time"]
            if i >= 5:  # the first few warm up WinHTTP and the Poster
                latencies.append((arrived - start_mono(start)) * 1000.0)
        latencies.sort()
        p99 = latencies[min(len(latencies) - 1, int(round(0.99 * len(latencies))) - 1)]
        print(f"datagrams: {len(latencies)}")
        print(f"median latency: {statistics.median(latencies):.2f} ms")
        print(f"p99 latency: {p99:.2f} ms")
        print(f"min/max: {latencies[0]:.2f} / {latencies[-1]:.2f} ms")
    finally:
        dashboard.close()
        session.close()


_offset = time.monotonic() - time.perf_counter()


def start_mono(perf):
    """The perf_counter reading as a monotonic() reading, which the server stamps with."""
    return perf + _offset


if __name__ == "__main__":
    main()
