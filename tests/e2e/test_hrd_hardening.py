"""The HRD poller where it meets a busy operator and a hostile peer: Saves in a row while HRD and
the logger both feed the program, a reply trickled too slowly to ever finish, and the logger's
calls kept while rig control polls every second."""
import re
import socket
import threading
import time

import pytest

from fake_hrd import FakeHrd, Trickle, frame
from harness import (BUSY_MACHINE_SECONDS, EXIT, RIG_OPERATOR, RIG_STATE, IDYES, LOGGER_STATE,
                     base_settings, form_fields, free_port, send_udp, wait_until)

DASH = "\u2014"
FREQ = "[1] get frequency"
LOG_LINE = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}  (.*)$")


@pytest.fixture
def fake():
    server = FakeHrd()
    yield server
    server.close()


def start(session, hrd_port, udp_port, dashboard=None, **overrides):
    settings = dict(hrd__enabled=1, hrd__port=hrd_port, hrd__interval=1, hrd__mycall="QX7KB",
                    hrd__operator="QX7OP", udp__enabled=1, udp__port=udp_port)
    if dashboard is not None:
        settings.update(wp__enabled=1, wp__url=dashboard.url, wp__id="hardening",
                        wp__api_key="hard-key", wp__interval=1)
    settings.update(overrides)
    session.write_settings(base_settings(udp_port, **settings))
    return session.start()


def contact(call, contest="CQ-WW-SSB"):
    return (f"<contactinfo><app>N1MM</app><contestname>{contest}</contestname>"
            f"<mycall>QX7KB</mycall><call>{call}</call><band>20</band><mode>USB</mode>"
            f"</contactinfo>").encode()


def radio(call):
    return (f"<RadioInfo><RadioNr>1</RadioNr><Freq>1407400</Freq><Mode>USB</Mode>"
            f"<MyCall>QX7KB</MyCall><RadioName>IC 7300</RadioName><call>{call}</call>"
            f"</RadioInfo>").encode()


def log_events(session):
    path = session.settings_dir / "vantrel.log"
    lines = path.read_bytes().decode("utf-8", "replace").split("\r\n")
    return [m.group(1) for m in map(LOG_LINE.match, lines) if m]


def polls_since(fake, since):
    with fake.lock:
        return [c for c in fake.commands if c.text == FREQ and c.time > since]


class DatagramStream:
    """Radio datagrams to the program every 20 ms from a thread of its own, each with a new call."""

    def __init__(self, port):
        self.port = port
        self.sent = 0
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            while not self.stopping.wait(0.02):
                s.sendto(radio(f"QX{self.sent % 1000}S"), ("127.0.0.1", self.port))
                self.sent += 1

    def stop(self):
        self.stopping.set()
        self.thread.join(timeout=10)


def test_fifty_saves_in_a_row_while_hrd_and_udp_work(session, fake):
    udp_port = free_port(socket.SOCK_DGRAM)
    app = start(session, fake.port, udp_port)
    fake.wait_command(FREQ, count=2, timeout=30)
    app.wait_text(RIG_STATE, f"Connected {DASH} IC-7300", timeout=BUSY_MACHINE_SECONDS)
    app.set_text(RIG_OPERATOR, "QX7NEW")

    stream = DatagramStream(udp_port)
    try:
        for number in range(50):
            # Each press returns: the box says the settings were saved and is dismissed.
            app.save()
            if number == 0:
                first_saved = time.monotonic()
    finally:
        stream.stop()
    saved = time.monotonic()
    assert stream.sent > 0

    # Every Save with HRD running connects afresh; the last one's poller polls on.
    assert fake.connection_count() >= 2
    fake.wait_for(lambda s: len(polls_since(s, saved)) >= 2, timeout=30,
                  message="HRD polled after the last Save")
    last = fake.connection_count() - 1
    assert fake.texts(last)[:4] == ["Get ID", "Get Context", "Get Radio", "[1] get mode"]
    app.wait_text(RIG_STATE, f"Connected {DASH} IC-7300", timeout=BUSY_MACHINE_SECONDS)
    wait_until(lambda: app.live_status()["opcall"] == "QX7NEW", 15, message="the saved operator")

    # The receiver still takes datagrams: a new call reaches the screen and stays there,
    # whatever HRD polls in between.
    app.wait_text(LOGGER_STATE, f"Listening on 127.0.0.1:{udp_port}", timeout=BUSY_MACHINE_SECONDS)
    send_udp(udp_port, contact("QX9END"))
    wait_until(lambda: app.live_status()["call"] == "QX9END", 15, message="the last datagram shown")

    # No connection was lost to anything but the Saves themselves.
    events = log_events(session)
    assert not [e for e in events if e.startswith("HRD disconnected")], events[-40:]
    assert not [e for e in events if "not reachable" in e], events[-40:]
    assert any(e == "HRD connection closed to connect again with the saved settings"
               for e in events)
    assert fake.accept_times[-1] > first_saved

    app.click(EXIT)
    app.wait_dialog("Exit Vantrel")
    app.dialog_command(IDYES)
    assert app.proc.wait(timeout=10) == 0


def test_reply_trickled_slower_than_the_limit_ends_the_exchange(session, fake):
    trickles = []

    def third_poll_trickled(command):
        polls = [c for c in fake.commands_of(0) if c.text == FREQ]
        if command.connection == 0 and len(polls) == 3:
            # One byte every 3 s: each receive gets something well inside 4 s, the whole
            # frame would take the better part of two minutes.
            trickles.append(Trickle("14074000", delay=3.0))
            return trickles[-1]
        return "14074000"

    fake.set_reply(FREQ, third_poll_trickled)
    udp_port = free_port(socket.SOCK_DGRAM)
    app = start(session, fake.port, udp_port, udp__enabled=0)
    fake.wait_connections(2, timeout=60)
    commands = fake.commands_of(0)
    trickled = [c for c in commands if c.text == FREQ][2]
    reconnected = fake.accept_times[1]
    trickle = trickles[0]

    # The whole reply was due 4 s after its command; then the pause of 3 s before a fresh
    # connection. Timed from the reply before the command, stamped before it went out (a fake
    # slowed by a busy machine can only make this longer); the tenth spares the clocks' grain.
    # By then the server had sent only a few bytes of the frame.
    assert reconnected - commands[commands.index(trickled) - 1].replied >= 6.9
    assert reconnected - trickled.time < 40
    sent_by_then = len([t for t in trickle.sent_times if t <= reconnected])
    assert 1 <= sent_by_then < trickle.size, (sent_by_then, trickle.size)
    assert trickle.size == len(frame("14074000"))
    assert fake.texts(0)[-1] == FREQ

    fake.wait_for(lambda s: s.texts(1).count(FREQ) >= 2, timeout=30, message="polling again")
    assert fake.texts(1)[:4] == ["Get ID", "Get Context", "Get Radio", "[1] get mode"]
    app.wait_text(RIG_STATE, f"Connected {DASH} IC-7300", timeout=BUSY_MACHINE_SECONDS)
    events = log_events(session)
    assert any(e.startswith(f'HRD disconnected: no valid reply to "{FREQ}"') for e in events), events


def test_logged_calls_stay_in_the_posts_while_hrd_polls_every_second(session, fake, dashboard):
    udp_port = free_port(socket.SOCK_DGRAM)
    app = start(session, fake.port, udp_port, dashboard)
    app.wait_text(LOGGER_STATE, f"Listening on 127.0.0.1:{udp_port}", timeout=BUSY_MACHINE_SECONDS)
    fake.wait_command(FREQ, count=2, timeout=30)
    dashboard.wait_posts(1, timeout=30)

    calls = [f"QX{n}CALL" for n in range(10)]

    def fields():
        return [dict(form_fields(p["body"])) for p in dashboard.posts()]

    # Each call is sent once the one before it has been posted and HRD has polled since, so that
    # every call meets the rig's polls however slowly a busy machine posts.
    for call in calls:
        send_udp(udp_port, contact(call))
        posted_at = wait_until(lambda: next((p["time"] for p in dashboard.posts()
                                             if dict(form_fields(p["body"]))["call"] == call), None),
                               30, message=f"a post of {call}")
        fake.wait_for(lambda s: polls_since(s, posted_at), timeout=30,
                      message=f"an HRD poll after {call} was posted")
    last_sent = time.monotonic()

    # Two posts after the last call was first posted: it stays in them too.
    def settled():
        posted = fields()
        firsts = [i for i, f in enumerate(posted) if f["call"] == calls[-1]]
        return firsts and len(posted) - firsts[0] >= 3 and posted
    posted = wait_until(settled, 30, message="posts after the last call")
    # HRD went on polling all the while.
    assert len(polls_since(fake, last_sent)) >= 1

    sequence = [f["call"] for f in posted]
    firsts = []
    for call in calls:
        assert call in sequence, (call, sequence)
        firsts.append(sequence.index(call))
    assert firsts == sorted(firsts), sequence
    # Before the first contact nothing was logged; from each call's first post on, every post
    # carries it until the next call takes its place.
    assert all(call == "" for call in sequence[:firsts[0]]), sequence
    bounds = firsts + [len(sequence)]
    for number, call in enumerate(calls):
        assert sequence[bounds[number]:bounds[number + 1]] == [call] * (
            bounds[number + 1] - bounds[number]), (call, sequence)
    # The rig's own fields come from HRD's polls beside the logger's call and contest.
    for f in posted[firsts[0]:]:
        assert (f["contestname"], f["freq"], f["mode"], f["radio"]) == (
            "CQ-WW-SSB", "14.074", "USB", "IC-7300"), f
        assert (f["mycall"], f["opcall"]) == ("QX7KB", "QX7OP"), f
    assert any(f["app"] == "HRD" for f in posted[firsts[0]:])
