"""The HRD poller of the real program against a loopback fake HRD server: the command
sequence and frames, the mode command choice and its diagnostic file, the status it writes,
its state label, reconnects, time-outs and hostile replies."""
import random
import socket
import struct
import time

import pytest

from fake_hrd import (Close, Delay, FIRST_MARKER, FakeHrd, Hold, Once, Raw, SECOND_MARKER, Trickle,
                      Unreachable, Withhold, default_replies, frame)
from harness import (BUSY_MACHINE_SECONDS, EXIT, RIG_ENABLE, RIG_OPERATOR, RIG_STATE, IDOK, IDYES,
                     SAVE, base_settings, form_fields, free_port, wait_until)

DASH = "\u2014"
CONTROLS_FILE = "vantrel-hrd-controls.txt"
# The least time from the fake's last reply before an unanswered command to the next connection:
# the 4 s reply limit, then the 3 s pause. Every lower bound here is timed from a stamp the fake
# took before it acted, so that a fake slowed by a busy machine can only lengthen what is
# measured; the tenth of a second spares only the clocks' granularity.
LIMIT_AND_PAUSE = 6.9
PAUSE = 2.9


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
    return app.text(RIG_STATE)


def live(app):
    """The Live Status values of the fields HRD fills."""
    values = app.live_status()
    return {k: values[k] for k in ("freq", "band", "mode", "mycall", "opcall", "radio")}


# A label's next state can wait for a program start, a connect and four set-up exchanges, each
# of which a busy machine may stretch: the default is a time-out, not a measure of speed.
def wait_state(app, expected, timeout=BUSY_MACHINE_SECONDS):
    return app.wait_text(RIG_STATE, expected, timeout=timeout)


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
        assert fake.accept_times[1] - fake.commands_of(0)[-2].replied >= LIMIT_AND_PAUSE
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
    commands = fake.commands_of(0)
    polls = [c for c in commands if c.text == "[1] get frequency"]
    # The poll interval is kept: from the reply that ended one poll (stamped before it was sent)
    # to the next poll (stamped when it arrived).
    gaps = [b.time - a.replied for a, b in zip(commands, commands[1:])
            if b.text == "[1] get frequency" and b is not polls[0]]
    assert len(gaps) >= 4, commands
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


# The longest text a reply frame the program accepts can carry: 1 MiB less the 16-byte header
# and the terminating NUL, two bytes a character.
LONGEST_REPLY = (1048576 - 16 - 2) // 2
FIELD_LIMIT = 1024


def test_texts_that_fill_the_largest_frame_are_cut_at_the_field_limit(session, fake, dashboard):
    radio = "R" * LONGEST_REPLY
    mode = "Mode: " + "U" * (LONGEST_REPLY - len("Mode: "))
    assert len(frame(radio)) == len(frame(mode)) == 1048576
    fake.replies.update({"Get Radio": radio, "[1] get mode": mode})
    app = start(session, fake.port, dashboard)
    cut_radio, cut_mode = "R" * FIELD_LIMIT, "U" * FIELD_LIMIT

    # The state label has room for the start of the name only.
    prefix = f"Connected {DASH} "
    wait_state(app, lambda t: t.startswith(prefix + "R") and set(t[len(prefix):]) == {"R"})
    post = wait_until(lambda: next((p for p in dashboard.posts()
                                    if dict(form_fields(p["body"]))["freq"] == "14.074"), None),
                      30, message="a post of a poll")
    fields = dict(form_fields(post["body"]))
    assert (fields["radio"], fields["radio_label"], fields["mode"]) == (cut_radio, cut_radio, cut_mode)
    wait_until(lambda: live(app)["radio"] == cut_radio, 10, message="the radio on screen")
    assert live(app)["mode"] == cut_mode
    # The probe's reply as it came, cut too.
    assert session.dump(CONTROLS_FILE) == (f"HRD radio: {cut_radio}\r\n"
                                           f"get mode -> '{mode[:FIELD_LIMIT]}'\r\n"
                                           "chosen mode command -> '[1] get mode'\r\n").encode()
    # The log cuts long lines of its own.
    session.wait_log(f'HRD connected to 127.0.0.1:{fake.port}, radio "RRR')
    # Polling goes on at its pace on the one connection.
    fake.wait_command("[1] get frequency", count=3, timeout=30)
    assert fake.connection_count() == 1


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
        changes = app.watch_text(RIG_STATE, seconds=45, changes=8, bracketed=True)
        # Drop whatever the label read before the first attempt was seen.
        while changes and changes[0][2] not in (connecting, unreachable):
            changes.pop(0)
        texts = [text for _, _, text in changes]
        assert set(texts) == {connecting, unreachable}, texts
        assert all(a != b for a, b in zip(texts, texts[1:]))
        assert len(texts) >= 5, texts
        # Each phase lasts at least about 3 s: the connect time-out, then the pause before the
        # retry; a busy machine only makes it longer. Each change came between the sample before
        # it and the one that saw it, so a phase lasted at most from the sample before its own
        # change to the sample that saw the next, and at least between the other two ends: a
        # probe left without samples for a while cannot make a phase look short.
        longest = [b[0] - a[1] for a, b in zip(changes[1:], changes[2:])]
        shortest = [b[1] - a[0] for a, b in zip(changes[1:], changes[2:])]
        assert all(phase >= 2.0 for phase in longest), changes
        assert all(phase <= 15.0 for phase in shortest), changes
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
    commands = fake.commands_of(0)
    withheld = [c for c in commands if c.text == "[1] get frequency"][2]
    # The 4 s receive limit, then the 3 s pause before the next attempt.
    assert fake.accept_times[1] - commands[commands.index(withheld) - 1].replied >= LIMIT_AND_PAUSE
    assert fake.accept_times[1] - withheld.time <= 25.0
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
    app.set_text(RIG_OPERATOR, "QX7NEW")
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


def switch_rig_control_back_on(app):
    app.click(RIG_ENABLE)
    wait_until(lambda: app.check(RIG_ENABLE) == 1, 10, message="rig control ticked")
    app.save()
    app.click(RIG_ENABLE)
    wait_until(lambda: app.check(RIG_ENABLE) == 0, 10, message="rig control unticked")


# Whether a stop ends a wait at once can only be seen when the Save lands in that wait, and a
# busy machine may take seconds to press it; on a busy machine a Save that lands elsewhere is
# tried again, up to this many times.
STOP_ATTEMPTS = 5
# How early in the 3 s pause after a failed attempt a Save must land to show that the pause is
# not waited out (the stop itself then has the rest of the pause), and how many Saves may be
# tried for one to land there.
EARLY = 1.5
PAUSE_STOP_ATTEMPTS = 10
# Each reply held back for this long, well inside the 4 s limit: the poller then spends nearly
# all its time waiting for a reply, wherever the Save lands.
HELD = 3.0


def test_stop_during_the_receive_wait_ends_at_once(session, fake):
    holds = []

    def held(text):
        def reply(command):
            # The set-up's probe is answered at once: a stop in the set-up is no stop of a poll.
            if fake.texts(command.connection).count(command.text) == 1 and command.text == "[1] get mode":
                return text
            holds.append((command, Hold(HELD, text)))
            return holds[-1][1]
        return reply

    app = start(session, fake.port)
    fake.wait_command("[1] get frequency", count=2)
    fake.set_reply("[1] get frequency", held("14074000"))
    fake.set_reply("[1] get mode", held("USB"))
    # Unticking changes nothing until the Save.
    app.click(RIG_ENABLE)
    wait_until(lambda: app.check(RIG_ENABLE) == 0, 10, message="rig control unticked")
    for attempt in range(STOP_ATTEMPTS):
        connection = fake.connection_count() - 1
        fake.wait_for(lambda s: any(c.connection == connection for c, _ in holds), timeout=30,
                      message="a held reply")
        # Switching HRD off and saving stops the poller wherever it is.
        saved, stopped, between = save_and_read_the_stop(session, app)
        fake.wait_for(lambda s: not s.connections, timeout=30, message="the connection's end")
        cut = [(c, h) for c, h in holds if h.cut is not None and c.connection == connection]
        if cut:
            # The program closed the connection while the fake still held a reply back: the
            # stop ended that wait, which neither its reply nor its limit had. Nothing was asked
            # after it, and the stop took less than the limit could have.
            command, _ = cut[0]
            assert fake.commands_of(connection)[-1] is command, fake.texts(connection)[-4:]
            assert "HRD disconnected: the poller was stopped" in between, between
            assert stopped - saved < 4.0, (saved, stopped)
            break
        # The Save landed between two polls: tried again.
        switch_rig_control_back_on(app)
    else:
        raise AssertionError(f"no Save landed while a reply was held back in {STOP_ATTEMPTS} tries")
    wait_state(app, "Disabled")
    count = fake.connection_count()
    time.sleep(3.5)
    assert fake.connection_count() == count


# Frequency reply, mode reply, and the posted freq and band of each connection's polls.
VALUES = [("14074000", "USB", "14.074", "20m"), ("7074000", "LSB", "7.074", "40m"),
          ("21074000", "CW", "21.074", "15m"), ("3573000", "FT8", "3.573", "80m"),
          ("28074000", "RTTY", "28.074", "10m")]
# The exchange that fails on connection n, n being the row's place: set-up commands fail at
# once, the mode read at the second poll, so that the connection has posted before. The last
# column: whether the fake's answer ends the connection (the pause follows it) or its silence
# does (the reply limit and the pause follow the reply before it).
FAILURES = [
    ("mode-late", "[1] get mode", Delay(5, "USB"), "silence"),  # past the 4 s receive limit
    ("mode-bad-size", "[1] get mode", Raw(struct.pack("<I", 15) + b"\0" * 11), "answer"),
    ("context-withheld", "Get Context", Withhold, "silence"),
    ("radio-withheld", "Get Radio", Withhold, "silence"),
]


def test_failed_exchanges_give_a_fresh_set_up_and_no_post_out_of_step(session, fake, dashboard):
    def reply(command):
        number = command.connection
        if number < len(FAILURES):
            _, failing, action, _ = FAILURES[number]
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

    for number, (name, failing, _, ended_by) in enumerate(FAILURES):
        commands = fake.commands_of(number)
        assert commands[-1].text == failing, name
        assert fake.texts(number + 1)[0] == "Get ID", name
        # A fresh connection, and only after the pause that follows the failure.
        reconnected = fake.accept_times[number + 1]
        if ended_by == "answer":
            assert reconnected - commands[-1].replied >= PAUSE, name
        else:
            assert reconnected - commands[-2].replied >= LIMIT_AND_PAUSE, name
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
    # One attempt per 3 s pause at the most, from the close that ended the attempt before; a
    # storm would be hundreds.
    gaps = [fake.accept_times[n + 1] - fake.commands_of(n)[0].replied for n in range(3)]
    assert all(gap >= PAUSE for gap in gaps), gaps

    # Switched off and saved during a pause: the save does not wait for the pause to run out.
    # The Save lands where it lands (pressing it may take seconds); the pause it landed in is
    # the one after the fake's last close before it, and the attempt counts when it landed early
    # in that pause. Each press is aimed at the middle of that early part from how long the
    # last press took to land, with a random offset, so that neither a steady nor a changing
    # pressing time keeps missing it.
    def closes():
        # Each connection ends at its Get ID, and the 3 s pause begins after that close.
        return [c.replied_wall for n in range(fake.connection_count())
                for c in fake.commands_of(n)[:1] if c.replied is not None]

    app.click(RIG_ENABLE)
    wait_until(lambda: app.check(RIG_ENABLE) == 0, 10, message="rig control unticked")
    landing = 2.0
    for attempt in range(PAUSE_STOP_ATTEMPTS):
        known = len(closes())
        fake.wait_for(lambda s: len(closes()) > known, timeout=30, message="the next attempt's close")
        seen = closes()
        gaps = sorted(b - a for a, b in zip(seen, seen[1:]))
        cycle = gaps[len(gaps) // 2]
        target = seen[-1] + random.uniform(0.2, EARLY - 0.2)
        while target - landing < time.time():
            target += cycle
        time.sleep(target - landing - time.time())
        pressed = time.time()
        saved, stopped, _ = save_and_read_the_stop(session, app)
        landing = saved - pressed
        before = [t for t in closes() if t <= saved]
        if before and saved - max(before) <= EARLY:
            # The pause could not have run out before 3 s after the close; the poller ended
            # well before that.
            assert stopped - max(before) < 3.0, (saved - max(before), stopped - max(before))
            break
        switch_rig_control_back_on(app)
    else:
        raise AssertionError(f"no Save landed within {EARLY} s of a pause in {PAUSE_STOP_ATTEMPTS} tries")
    wait_state(app, "Disabled")
    count = fake.connection_count()
    time.sleep(3.5)
    assert fake.connection_count() == count
