"""A stranger on the network sprays the UDP port with radio datagrams, each from a new radio and
with a name of 30 KB: the program keeps answering, its memory stays bounded, and a normal
datagram afterwards is shown and posted as ever."""
import socket
import time
from pathlib import Path

from flood import granted_receive_buffer, socket_queue
from harness import (Dashboard, LOGGER_STATE, base_settings, form_fields, free_port, send_udp,
                     wait_until)

SPRAY = 100_000
NAME = b"n" * (30 * 1024)
FIRST_NUMBER = 1000
# Sent a burst at a time while the socket holds less than its budget, so that the receiver,
# not the kernel's full buffer, meets nearly every datagram: the spray then costs what the
# program can take, not a fixed rate that a loaded machine may not keep up with. The budget is
# half of the receive buffer the program was granted (a fresh Debian grants 208 KiB, doubled by
# Linux), and at most what a 4 MiB buffer has always been paced at.
BURST = 16
MOST_QUEUED_BYTES = 1024 * 1024
SPRAY_SECONDS_LIMIT = 420
GROWTH_LIMIT_BYTES = 30 * 1024 * 1024

RADIO_1 = (b"<RadioInfo><RadioNr>1</RadioNr><Freq>1407400</Freq><Mode>USB</Mode>"
           b"<MyCall>QX7KB</MyCall><RadioName>IC 7300</RadioName><call>DL1ABC</call></RadioInfo>")
WARM_UP = RADIO_1.replace(b"DL1ABC", b"QX0WRM")


def spray_datagram(number):
    return (b"<RadioInfo><RadioNr>%d</RadioNr><Freq>%d</Freq><Mode>USB</Mode><RadioName>"
            % (number, 1400000 + number % 10000) + NAME + b"</RadioName></RadioInfo>")


def program_pid(session):
    """The Linux process that is this session's Vantrel.exe (Wine runs each Windows process as
    one), told apart from other sessions' by its Wine prefix."""
    wanted = b"WINEPREFIX=" + str(session.prefix).encode()
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            argv0 = (entry / "cmdline").read_bytes().split(b"\0")[0]
            if not argv0.lower().endswith(b"vantrel.exe"):
                continue
            if wanted in (entry / "environ").read_bytes().split(b"\0"):
                return int(entry.name)
        except OSError:
            continue
    return None


def memory(pid):
    """VmRSS and RssAnon of the process, in bytes. RssAnon, the resident anonymous memory, is
    what a growing heap shows up in: unlike the whole resident set it does not move with the
    program's and Wine's image pages that the system reads in or drops at will, so it is the
    figure the limit is checked on; the whole resident set (the working set, as Windows
    counts it) must stay within the limit as well."""
    values = {}
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        key, _, rest = line.partition(":")
        if key in ("VmRSS", "RssAnon"):
            values[key] = int(rest.split()[0]) * 1024
    return values["VmRSS"], values["RssAnon"]


def send_spray(port, granted):
    """Sends SPRAY datagrams from radios FIRST_NUMBER and up, paced by the socket's queue against
    the granted receive buffer; returns (sent, seconds). Bounded by SPRAY_SECONDS_LIMIT."""
    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    target = ("127.0.0.1", port)
    budget = min(MOST_QUEUED_BYTES, granted // 2)
    # What one datagram costs the buffer, generously: the kernel charges more than the payload.
    charge = 2 * len(spray_datagram(FIRST_NUMBER + SPRAY))
    sent = 0
    start = time.monotonic()
    try:
        while sent < SPRAY and time.monotonic() - start < SPRAY_SECONDS_LIMIT:
            queued, _ = socket_queue(port)
            room = (budget - queued) // charge
            if room <= 0:
                time.sleep(0.0005)
                continue
            for _ in range(min(BURST, room, SPRAY - sent)):
                sender.sendto(spray_datagram(FIRST_NUMBER + sent), target)
                sent += 1
    finally:
        sender.close()
    return sent, time.monotonic() - start


def posted(dashboard, **expected):
    for post in dashboard.posts():
        fields = dict(form_fields(post["body"]))
        if all(fields.get(k) == v for k, v in expected.items()):
            return fields
    return None


def test_spray_of_new_radios_with_long_names_leaves_the_program_answering_and_bounded(session):
    dashboard = Dashboard()
    try:
        port = free_port(socket.SOCK_DGRAM)
        session.write_settings(base_settings(port, wp__enabled=1, wp__url=dashboard.url, wp__id="spray",
                                             wp__api_key="k", wp__interval=300))
        app = session.start()
        wait_until(lambda: app.text(LOGGER_STATE) == f"Listening on 127.0.0.1:{port}", 30,
                   message="listening")
        pid = wait_until(lambda: program_pid(session), 30, message="the program's process")

        # Every path the spray takes (receive, parse, dump, window, post) runs once before the
        # first measure, so that what they load once is not counted as growth.
        send_udp(port, WARM_UP)
        wait_until(lambda: posted(dashboard, call="QX0WRM"), 30, message="the warm-up post")
        wait_until(lambda: app.live_status().get("call") == "QX0WRM", 15, message="the warm-up shown")
        rss_before, anon_before = memory(pid)
        _, drops_before = socket_queue(port)

        sent, seconds = send_spray(port, granted_receive_buffer(session.log_events(), port))
        assert sent == SPRAY, f"only {sent} datagrams sent in {seconds:.0f} s"
        answer = app.probe_raw("answertime")
        assert answer.returncode == 0, "the window did not answer within 1 s after the spray"
        answer_ms = int(answer.stdout.decode().strip())
        _, drops_after = socket_queue(port)
        received = sent - (drops_after - drops_before)
        assert received >= SPRAY // 2, f"the spray mostly missed the program: {received} of {sent} received"

        # Datagrams are applied in order, so once this one shows, the spray is behind it.
        def radio_1_shown():
            # Sent again until it shows: the spray's tail may still fill the buffer.
            if app.live_status().get("call") == "DL1ABC":
                return True
            send_udp(port, RADIO_1)
            return False

        send_udp(port, RADIO_1)
        wait_until(radio_1_shown, 120, interval=1.0, message="radio 1 shown")
        live = app.live_status()
        assert (live["freq"], live["band"], live["mode"], live["radio"]) == ("14.074", "20m", "USB", "IC 7300")
        fields = wait_until(lambda: posted(dashboard, call="DL1ABC"), 60, message="radio 1 posted")
        assert (fields["freq"], fields["radio"], fields["mycall"]) == ("14.074", "IC+7300", "QX7KB")
        # The second radio is a sprayed one, with its name cut to 1,024 characters.
        assert fields["radios"] == "2" and fields["radio2"] == "n" * 1024

        rss_after, anon_after = memory(pid)
        figures = (f"sent {sent} in {seconds:.1f} s, received {received}; window answered in "
                   f"{answer_ms} ms; VmRSS {rss_before // 1024} -> {rss_after // 1024} KiB, "
                   f"RssAnon {anon_before // 1024} -> {anon_after // 1024} KiB")
        (session.root / "figures.txt").write_text(figures + "\n")
        print(figures)
        assert anon_after - anon_before < GROWTH_LIMIT_BYTES, figures
        assert rss_after - rss_before < GROWTH_LIMIT_BYTES, figures
        assert app.exit() == 0
    finally:
        dashboard.close()
