"""The rig poller with FLRig chosen, against a fake FLRig built on Python's own XML-RPC server:
its answers to the dashboard whether the server keeps the connection (as FLRig does) or closes
it after each answer (HTTP/1.0), and the failures: faults, late and unreadable answers, values
of the wrong type, a closed connection."""
import socket
import xmlrpc.client

import pytest

from fake_flrig import Close, CloseAfter, Delay, FakeFlrig, Raw
from harness import (BUSY_MACHINE_SECONDS, RIG_STATE, base_settings, free_port, post_fields as fields,
                     wait_post)

DASH = "\u2014"


def start(session, port, dashboard, **overrides):
    settings = dict(hrd__enabled=1, hrd__program="flrig", hrd__port=port, hrd__interval=1,
                    hrd__mycall="QX7KB", hrd__operator="QX7OP", udp__enabled=0,
                    wp__enabled=1, wp__url=dashboard.url, wp__id="flrigtest",
                    wp__api_key="flrig-key", wp__interval=1)
    settings.update(overrides)
    session.write_settings(base_settings(free_port(socket.SOCK_DGRAM), **settings))
    return session.start()


def wait_state(app, expected, timeout=BUSY_MACHINE_SECONDS):
    return app.wait_text(RIG_STATE, expected, timeout=timeout)


def posted(dashboard, *keys):
    return [tuple(fields(p).get(k) for k in keys) for p in dashboard.posts()]


@pytest.mark.parametrize("protocol", ["HTTP/1.1", "HTTP/1.0"])
def test_flrig_reaches_the_dashboard_and_follows_the_radio(session, dashboard, protocol):
    fake = FakeFlrig(protocol)
    try:
        app = start(session, fake.port, dashboard)
        wait_state(app, f"Connected {DASH} IC-7300")
        session.wait_log(f'FLRig connected to 127.0.0.1:{fake.port}, radio "IC-7300"')
        values = wait_post(dashboard, freq="14.074")
        assert {k: values[k] for k in ("freq", "band", "mode", "app", "radio", "mycall", "opcall")} == {
            "freq": "14.074", "band": "20m", "mode": "USB", "app": "FLRig", "radio": "IC-7300",
            "mycall": "QX7KB", "opcall": "QX7OP"}

        fake.set_value("rig.get_vfo", "7074000")
        fake.set_value("rig.get_mode", "LSB")
        values = wait_post(dashboard, freq="7.074", mode="LSB")
        assert (values["band"], values["app"]) == ("40m", "FLRig")
        fake.wait_for(lambda f: len(f.calls_of("rig.get_vfo")) >= 4, message="more polls")

        # One set-up: a server that closes after each answer is no failure.
        assert len(fake.calls_of("rig.get_xcvr")) == 1
        assert not [m for _, m in session.log_events() if m.startswith("FLRig disconnected")]
        calls = len(fake.methods())
        if protocol == "HTTP/1.1":
            assert fake.accepted == 1
        else:
            assert fake.accepted >= calls - 1
    finally:
        fake.close()


@pytest.mark.parametrize("host", ["", "127.0.0.1"], ids=["blank", "address"])
def test_every_call_names_the_address_it_connected_to(session, dashboard, host):
    fake = FakeFlrig("HTTP/1.1")
    try:
        start(session, fake.port, dashboard, hrd__host=host)
        fake.wait_for(lambda f: len(f.calls_of("rig.get_vfo")) >= 2, timeout=60, message="polls")
        # A blank host field is this machine, and the requests say so.
        assert {c.host for c in fake.calls} == {f"127.0.0.1:{fake.port}"}
    finally:
        fake.close()


def test_a_kept_connection_the_server_closed_while_idle_is_replaced_without_a_failure(session,
                                                                                     dashboard):
    fake = FakeFlrig("HTTP/1.1")

    def mode(call):
        # The second poll's answer is the last on the first connection: the server closes it
        # without saying so, and the next poll finds it closed.
        if call.connection == 0 and len(fake.calls_of("rig.get_mode")) == 2:
            return CloseAfter("USB")
        return "USB"

    fake.set_value("rig.get_mode", mode)
    try:
        app = start(session, fake.port, dashboard)
        wait_state(app, f"Connected {DASH} IC-7300")
        fake.wait_for(lambda f: len([c for c in f.calls if c.connection == 1]) >= 4, timeout=60,
                      message="polls on a second connection")
        # The poll was sent again on a fresh connection at once: no failure, no new set-up.
        assert [c.method for c in fake.calls if c.connection == 1][:2] == ["rig.get_vfo", "rig.get_mode"]
        assert len(fake.calls_of("rig.get_xcvr")) == 1
        assert fake.accepted == 2
        assert not [m for _, m in session.log_events() if m.startswith("FLRig disconnected")]
        wait_state(app, f"Connected {DASH} IC-7300")
    finally:
        fake.close()


# The call that fails in the first set-up's second poll, so that it has posted before (the
# radio's name fails at once); the log line that says why, and the least time to the next
# set-up: the 3 s pause from the fake's answer that ends the connection, or, for an answer that
# comes too late, the 4 s reply limit and the pause from the answer before the call. Both are
# timed from a stamp the fake took before it answered, so that a fake slowed by a busy machine
# can only lengthen what is measured; the tenth spares only the clocks' grain.
PAUSE = 2.9
LIMIT_AND_PAUSE = 6.9
FAILURES = [
    ("fault", "rig.get_vfo", xmlrpc.client.Fault(1, "no rig"),
     'FLRig disconnected: FLRig answered "rig.get_vfo" with fault 1: no rig', "answer"),
    ("late", "rig.get_vfo", Delay(5, "14074000"), 'FLRig disconnected: no reply to "rig.get_vfo"',
     "silence"),
    ("garbage", "rig.get_vfo", Raw(b"garbage, not HTTP at all\r\n\r\n"),
     'FLRig disconnected: no XML-RPC answer over HTTP to "rig.get_vfo"', "answer"),
    ("not-xml", "rig.get_mode", Raw(b"HTTP/1.0 200 OK\r\nContent-Length: 9\r\n\r\nnot xml!!"),
     'FLRig disconnected: unreadable reply to "rig.get_mode"', "answer"),
    ("array", "rig.get_vfo", [14074000, 1], 'FLRig disconnected: unreadable reply to "rig.get_vfo"',
     "answer"),
    ("boolean-frequency", "rig.get_vfo", True,
     'FLRig disconnected: "rig.get_vfo" answered with no frequency', "answer"),
    ("number-mode", "rig.get_mode", 5, 'FLRig disconnected: "rig.get_mode" answered with no text',
     "answer"),
    ("closed", "rig.get_vfo", Close,
     'FLRig disconnected: no reply to "rig.get_vfo" (the connection was closed)', "answer"),
    ("radio-fault", "rig.get_xcvr", xmlrpc.client.Fault(2, "busy"),
     'FLRig set-up at 127.0.0.1:{port} failed: FLRig answered "rig.get_xcvr" with fault 2: busy',
     "answer"),
]


@pytest.mark.parametrize("name, failing, action, logged, timed_from", FAILURES,
                         ids=[f[0] for f in FAILURES])
def test_failed_call_ends_the_connection_and_a_fresh_set_up_follows(session, dashboard, name,
                                                                   failing, action, logged,
                                                                   timed_from):
    fake = FakeFlrig()
    first = {"rig.get_vfo": "14074000", "rig.get_mode": "USB", "rig.get_xcvr": "IC-7300"}
    then = {"rig.get_vfo": "7074000", "rig.get_mode": "LSB", "rig.get_xcvr": "IC-7300"}

    def answer(call):
        set_ups = len(fake.calls_of("rig.get_xcvr"))
        if set_ups == 1:
            same = fake.calls_of(call.method)
            if call.method == failing and (failing == "rig.get_xcvr" or len(same) == 2):
                return action
            return first[call.method]
        return then[call.method]

    for method in first:
        fake.set_value(method, answer)
    try:
        app = start(session, fake.port, dashboard)
        fake.wait_for(lambda f: len(f.calls_of("rig.get_xcvr")) >= 2, timeout=60, message="a second set-up")
        fake.wait_for(lambda f: len(f.calls_of("rig.get_mode")) >= 4 if failing == "rig.get_mode"
                      else len(f.calls_of("rig.get_mode")) >= 3, timeout=30, message="polling again")
        failed = [c for c in fake.calls if c.method == failing][0 if failing == "rig.get_xcvr" else 1]
        second = fake.calls_of("rig.get_xcvr")[1]
        # Nothing was asked between the failed call and the fresh set-up.
        between = [c for c in fake.calls if failed.time < c.time < second.time]
        assert between == [], between
        if timed_from == "answer":
            assert second.time - failed.replied >= PAUSE
        else:
            before = fake.calls[fake.calls.index(failed) - 1]
            assert second.time - before.replied >= LIMIT_AND_PAUSE
        wait_post(dashboard, freq="7.074", band="40m", mode="LSB", app="FLRig", radio="IC-7300")
        assert set(posted(dashboard, "freq", "band", "mode")) <= {("14.074", "20m", "USB"),
                                                                  ("7.074", "40m", "LSB")}
        expected = logged.format(port=fake.port)
        assert [m for _, m in session.log_events() if m.startswith(expected)], session.log_events()[-10:]
        wait_state(app, f"Connected {DASH} IC-7300")
    finally:
        fake.close()
