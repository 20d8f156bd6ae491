"""The HRD poller of the real program against a loopback fake HRD server: the command
sequence and frames, the mode command choice and its diagnostic file, the status it writes,
its state label, reconnects, time-outs and hostile replies."""
import socket
import struct
import time

import pytest

from fake_hrd import (FIRST_MARKER, SECOND_MARKER, Close, Delay, FakeHrd, Once, Raw, Trickle,
                      Unreachable, Withhold, default_replies, frame)
from harness import (EXIT, IDYES, HRD_ENABLE, HRD_OPERATOR, HRD_STATE, IDOK, SAVE, base_settings,
                     form_fields, free_port, wait_until)

DASH = "\u2014"
CONTROLS_FILE = "vantrel-hrd-controls.txt"


def start(session, hrd_port, dashboard=None, **overrides):
    settings = dict(hrd__enabled=1, hrd__port=hrd_port, hrd__interval=1, hrd__mycall="QX7KB",
                    hrd__operator="QX7OP", udp__enabled=0)
    if dashboard is not None:
        settings.update(wp__enabled=1, wp__url=dashboard.url, wp__id="hrdtest",
                        wp__api_key="hrd-key", wp__interval=1)
    settings.update(overrides)
    session.write_settings(base_settings(free_port(socket.SOCK_DGRAM), **settings))
    return session.start()


def state(app):
    return app.text(HRD_STATE)


def live(app):
    """The Live Status values of the fields HRD fills."""
    values = app.live_status()
    return {k: values[k] for k in ("freq", "band", "mode", "mycall", "opcall", "radio")}


# A label's next state can wait for a program start, a connect and four set-up exchanges, each
# of which a busy machine may stretch: the default is a time-out, not a measure of speed.
def wait_state(app, expected, timeout=45):
    return app.wait_text(HRD_STATE, expected, timeout=timeout)


@pytest.fixture
def fake():
    server = FakeHrd()
    yield server
    server.close()


def check_command_frame(command):
    raw = command.raw
    size, first, second, checksum = struct.unpack("<IIII", raw[:16])
    assert size == len(raw) == 2 * len(command.text) + 18
    assert (first, second, checksum) == (FIRST_MARKER, SECOND_MARKER, 0)
    assert raw[16:] == command.text.encode("utf-16-le") + b"\0\0"


def test_blank_context_gives_zero_prefix_and_answered_probe_chooses_get_mode(session, fake):
    fake.replies.update({"Get Context": " \r\n", "Get Radio": " IC-7300 \r\n",
                         "[0] get mode": "USB", "[0] get frequency": "14074000"})
    app = start(session, fake.port)
    fake.wait_command("[0] get frequency", count=2)

    assert fake.texts(0)[:7] == ["Get ID", "Get Context", "Get Radio", "[0] get mode",
                                 "[0] get frequency", "[0] get mode", "[0] get frequency"]
    for command in fake.commands_of(0):
        check_command_frame(command)
    assert session.dump(CONTROLS_FILE) == (b"HRD radio: IC-7300\r\n"
                                           b"get mode -> 'USB'\r\n"
                                           b"chosen mode command -> '[0] get mode'\r\n")
    wait_state(app, f"Connected {DASH} IC-7300")
    values = wait_until(lambda: (v := live(app))["freq"] != "-" and v, 10, message="live values")
    assert values == {"freq": "14.074", "band": "20m", "mode": "USB", "mycall": "QX7KB",
                      "opcall": "QX7OP", "radio": "IC-7300"}


@pytest.mark.parametrize("probe_reply", ["", " \r\n", Withhold], ids=["empty", "blank", "no-reply"])
def test_unanswered_probe_chooses_drop_down_command(session, fake, probe_reply):
    dropdown = "[0] get dropdown-text {Main~Mode}"
    fake.replies.update({"Get Context": "", "Get Radio": "FT-991", "[0] get mode": probe_reply,
                         dropdown: "Mode: USB", "[0] get frequency": "7074000"})
    app = start(session, fake.port)
    if probe_reply is Withhold:
        # An unanswered probe ends the connection before any poll: its late reply would
        # otherwise be read as the first frequency. Each fresh set-up meets the same silence.
        fake.wait_connections(2, timeout=30)
        assert fake.texts(0) == ["Get ID", "Get Context", "Get Radio", "[0] get mode"]
        assert fake.accept_times[1] - fake.commands_of(0)[-1].time >= 6.5
        assert session.dump(CONTROLS_FILE) is None
        assert live(app)["freq"] == "-" and live(app)["mode"] == "-"
        return
    fake.wait_command(dropdown, count=2, timeout=30)

    texts = fake.texts(0)
    assert texts[:6] == ["Get ID", "Get Context", "Get Radio", "[0] get mode",
                         "[0] get frequency", dropdown]
    assert texts.count("[0] get mode") == 1
    assert fake.connection_count() == 1
    assert session.dump(CONTROLS_FILE) == (
        b"HRD radio: FT-991\r\n"
        b"get mode -> ''\r\n"
        b"chosen mode command -> '[0] get dropdown-text {Main~Mode}'\r\n")
    wait_state(app, f"Connected {DASH} FT-991")
    wait_until(lambda: live(app)["mode"] == "USB", 10, message="mode USB")
    assert live(app)["freq"] == "7.074" and live(app)["band"] == "40m"


def test_each_poll_replaces_the_status_and_is_posted(session, fake, dashboard):
    # Each row is tagged by its mode so that its post can be told from the others.
    rows = [
        ("14074000", "Mode: USB", "USB", "14.074", "20m"),
        ("0", "CW", "CW", "", ""),
        ("error", " FM ", "FM", "", ""),
        ("7074000.5", "LSB", "LSB", "7.074", "40m"),
        ("-3500000", "AM", "AM", "", ""),
    ]
    # The mode reply follows the row whose frequency that poll was given, so that a poll
    # never mixes two rows.
    wanted = {"row": rows[0]}
    served = {"row": rows[0]}

    def frequency_reply(command):
        served["row"] = wanted["row"]
        return served["row"][0]

    fake.set_reply("[1] get frequency", frequency_reply)
    fake.set_reply("[1] get mode", lambda command: served["row"][1])
    app = start(session, fake.port, dashboard)
    fake.wait_command("[1] get frequency")
    for row in rows:
        wanted["row"] = row
        frequency, mode_reply, mode, freq, band = row

        def tagged():
            for post in dashboard.posts():
                fields = dict(form_fields(post["body"]))
                if fields["mode"] == mode:
                    return post, fields
            return None

        post, fields = wait_until(tagged, 20, message=f"a post with mode {mode}")
        assert post["path"] == "/?station_update=hrdtest"
        assert form_fields(post["body"]) == [
            ("freq", freq), ("band", band), ("mode", mode), ("mycall", "QX7KB"),
            ("opcall", "QX7OP"), ("radio", "IC-7300"), ("radio_label", "IC-7300"),
            ("op_status", ""), ("locator", ""), ("location", ""), ("call", ""),
            ("contestname", ""), ("app", "HRD"), ("api_key", "hrd-key")]
    wait_until(lambda: live(app)["mode"] == "AM", 10, message="the last row on screen")
    assert live(app) == {"freq": "-", "band": "-", "mode": "AM", "mycall": "QX7KB",
                         "opcall": "QX7OP", "radio": "IC-7300"}
    assert fake.connection_count() == 1


def test_one_post_per_poll_interval(session, fake, dashboard):
    # The dashboard's own interval (1 s) is shorter than the poll interval (2 s), so every
    # poll, and only a poll, makes something new to post. Each poll reads a frequency of its
    # own, so every post tells which poll it carries.
    def numbered_frequency(command):
        polls = [c for c in fake.commands_of(command.connection) if c.text == command.text]
        return str(14074000 + 1000 * len(polls))

    fake.set_reply("[1] get frequency", numbered_frequency)
    app = start(session, fake.port, dashboard, hrd__interval=2)
    wait_state(app, f"Connected {DASH} IC-7300")
    posts = dashboard.wait_posts(5, timeout=60)
    polls = [c for c in fake.commands_of(0) if c.text == "[1] get frequency"]
    # The poll interval is kept (the fake server's own time stamps).
    gaps = [b.time - a.time for a, b in zip(polls, polls[1:])]
    assert all(gap >= 1.95 for gap in gaps), gaps
    # No poll is posted twice, and every post carries a poll that came before it.
    numbers = [round((float(dict(form_fields(p["body"]))["freq"]) - 14.074) * 1000) for p in posts]
    assert all(1 <= n for n in numbers), numbers
    assert all(a < b for a, b in zip(numbers, numbers[1:])), numbers
    for post, number in zip(posts, numbers):
        assert polls[number - 1].time < post["time"], (number, post["time"])
    # A confirmed exit while connected ends within the time limits, with code 0.
    app.click(EXIT)
    app.wait_dialog("Exit Vantrel", timeout=30)
    app.dialog_command(IDYES)
    assert app.proc.wait(timeout=30) == 0


@pytest.mark.parametrize("host", ["localhost", ""], ids=["localhost", "empty-host"])
def test_refused_connection_is_retried_every_three_seconds(session, host):
    # Neither a host name nor an empty host is looked up: both mean 127.0.0.1.
    port = free_port()
    app = start(session, port, hrd__host=host)
    wait_state(app, f"HRD not reachable {DASH} retrying", timeout=30)
    server = FakeHrd(port=port)
    try:
        # The next attempt comes within one pause; a refused attempt leaves no trace to time,
        # so the bound is a time-out a busy machine keeps, and a poller that gave up breaks.
        server.wait_connections(1, timeout=20)
        wait_state(app, f"Connected {DASH} IC-7300")
    finally:
        server.close()


def test_unanswered_connect_alternates_connecting_and_not_reachable(session):
    target = Unreachable()
    try:
        app = start(session, target.port)
        connecting, unreachable = "Connecting...", f"HRD not reachable {DASH} retrying"
        # Each text the label shows, sampled every 20 ms by one probe process.
        changes = app.watch_text(HRD_STATE, seconds=45, changes=8)
        # Drop whatever the label read before the first attempt was seen.
        while changes and changes[0][1] not in (connecting, unreachable):
            changes.pop(0)
        texts = [text for _, text in changes]
        assert set(texts) == {connecting, unreachable}, texts
        assert all(a != b for a, b in zip(texts, texts[1:]))
        assert len(texts) >= 5, texts
        # Each phase lasts at least about 3 s: the connect time-out, then the pause before the
        # retry (less a sample's lateness at either end); a busy machine only makes it longer.
        phases = [b[0] - a[0] for a, b in zip(changes[1:], changes[2:])]
        assert all(phase >= 2.0 for phase in phases), phases
        assert all(phase <= 15.0 for phase in phases), phases
    finally:
        target.close()


def test_server_closing_between_polls_gives_a_fresh_set_up(session, fake):
    app = start(session, fake.port)
    fake.wait_command("[1] get frequency", count=2)
    wait_state(app, f"Connected {DASH} IC-7300")
    fake.set_reply("Get Radio", "IC-9700")
    fake.set_reply("[1] get frequency", "144174000")
    dropped = time.monotonic()
    fake.drop_connections()

    fake.wait_connections(2, timeout=30)
    # The failed poll (at most one interval after the drop) is followed by the 3 s pause; the
    # upper bound is only a time-out a busy machine keeps.
    assert 2.9 <= fake.accept_times[1] - dropped < 20.0
    fake.wait_for(lambda s: "[1] get frequency" in s.texts(1), message="polling again")
    assert fake.texts(1)[:5] == ["Get ID", "Get Context", "Get Radio", "[1] get mode",
                                 "[1] get frequency"]
    wait_state(app, f"Connected {DASH} IC-9700")
    assert session.dump(CONTROLS_FILE).startswith(b"HRD radio: IC-9700\r\n")
    wait_until(lambda: live(app)["band"] == "2m", 10, message="the new radio's values")
    assert live(app)["radio"] == "IC-9700" and live(app)["freq"] == "144.174"


def test_reply_that_never_comes_ends_after_the_receive_time_out(session, fake):
    def third_poll_unanswered(command):
        polls = [c for c in fake.commands_of(0) if c.text == "[1] get frequency"]
        return Withhold if command.connection == 0 and len(polls) >= 3 else "14074000"

    fake.set_reply("[1] get frequency", third_poll_unanswered)
    app = start(session, fake.port)
    fake.wait_connections(2, timeout=30)
    withheld = [c for c in fake.commands_of(0) if c.text == "[1] get frequency"][2]
    # The 4 s receive limit, then the 3 s pause before the next attempt.
    waited = fake.accept_times[1] - withheld.time
    assert 6.5 <= waited <= 25.0, waited
    assert fake.texts(0)[-1] == "[1] get frequency"
    fake.wait_for(lambda s: s.texts(1).count("[1] get frequency") >= 2, message="polling again")
    wait_state(app, f"Connected {DASH} IC-7300")


def test_hostile_replies_never_stop_polling(session, fake):
    app = start(session, fake.port)
    fake.wait_command("[1] get frequency")
    freq = "[1] get frequency"

    # A reply that arrives one byte at a time is still one reply: no reconnect. Its bytes come
    # far enough apart to need many receives, and all of them well inside the 4 s a whole reply
    # is given, even when a busy machine stretches every pause.
    fake.set_reply(freq, Once(Trickle("7074000", delay=0.01), "7074000"))
    wait_until(lambda: live(app)["freq"] == "7.074", 20, message="the trickled frequency")
    assert fake.connection_count() == 1

    # A frame of the right size whose text is noise only spoils that poll.
    noise = struct.pack("<IIII", 40, 0xDEADBEEF, 0, 99) + bytes(range(200, 224))
    fake.set_reply(freq, Once(Raw(noise), "14074000"))
    wait_until(lambda: live(app)["freq"] == "14.074", 20, message="polling after noise")
    assert fake.connection_count() == 1

    hostile = [
        Raw(b"garbage, not a frame at all"),                      # size field far too big
        Raw(struct.pack("<I", 1048577) + b"\0" * 64),             # just above 1 MiB
        Raw(struct.pack("<I", 15) + b"\0" * 11),                  # below the header size
        [Raw(frame("14074000")[:10]), Close],                     # closed inside a reply
    ]
    for number, reply in enumerate(hostile, start=2):
        fake.set_reply(freq, Once(reply, "21074000"))
        fake.wait_connections(number, timeout=20)
        fake.wait_for(lambda s: s.texts(number - 1).count(freq) >= 2,
                      message=f"polling on connection {number}")
        fake.set_reply(freq, "14074000")
    wait_state(app, f"Connected {DASH} IC-7300")
    wait_until(lambda: live(app)["freq"] == "14.074", 10, message="polling to go on")


def test_saved_settings_take_effect_at_the_reconnect(session, fake, dashboard):
    app = start(session, fake.port, dashboard)
    fake.wait_command("[1] get frequency", count=2)
    app.set_text(HRD_OPERATOR, "QX7NEW")
    app.save()

    fake.wait_connections(2)
    fake.wait_for(lambda s: "[1] get frequency" in s.texts(1), message="polling again")
    assert fake.texts(1)[:4] == ["Get ID", "Get Context", "Get Radio", "[1] get mode"]
    post = wait_until(lambda: next((p for p in reversed(dashboard.posts())
                                    if b"opcall=QX7NEW" in p["body"]), None), 20,
                      message="a post with the new operator")
    assert dict(form_fields(post["body"]))["mycall"] == "QX7KB"
    wait_until(lambda: live(app)["opcall"] == "QX7NEW", 10, message="the new operator on screen")


def save_and_read_the_stop(session, app):
    """Presses Save with HRD unticked; returns the log times of the save and of the poller's
    end that followed it, and the messages logged in between."""
    before = len(session.log_events())
    app.click(SAVE)
    app.wait_dialog("Vantrel", timeout=30)
    app.dialog_command(IDOK)
    wait_until(lambda: not app.dialogs(), 15, message="the box to close")
    session.wait_log("HRD poller stopped", message="the poller's end")
    events = session.log_events()[before:]
    saved = next(t for t, m in events if m.startswith("settings saved to "))
    index = next(i for i, (t, m) in enumerate(events) if m == "HRD poller stopped")
    return saved, events[index][0], [m for _, m in events[:index]]


def switch_hrd_back_on(app):
    app.click(HRD_ENABLE)
    wait_until(lambda: app.check(HRD_ENABLE) == 1, 10, message="HRD ticked")
    app.save()
    app.click(HRD_ENABLE)
    wait_until(lambda: app.check(HRD_ENABLE) == 0, 10, message="HRD unticked")


# Whether a stop ends a wait at once can only be seen when the Save lands early in that wait;
# on a busy machine a late one is tried again, up to this many times.
STOP_ATTEMPTS = 4
# The Save must have landed within this much of the wait's start for the attempt to count.
EARLY = 1.5


def test_stop_during_the_receive_wait_ends_at_once(session, fake):
    armed = {"on": False}
    withheld = []

    def poll(command):
        if armed["on"]:
            armed["on"] = False
            withheld.append(command)
            return Withhold
        return "14074000"

    fake.set_reply("[1] get frequency", poll)
    app = start(session, fake.port)
    fake.wait_command("[1] get frequency", count=2)
    # Unticking changes nothing until the Save.
    app.click(HRD_ENABLE)
    wait_until(lambda: app.check(HRD_ENABLE) == 0, 10, message="HRD unticked")
    for attempt in range(STOP_ATTEMPTS):
        # The next poll goes unanswered; the poller waits up to 4 s for its reply.
        armed["on"] = True
        fake.wait_for(lambda s: len(withheld) > attempt, timeout=30, message="the unanswered poll")
        waiting_since = withheld[attempt].wall
        # Switching HRD off and saving stops the poller while it waits for the reply; the stop
        # ends that wait, so the poller ends before the 4 s receive limit could have.
        saved, stopped, between = save_and_read_the_stop(session, app)
        if saved - waiting_since <= EARLY:
            assert stopped - waiting_since < 4.0, (saved - waiting_since, stopped - waiting_since)
            assert "HRD disconnected: the poller was stopped" in between, between
            assert not any(m.startswith("HRD disconnected: no valid reply") for m in between), between
            break
        switch_hrd_back_on(app)
        fake.wait_for(lambda s: s.texts(s.connection_count() - 1).count("[1] get frequency") >= 1,
                      timeout=30, message="polling again")
    else:
        raise AssertionError(f"no Save landed within {EARLY} s of the poll in {STOP_ATTEMPTS} tries")
    wait_state(app, "Disabled")
    count = fake.connection_count()
    time.sleep(3.5)
    assert fake.connection_count() == count


# Frequency reply, mode reply, and the posted freq and band of each connection's polls.
VALUES = [("14074000", "USB", "14.074", "20m"), ("7074000", "LSB", "7.074", "40m"),
          ("21074000", "CW", "21.074", "15m"), ("3573000", "FT8", "3.573", "80m"),
          ("28074000", "RTTY", "28.074", "10m")]
# The exchange that fails on connection n, n being the row's place: set-up commands fail at
# once, the mode read at the second poll, so that the connection has posted before.
FAILURES = [
    ("mode-late", "[1] get mode", Delay(5, "USB")),  # past the 4 s receive limit
    ("mode-bad-size", "[1] get mode", Raw(struct.pack("<I", 15) + b"\0" * 11)),
    ("context-withheld", "Get Context", Withhold),
    ("radio-withheld", "Get Radio", Withhold),
]


def test_failed_exchanges_give_a_fresh_set_up_and_no_post_out_of_step(session, fake, dashboard):
    def reply(command):
        number = command.connection
        if number < len(FAILURES):
            _, failing, action = FAILURES[number]
            sent = [c for c in fake.commands_of(number) if c.text == command.text]
            # "[1] get mode" is the probe first, then the mode read of each poll.
            if command.text == failing and (failing != "[1] get mode" or len(sent) >= 3):
                return action
        frequency, mode, _, _ = VALUES[min(number, len(VALUES) - 1)]
        return {"[1] get frequency": frequency, "[1] get mode": mode}.get(
            command.text, default_replies()[command.text])

    for text in default_replies():
        fake.set_reply(text, reply)
    app = start(session, fake.port, dashboard)
    last = len(FAILURES)
    fake.wait_connections(last + 1, timeout=90)
    fake.wait_for(lambda s: s.texts(last).count("[1] get frequency") >= 2, message="polling again")
    wait_until(lambda: any(b"mode=RTTY" in p["body"] for p in dashboard.posts()), 30,
               message="a post from the last connection")
    wait_state(app, f"Connected {DASH} IC-7300")

    for number, (name, failing, _) in enumerate(FAILURES):
        commands = fake.commands_of(number)
        assert commands[-1].text == failing, name
        assert fake.texts(number + 1)[0] == "Get ID", name
        # A fresh connection, and only after the pause that follows the failure.
        assert fake.accept_times[number + 1] - commands[-1].time >= 2.8, name
    assert fake.texts(2) == ["Get ID", "Get Context"]
    assert fake.texts(3) == ["Get ID", "Get Context", "Get Radio"]

    # Every post is one connection's whole answer: never a frequency read as a mode, never
    # the empty mode of a failed read.
    posted = [tuple(dict(form_fields(p["body"]))[k] for k in ("freq", "band", "mode"))
              for p in dashboard.posts()]
    allowed = {(freq, band, mode) for _, mode, freq, band in VALUES}
    assert set(posted) <= allowed, posted
    for number in (0, 1, last):
        _, mode, freq, band = VALUES[number]
        assert (freq, band, mode) in posted, number
    assert posted[-1] == ("28.074", "10m", "RTTY")


def test_server_closing_at_once_is_tried_every_three_seconds_and_a_stop_ends_the_pause(session, fake):
    fake.set_reply("Get ID", Close)
    app = start(session, fake.port)
    fake.wait_connections(4, timeout=60)
    wait_state(app, f"HRD not reachable {DASH} retrying", timeout=30)
    # One attempt per 3 s pause at the most; a storm would be hundreds.
    times = list(fake.accept_times)
    gaps = [b - a for a, b in zip(times, times[1:])]
    assert all(gap >= 2.8 for gap in gaps), gaps

    # Switched off and saved right after an attempt, during its pause: the save does not wait
    # for the pause to run out.
    app.click(HRD_ENABLE)
    wait_until(lambda: app.check(HRD_ENABLE) == 0, 10, message="HRD unticked")
    for attempt in range(STOP_ATTEMPTS):
        count = fake.connection_count()
        fake.wait_for(lambda s: len(s.commands_of(count)) >= 1, timeout=30,
                      message="the next attempt's Get ID")
        # The connection ends at this Get ID, and the 3 s pause begins.
        closed = fake.commands_of(count)[0]
        saved, stopped, _ = save_and_read_the_stop(session, app)
        if saved - closed.wall <= EARLY:
            assert stopped - closed.wall < 3.0, (saved - closed.wall, stopped - closed.wall)
            break
        switch_hrd_back_on(app)
    else:
        raise AssertionError(f"no Save landed within {EARLY} s of the pause in {STOP_ATTEMPTS} tries")
    wait_state(app, "Disabled")
    count = fake.connection_count()
    time.sleep(3.5)
    assert fake.connection_count() == count
