"""The rig poller with FlexRadio SmartSDR chosen, against a fake radio that speaks SmartSDR's TCP
API: the slice it follows reaches the dashboard as soon as the radio pushes a change, without
waiting for anything the program asks, as slices appear, move and disappear and a status line
comes in pieces; and the failures: a radio that never greets, refuses a subscription, goes
silent, closes, sends a line past the bound or leaves a set-up command unanswered."""
import socket
import time

import pytest

from fake_flex import HANDLE, Close, Code, FakeFlex, Raw, Withhold, status_line
from harness import (BUSY_MACHINE_SECONDS, LOGGER_STATE, RIG_PORT, RIG_PROGRAM, RIG_STATE,
                     base_settings, first_post, free_port, send_udp)

DASH = "\u2014"
FLEX = 3  # the program's place in the rig page's choice


def start(session, port, dashboard=None, **overrides):
    # A poll interval far longer than any test waits: nothing here may wait for a poll.
    settings = dict(hrd__enabled=1, hrd__program="flex", hrd__port=port, hrd__interval=300,
                    hrd__mycall="QX7KB", hrd__operator="QX7OP", udp__enabled=0)
    if dashboard is not None:
        settings.update(wp__enabled=1, wp__url=dashboard.url, wp__id="flextest",
                        wp__api_key="flex-key", wp__interval=1)
    settings.update(overrides)
    session.write_settings(base_settings(free_port(socket.SOCK_DGRAM), **settings))
    return session.start()


def wait_state(app, expected, timeout=BUSY_MACHINE_SECONDS):
    return app.wait_text(RIG_STATE, expected, timeout=timeout)


def answered_pings(fake):
    return [c for c in fake.commands if c.text == "ping" and c.replied is not None]


def just_after_a_ping(fake):
    """Waits for the radio's next answer to a ping, so that the next is five seconds away."""
    answered = len(answered_pings(fake))
    fake.wait_for(lambda f: len(answered_pings(f)) > answered, timeout=30, message="a ping answered")


# Each step: what the radio does, and what the dashboard is then to show (freq, band, mode).
# The radio starts with slice 0 on 14.074 MHz USB, transmitting and active.
STEPS = [
    ("the frequency", lambda f: f.change(0, RF_frequency="14.076000"), ("14.076", "20m", "USB")),
    ("the mode", lambda f: f.change(0, mode="CW"), ("14.076", "20m", "CW")),
    ("a second slice takes the transmitter",
     lambda f: (f.change(1, in_use=1, RF_frequency="7.074000", mode="DIGU", tx=0, active=0),
                f.change(0, tx=0), f.change(1, tx=1))[0],
     ("7.074", "40m", "DIGU")),
    ("a status line in three TCP segments",
     lambda f: f.push(status_line(1, {"mode": "DIGL", "RF_frequency": "7.047000"}), pieces=3),
     ("7.047", "40m", "DIGL")),
    ("the followed slice is removed: the active one", lambda f: f.change(1, in_use=0),
     ("14.076", "20m", "CW")),
    ("SAM reads as AM", lambda f: f.change(0, mode="SAM", RF_frequency="7.200000"),
     ("7.200", "40m", "AM")),
    ("a new slice made active", lambda f: (
        f.change(2, in_use=1, RF_frequency="28.074000", mode="DIGU"), f.change(0, active=0),
        f.change(2, active=1))[0], ("28.074", "10m", "DIGU")),
    ("every slice removed", lambda f: (f.change(2, in_use=0), f.change(0, in_use=0))[0],
     ("", "", "")),
]


def test_the_followed_slice_reaches_the_dashboard_as_the_radio_pushes_it(session, dashboard):
    fake = FakeFlex()
    try:
        app = start(session, fake.port, dashboard)
        wait_state(app, f"Connected {DASH} FLEX-6600")
        session.wait_log(f'FlexRadio connected to 127.0.0.1:{fake.port}, radio "FLEX-6600"')
        values, _ = first_post(dashboard, 0, freq="14.074")
        assert {k: values[k] for k in ("freq", "band", "mode", "app", "radio", "mycall", "opcall")} == {
            "freq": "14.074", "band": "20m", "mode": "USB", "app": "SmartSDR", "radio": "FLEX-6600",
            "mycall": "QX7KB", "opcall": "QX7OP"}
        # A read-only client: it subscribes, asks the radio's properties and keeps the connection
        # alive, nothing else.
        assert fake.texts(0)[:4] == ["sub slice all", "sub tx all", "info", "keepalive enable"]

        for name, act, (freq, band, mode) in STEPS:
            # Right after a ping's answer, so the next one is five seconds off: a post before it
            # came from the pushed status line, not from anything the program asked since.
            just_after_a_ping(fake)
            pushed = act(fake)
            values, arrived = first_post(dashboard, pushed, freq=freq, mode=mode)
            assert (values["band"], values["app"], values["radio"]) == (band, "SmartSDR", "FLEX-6600"), name
            later = [c.replied for c in answered_pings(fake) if c.replied > pushed]
            assert not later or arrived < later[0], (name, arrived - pushed)

        # One connection throughout, and its pings every few seconds, each answered.
        assert fake.connection_count() == 1
        assert set(fake.texts(0)[4:]) == {"ping"}
        assert not [m for _, m in session.log_events() if m.startswith("FlexRadio disconnected")]
    finally:
        fake.close()


def test_a_pushed_change_keeps_the_loggers_call_and_contest(session, dashboard):
    fake = FakeFlex()
    udp_port = free_port(socket.SOCK_DGRAM)
    try:
        app = start(session, fake.port, dashboard, udp__enabled=1, udp__port=udp_port)
        wait_state(app, f"Connected {DASH} FLEX-6600")
        app.wait_text(LOGGER_STATE, f"Listening on 127.0.0.1:{udp_port}")
        send_udp(udp_port, (b"<contactinfo><app>N1MM</app><contestname>CQ-WW-SSB</contestname>"
                            b"<mycall>QX7KB</mycall><call>QX9ABC</call><band>20</band>"
                            b"<mode>USB</mode></contactinfo>"))
        first_post(dashboard, 0, call="QX9ABC", contestname="CQ-WW-SSB")
        # The radio's change writes only what rig control knows.
        pushed = fake.change(0, RF_frequency="21.074000", mode="DIGU")
        values, _ = first_post(dashboard, pushed, freq="21.074", mode="DIGU")
        assert (values["call"], values["contestname"], values["band"], values["app"],
                values["radio"]) == ("QX9ABC", "CQ-WW-SSB", "15m", "SmartSDR", "FLEX-6600")
    finally:
        fake.close()


# The lower bound on the time from what the fake did to the next connection: the 3 s pause, or
# for a silent radio the 5 s in which its ping goes unanswered as well, each timed from a stamp the
# fake took before it acted, so that a slow machine can only lengthen what is measured; the tenth
# spares only the clocks' grain. None: nothing the fake stamps comes before the time the program
# counts from.
PAUSE = 2.9
PING_AND_PAUSE = 7.9
LONG_LINE = ("S" + HANDLE + "|slice 0 " + "x" * 5000 + "\n").encode()
FAILURES = [
    ("no-greeting", lambda f: setattr(f, "greet", False), f"FlexRadio not reachable {DASH} retrying",
     "FlexRadio at 127.0.0.1:{port} took the connection but did not answer with its version and "
     "handle", None, None),
    ("refused", lambda f: f.set_reply("sub slice all", Code("500000A3", "Invalid subscription object name")),
     'Error: the radio refused "sub slice all" (error 500000A3)',
     'FlexRadio set-up at 127.0.0.1:{port} failed: the radio refused "sub slice all" (error 500000A3)',
     "sub slice all", PAUSE),
    ("silent", lambda f: f.set_reply("ping", Withhold), "Reconnecting...",
     'FlexRadio disconnected: no reply to "ping" within 5 s', "keepalive enable", PING_AND_PAUSE),
    ("closed", lambda f: f.set_reply("ping", Close), "Reconnecting...",
     "FlexRadio disconnected: the connection was closed", "ping", PAUSE),
    ("long-line", lambda f: f.set_reply("ping", Raw(LONG_LINE)), "Reconnecting...",
     "FlexRadio disconnected: a line longer than 4096 bytes", "ping", PAUSE),
    ("info-unanswered", lambda f: f.set_reply("info", Withhold), "Reconnecting...",
     'FlexRadio set-up at 127.0.0.1:{port} failed: no reply to "info"', None, None),
]


@pytest.mark.parametrize("name, fail, state, logged, timed_from, least", FAILURES,
                         ids=[f[0] for f in FAILURES])
def test_a_failing_radio_is_reported_logged_once_and_tried_again(session, dashboard, name, fail,
                                                                 state, logged, timed_from, least):
    fake = FakeFlex()
    fail(fake)
    try:
        app = start(session, fake.port, dashboard)
        wait_state(app, state)
        expected = logged.format(port=fake.port)
        # Tried again after each pause; the failure is logged once for the whole run of them.
        fake.wait_connections(3, timeout=90)
        session.wait_log(expected)
        assert len([m for _, m in session.log_events() if m.startswith(expected)]) == 1, \
            session.log_events()[-10:]
        if timed_from is not None:
            acted = [c for c in fake.commands_of(0) if c.text == timed_from][0]
            assert fake.accept_times[1] - acted.replied >= least

        # The radio mended: the next connection follows it.
        with fake.lock:
            fake.replies.clear()
            fake.greet = True
        mended = time.monotonic()
        wait_state(app, f"Connected {DASH} FLEX-6600")
        first_post(dashboard, mended, freq="14.074", band="20m", mode="USB", app="SmartSDR",
                   radio="FLEX-6600")
    finally:
        fake.close()


def test_the_program_choice_offers_flexradio_with_its_port_and_saves_it(session, dashboard):
    fake = FakeFlex()
    try:
        app = start(session, free_port(), dashboard, hrd__program="hrd", hrd__port=7809)
        assert app.combo(RIG_PROGRAM)[0] == 0
        assert app.combo(RIG_PROGRAM)[1][FLEX][1] == "FlexRadio SmartSDR"
        app.select_combo(RIG_PROGRAM, FLEX)
        assert app.text(RIG_PORT) == "4992"
        app.set_text(RIG_PORT, str(fake.port))
        app.save()
        settings = session.read_settings()
        assert settings.get("hrd", "program") == "flex"
        wait_state(app, f"Connected {DASH} FLEX-6600")
        first_post(dashboard, 0, app="SmartSDR", radio="FLEX-6600", freq="14.074")

        # The choice survives a restart.
        assert app.exit() == 0
        app = session.start()
        assert app.combo(RIG_PROGRAM)[0] == FLEX
        wait_state(app, f"Connected {DASH} FLEX-6600")
    finally:
        fake.close()
