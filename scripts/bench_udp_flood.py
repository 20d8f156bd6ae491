#!/usr/bin/env python3
"""Floods the real Vantrel.exe under Wine with radio datagrams on loopback and reports, per rate:
the rate the sender sustained, datagrams the kernel dropped at Vantrel's socket, which datagram
the dump file holds 2 s after the flood (and whether the live status and the next post show the
last one), the process CPU time per datagram, how long a probe took to read a label during the
flood, and the process's memory. Then the same rates of WSJT-X Status datagrams at the WSJT-X
listener's port, in a table of their own. One program start serves every rate.

Usage: scripts/bench_udp_flood.py [--forward N] BUILD_DIR RATES DURATION PORT
  --forward N  each listener forwards to N plain receivers of this script (at most 4), drained
             by threads of its own; each row then says how many datagrams each receiver got
  BUILD_DIR  a Windows build, e.g. build/test-windows
  RATES      datagrams a second, one or several separated by commas, e.g. 1000,2500,5000,20000
  DURATION   seconds of each flood (at most 60)
  PORT       Vantrel's UDP port on 127.0.0.1 (0: any free port)
Run it inside a network namespace of its own on a shared machine:
  unshare -n sh -c 'ip link set lo up && python3 scripts/bench_udp_flood.py build/test-windows 5000 5 0'
"""
import os
import socket
import sys
import threading
import time
from pathlib import Path

args = sys.argv[1:]
forward = 0
if args[:1] == ["--forward"] and len(args) > 1:
    forward = int(args[1])
    args = args[2:]
if len(args) != 4 or not 0 <= forward <= 4:
    sys.exit(__doc__)
build = Path(args[0]).resolve()
rates = [int(r) for r in args[1].split(",")]
duration = float(args[2])
udp_port = int(args[3])
if not (0 < duration <= 60) or any(not (0 < r <= 200000) for r in rates):
    sys.exit("DURATION must be in (0, 60] and every rate in (0, 200000]")
os.environ.setdefault("VANTREL_BUILD_DIR", str(build))
os.environ.setdefault("VANTREL_EXE", str(build / "Vantrel.exe"))
os.environ.setdefault("VANTREL_PROBE", str(build / "vantrel_probe.exe"))
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))

from flood import datagram, datagram_number, send_flood, udp_drops  # noqa: E402
from forward_target import PlainReceiver  # noqa: E402
from harness import (LOGGER_STATE, WSJTX_STATE, Dashboard, WineSession, base_settings,  # noqa: E402
                     form_fields, free_port, wait_until)
import wsjtx_messages  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def program_pid(session):
    """The Linux process running this session's Vantrel.exe (matched by its Wine prefix)."""
    wanted = f"WINEPREFIX={session.prefix}".encode()
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if b"Vantrel.exe" in (entry / "cmdline").read_bytes() and \
                    wanted in (entry / "environ").read_bytes().split(b"\0"):
                return int(entry.name)
        except OSError:
            continue
    return None


def cpu_seconds(pid):
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime


def rss_kib(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


def timed_probe(app, result):
    started = time.monotonic()
    try:
        app.text(LOGGER_STATE)
        result.append(time.monotonic() - started)
    except Exception as error:  # reported, not raised: the flood goes on
        result.append(f"failed: {error}")


def forwarded(targets, before):
    """What each forward target got since before (its counts then), and what the kernel dropped
    at its socket, as a table cell."""
    if not targets:
        return ""
    got = ", ".join(str(t.count() - b) for t, b in zip(targets, before))
    return f" {got} (kernel drops {sum(t.dropped_here() for t in targets)}) |"


def wsjtx_datagram(number, call):
    """A WSJT-X Status as WSJT-X sends it while answering a station; the number rides in the
    report field so that no two are alike."""
    return wsjtx_messages.status(dial=14074000, dx_call=call, tx_message=f"{call} QX7KB {number % 100:02d}")


def flood_wsjtx(app, pid, dashboard, port, index, rate, targets):
    """One flood of the WSJT-X listener; prints its row."""
    last_call = f"QX{index}WEND"
    targets_before = [t.count() for t in targets]
    drops_before = udp_drops(port)
    cpu_before = cpu_seconds(pid)
    posts_before = len(dashboard.posts())
    sent, took = send_flood(port, rate, duration, last_call, wsjtx_datagram)
    time.sleep(2.0)
    dropped = udp_drops(port) - drops_before
    handled = max(1, sent - dropped)
    cpu = cpu_seconds(pid) - cpu_before
    live = app.live_status().get("call") == last_call
    posted = [dict(form_fields(p["body"])).get("call") for p in dashboard.posts()[posts_before:]]
    print(f"| {rate} | {sent} | {sent / took:.0f} | {dropped} | "
          f"{'last' if live else 'not last'} | {'last' if last_call in posted else 'not last'} | "
          f"{cpu / handled * 1e6:.1f} us |{forwarded(targets, targets_before)}", flush=True)


def main():
    session = WineSession("bench-flood")
    dashboard = Dashboard()
    logger_targets = [PlainReceiver(keep=False) for _ in range(forward)]
    wsjtx_targets = [PlainReceiver(keep=False) for _ in range(forward)]
    try:
        port = udp_port or free_port(socket.SOCK_DGRAM)
        wsjtx_port = free_port(socket.SOCK_DGRAM)
        settings = base_settings(port, wp__enabled=1, wp__url=dashboard.url, wp__id="flood",
                                 wp__api_key="k", wp__interval=300)
        settings["wsjtx"] = {"enabled": 1, "ip": "127.0.0.1", "port": wsjtx_port}
        if forward:
            settings["udp"]["forward"] = ",".join(t.address for t in logger_targets)
            settings["wsjtx"]["forward"] = ",".join(t.address for t in wsjtx_targets)
        session.write_settings(settings)
        app = session.start()
        wait_until(lambda: app.text(LOGGER_STATE).startswith("Listening"), 30, message="listening")
        wait_until(lambda: app.text(WSJTX_STATE).startswith("Listening"), 30,
                   message="the WSJT-X listener listening")
        pid = program_pid(session)
        if pid is None:
            sys.exit("cannot find the Vantrel.exe process")
        rss_start = rss_kib(pid)
        print(f"datagram size: {len(datagram(0))} bytes; "
              f"flood {duration:g} s per rate; port {port}; forward targets {forward}")
        target_head, target_rule = (" forwarded to each target |", "---|") if forward else ("", "")
        print("| rate/s | sent | sustained/s | dropped by kernel | dump holds | live status | next post "
              "| CPU/datagram | probe during flood |" + target_head)
        print("|---|---|---|---|---|---|---|---|---|" + target_rule)
        for index, rate in enumerate(rates):
            last_call = f"QX{index}END"
            drops_before = udp_drops(port)
            cpu_before = cpu_seconds(pid)
            posts_before = len(dashboard.posts())
            targets_before = [t.count() for t in logger_targets]
            probe_times = []
            prober = threading.Timer(duration / 2, timed_probe, (app, probe_times))
            prober.start()
            sent, took = send_flood(port, rate, duration, last_call)
            time.sleep(2.0)
            prober.join(timeout=60)
            held = datagram_number(session.dump("vantrel-udp-last.xml"))
            dropped = udp_drops(port) - drops_before
            handled = max(1, sent - dropped)
            cpu = cpu_seconds(pid) - cpu_before
            live = app.live_status().get("call") == last_call
            posted = [dict(form_fields(p["body"])).get("call") for p in dashboard.posts()[posts_before:]]
            behind = "none" if held is None else ("the last" if held == sent - 1 else f"{sent - 1 - held} before the last")
            probe = probe_times[0] if probe_times else "none"
            probe_text = f"{probe:.2f} s" if isinstance(probe, float) else probe
            print(f"| {rate} | {sent} | {sent / took:.0f} | {dropped} | {behind} | "
                  f"{'last' if live else 'not last'} | {'last' if last_call in posted else 'not last'} | "
                  f"{cpu / handled * 1e6:.1f} us | {probe_text} |"
                  f"{forwarded(logger_targets, targets_before)}", flush=True)
        print(f"\nWSJT-X listener, Status datagrams of {len(wsjtx_datagram(0, 'QX7FL'))} bytes; port {wsjtx_port}")
        print("| rate/s | sent | sustained/s | dropped by kernel | live status | next post | CPU/datagram |"
              + target_head)
        print("|---|---|---|---|---|---|---|" + target_rule)
        for index, rate in enumerate(rates):
            flood_wsjtx(app, pid, dashboard, wsjtx_port, index, rate, wsjtx_targets)
        print(f"memory (VmRSS): {rss_start} KiB at start, {rss_kib(pid)} KiB after the floods")
    finally:
        dashboard.close()
        session.close()
        for target in logger_targets + wsjtx_targets:
            target.close()


if __name__ == "__main__":
    main()
