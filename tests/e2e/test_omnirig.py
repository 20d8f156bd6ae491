"""The rig poller with OmniRig chosen, against a fake OmniRig registered in the prefix as a COM
local server of OmniRig's class: a change at OmniRig reaches the dashboard as OmniRig tells it,
for Rig 1 or Rig 2; OmniRig not installed; OmniRig closed while followed, which Vantrel does not
start again, following it once it runs again; a Save, after which OmniRig is followed again at
once; and an OmniRig whose call hangs, which neither a stop nor a Save waits on. The fake is
registered as OmniRig's installer registers it, in the 32-bit view of the registry only."""
import socket
import time

import pytest

from fake_omnirig import PM_CW_U, PM_DIG_U, PM_SSB_L, PM_SSB_U, ST_NOTRESPONDING, ST_ONLINE, FakeOmnirig
from harness import (BUSY_MACHINE_SECONDS, RIG_HOST, RIG_OMNIRIG, RIG_PORT, RIG_PROGRAM,
                     RIG_STATE, base_settings, first_post, free_port, post_fields as fields,
                     wait_until)

DASH = "\u2014"
OMNIRIG = 5  # the program's place in the rig page's choice


@pytest.fixture
def omnirig(session):
    fake = FakeOmnirig(session)
    fake.register()
    fake.set(1, freq=14074000, freqa=14074000, mode=PM_DIG_U, status=ST_ONLINE, rigtype="IC-7300")
    fake.set(2, freq=0, freqa=7030000, mode=PM_CW_U, status=ST_ONLINE, rigtype="FT-991")
    yield fake
    fake.control(exit=1, hang=0)
    wait_until(lambda: not fake.running(), 60, message="the fake OmniRig to end")
    fake.unregister()


def start(session, dashboard, rig=1, interval=300, **overrides):
    # A poll interval far longer than any test waits, unless a test says otherwise: a change
    # reaches the dashboard by OmniRig's event, not by a read at the interval.
    settings = dict(hrd__enabled=1, hrd__program="omnirig", hrd__omnirig_rig=rig,
                    hrd__interval=interval, hrd__mycall="QX7KB", hrd__operator="QX7OP",
                    udp__enabled=0, wp__enabled=1, wp__url=dashboard.url, wp__id="omnitest",
                    wp__api_key="omni-key", wp__interval=1)
    settings.update(overrides)
    session.write_settings(base_settings(free_port(socket.SOCK_DGRAM), **settings))
    return session.start()


def wait_state(app, expected, timeout=BUSY_MACHINE_SECONDS):
    return app.wait_text(RIG_STATE, expected, timeout=timeout)


def log_with(session, start, count):
    """The log's events once count of its lines start with start, else None."""
    events = session.log_events()
    return events if len([m for _, m in events if m.startswith(start)]) >= count else None


@pytest.mark.parametrize("rig, radio, first, change, expected", [
    (1, "IC-7300", ("14.074", "20m", "DIGU"), dict(freq=14250000, mode=PM_SSB_U),
     ("14.250", "20m", "USB")),
    # Rig 2's Freq is 0: its VFO A counts.
    (2, "FT-991", ("7.030", "40m", "CW"), dict(freqa=7150000, mode=PM_SSB_L),
     ("7.150", "40m", "LSB")),
], ids=["rig1", "rig2"])
def test_a_change_at_omnirig_reaches_the_dashboard_as_omnirig_tells_it(session, dashboard, omnirig,
                                                                       rig, radio, first, change,
                                                                       expected):
    app = start(session, dashboard, rig=rig)
    wait_state(app, f"Connected {DASH} {radio}")
    session.wait_log(f'OmniRig connected to Rig {rig}, radio "{radio}"')
    values, _ = first_post(dashboard, 0, freq=first[0])
    assert {k: values[k] for k in ("freq", "band", "mode", "app", "radio", "mycall", "opcall")} == {
        "freq": first[0], "band": first[1], "mode": first[2], "app": "OmniRig", "radio": radio,
        "mycall": "QX7KB", "opcall": "QX7OP"}
    # The other radio changes too: only the chosen one is followed.
    other = 3 - rig
    changed = time.monotonic()
    omnirig.set(other, freq=28074000, freqa=28074000)
    omnirig.set(rig, **change)
    values, _ = first_post(dashboard, changed, freq=expected[0], mode=expected[2])
    assert (values["band"], values["radio"]) == (expected[1], radio)
    assert "28.074" not in [fields(p).get("freq") for p in dashboard.posts()]
    # The interval is 300 s: the change came by OmniRig's event. One OmniRig, started by COM.
    assert len(omnirig.starts()) == 1 and "-Embedding" in omnirig.starts()[0]
    assert "advise" in omnirig.log()


def test_a_radio_that_is_not_online_is_not_reachable(session, dashboard, omnirig):
    omnirig.set(1, status=ST_NOTRESPONDING)
    app = start(session, dashboard)
    wait_state(app, f"OmniRig not reachable {DASH} retrying")
    session.wait_log("OmniRig not reachable at Rig 1: Rig 1 is not online (OmniRig's status 3)")
    omnirig.set(1, status=ST_ONLINE)
    wait_state(app, f"Connected {DASH} IC-7300")


def test_omnirig_not_installed(session, dashboard):
    FakeOmnirig(session).unregister()
    app = start(session, dashboard)
    wait_state(app, "OmniRig is not installed")
    session.wait_log("OmniRig is not installed: its COM class is not registered on this PC")
    # Tried again, and logged once for the whole run of tries: a few retries come and go, then
    # OmniRig is installed, and the try that finds it is logged after any line they wrote.
    time.sleep(8)
    wait_state(app, "OmniRig is not installed")
    fake = FakeOmnirig(session)
    fake.register()
    fake.set(1, freq=14074000, freqa=14074000, mode=PM_DIG_U, status=ST_ONLINE, rigtype="IC-7300")
    try:
        wait_state(app, f"Connected {DASH} IC-7300")
        messages = [m for _, m in session.log_events()]
        connected = messages.index('OmniRig connected to Rig 1, radio "IC-7300"')
        assert [m for m in messages[:connected] if m.startswith("OmniRig is not installed")] == [
            "OmniRig is not installed: its COM class is not registered on this PC"]
    finally:
        fake.control(exit=1, hang=0)
        wait_until(lambda: not fake.running(), 60, message="the fake OmniRig to end")
        fake.unregister()


def test_omnirig_closed_while_followed_is_not_started_again(session, dashboard, omnirig):
    app = start(session, dashboard, interval=1)
    wait_state(app, f"Connected {DASH} IC-7300")
    assert len(omnirig.starts()) == 1
    omnirig.close()
    wait_state(app, f"OmniRig was closed {DASH} waiting for it to run")
    session.wait_log("OmniRig disconnected: OmniRig was closed")
    # Retried every few seconds, yet nothing starts OmniRig again.
    session.wait_log("OmniRig is closed and is not started again until it runs")
    time.sleep(12)
    wait_state(app, f"OmniRig was closed {DASH} waiting for it to run")
    assert len(omnirig.starts()) == 1, omnirig.log()
    # Its operator starts it again: followed again. OmniRig registered as its installer leaves
    # it, in the 32-bit view only, is found running there. Its log holds every start in order,
    # so a start by the retries would stand before the operator's.
    omnirig.set(1, freq=21074000)
    changed = time.monotonic()
    omnirig.start_by_hand()
    wait_state(app, f"Connected {DASH} IC-7300")
    first_post(dashboard, changed, freq="21.074", band="15m")
    starts = omnirig.starts()
    assert len(starts) == 2 and "-Embedding" in starts[0] and "-Embedding" not in starts[1], starts


def test_a_save_after_omnirig_closed_starts_it_again(session, dashboard, omnirig):
    app = start(session, dashboard, interval=1)
    wait_state(app, f"Connected {DASH} IC-7300")
    omnirig.close()
    wait_state(app, f"OmniRig was closed {DASH} waiting for it to run")
    app.save()
    wait_state(app, f"Connected {DASH} IC-7300")
    assert len(omnirig.starts()) == 2


def test_a_save_while_connected_follows_again_at_once(session, dashboard, omnirig):
    app = start(session, dashboard)
    wait_state(app, f"Connected {DASH} IC-7300")
    session.wait_log('OmniRig connected to Rig 1, radio "IC-7300"')
    app.save()
    # The new run comes while the old one's COM thread is still letting go of OmniRig: it waits
    # for it, a moment, rather than failing and pausing before the next try.
    events = wait_until(lambda: log_with(session, "OmniRig connected to", 2),
                        message="the new run's connected line")
    wait_state(app, f"Connected {DASH} IC-7300")
    saved = [i for i, (_, m) in enumerate(events)
             if m == "OmniRig connection closed to connect again with the saved settings"]
    assert len(saved) == 1, events
    after = [(t, m) for t, m in events[saved[0]:] if m.startswith("OmniRig")]
    assert [m for _, m in after] == [
        "OmniRig connection closed to connect again with the saved settings",
        'OmniRig connected to Rig 1, radio "IC-7300"'], after
    assert after[1][0] - after[0][0] < 1.0, after
    assert len(omnirig.starts()) == 1


def test_a_hung_call_holds_neither_a_save_nor_an_exit(session, dashboard, omnirig):
    app = start(session, dashboard, interval=1)
    wait_state(app, f"Connected {DASH} IC-7300")
    omnirig.control(hang=1)
    # The next read hangs at OmniRig: given up after its time, the call left behind.
    wait_state(app, "Reconnecting...", timeout=60)
    session.wait_log("OmniRig disconnected: OmniRig has not answered within 11 s")
    # A new run cannot start a second COM thread while the first call has not returned.
    wait_state(app, f"OmniRig not reachable {DASH} retrying")
    session.wait_log("OmniRig not reachable at Rig 1: an earlier call to OmniRig has not returned")
    began = time.monotonic()
    app.save()
    wait_state(app, f"OmniRig not reachable {DASH} retrying")
    assert time.monotonic() - began < 20
    # The call returns: followed again.
    omnirig.control(hang=0)
    wait_state(app, f"Connected {DASH} IC-7300")
    omnirig.control(hang=1)
    wait_until(lambda: "Connected" not in app.text(RIG_STATE) or None, 60,
               message="the hung read to be given up")
    began = time.monotonic()
    app.exit()
    assert time.monotonic() - began < 20


def test_the_rig_page_shows_rig_1_or_2_for_omnirig_instead_of_host_and_port(session, dashboard):
    app = start(session, dashboard, rig=2, hrd__enabled=0, hrd__program="hrd")
    app.tab(4)
    assert app.combo(RIG_OMNIRIG) == (1, [(0, "Rig 1"), (0, "Rig 2")])
    assert app.visible(RIG_HOST) and app.visible(RIG_PORT) and not app.visible(RIG_OMNIRIG)
    app.select_combo(RIG_PROGRAM, OMNIRIG)
    wait_until(lambda: app.visible(RIG_OMNIRIG) or None, 10, message="the Rig choice")
    assert not app.visible(RIG_HOST) and not app.visible(RIG_PORT)
    app.select_combo(RIG_OMNIRIG, 0)
    app.save()
    settings = session.read_settings()
    wait_until(lambda: session.read_settings()["hrd"]["program"] == "omnirig" or None, 10,
               message="the saved program")
    settings = session.read_settings()
    assert settings["hrd"]["omnirig_rig"] == "1"
    app.select_combo(RIG_PROGRAM, 1)
    wait_until(lambda: app.visible(RIG_HOST) or None, 10, message="the host field")
    assert app.visible(RIG_PORT) and not app.visible(RIG_OMNIRIG)
