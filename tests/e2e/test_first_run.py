"""A new user's first path through the real program, from no settings file at all: the dashboard
settings typed into the form and saved reach the next post, HRD switched on in the form and
saved starts polling, and an exit while HRD waits to try again ends with code 0."""
import json
import socket
import time
from urllib.parse import unquote_plus

from fake_hrd import Close, FakeHrd
from harness import (BUSY_MACHINE_SECONDS, CV_ENABLE, CV_ID, CV_INTERVAL, CV_KEY, Dashboard, EXIT,
                     RIG_ENABLE, RIG_HOST, RIG_INTERVAL, RIG_MYCALL, RIG_OPERATOR, RIG_PORT,
                     RIG_STATE, IDYES, SERVICE_PORT, VERSION, WM_LBUTTONDBLCLK, WP_ENABLE, WP_ID,
                     WP_INTERVAL, WP_KEY, WP_URL, base_settings, form_fields, free_port, send_udp,
                     wait_until)

# The defaults a first start listens on.
DEFAULT_LOGGER_PORT = 12060
DASHBOARD_TABS = {"corvanta": 0, "wp": 1}
RIG_TAB = 4
DASH = "\u2014"


def radio(freq_10hz, call):
    return (f"<RadioInfo><app>N1MM</app><RadioNr>1</RadioNr><Freq>{freq_10hz}</Freq>"
            f"<Mode>USB</Mode><MyCall>QX7KB</MyCall><RadioName>IC 7300</RadioName>"
            f"<call>{call}</call></RadioInfo>").encode()


def fields(post):
    return {k: unquote_plus(v) for k, v in form_fields(post["body"])}


class Service:
    """The built-in service address: the Corvanta dashboard's posts and the daily update check
    of a first start both go there."""

    def __init__(self):
        self.server = Dashboard(port=SERVICE_PORT, body=self._body)

    @staticmethod
    def _body(path):
        return json.dumps({"version": VERSION}).encode() if path == "/api/vantrel/latest" else b"ok"

    def posts(self):
        return self.server.posts()

    def close(self):
        self.server.close()


def first_start(session):
    """Starts with no settings file; the window shows at once although "Start minimized" is on,
    and stays shown when the tray icon is double-clicked."""
    assert not session.settings_file.exists()
    app = session.start()
    wait_until(lambda: session.settings_file.exists(), 30, message="the first settings file")
    wait_until(app.shown, 30, message="the window of a first start")
    app.tray(WM_LBUTTONDBLCLK)
    wait_until(app.shown, 30, message="the window after a double click on the tray icon")
    return app


def tick(app, control_id):
    """Ticks a box as a user would: a click, unless it is ticked already."""
    if app.check(control_id) != 1:
        app.click(control_id)
    wait_until(lambda: app.check(control_id) == 1, 10, message=f"box {control_id} ticked")


def test_dashboard_settings_typed_and_saved_reach_the_next_post(session):
    service = Service()
    wp = Dashboard()
    try:
        app = first_start(session)
        # Everything a user types for both dashboards; the Corvanta URL is built in.
        app.tab(DASHBOARD_TABS["corvanta"])
        tick(app, CV_ENABLE)
        app.set_text(CV_ID, "first-cv")
        app.set_text(CV_KEY, "cv-typed-key")
        app.select_combo(CV_INTERVAL, 1)  # 60 seconds
        app.tab(DASHBOARD_TABS["wp"])
        tick(app, WP_ENABLE)
        app.set_text(WP_URL, wp.url)
        app.set_text(WP_ID, "first-wp")
        app.set_text(WP_KEY, "wp-typed-key")
        app.select_combo(WP_INTERVAL, 3)  # 10 seconds
        assert service.posts() == [] and wp.posts() == []
        app.save()

        # The next station state goes to both, with what was typed.
        send_udp(DEFAULT_LOGGER_PORT, radio(1407400, "DL1ABC"))
        first_cv = wait_until(lambda: service.posts(), 30, message="the Corvanta post")[0]
        first_wp = wp.wait_posts(1, timeout=30)[0]
        assert first_cv["path"] == "/?station_update=first-cv"
        assert fields(first_cv)["api_key"] == "cv-typed-key"
        assert fields(first_cv)["call"] == "DL1ABC"
        assert first_wp["path"] == "/?station_update=first-wp"
        assert fields(first_wp)["api_key"] == "wp-typed-key"
        assert fields(first_wp)["call"] == "DL1ABC"

        # A change without a new call waits for each dashboard's own interval: WP's 10 s (not
        # the 30 s it had before the Save; the time-out is shorter than that), Corvanta's 60 s.
        send_udp(DEFAULT_LOGGER_PORT, radio(1407500, "DL1ABC"))
        second_wp = wp.wait_posts(2, timeout=28)[1]
        assert fields(second_wp)["freq"] == "14.075"
        assert second_wp["time"] - first_wp["time"] >= 9.9
        assert len(service.posts()) == 1
        saved = session.read_settings()
        assert saved["corvanta"]["interval"] == "60" and saved["wp"]["interval"] == "10"
        assert saved["wp"]["url"] == wp.url
        assert app.exit(timeout=30) == 0
    finally:
        wp.close()
        service.close()


def test_hrd_switched_on_in_the_form_starts_polling(session):
    service = Service()
    fake = FakeHrd()
    try:
        app = first_start(session)
        app.tab(RIG_TAB)
        assert app.text(RIG_STATE) == "Disabled"
        assert fake.connection_count() == 0
        tick(app, RIG_ENABLE)
        app.set_text(RIG_HOST, "127.0.0.1")
        app.set_text(RIG_PORT, str(fake.port))
        app.select_combo(RIG_INTERVAL, 0)  # 1 second
        app.set_text(RIG_MYCALL, "QX7NEW")
        app.set_text(RIG_OPERATOR, "QX7OPR")
        # Nothing happens before the Save.
        time.sleep(1)
        assert fake.connection_count() == 0
        app.save()

        fake.wait_command("[1] get frequency", count=7, timeout=60)
        assert fake.texts(0)[:5] == ["Get ID", "Get Context", "Get Radio", "[1] get mode",
                                     "[1] get frequency"]

        def poll_gaps():
            polls = [c.time for c in fake.commands_of(0) if c.text == "[1] get frequency"]
            return [b - a for a, b in zip(polls, polls[1:])]

        # The typed 1 s interval, not the default 2 s: never less than a second between polls,
        # and at least once less than the two seconds the default would keep. A loaded machine
        # only stretches gaps, so the polls are followed until one shows it, not a fixed six.
        wait_until(lambda: min(poll_gaps()) < 1.9, BUSY_MACHINE_SECONDS * 2, interval=0.5,
                   message="a gap between polls shorter than the default interval")
        gaps = poll_gaps()
        assert all(gap >= 0.95 for gap in gaps), gaps
        assert session.read_settings()["hrd"]["interval"] == "1"
        app.wait_text(RIG_STATE, f"Connected {DASH} IC-7300", timeout=30)
        values = wait_until(lambda: (v := app.live_status())["freq"] != "-" and v, 30,
                            message="the polled values on the Live Status page")
        assert (values["freq"], values["mycall"], values["opcall"]) == ("14.074", "QX7NEW", "QX7OPR")
        assert app.exit(timeout=30) == 0
    finally:
        fake.close()
        service.close()


def test_exit_during_the_hrd_pause_ends_with_code_0(session):
    # The fake closes every connection at once: after each attempt the poller pauses 3 s.
    fake = FakeHrd()
    fake.set_reply("Get ID", Close)
    session.write_settings(base_settings(free_port(socket.SOCK_DGRAM), udp__enabled=0,
                                         hrd__enabled=1, hrd__port=fake.port))
    try:
        app = session.start()
        fake.wait_connections(1, timeout=30)
        app.click(EXIT)
        app.wait_dialog("Exit Vantrel", timeout=30)
        # The poller keeps trying while the question is open; answer right after an attempt,
        # while its pause runs.
        count = fake.connection_count()
        fake.wait_for(lambda s: len(s.commands_of(count)) >= 1, timeout=30,
                      message="an attempt while the question is open")
        app.dialog_command(IDYES)
        # A poller deaf to the stop would keep the exit waiting for ever (it joins it); the
        # bound is a time-out a busy machine keeps. Under Wine the workers are stopped about
        # 2 s after the box closes, whatever they are doing, so how much of the pause was
        # left is not measured here.
        assert app.proc.wait(timeout=30) == 0
        session.processes.clear()
        session.wait_log("Vantrel exited", message="the exit line")
        messages = [m for _, m in session.log_events()]
        assert messages.index("HRD poller stopped") < messages.index("Vantrel exited"), messages
        # The exit met the poller in its pause after that attempt. How many more attempts it
        # made before the stop reached it depends on the machine (under Wine the stop comes
        # about 2 s after the box closes, and a busy machine stretches that past the pause),
        # so it is not counted here.
        assert fake.connection_count() >= count + 1
    finally:
        fake.close()
