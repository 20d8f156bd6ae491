"""The JS8Call listener: the real JS8Call, its radio Hamlib's dummy behind rigctld, reaches the
dashboard through Vantrel when the radio's frequency changes and when a contact is logged in it;
what is no JS8Call message (cut
short, nested too deep, too long, of the wrong types, of a type it does not use) changes nothing;
its settings load, save and bind as the other listeners' do."""
import ctypes
import ctypes.util
import json
import re
import shutil
import socket
import subprocess
import time
import urllib.parse
from pathlib import Path

import pytest

from harness import (BUSY_MACHINE_SECONDS, base_settings, form_fields, free_port, send_udp,
                     start_qt_program, stop_qt_program, wait_until)
from test_rigctld import RealRigctld

JS8CALL_ENABLE, JS8CALL_IP, JS8CALL_PORT, JS8CALL_STATE = 1095, 1096, 1097, 1098
WSJTX_PAGE = 3
DASH = "\u2014"


def settings_for(dashboard, port, enabled=1, interval=300, **overrides):
    # The logger receiver stays on beside it, as an operator with a logger runs it.
    sections = base_settings(free_port(socket.SOCK_DGRAM), wp__enabled=1, wp__url=dashboard.url,
                             wp__id="station", wp__api_key="k", wp__interval=interval, **overrides)
    sections["js8call"] = {"enabled": enabled, "ip": "127.0.0.1", "port": port,
                           **sections.get("js8call", {})}
    return sections


def posted(post):
    fields = {k: urllib.parse.unquote_plus(v) for k, v in form_fields(post["body"])}
    return {k: fields.get(k) for k in ("freq", "band", "mode", "mycall", "call", "app", "radio")}


def start_listening(session, dashboard, **kwargs):
    port = free_port(socket.SOCK_DGRAM)
    session.write_settings(settings_for(dashboard, port, **kwargs))
    app = session.start()
    app.wait_text(JS8CALL_STATE, f"Listening on 127.0.0.1:{port}", 20)
    return app, port


def message(kind, value="", **params):
    """A datagram as JS8Call writes it: compact JSON, keys in order, params first."""
    return json.dumps({"params": params, "type": kind, "value": value},
                      separators=(",", ":"), sort_keys=True).encode()


def rig_freq(dial, band="40m", offset=1500):
    return message("RIG.FREQ", BAND=band, DIAL=dial, FREQ=dial + offset, OFFSET=offset, _ID=-1)


def ping(version="2.2.0"):
    return message("PING", NAME="JS8Call", UTC=1765963270000, VERSION=version, _ID=-1)


FIXTURES = Path(__file__).resolve().parents[1] / "fixtures" / "js8call-2.2.0"


def log_qso(call):
    """The LOG.QSO the real JS8Call sent (tests/fixtures/js8call-2.2.0), for another call."""
    recorded = json.loads((FIXTURES / "log-qso.json").read_text())
    recorded["params"]["CALL"] = call
    recorded["value"] = recorded["value"].replace("<call:5>QX7AB", f"<call:{len(call)}>{call}")
    return json.dumps(recorded, separators=(",", ":"), sort_keys=True).encode()


# -- The real JS8Call --------------------------------------------------------------------------


# JS8Call needs a sound device that exists: ALSA's null device behind a plug (which takes any
# format), listed under a name of its own and as the default, so that no error box opens.
ASOUNDRC = """pcm.!default {
    type plug
    slave.pcm "vantrelnullsink"
    hint.description "Null"
}
pcm.vantrelnull {
    type plug
    slave.pcm "vantrelnullsink"
    hint {
        show on
        description "Vantrel null"
    }
}
pcm.vantrelnullsink {
    type null
}
"""


class XTest:
    """Clicks and key presses on an X display through the XTest extension, as an operator's
    mouse and keyboard would make them."""

    def __init__(self, display):
        self.x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
        self.t = ctypes.cdll.LoadLibrary(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.x.XStringToKeysym.restype = ctypes.c_ulong
        self.x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.t.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                                ctypes.c_int, ctypes.c_ulong]
        self.t.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.t.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x.XOpenDisplay(display.encode())
        assert self.display, f"cannot open display {display}"

    def close(self):
        self.x.XCloseDisplay(self.display)

    def click(self, x, y):
        self.t.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.x.XFlush(self.display)
        time.sleep(0.2)
        for press in (1, 0):
            self.t.XTestFakeButtonEvent(self.display, 1, press, 0)
            self.x.XFlush(self.display)
            time.sleep(0.1)

    def _key(self, name, shift=False):
        code = self.x.XKeysymToKeycode(self.display, self.x.XStringToKeysym(name.encode()))
        shift_code = self.x.XKeysymToKeycode(self.display, self.x.XStringToKeysym(b"Shift_L"))
        if shift:
            self.t.XTestFakeKeyEvent(self.display, shift_code, 1, 0)
        self.t.XTestFakeKeyEvent(self.display, code, 1, 0)
        self.t.XTestFakeKeyEvent(self.display, code, 0, 0)
        if shift:
            self.t.XTestFakeKeyEvent(self.display, shift_code, 0, 0)
        self.x.XFlush(self.display)
        time.sleep(0.05)

    def type(self, text):
        for ch in text:
            assert ch.isalnum(), ch
            self._key(ch, shift=ch.isupper())


def viewable_window(display, matches):
    """The first viewable top window whose title matches, as (x, y) of its top left corner on
    the screen (from xwininfo); None when there is none."""
    tree = subprocess.run(["xwininfo", "-display", display, "-root", "-tree"], capture_output=True,
                          text=True, timeout=30, check=True).stdout
    for line in tree.splitlines():
        match = re.match(r'\s*(0x[0-9a-f]+) "([^"]*)".*\s\+(-?\d+)\+(-?\d+)\s*$', line)
        if not match or not matches(match.group(2)):
            continue
        info = subprocess.run(["xwininfo", "-display", display, "-id", match.group(1)],
                              capture_output=True, text=True, timeout=30).stdout
        if "IsViewable" in info:
            return int(match.group(3)), int(match.group(4))
    return None


class RealJs8call:
    """JS8Call from a HOME of its own, on the session's display, sending its UDP API to
    udp_port, its radio the rigctld on rig_port. Its lock file lives in TMPDIR, which is its own
    too; it runs in a process group (and, where one can be made, an IPC namespace) of its own,
    since a killed JS8Call leaves its decoder child and shared memory behind."""

    def __init__(self, session, udp_port, rig_port):
        if not shutil.which("js8call"):
            pytest.fail("js8call is not installed (Debian package js8call, scripts/deps.sh)")
        self.display = session.display
        self.home = session.root / "js8call-home"
        shutil.rmtree(self.home, ignore_errors=True)
        config = self.home / ".config"
        config.mkdir(parents=True)
        (self.home / "tmp").mkdir()
        (self.home / ".asoundrc").write_text(ASOUNDRC)
        (config / "JS8Call.ini").write_text("\n".join([
            "[Configuration]",
            "MyCall=QX7KB",
            "MyGrid=JO62",
            "SoundInName=vantrelnull",
            "SoundOutName=vantrelnull",
            "NotificationSoundOutName=vantrelnull",
            "Rig=Hamlib NET rigctl",
            f"CATNetworkPort=127.0.0.1:{rig_port}",
            "UDPEnabled=true",
            "UDPServer=127.0.0.1",
            f"UDPServerPort={udp_port}",
            "AcceptUDPRequests=false",
            "TCPEnabled=false",
            "",
        ]))
        self.proc, self.output = start_qt_program("js8call", self.home, config, session.display)

    def _main_window(self):
        return viewable_window(self.display, lambda t: t.startswith("JS8Call de") and "Log QSO" not in t)

    def _log_dialog(self):
        return viewable_window(self.display, lambda t: t.endswith(" - Log QSO"))

    def log_qso(self, call):
        """What an operator does to log a contact: LOG, the contact's call typed into the dialog,
        "Add to Log". The places are those of JS8Call 2.2.0's windows at their own size, where no
        window manager moves them."""
        xtest = XTest(self.display)
        try:
            x, y = wait_until(self._main_window, 60, message="JS8Call's main window")
            xtest.click(x + 728, y + 111)
            x, y = wait_until(self._log_dialog, 30, message="the Log QSO dialog")
            xtest.click(x + 320, y + 59)
            xtest.type(call)
            xtest.click(x + 453, y + 426)
            wait_until(lambda: self._log_dialog() is None, 30, message="the Log QSO dialog to close")
        finally:
            xtest.close()

    def close(self):
        stop_qt_program(self.proc, self.output)


def test_the_real_js8call_reaches_the_dashboard_through_a_dummy_radio(session, dashboard):
    rig = RealRigctld()
    js8 = None
    try:
        rig.rigctl("F", "7078000")
        # Posted every second while something new arrives: a frequency change alone is news.
        app, port = start_listening(session, dashboard, interval=1)
        js8 = RealJs8call(session, port, rig.port)

        def post_with(**wanted):
            def match():
                return any(all(posted(p)[k] == v for k, v in wanted.items()) for p in dashboard.posts())
            wait_until(match, 90, interval=0.5, message=f"a post with {wanted}")

        post_with(freq="7.078", band="40m", mode="JS8", app="JS8Call", radio="JS8Call")
        app.wait_text(JS8CALL_STATE, lambda t: t.startswith("Heard JS8Call"), BUSY_MACHINE_SECONDS)

        # The radio changed by another program: JS8Call follows it, and so does the dashboard.
        rig.rigctl("F", "14078000")
        post_with(freq="14.078", band="20m", mode="JS8")
        wait_until(lambda: app.live_status()["freq"] == "14.078", 15, message="14.078 on the Live Status page")

        # A contact logged in JS8Call: its call is the one worked last; the rest stays.
        js8.log_qso("QX7AB")
        post_with(call="QX7AB", freq="14.078", band="20m", mode="JS8")

        # Its PING names it with its version (every 15 s).
        app.wait_text(JS8CALL_STATE, lambda t: t.startswith("Heard JS8Call 2."), 60)
        heard = session.wait_log("JS8Call listener heard JS8Call")
        assert " from 127.0.0.1:" in heard[0][1]
        assert not [m for _, m in session.log_events() if m.startswith("JS8Call listener ignored")]
        assert app.exit() == 0
    finally:
        if js8:
            js8.close()
        rig.close()


# -- What is no JS8Call message ----------------------------------------------------------------

def deep(levels):
    """A RIG.FREQ whose params hold arrays nested so that the whole has this many levels."""
    inner = "0"
    for _ in range(levels - 2):
        inner = f"[{inner}]"
    return (b'{"params":{"BAND":"20m","DIAL":14078000,"x":' + inner.encode() +
            b'},"type":"RIG.FREQ","value":""}')


def long_message(size):
    """A RIG.FREQ of exactly size bytes, padded in its value."""
    head = b'{"params":{"BAND":"20m","DIAL":14078000},"type":"RIG.FREQ","value":"'
    return head + b"x" * (size - len(head) - 2) + b'"}'


GOOD = rig_freq(14078000, "20m")
# Each would have changed the frequency or the call, had it been taken.
GARBAGE = [
    *(GOOD[:n] for n in (1, 10, len(GOOD) // 2, len(GOOD) - 1)),     # cut short
    log_qso("QX7BAD")[:-3],
    deep(9),                                                          # nested one level too deep
    b"[" * 5000 + b"]" * 5000,
    long_message(16 * 1024 + 1),                                      # over 16 KiB
    b'{"params":{"BAND":"20m","DIAL":"14078000"},"type":"RIG.FREQ"}',  # wrong types
    b'{"params":{"DIAL":14078000},"type":7}',
    b'{"params":[14078000],"type":"RIG.FREQ"}',
    b'{"params":{"CALL":["QX7BAD"]},"type":"LOG.QSO"}',
    b'{"params":{"DIAL":14078000,"CALL":"QX7BAD"},"type":"RX.SPOT"}',  # a type it does not use
    b'{"params":{"DIAL":14078000},"type":"rig.freq"}',
    b'{"params":{"DIAL":14078000},"TYPE":"RIG.FREQ"}',
    b'{params:{DIAL:14078000},type:"RIG.FREQ"}',                       # no JSON at all
    b"<RadioInfo><Freq>1407800</Freq></RadioInfo>",
    b"\xff" * 3000,
    b"",
]


def post_for(dashboard, call):
    """The post that first carried this call; waits for it."""
    def found():
        return next((posted(p) for p in dashboard.posts() if posted(p)["call"] == call), None)
    return wait_until(found, BUSY_MACHINE_SECONDS, message=f"a post with {call}")


def test_what_is_no_js8call_message_changes_nothing(session, dashboard):
    app, port = start_listening(session, dashboard)
    send_udp(port, ping())
    app.wait_text(JS8CALL_STATE, "Heard JS8Call 2.2.0")
    send_udp(port, rig_freq(7078000))
    send_udp(port, log_qso("QX7AB"))
    first = post_for(dashboard, "QX7AB")
    assert first == {"freq": "7.078", "band": "40m", "mode": "JS8", "mycall": "", "call": "QX7AB",
                     "app": "JS8Call", "radio": "JS8Call"}
    before = len(dashboard.posts())

    for data in GARBAGE:
        send_udp(port, data)
    # Then a good one: if anything above had been taken, this post would show it.
    send_udp(port, log_qso("QX7OK"))
    assert post_for(dashboard, "QX7OK") == {**first, "call": "QX7OK"}
    # The window has read the good one's status, and with it any line the bad ones changed.
    wait_until(lambda: app.live_status()["call"] == "QX7OK", 10, message="QX7OK on the Live Status page")
    assert app.text(JS8CALL_STATE) == "Heard JS8Call 2.2.0"
    # A last good one, after everything above: a post the bad ones caused would come before
    # its post, and anything they changed would show in it.
    send_udp(port, log_qso("QX7SEN"))
    assert post_for(dashboard, "QX7SEN") == {**first, "call": "QX7SEN"}
    assert [posted(p)["call"] for p in dashboard.posts()[before:]] == ["QX7OK", "QX7SEN"]
    assert app.text(JS8CALL_STATE) == "Heard JS8Call 2.2.0"
    # One line for the first datagram that is no message, not one for each.
    session.wait_log("JS8Call listener ignored")
    ignored = [m for _, m in session.log_events() if m.startswith("JS8Call listener ignored")]
    assert len(ignored) == 1, ignored

    # The limits themselves are read: eight levels, and exactly 16 KiB.
    send_udp(port, deep(8))
    send_udp(port, long_message(16 * 1024))
    send_udp(port, log_qso("QX7END"))
    last = post_for(dashboard, "QX7END")
    assert (last["freq"], last["band"], last["call"]) == ("14.078", "20m", "QX7END")
    assert app.exit() == 0


def test_dial_zero_keeps_the_frequency_and_a_ping_posts_nothing(session, dashboard):
    app, port = start_listening(session, dashboard)
    send_udp(port, rig_freq(7078000))
    send_udp(port, log_qso("QX7AB"))
    post_for(dashboard, "QX7AB")
    # As JS8Call sends while its radio has not answered: the frequency and band stay.
    send_udp(port, rig_freq(0, band=""))
    send_udp(port, ping("2.3.0"))
    app.wait_text(JS8CALL_STATE, "Heard JS8Call 2.3.0")
    send_udp(port, log_qso("QX7CD"))
    second = post_for(dashboard, "QX7CD")
    assert (second["freq"], second["band"], second["mode"]) == ("7.078", "40m", "JS8")
    assert app.exit() == 0


# -- Settings ------------------------------------------------------------------------------------

def test_settings_load_save_and_a_taken_port(session, dashboard):
    # A file from before the listener: it shows its defaults, off.
    session.write_settings(base_settings(free_port(socket.SOCK_DGRAM)))
    app = session.start()
    assert (app.check(JS8CALL_ENABLE), app.text(JS8CALL_IP), app.text(JS8CALL_PORT),
            app.text(JS8CALL_STATE)) == (0, "127.0.0.1", "2242", "Disabled")

    # Ticked on a port another program holds: the line says so, and the log why.
    port = free_port(socket.SOCK_DGRAM)
    holder = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    holder.bind(("127.0.0.1", port))
    try:
        app.tab(WSJTX_PAGE)
        app.click(JS8CALL_ENABLE)
        wait_until(lambda: app.check(JS8CALL_ENABLE) == 1, 10, message="the box ticked")
        app.set_text(JS8CALL_PORT, str(port))
        app.save()
        app.wait_text(JS8CALL_STATE, f"Error: cannot bind 127.0.0.1:{port}", 20)
        session.wait_log(f"JS8Call listener on 127.0.0.1:{port} not started: cannot bind")
    finally:
        holder.close()
    saved = session.read_settings()
    assert dict(saved["js8call"]) == {"enabled": "1", "ip": "127.0.0.1", "port": str(port),
                                      "forward": "", "other_pcs": "0"}
    text = session.settings_text()
    assert text.index("[wsjtx]") < text.index("[js8call]")

    # A Save starts it afresh on the port now free; unticked and saved, it lets go of it.
    app.save()
    app.wait_text(JS8CALL_STATE, f"Listening on 127.0.0.1:{port}", 20)
    send_udp(port, ping())
    app.wait_text(JS8CALL_STATE, "Heard JS8Call 2.2.0")
    app.click(JS8CALL_ENABLE)
    app.save()
    app.wait_text(JS8CALL_STATE, "Disabled")
    session.wait_log("JS8Call listener stopped")
    again = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    again.bind(("127.0.0.1", port))
    again.close()
    assert session.read_settings()["js8call"]["enabled"] == "0"
    assert app.exit() == 0
