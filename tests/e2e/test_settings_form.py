"""The pages as a settings form on the real program: start values from settings.ini, the Live
Status labels, "Save settings" with the receiver's restart, the UDP and test-mode boxes, the
Show/Hide buttons and the last-post labels."""
import socket
import time

import pytest

from harness import (CV_ENABLE, CV_ID, CV_INTERVAL, CV_KEY, CV_SHOW, RIG_ENABLE, RIG_HOST,
                     RIG_INTERVAL, RIG_MYCALL, RIG_OPERATOR, RIG_PORT, START_MINIMIZED,
                     START_WITH_WINDOWS, DEMO_SOURCE, LOGGER_ENABLE, LOGGER_IP, LOGGER_PORT, UPDATE_CHECK,
                     WP_ENABLE, WP_ID, WP_INTERVAL, WP_KEY, WP_SHOW, WP_URL, WSJTX_OTHER_PCS,
                     LOGGER_FORWARD, LOGGER_FORWARD_CHECK, WSJTX_FORWARD, WSJTX_FORWARD_CHECK,
                     JS8CALL_FORWARD, JS8CALL_FORWARD_CHECK,
                     Dashboard, RIG_STATE, LIVE_VALUE_FIRST, LOGGER_STATE, base_settings, free_port,
                     send_udp, wait_until)

LIVE_CAPTIONS = ["Freq (MHz)", "Band", "Mode", "Operating", "Last worked", "Contest", "MyCall",
                 "OpCall", "Radio", "Locator", "Location"]
EVERY_INTERVAL = [(1, "1 second"), (2, "2 seconds"), (5, "5 seconds"), (10, "10 seconds"),
                  (30, "30 seconds"), (60, "60 seconds"), (120, "120 seconds"),
                  (300, "300 seconds")]
ASTERISK = ord("*")


def today():
    return time.strftime("%Y%m%d")


def udp_port():
    return free_port(socket.SOCK_DGRAM)


def radio_datagram(radio_nr, freq, mode, radio, running, call="", extra=""):
    return (f"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<RadioInfo><app>N1MM</app>"
            f"<RadioNr>{radio_nr}</RadioNr><Freq>{freq}</Freq><Mode>{mode}</Mode>"
            f"<RadioName>{radio}</RadioName><IsRunning>{running}</IsRunning>"
            f"<Call>{call}</Call>{extra}</RadioInfo>")


def live_values(app):
    """The eleven value labels of the Live Status page, top to bottom."""
    return app.texts(*(LIVE_VALUE_FIRST + row for row in range(11)))


def wait_logger_state(app, expected, timeout=15):
    return app.wait_text(LOGGER_STATE, expected, timeout=timeout)


def click_box(app, page, control_id, expected_state):
    """Clicks a check box on its own page, as a user would, and waits for the new state."""
    app.tab(page)
    app.click(control_id)
    wait_until(lambda: app.check(control_id) == expected_state, 10,
               message=f"check box {control_id} to become {expected_state}")


# -- start values ------------------------------------------------------------------------------

START_CASES = {
    "dashboards-on": dict(
        file=dict(corvanta__enabled=1, corvanta__id="CV-17", corvanta__api_key="cv-plain",
                  corvanta__interval=45, wp__enabled=1, wp__url="https://wp.example.org/board",
                  wp__id="WP-3", wp__api_key="wp-plain", wp__interval=300, udp__enabled=0,
                  app__start_minimized=0, app__update_check=1, app__update_last="TODAY",
                  hrd__host="hrd.invalid", hrd__port=4532, hrd__interval=7, hrd__mycall="QX7KB",
                  hrd__operator="QX7OP"),
        checks={CV_ENABLE: 1, WP_ENABLE: 1, LOGGER_ENABLE: 0, START_MINIMIZED: 0, UPDATE_CHECK: 1,
                RIG_ENABLE: 0, DEMO_SOURCE: 0, START_WITH_WINDOWS: 0},
        texts={CV_ID: "CV-17", CV_KEY: "cv-plain", WP_URL: "https://wp.example.org/board",
               WP_ID: "WP-3", WP_KEY: "wp-plain", LOGGER_IP: "127.0.0.1", RIG_HOST: "hrd.invalid",
               RIG_PORT: "4532", RIG_MYCALL: "QX7KB", RIG_OPERATOR: "QX7OP"},
        # 45 is no offered interval; the Corvanta list starts at 30 seconds and selects that.
        combos={CV_INTERVAL: 0, WP_INTERVAL: 7, RIG_INTERVAL: 2},
        logger_state="Stopped"),
    "receiver-on": dict(
        file=dict(corvanta__enabled=0, corvanta__interval=120, wp__enabled=0, wp__interval=1,
                  udp__enabled=1, udp__ip="", app__start_minimized=1, app__update_check=0,
                  hrd__port=65535, hrd__interval=300),
        checks={CV_ENABLE: 0, WP_ENABLE: 0, LOGGER_ENABLE: 1, START_MINIMIZED: 1, UPDATE_CHECK: 0,
                RIG_ENABLE: 0, DEMO_SOURCE: 0, START_WITH_WINDOWS: 0},
        texts={CV_ID: "", WP_URL: "https://dashboard.example.com", LOGGER_IP: "",
               RIG_HOST: "127.0.0.1", RIG_PORT: "65535", RIG_MYCALL: "", RIG_OPERATOR: ""},
        combos={CV_INTERVAL: 2, WP_INTERVAL: 0, RIG_INTERVAL: 7},
        # An empty address is refused, never widened to every interface.
        logger_state="Error: invalid address "),
}


@pytest.mark.parametrize("case", list(START_CASES), ids=list(START_CASES))
def test_start_values_come_from_the_settings_file(session, case):
    expected = START_CASES[case]
    port = udp_port()
    overrides = {k: (today() if v == "TODAY" else v) for k, v in expected["file"].items()}
    session.write_settings(base_settings(port, **overrides))
    app = session.start()

    for control_id, state in expected["checks"].items():
        assert app.check(control_id) == state, control_id
    for control_id, text in expected["texts"].items():
        assert app.text(control_id) == text, control_id
    assert app.text(LOGGER_PORT) == str(port)

    selected, items = app.combo(CV_INTERVAL)
    assert items == EVERY_INTERVAL[4:]
    assert selected == expected["combos"][CV_INTERVAL]
    for control_id in (WP_INTERVAL, RIG_INTERVAL):
        assert app.combo(control_id) == (expected["combos"][control_id], EVERY_INTERVAL), control_id

    assert app.text(RIG_STATE) == "Disabled"
    wait_logger_state(app, expected["logger_state"].format(port=port))


# -- Live Status -------------------------------------------------------------------------------

def test_live_status_shows_hyphens_then_the_first_radio(session):
    port = udp_port()
    session.write_settings(base_settings(port))
    app = session.start()
    wait_logger_state(app, f"Listening on 127.0.0.1:{port}")
    assert live_values(app) == ["-"] * 11

    send_udp(port, radio_datagram(1, 1407400, "CW", "IC-7300", "True", call="DL1ABC", extra=(
        "<mycall>QX7KB</mycall><opcall>QX7OP</opcall><contestname>CQ-WW-CW</contestname>"
        "<mylocator>JO62</mylocator><mylocation>Berlin</mylocation>")))
    first = ["14.074", "20m", "CW", "Is calling", "DL1ABC", "CQ-WW-CW", "QX7KB", "QX7OP",
             "IC-7300", "JO62", "Berlin"]
    wait_until(lambda: live_values(app) == first, 15, message="the first radio's values")

    # A second radio: only its call carries over into the shown record; frequency, band, mode,
    # name and status stay the first radio's.
    send_udp(port, radio_datagram(2, 701000, "LSB", "FTdx10", "False", call="OK1XYZ", extra=(
        "<contestname>CQ-WW-CW</contestname>")))
    wait_until(lambda: live_values(app)[4] == "OK1XYZ", 15, message="the second radio's call")
    values = live_values(app)
    assert values[:4] == ["14.074", "20m", "CW", "Is calling"]
    assert values[8] == "IC-7300"


def test_last_post_label_of_the_posting_target_only(session):
    ok_board = Dashboard()
    closed = free_port()
    try:
        for url, expected in ((ok_board.url, "Last post: OK"),
                              (f"http://127.0.0.1:{closed}", "Last post: FAILED")):
            session.clean_settings()
            port = udp_port()
            session.write_settings(base_settings(port, wp__enabled=1, wp__url=url, wp__id="WP-1",
                                                 wp__api_key="k", wp__interval=1))
            app = session.start()
            assert app.last_post_labels() == ["Last post: -", "Last post: -"]
            wait_logger_state(app, f"Listening on 127.0.0.1:{port}")
            send_udp(port, radio_datagram(1, 1407400, "CW", "IC-7300", "True", call="DL1ABC"))
            wait_until(lambda: app.last_post_labels()[1] == expected, 30,
                       message=expected)
            # The Corvanta page's label belongs to the other target and stays as it was.
            assert app.last_post_labels()[0] == "Last post: -"
            app.proc.kill()
            app.proc.wait(timeout=30)
            wait_until(lambda: app.probe_rc("find") != 0, 30, message="the window to go")
    finally:
        ok_board.close()


# -- Forward to --------------------------------------------------------------------------------

LOOPS_AT_ITS_OWN = "loops back to this listener"
# (field, the line under it, text typed, what the line reads then); the WSJT-X and JS8Call
# listeners are at their defaults, 127.0.0.1:2237 and 127.0.0.1:2242.
FORWARD_LINES = [
    (WSJTX_FORWARD, WSJTX_FORWARD_CHECK, "127.0.0.1:2238, 127.0.0.1:2237",
     f'Not used: "127.0.0.1:2237", {LOOPS_AT_ITS_OWN}'),
    (WSJTX_FORWARD, WSJTX_FORWARD_CHECK, " 127.0.0.1:2238 , 10.0.0.9:2237 ", ""),
    (JS8CALL_FORWARD, JS8CALL_FORWARD_CHECK, "localhost:5, 10.0.0.1:0",
     'Not used: "localhost:5", not an IPv4 address (names are not looked up) (+1 more)'),
    (JS8CALL_FORWARD, JS8CALL_FORWARD_CHECK,
     "10.0.0.1:1,10.0.0.1:2,10.0.0.1:3,10.0.0.1:4,10.0.0.1:5",
     'Not used: "10.0.0.1:5", more than four entries'),
    (JS8CALL_FORWARD, JS8CALL_FORWARD_CHECK, "", ""),
]


def test_forward_lists_name_the_entries_not_used_as_typed_and_are_saved_trimmed(session):
    port, other_port = udp_port(), udp_port()
    session.write_settings(base_settings(port, udp__forward=f"127.0.0.1:{port}"))
    app = session.start()
    # The file's list is checked as the page is filled.
    loop = f'Not used: "127.0.0.1:{port}", {LOOPS_AT_ITS_OWN}'
    app.wait_text(LOGGER_FORWARD_CHECK, loop)
    session.wait_log(f'UDP receiver on 127.0.0.1:{port} does not forward to "127.0.0.1:{port}": '
                     f"{LOOPS_AT_ITS_OWN}")
    for field, line, typed, expected in FORWARD_LINES:
        app.set_text(field, typed)
        app.wait_text(line, expected)
    # The line follows the listener's own fields too: on another port the entry is fine.
    app.set_text(LOGGER_PORT, str(other_port))
    app.wait_text(LOGGER_FORWARD_CHECK, "")
    app.set_text(WSJTX_FORWARD, " 127.0.0.1:2238, 127.0.0.1:2237 ")
    app.save()
    saved = session.read_settings()
    assert (saved["udp"]["forward"], saved["wsjtx"]["forward"], saved["js8call"]["forward"]) == (
        f"127.0.0.1:{port}", "127.0.0.1:2238, 127.0.0.1:2237", "")
    assert app.text(WSJTX_FORWARD_CHECK) == f'Not used: "127.0.0.1:2237", {LOOPS_AT_ITS_OWN}'
    # The receiver started again on the new port forwards to the entry that looped before.
    session.wait_log(f"UDP receiver forwards every datagram it takes to 127.0.0.1:{port}")


# -- Save settings -----------------------------------------------------------------------------

def test_save_writes_every_field_and_restarts_the_receiver(session):
    old_port, new_port = udp_port(), udp_port()
    session.write_settings(base_settings(old_port))
    app = session.start()
    wait_logger_state(app, f"Listening on 127.0.0.1:{old_port}")

    click_box(app, 0, CV_ENABLE, 1)
    app.set_text(CV_ID, "CV-42")
    app.set_text(CV_KEY, "  cv key with blanks ")
    app.select_combo(CV_INTERVAL, 2)
    click_box(app, 1, WP_ENABLE, 1)
    app.set_text(WP_URL, "https://wp.example.net/dash")
    app.set_text(WP_ID, "WP-9")
    app.set_text(WP_KEY, "wp-key-9")
    app.select_combo(WP_INTERVAL, 0)
    app.set_text(LOGGER_PORT, str(new_port))
    app.set_text(RIG_HOST, "")
    app.set_text(RIG_PORT, "4532")
    app.select_combo(RIG_INTERVAL, 4)
    app.set_text(RIG_MYCALL, "QX7KB")
    app.set_text(RIG_OPERATOR, "QX7OP")
    click_box(app, 3, WSJTX_OTHER_PCS, 1)
    click_box(app, 6, START_MINIMIZED, 1)
    click_box(app, 6, UPDATE_CHECK, 1)
    app.tab(0)
    app.save()

    saved = session.read_settings()
    expected = {
        ("corvanta", "enabled"): "1", ("corvanta", "id"): "CV-42", ("corvanta", "interval"): "120",
        ("wp", "enabled"): "1", ("wp", "url"): "https://wp.example.net/dash", ("wp", "id"): "WP-9",
        ("wp", "interval"): "1",
        ("udp", "enabled"): "1", ("udp", "ip"): "127.0.0.1", ("udp", "port"): str(new_port),
        ("app", "start_minimized"): "1", ("app", "update_check"): "1",
        ("hrd", "enabled"): "0", ("hrd", "host"): "127.0.0.1", ("hrd", "port"): "4532",
        ("hrd", "interval"): "30", ("hrd", "mycall"): "QX7KB", ("hrd", "operator"): "QX7OP",
        ("wsjtx", "enabled"): "0", ("wsjtx", "other_pcs"): "1",
    }
    for (section, key), value in expected.items():
        assert saved[section][key] == value, (section, key)
    raw = session.settings_text()
    for section, key in (("corvanta", "  cv key with blanks "), ("wp", "wp-key-9")):
        stored = saved[section]["api_key"]
        assert stored and stored != key.strip(), section
        assert key.strip() not in raw, section
    # The emptied host is saved as the loopback address but the field stays as typed.
    assert app.text(RIG_HOST) == ""

    # The running receiver was stopped and started again on the new port.
    wait_logger_state(app, f"Listening on 127.0.0.1:{new_port}")
    send_udp(new_port, radio_datagram(1, 2107400, "RTTY", "K3", "0"))
    wait_until(lambda: live_values(app)[0] == "21.074", 15, message="a datagram on the new port")

    # Everything comes back after a restart, the API key with its blanks.
    assert app.exit() == 0
    app = session.start()
    assert app.text(CV_KEY) == "  cv key with blanks "
    assert app.text(WP_KEY) == "wp-key-9"
    assert app.text(RIG_HOST) == "127.0.0.1"
    assert app.combo(CV_INTERVAL)[0] == 2
    assert app.check(CV_ENABLE) == 1 and app.check(WP_ENABLE) == 1
    assert app.check(WSJTX_OTHER_PCS) == 1


@pytest.mark.parametrize("typed", ["70000", "0"])
def test_out_of_range_logger_port_is_saved_and_used_as_12060(session, typed):
    port = udp_port()
    session.write_settings(base_settings(port))
    app = session.start()
    wait_logger_state(app, f"Listening on 127.0.0.1:{port}")
    app.set_text(LOGGER_PORT, typed)
    app.save()
    assert session.read_settings()["udp"]["port"] == "12060"
    # The field shows what was stored, at once.
    assert app.text(LOGGER_PORT) == "12060"
    wait_logger_state(app, "Listening on 127.0.0.1:12060")
    send_udp(12060, radio_datagram(1, 1800000, "CW", "K3", "1"))
    wait_until(lambda: live_values(app)[0] == "18.000", 15, message="a datagram on port 12060")


def test_save_with_rig_control_switched_off_stops_the_poller_and_says_disabled(session):
    # A port where nothing answers: the running poller keeps reporting its own connection texts.
    session.write_settings(base_settings(udp_port(), udp__enabled=0, hrd__enabled=1,
                                         hrd__port=free_port(), hrd__interval=1))
    app = session.start()
    assert app.check(RIG_ENABLE) == 1
    wait_until(lambda: app.text(RIG_STATE) not in ("Enabled", "Disabled"), 20,
               message="the poller's own state text")
    click_box(app, 4, RIG_ENABLE, 0)
    app.save()
    assert session.read_settings()["hrd"]["enabled"] == "0"
    app.wait_text(RIG_STATE, "Disabled")
    # A stopped poller no longer writes the label.
    time.sleep(3)
    assert app.text(RIG_STATE) == "Disabled"
    assert app.text(LOGGER_STATE) == "Stopped"


def test_enable_box_listens_on_the_typed_port_without_saving(session):
    saved_port, typed_port = udp_port(), udp_port()
    session.write_settings(base_settings(saved_port, udp__enabled=0))
    app = session.start()
    wait_logger_state(app, "Stopped")
    app.set_text(LOGGER_PORT, str(typed_port))
    click_box(app, 2, LOGGER_ENABLE, 1)
    wait_logger_state(app, f"Listening on 127.0.0.1:{typed_port}")
    send_udp(typed_port, radio_datagram(1, 2807400, "FT8", "K3", "1"))
    wait_until(lambda: live_values(app)[0] == "28.074", 15, message="a datagram on the typed port")
    saved = session.read_settings()
    assert saved["udp"]["port"] == str(saved_port)
    assert saved["udp"]["enabled"] == "0"

    click_box(app, 2, LOGGER_ENABLE, 0)
    wait_logger_state(app, "Stopped")


# -- test mode, Show/Hide ----------------------------------------------------------------------

@pytest.mark.parametrize("receiver_on", [True, False], ids=["receiver-running", "receiver-off"])
def test_test_mode_label_and_its_return(session, receiver_on):
    port, typed_port = udp_port(), udp_port()
    session.write_settings(base_settings(port, udp__enabled=int(receiver_on)))
    app = session.start()
    wait_logger_state(app, f"Listening on 127.0.0.1:{port}" if receiver_on else "Stopped")
    # An unsaved port: switching test mode off names the port in the field, not the receiver's.
    app.set_text(LOGGER_PORT, str(typed_port))

    click_box(app, 6, DEMO_SOURCE, 1)
    wait_logger_state(app, "Test mode ON \u2014 ignoring UDP")
    wait_until(lambda: live_values(app)[0] != "-", 15, message="demo data")
    click_box(app, 6, DEMO_SOURCE, 0)
    wait_logger_state(app, f"Listening on 127.0.0.1:{typed_port}" if receiver_on else "Stopped")


@pytest.mark.parametrize("page,edit,button", [(0, CV_KEY, CV_SHOW), (1, WP_KEY, WP_SHOW)],
                         ids=["corvanta", "wp"])
def test_show_hide_unmasks_then_masks_with_asterisks(session, page, edit, button):
    session.write_settings(base_settings(udp_port(), udp__enabled=0, corvanta__api_key="secret",
                                         wp__api_key="secret"))
    app = session.start()
    app.tab(page)
    assert app.password_char(edit) != 0
    assert app.text(button) == "Show"

    app.click(button)
    app.wait_text(button, "Hide")
    assert app.password_char(edit) == 0

    app.click(button)
    app.wait_text(button, "Show")
    assert app.password_char(edit) == ASTERISK
