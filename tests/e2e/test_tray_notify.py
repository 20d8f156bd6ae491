"""The tray icon tells: its tooltip follows the station and each dashboard's posts, at most once
a second, and a balloon says when posts to a dashboard keep failing and when they work again,
unless the user turned that off. What the program hands the shell is read from outside: a window
of the tray's class in the test prefix (vantrel_tray_watch) receives the icon data Wine's
Shell_NotifyIconW passes it and writes each request down."""
import json
import os
import socket
import subprocess
import time

from harness import (BUILD_DIR, LOGGER_STATE, NOTIFY_POSTING, Dashboard, base_settings, free_port,
                     send_udp, wait_until)

TRAY_WATCH = os.environ.get("VANTREL_TRAY_WATCH", str(BUILD_DIR / "vantrel_tray_watch.exe"))
NIM_ADD, NIM_MODIFY = 0, 1
NIF_TIP, NIF_INFO = 0x4, 0x10
NIIF_INFO, NIIF_WARNING = 1, 2


def radio(freq, mode="USB", call="DL1ABC"):
    return (f"<RadioInfo><app>N1MM</app><RadioNr>1</RadioNr><Freq>{freq}</Freq><Mode>{mode}</Mode>"
            f"<MyCall>QX7KB</MyCall><RadioName>IC 7300</RadioName><call>{call}</call>"
            f"</RadioInfo>").encode()


class TrayWatch:
    """The tray window of the prefix's own and the requests it received, in order."""

    def __init__(self, session):
        self.path = session.prefix / "drive_c" / "tray-requests.jsonl"
        self.path.unlink(missing_ok=True)
        proc = subprocess.Popen(["wine", TRAY_WATCH, r"C:\tray-requests.jsonl"],
                                env=session.env(), cwd=str(session.root),
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        session.processes.append(proc)
        wait_until(lambda: any(e["event"] != "request" for e in self.events()), 60,
                   message="the tray window")
        assert self.events()[0]["event"] == "ready", self.events()

    def events(self):
        if not self.path.exists():
            return []
        lines = self.path.read_text(encoding="ascii").split("\n")[:-1]
        return [json.loads(line) for line in lines]

    def requests(self):
        return [e for e in self.events() if e["event"] == "request"]

    def tips(self):
        """(tick ms, text) of each request that set the tooltip."""
        return [(r["ms"], r["tip"]) for r in self.requests() if r["flags"] & NIF_TIP]

    def balloons(self):
        return [r for r in self.requests() if r["flags"] & NIF_INFO]

    def wait_tip(self, predicate, message):
        return wait_until(lambda: [t for _, t in self.tips() if predicate(t)], message=message)[-1]


def hhmm_between(before, after):
    """Every local HH:MM from one time to another (a minute may turn while a post is made)."""
    out, t = set(), before
    while t <= after + 60:
        out.add(time.strftime("%H:%M", time.localtime(min(t, after))))
        t += 60
    return out


def start(session, dashboard, **overrides):
    port = free_port(socket.SOCK_DGRAM)
    session.write_settings(base_settings(
        port, wp__enabled=1, wp__url=dashboard.url, wp__id="wp-1", wp__api_key="WPKEY",
        wp__interval=1, **overrides))
    app = session.start()
    app.wait_text(LOGGER_STATE, lambda text: text.startswith("Listening"), 30)
    return port, app


def test_three_failures_give_one_balloon_and_a_success_one_more(session):
    tray = TrayWatch(session)
    dashboard = Dashboard(status=500)
    try:
        port, app = start(session, dashboard)
        added = wait_until(lambda: [r for r in tray.requests() if r["message"] == NIM_ADD],
                           message="the icon")[0]
        assert added["tip"] == "Vantrel\nNo station data yet\nWP not posted yet"

        send_udp(port, radio(1407400))
        # A failed post is made again each interval: one balloon, after the third failure.
        dashboard.wait_posts(3, timeout=60)
        failing = wait_until(tray.balloons, message="the failing balloon")
        assert len(dashboard.posts()) >= 3
        dashboard.wait_posts(6, timeout=60)
        assert tray.balloons() == failing, tray.balloons()
        (balloon,) = failing
        assert balloon["message"] == NIM_MODIFY and balloon["id"] == 1
        assert balloon["info_flags"] == NIIF_WARNING
        assert balloon["info_title"] == "Posting to the WP dashboard fails"
        assert balloon["info"] == "3 posts in a row failed. The last: HTTP 500"
        # The reason in the words of the post's log line.
        session.wait_log("WP dashboard post failed: HTTP 500 in ")
        live = app.live_status()
        tip = tray.wait_tip(lambda t: t.endswith("\nWP failing"), "the tooltip to say failing")
        assert tip == f"Vantrel\n{live['freq']} MHz {live['mode']}\nLast worked {live['call']}\nWP failing"

        before = time.time()
        dashboard.status = 200
        recovered = wait_until(lambda: tray.balloons()[1:], message="the recovery balloon")
        after = time.time()
        assert len(recovered) == 1
        assert recovered[0]["info_flags"] == NIIF_INFO
        assert recovered[0]["info_title"] == "Posting to the WP dashboard works again"
        posted = tray.wait_tip(lambda t: not t.endswith("failing"), "the time of the post")
        stamp = posted.rsplit("\nWP ", 1)[1]
        assert stamp in hhmm_between(before, after), (stamp, before, after)
        assert posted.startswith(f"Vantrel\n{live['freq']} MHz USB\nLast worked DL1ABC\n")

        # Posts that keep working tell nothing more; the tooltip follows the new state.
        successes = len(dashboard.posts())
        send_udp(port, radio(702500, "CW", "QX1ZZ"))
        tray.wait_tip(lambda t: " MHz CW\nLast worked QX1ZZ\nWP " in t, "the new state")
        dashboard.wait_posts(successes + 1, timeout=60)
        time.sleep(3)
        assert len(tray.balloons()) == 2

        # A burst of changes: the tooltip follows at most once a second and ends on the last.
        shown = len(tray.tips())
        for n in range(12):
            send_udp(port, radio(1400000 + 100 * n, "FT8", "QX2AA"))
            time.sleep(0.1)
        wait_until(lambda: app.live_status()["call"] == "QX2AA", message="the burst")
        time.sleep(1)
        last = app.live_status()
        tray.wait_tip(lambda t: t.startswith(f"Vantrel\n{last['freq']} MHz FT8\n"),
                      "the tooltip to reach the last change")
        burst = tray.tips()[shown - 1:]
        gaps = [b[0] - a[0] for a, b in zip(burst, burst[1:])]
        print("tooltip gaps (ms):", gaps)
        assert gaps and min(gaps) >= 950, gaps
        assert len(burst) - 1 < 12
        assert app.exit() == 0
    finally:
        dashboard.close()


def test_with_the_box_off_no_balloon(session):
    tray = TrayWatch(session)
    dashboard = Dashboard(status=500)
    try:
        port, app = start(session, dashboard)
        # On by default, also for a file from before the box.
        assert app.check(NOTIFY_POSTING) == 1
        app.tab(6)
        app.click(NOTIFY_POSTING)
        wait_until(lambda: app.check(NOTIFY_POSTING) == 0, message="the box to clear")
        app.save()
        saved = session.read_settings()
        assert saved["app"]["notify_posting"] == "0"
        assert list(saved["app"])[-1] == "notify_posting"

        send_udp(port, radio(1407400))
        dashboard.wait_posts(5, timeout=60)
        tray.wait_tip(lambda t: t.endswith("\nWP failing"), "the tooltip to say failing")
        dashboard.status = 200
        tray.wait_tip(lambda t: "\nWP " in t and not t.endswith("failing"), "a successful post")
        time.sleep(3)
        assert tray.balloons() == []
        assert app.exit() == 0
    finally:
        dashboard.close()


def test_a_dashboard_that_cannot_be_reached_is_told_with_the_error_of_its_log_line(session):
    tray = TrayWatch(session)
    closed = Dashboard()
    closed.close()  # nothing listens on its port any more: each post is refused
    port, app = start(session, closed)
    send_udp(port, radio(1407400))
    (balloon,) = wait_until(tray.balloons, message="the failing balloon")
    assert balloon["info_flags"] == NIIF_WARNING
    lines = session.wait_log(lambda m: m.startswith("WP dashboard post failed after "))
    reasons = {m.split(" ms: ", 1)[1] for _, m in lines}
    assert len(reasons) == 1, reasons
    (reason,) = reasons
    assert reason.startswith("no reply (code "), reason
    assert balloon["info"] == "3 posts in a row failed. The last: " + reason
    assert app.exit() == 0
