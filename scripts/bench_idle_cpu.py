#!/usr/bin/env python3
"""CPU time an idle Vantrel costs: the real Vantrel.exe under Wine with its UDP receiver
listening and nothing sent, every dashboard off. Prints the processor share of the Vantrel
process and of the prefix's wineserver over the measured seconds (user + system time from
/proc/<pid>/stat), for each exe given (default: the build's own), so that two builds can be
set side by side in one run.

Usage: scripts/bench_idle_cpu.py BUILD_DIR [SECONDS] [EXE ...]
"""
import os
import socket
import sys
import time
from pathlib import Path

build = Path(sys.argv[1]).resolve()
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60.0
exes = [str(Path(e).resolve()) for e in sys.argv[3:]] or [str(build / "Vantrel.exe")]
os.environ.setdefault("VANTREL_BUILD_DIR", str(build))
os.environ.setdefault("VANTREL_EXE", exes[0])
os.environ.setdefault("VANTREL_PROBE", str(build / "vantrel_probe.exe"))
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))

from harness import LOGGER_STATE, WineSession, base_settings, free_port, wait_until  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")
# Start-up work (window, fonts, the first wineserver traffic) is over well before this.
SETTLE_SECONDS = 10


def prefix_processes(prefix):
    """pid -> command line of every process that runs in this Wine prefix."""
    found = {}
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            environ = (entry / "environ").read_bytes().split(b"\0")
            cmdline = (entry / "cmdline").read_bytes().replace(b"\0", b" ").decode("utf-8", "replace")
        except OSError:
            continue
        if f"WINEPREFIX={prefix}".encode() in environ:
            found[int(entry.name)] = cmdline
    return found


def cpu_ticks(pid):
    """utime + stime of a process in clock ticks; None once it is gone."""
    try:
        fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    except OSError:
        return None
    return int(fields[11]) + int(fields[12])


def measure(exe):
    session = WineSession("bench-idle")
    try:
        port = free_port(socket.SOCK_DGRAM)
        session.write_settings(base_settings(port))
        app = session.start(exe=exe)
        wait_until(lambda: app.text(LOGGER_STATE).startswith("Listening"), 60, message="listening")
        time.sleep(SETTLE_SECONDS)
        processes = prefix_processes(session.prefix)
        vantrel = [p for p, c in processes.items() if "Vantrel.exe" in c and not c.startswith("wine ")]
        server = [p for p, c in processes.items() if "wineserver" in c]
        if not vantrel or not server:
            raise RuntimeError(f"processes not found: {processes}")
        watched = {"Vantrel.exe": vantrel, "wineserver": server}
        before = {name: sum(cpu_ticks(p) or 0 for p in pids) for name, pids in watched.items()}
        start = time.monotonic()
        time.sleep(seconds)
        elapsed = time.monotonic() - start
        after = {name: sum(cpu_ticks(p) or 0 for p in pids) for name, pids in watched.items()}
        app.exit()
        return {name: (after[name] - before[name]) / TICKS / elapsed * 100.0 for name in watched}
    finally:
        session.close()


def main():
    print(f"idle for {seconds:.0f} s, UDP receiver listening, nothing sent")
    for exe in exes:
        shares = measure(exe)
        print(f"{exe}: " + ", ".join(f"{name} {share:.3f} % of a core" for name, share in shares.items()))


if __name__ == "__main__":
    main()
