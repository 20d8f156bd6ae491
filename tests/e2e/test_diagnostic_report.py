"""The diagnostic report, saved from the tray menu and from the Help page: a UTF-8 text beside
the log with every section and every setting, the dashboards' keys and IDs only as their
length, every URL's query only as its length, and no piece of either key anywhere, in the report
or the log: as typed, percent- or form-encoded, in UTF-16, or as protected in settings.ini."""
import re
import socket
import time
import urllib.parse

from harness import (LOGGER_STATE, REPORT_STATUS, SAVE_REPORT, SERVICE_PORT, VERSION, WM_RBUTTONUP,
                     Dashboard, base_settings, free_port, send_udp, wait_until)
import pytest

HELP_PAGE = 7
REPORT_NAME = re.compile(r"^vantrel-report-\d{8}-\d{6}(-\d+)?\.txt$")
SECTIONS = ["== Vantrel ==", "== Settings ==", "== Sources ==",
            "== Last posts: Corvanta dashboard ==", "== Last posts: WP dashboard ==",
            "== Log, last lines =="]
# Long and unlike anything else the program writes, so that a piece of one is never there by
# chance.
CV_KEY = "Cv7f3a9b2c4d5e6f70Zq-K1m2N3b4"
# With what a URL must encode: '+', '/', '=' and a space.
WP_KEY = "wp9X+8y7/W6v=5U 4t3S2r1Q-P0o9"
CV_ID, WP_ID = "cv-station-42", "wp-7"
RUN = 8

RADIO = (b"<RadioInfo><app>N1MM</app><RadioNr>1</RadioNr><Freq>1407400</Freq><Mode>USB</Mode>"
         b"<MyCall>QX7KB</MyCall><RadioName>IC 7300</RadioName><call>DL1ABC</call></RadioInfo>")


@pytest.fixture
def dashboards():
    corvanta = Dashboard(port=SERVICE_PORT)
    wp = Dashboard(status=500)
    yield corvanta, wp
    corvanta.close()
    wp.close()


def runs(text, length=RUN):
    return {text[i:i + length] for i in range(len(text) - length + 1)}


def percent_lower(text):
    return re.sub(r"%[0-9A-F]{2}", lambda m: m.group(0).lower(), urllib.parse.quote(text, safe=""))


def forms(run):
    """A run of a key in each form it travels in: as typed, percent-encoded (every reserved
    character, or all but '/', in either case of hex), form-encoded, and in UTF-16."""
    texts = {run, urllib.parse.quote(run, safe=""), urllib.parse.quote(run), percent_lower(run),
             urllib.parse.quote_plus(run)}
    return ({t.encode("ascii") for t in texts}
            | {run.encode("utf-16-le"), run.encode("utf-16-be")})


def forbidden_pieces(keys, protected):
    """Every run of RUN characters of each key, in each of its forms, and of the keys'
    protected text as settings.ini holds it."""
    pieces = set()
    for key in keys:
        for run in runs(key):
            pieces |= forms(run)
    for text in protected:
        pieces |= {run.encode("ascii") for run in runs(text)}
    return pieces


def reports(session, besides=()):
    """The reports saved so far, oldest first, leaving out the files named in besides."""
    return sorted((p for p in session.settings_dir.iterdir()
                   if p.name.startswith("vantrel-report-") and p.name not in besides),
                  key=lambda p: p.stat().st_mtime_ns)


def earlier_reports(session, seconds):
    """Files under the names the reports of the next seconds (local time, as Wine keeps it)
    would have: the program must take the next name of its second and leave them alone."""
    now = time.time()
    names = {time.strftime("vantrel-report-%Y%m%d-%H%M%S.txt", time.localtime(now + s))
             for s in range(seconds)}
    names = {name for name in names if not (session.settings_dir / name).exists()}
    for name in names:
        (session.settings_dir / name).write_bytes(b"an earlier report")
    return names


def test_report_from_tray_and_help_page_holds_everything_but_the_keys(session, dashboards):
    corvanta, wp = dashboards
    port = free_port(socket.SOCK_DGRAM)
    # The WP URL carries its key percent-encoded, as a dashboard may ask; a "Forward to" list
    # into which keys were pasted by mistake puts them in the log, in other forms.
    wp_url = f"{wp.url}/board?key={urllib.parse.quote(WP_KEY, safe='')}"
    query = wp_url[wp_url.index("?") + 1:]
    forward = (f"http://127.0.0.1:1/x?k={percent_lower(WP_KEY)}, {WP_KEY}, "
               f"{urllib.parse.quote_plus(WP_KEY)}, {CV_KEY}")
    session.write_settings(base_settings(
        port, corvanta__enabled=1, corvanta__id=CV_ID, corvanta__api_key=CV_KEY,
        wp__enabled=1, wp__url=wp_url, wp__id=WP_ID, wp__api_key=WP_KEY, wp__interval=30,
        udp__forward=forward))
    app = session.start()
    app.wait_text(LOGGER_STATE, f"Listening on 127.0.0.1:{port}", 15)
    # Saved once, so that settings.ini holds the keys protected, as a user's file does.
    app.save()
    saved = session.read_settings()
    protected = [saved["corvanta"]["api_key"], saved["wp"]["api_key"]]
    assert all(protected) and CV_KEY not in protected and WP_KEY not in protected

    send_udp(port, RADIO)
    corvanta.wait_posts(1, timeout=30)
    wp.wait_posts(1, timeout=30)
    wait_until(lambda: app.last_post_labels() == ["Last post: OK", "Last post: FAILED"], 30,
               message="both posts' results")

    # From the tray menu: the third item.
    app.tray(WM_RBUTTONUP)
    wait_until(lambda: app.probe_raw("menu").returncode == 0, 10, message="the tray menu")
    app.probe("menuchoose", 3)
    first = wait_until(lambda: reports(session), 30, message="the report from the tray")
    assert len(first) == 1
    assert REPORT_NAME.match(first[0].name) and not first[0].name.endswith("-2.txt")
    # From the Help page's button, in a second whose name is taken already.
    app.tab(HELP_PAGE)
    taken = earlier_reports(session, 60)
    app.click(SAVE_REPORT)
    both = wait_until(lambda: reports(session, taken) if len(reports(session, taken)) == 2
                      else None, 30, message="the report from the Help page")
    names = [p.name for p in both]
    assert all(REPORT_NAME.match(name) for name in names), names
    # Its second's name was taken, by a file put there or by the first report.
    assert names[1].endswith("-2.txt"), names
    assert names[1].replace("-2.txt", ".txt") in taken | {names[0]}, names
    assert all((session.settings_dir / name).read_bytes() == b"an earlier report" for name in taken)
    app.wait_text(REPORT_STATUS, lambda text: text in (f"Saved {n} in the log folder" for n in names))
    wait_until(lambda: len(session.wait_log("Diagnostic report saved: ")) == 2, 30,
               message="both reports logged")
    assert app.proc.poll() is None

    pieces = forbidden_pieces([CV_KEY, WP_KEY], protected)
    settings_keys = [(s, k) for s in saved.sections() for k in saved[s]]
    assert len(settings_keys) > 30
    for path in both:
        data = path.read_bytes()
        text = data.decode("utf-8")  # strict: the report is UTF-8
        found = [p for p in pieces if p in data]
        assert not found, (path.name, found)
        at = 0
        for section in SECTIONS:
            at = text.index(section + "\r\n", at)
        for section, key in settings_keys:
            assert f"\r\n{section}.{key} = " in text, (section, key)
        assert f"corvanta.id = ({len(CV_ID)} characters)\r\n" in text
        assert f"wp.id = ({len(WP_ID)} characters)\r\n" in text
        assert f"corvanta.api_key = ({len(CV_KEY)} characters)\r\n" in text
        assert f"wp.api_key = ({len(WP_KEY)} characters)\r\n" in text
        assert f"wp.url = {wp.url}/board?\u2026 ({len(query)} characters)\r\n" in text
        assert CV_ID not in text
        assert f"Version: {VERSION}\r\n" in text
        assert re.search(r"\r\nWindows: \d+\.\d+ build \d+", text)
        assert f"\r\nUDP receiver: Listening on 127.0.0.1:{port}\r\n" in text
        corvanta_posts = text[text.index(SECTIONS[3]):text.index(SECTIONS[4])]
        wp_posts = text[text.index(SECTIONS[4]):text.index(SECTIONS[5])]
        assert re.search(r"\r\n\d{4}-\d\d-\d\d \d\d:\d\d:\d\d  HTTP 200  \d+ ms\r\n", corvanta_posts)
        assert re.search(r"\r\n\d{4}-\d\d-\d\d \d\d:\d\d:\d\d  HTTP 500  \d+ ms\r\n", wp_posts)
        log_lines = text[text.index(SECTIONS[5]):].split("\r\n")[1:-1]
        assert 0 < len(log_lines) <= 300
        assert any(f"  Vantrel {VERSION} started; settings " in line for line in log_lines)
    # The second report holds the first one's log line.
    assert "Diagnostic report saved: " in both[1].read_bytes().decode("utf-8")
    # And its folder was opened: Wine's explorer shows it, titled with the folder's name.
    wait_until(lambda: any(line.split("\t")[1:3] == ["ExplorerWClass", "1"] and
                           line.split("\t", 4)[4] == session.settings_dir.name
                           for line in app.probe("windows").splitlines()),
               message="the report's folder open in a window")
    # Nor does the log, where the mistaken "Forward to" entries were named.
    log = session.log_file.read_bytes()
    assert b"does not forward to" in log
    assert not [p for p in pieces if p in log]
    assert app.exit() == 0
