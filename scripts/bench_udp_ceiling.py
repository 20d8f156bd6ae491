#!/usr/bin/env python3
"""Floods a bare receive loop (bench/udp_receive_ceiling_win.cpp: receive and count, nothing else)
under Wine with the same datagrams and sender as scripts/bench_udp_flood.py, and reports the rate
it took them at. That is the most any Windows program takes from one socket on this machine and
Wine, to set beside Vantrel.exe's own figure.

Usage: scripts/bench_udp_ceiling.py BUILD_DIR RATES DURATION
  BUILD_DIR  a Windows build, e.g. build/test-windows
  RATES      datagrams a second, one or several separated by commas
  DURATION   seconds of each flood (at most 60)
Run it inside a network namespace of its own on a shared machine:
  unshare -n sh -c 'ip link set lo up && python3 scripts/bench_udp_ceiling.py build/test-windows 20000 5'
"""
import socket
import subprocess
import sys
import tempfile
import time
from pathlib import Path

if len(sys.argv) != 4:
    sys.exit(__doc__)
build = Path(sys.argv[1]).resolve()
rates = [int(r) for r in sys.argv[2].split(",")]
duration = float(sys.argv[3])
if not (0 < duration <= 60) or any(not (0 < r <= 200000) for r in rates):
    sys.exit("DURATION must be in (0, 60] and every rate in (0, 200000]")
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))

from flood import send_flood, udp_drops  # noqa: E402
from harness import WineSession, free_port, wait_until  # noqa: E402


def main():
    session = WineSession("bench-ceiling")
    try:
        print("| rate/s | sent | sustained/s | received | received/s | dropped by kernel | last won |")
        print("|---|---|---|---|---|---|---|")
        for rate in rates:
            port = free_port(socket.SOCK_DGRAM)
            listen_for = int(duration + 4)
            with tempfile.TemporaryFile() as out:
                proc = subprocess.Popen(["wine", str(build / "udp_receive_ceiling.exe"), str(port), str(listen_for)],
                                        env=session.env(), stdin=subprocess.DEVNULL, stdout=out,
                                        stderr=subprocess.DEVNULL)

                def output():
                    out.seek(0)
                    return out.read().decode(errors="replace")

                wait_until(lambda: "ready" in output() or proc.poll() is not None, 60, message="the receiver")
                drops_before = udp_drops(port)
                sent, took = send_flood(port, rate, duration, "QXEND")
                dropped = udp_drops(port) - drops_before
                proc.wait(timeout=listen_for + 60)
                words = output().split()
            received = int(words[words.index("received") + 1])
            last = int(words[words.index("last") + 1])
            print(f"| {rate} | {sent} | {sent / took:.0f} | {received} | {received / took:.0f} | {dropped} "
                  f"| {'yes' if last == sent - 1 else f'no, {sent - 1 - last} before the last'} |", flush=True)
    finally:
        session.close()


if __name__ == "__main__":
    main()
