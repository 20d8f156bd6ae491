"""Drives the real Vantrel.exe under Wine the way the world does: UDP datagrams to its port,
loopback HTTP servers that receive its posts, its settings file, dump files and registry, and
its window controls read and driven from another process by the probe tool."""
import configparser
import datetime
import getpass
import http.server
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
from pathlib import Path

BUILD_DIR = Path(os.environ.get("VANTREL_BUILD_DIR", Path(__file__).resolve().parents[2] / "build"))
EXE = os.environ.get("VANTREL_EXE", str(BUILD_DIR / "Vantrel.exe"))
PROBE = os.environ.get("VANTREL_PROBE", str(BUILD_DIR / "vantrel_probe.exe"))
ADD_ROOT_CERT = os.environ.get("VANTREL_ADD_ROOT_CERT", str(BUILD_DIR / "vantrel_add_root_cert.exe"))
SERVICE_URL = os.environ.get("VANTREL_SERVICE_URL", "http://127.0.0.1:18080")
SERVICE_PORT = int(SERVICE_URL.rsplit(":", 1)[1].split("/")[0])
TEMPLATE_PREFIX = BUILD_DIR / "wine" / "template-prefix"


def _program_version():
    """The version the program under test was built with: the build's generated header, which
    comes from project(VERSION) in CMakeLists.txt, or that line itself without a build."""
    header = BUILD_DIR / "generated" / "vantrel_version.h"
    if header.exists():
        match = re.search(r'#define VANTREL_VERSION_TEXT "([^"]+)"', header.read_text())
        if match:
            return match.group(1)
    cmake = (Path(__file__).resolve().parents[2] / "CMakeLists.txt").read_text()
    return re.search(r"project\(Vantrel VERSION ([0-9.]+)", cmake).group(1)


VERSION = _program_version()

# Control ids.
TAB, LOGGER_IP, LOGGER_PORT, LOGGER_ENABLE = 1000, 1010, 1011, 1014
START_MINIMIZED, START_WITH_WINDOWS, DEMO_SOURCE, UPDATE_CHECK = 1030, 1031, 1032, 1033
NOTIFY_POSTING = 1034  # "Notify when posting fails or recovers"
SAVE, EXIT = 1040, 1041
CV_ENABLE, CV_ID, CV_KEY, CV_SHOW, CV_INTERVAL = 1050, 1051, 1052, 1053, 1054
WP_ENABLE, WP_URL, WP_ID, WP_KEY, WP_SHOW, WP_INTERVAL = 1060, 1061, 1062, 1063, 1064, 1065
RIG_ENABLE, RIG_HOST, RIG_PORT, RIG_INTERVAL, RIG_MYCALL, RIG_OPERATOR = 1070, 1071, 1072, 1073, 1074, 1075
RIG_PROGRAM = 1077  # the rig page's program choice: 0 HRD, 1 rigctld, 2 FLRig, 3 FlexRadio, 4 TCI,
                    # 5 OmniRig
RIG_OMNIRIG = 1079  # OmniRig's radio: 0 Rig 1, 1 Rig 2
OPEN_SERVICE, CHECK_UPDATES = 1080, 1081
WSJTX_ENABLE, WSJTX_IP, WSJTX_PORT, WSJTX_STATE = 1090, 1091, 1092, 1093
WSJTX_OTHER_PCS = 1094
JS8CALL_OTHER_PCS = 1099  # its box beside the JS8Call listener's group, as WSJT-X's is beside its own
# Each UDP listener's "Forward to" field and the line under it that names the entries not used.
LOGGER_FORWARD, LOGGER_FORWARD_CHECK = 1120, 1121
WSJTX_FORWARD, WSJTX_FORWARD_CHECK = 1122, 1123
JS8CALL_FORWARD, JS8CALL_FORWARD_CHECK = 1124, 1125
# The labels the program writes while it runs. The rig page's state label is one, whichever
# program it polls.
LOGGER_STATE, RIG_STATE, UPDATE_STATUS = 1015, 1076, 1082
CV_LAST_POST, WP_LAST_POST, WP_CLEAR_TEXT = 1055, 1066, 1067
CV_REPOST, WP_REPOST = 1056, 1068  # each dashboard's "Post again after N minutes" field
SAVE_REPORT, REPORT_STATUS = 1083, 1084  # the Help page's diagnostic report button and line
LIVE_VALUE_FIRST = 1100  # the Live Status page's value labels, one id a row in row order
IDOK, IDCANCEL, IDYES, IDNO = 1, 2, 6, 7
WM_LBUTTONDBLCLK, WM_RBUTTONUP = 0x0203, 0x0205


# How long a wait for something that is quick on an idle machine (a label, a text, a log line,
# a state reached) may take on a loaded two-core one: the one time-out for such waits, rather
# than a figure chosen file by file. It only bounds how long a failure takes to show.
BUSY_MACHINE_SECONDS = 45.0

LOG_LINE = re.compile(r"^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})  (.*)$")


def wait_until(predicate, timeout=BUSY_MACHINE_SECONDS, interval=0.1, message="condition"):
    """Polls predicate until it returns a true value; returns that value or raises."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        last = predicate()
        if last:
            return last
        if time.monotonic() >= deadline:
            raise AssertionError(f"timed out after {timeout}s waiting for {message} (last: {last!r})")
        time.sleep(interval)


def free_port(kind=socket.SOCK_STREAM):
    with socket.socket(socket.AF_INET, kind) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def send_udp(port, data, host="127.0.0.1"):
    if isinstance(data, str):
        data = data.encode("utf-8")
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.sendto(data, (host, port))


# Program images are only ever read, never rewritten in place, so a session links them to the
# template's instead of copying them: some 690 MB a session that a CI machine's disk may not have.
# Everything else (registry files, win.ini, the user's folders) is a copy of the session's own.
_IMAGE_SUFFIXES = {".dll", ".exe", ".sys", ".drv", ".nls", ".ocx", ".acm", ".cpl", ".tlb", ".ds",
                   ".msstyles", ".com"}


def _link_or_copy(src, dst):
    if Path(src).suffix.lower() in _IMAGE_SUFFIXES:
        try:
            os.link(src, dst)
            return dst
        except OSError:
            pass
    return shutil.copy2(src, dst)


class WineSession:
    """One X display and one Wine prefix for a test file; every process it starts is ended."""

    def __init__(self, name, dpi=None):
        self.root = BUILD_DIR / "e2e" / name
        shutil.rmtree(self.root, ignore_errors=True)
        self.root.mkdir(parents=True)
        self.prefix = self.root / "prefix"
        self.xvfb = None
        self.display = None
        self.processes = []
        self._start_display()
        self._make_prefix()
        self._start_wineserver()
        if dpi:
            self.set_dpi(dpi)

    # -- environment ---------------------------------------------------------------------
    def env(self):
        env = dict(os.environ)
        env.update(WINEPREFIX=str(self.prefix), WINEDEBUG="-all", WINEARCH="win64",
                   WINEDLLOVERRIDES="mscoree,mshtml=", DISPLAY=self.display)
        return env

    def _start_display(self):
        self.xvfb, self.display = start_xvfb()

    def _make_prefix(self):
        if TEMPLATE_PREFIX.joinpath("system.reg").exists():
            shutil.copytree(TEMPLATE_PREFIX, self.prefix, symlinks=True, copy_function=_link_or_copy)
        else:
            self.prefix.mkdir(parents=True)
            subprocess.run(["wineboot", "-i"], env=self.env(), stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=300)
            subprocess.run(["wineserver", "-w"], env=self.env(), timeout=300)

    def _start_wineserver(self):
        # Start the prefix's server and services once, detached from any captured output:
        # a service started by a later probe would otherwise inherit the probe's pipes.
        subprocess.run(["wineserver", "-p"], env=self.env(), stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        subprocess.run(["wine", "cmd", "/c", "exit"], env=self.env(), stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)

    def close(self):
        for proc in self.processes:
            if proc.poll() is None:
                proc.kill()
                try:
                    proc.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    pass
        subprocess.run(["wineserver", "-k"], env=self.env(), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60)
        if self.xvfb and self.xvfb.poll() is None:
            self.xvfb.send_signal(signal.SIGTERM)
            try:
                self.xvfb.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()

    # -- files and registry --------------------------------------------------------------
    @property
    def user_dir(self):
        return self.prefix / "drive_c" / "users" / getpass.getuser()

    @property
    def settings_dir(self):
        return self.user_dir / "AppData" / "Roaming" / "Vantrel"

    @property
    def settings_file(self):
        return self.settings_dir / "settings.ini"

    def clean_settings(self):
        shutil.rmtree(self.settings_dir, ignore_errors=True)

    def write_settings(self, sections):
        """sections: {"udp": {"port": 5000}, ...} written as an INI file, or raw text."""
        self.settings_dir.mkdir(parents=True, exist_ok=True)
        if isinstance(sections, (str, bytes)):
            data = sections.encode("latin-1") if isinstance(sections, str) else sections
            self.settings_file.write_bytes(data)
            return
        lines = []
        for section, keys in sections.items():
            lines.append(f"[{section}]")
            lines.extend(f"{k}={v}" for k, v in keys.items())
        self.settings_file.write_text("\r\n".join(lines) + "\r\n", encoding="latin-1")

    def settings_text(self, path=None):
        """The settings file's text: UTF-16 when it starts with its byte-order mark (as the
        program writes it), otherwise the single-byte text an older version wrote."""
        # A save puts a whole new file in place, but the release test also reads files that the
        # installer or an older version writes in place; the text counts once two reads a
        # moment apart agree.
        path = Path(path or self.settings_file)
        data = path.read_bytes()
        for _ in range(40):
            time.sleep(0.05)
            again = path.read_bytes()
            if again == data:
                break
            data = again
        return data.decode("utf-16") if data.startswith(b"\xff\xfe") else data.decode("latin-1")

    def read_settings(self):
        parser = configparser.RawConfigParser(strict=False, interpolation=None)
        parser.read_string(self.settings_text())
        return parser

    @property
    def log_file(self):
        return self.settings_dir / "vantrel.log"

    def log_events(self):
        """The diagnostics log as (time, message) pairs in order; time is the line's local-time
        stamp as seconds since the epoch, comparable with time.time() on this machine."""
        if not self.log_file.exists():
            return []
        events = []
        for line in self.log_file.read_bytes().decode("utf-8", "replace").split("\r\n")[:-1]:
            match = LOG_LINE.match(line)
            if match:
                stamp = datetime.datetime.strptime(match.group(1), "%Y-%m-%d %H:%M:%S.%f")
                events.append((stamp.timestamp(), match.group(2)))
        return events

    def wait_log(self, predicate, timeout=30, message="a log line"):
        """Waits until a logged message satisfies predicate (a text it starts with, or a
        callable); returns the (time, message) pairs of every such line."""
        test = predicate if callable(predicate) else (lambda m: m.startswith(predicate))
        return wait_until(lambda: [e for e in self.log_events() if test(e[1])], timeout,
                          message=message)

    def dump(self, name):
        path = self.settings_dir / name
        return path.read_bytes() if path.exists() else None

    def wine(self, *args, timeout=60, check=True):
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            result = subprocess.run(["wine", *args], env=self.env(), stdin=subprocess.DEVNULL,
                                    stdout=out, stderr=err, timeout=timeout, check=check)
            out.seek(0)
            err.seek(0)
            result.stdout, result.stderr = out.read(), err.read()
        return result

    def reg(self, *args, check=True):
        """Runs wine's reg tool; returns its output as text."""
        result = self.wine("reg", *args, check=False)
        if check and result.returncode != 0:
            raise AssertionError(f"reg {args} failed: {result.stderr!r}")
        return result.stdout.decode("utf-8", "replace")

    def set_dpi(self, dpi):
        for key in (r"HKCU\Control Panel\Desktop",
                    r"HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts"):
            self.reg("add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f")

    # -- the program ---------------------------------------------------------------------
    def start(self, wait_window=True, timeout=60, exe=EXE):
        proc = subprocess.Popen(["wine", str(exe)], env=self.env(), cwd=str(self.root),
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(proc)
        app = App(self, proc)
        if wait_window:
            wait_until(lambda: app.probe_rc("ready") == 0 or proc.poll() is not None, timeout,
                       message="the main window")
            if proc.poll() is not None:
                # The log's last lines say why (a window that could not be created, a setting
                # refused), which the exit code alone cannot.
                tail = [message for _, message in self.log_events()[-5:]]
                raise AssertionError(f"Vantrel exited early with {proc.returncode}; "
                                     f"the log ends with {tail}")
        return app

    def screenshot(self, path):
        path = Path(path)
        path.parent.mkdir(parents=True, exist_ok=True)
        subprocess.run(["import", "-display", self.display, "-window", "root", str(path)],
                       check=True, timeout=60)
        return path


class App:
    """One running Vantrel.exe and the probe commands that drive it."""

    def __init__(self, session, proc):
        self.session = session
        self.proc = proc

    def probe_raw(self, *args, timeout=30):
        # Output through files, never a pipe that a stray Wine service could keep open. A
        # probe that Wine itself failed to start (rarely, while another Wine process of the
        # prefix starts or ends) is run again; its own answers are 0, 1 (usage), 2 (no such
        # window or control) and 3 (the window did not answer a message: a hung window, whose
        # empty text or unticked box must not pass for an answer).
        for attempt in range(3):
            with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
                result = subprocess.run(["wine", PROBE, *[str(a) for a in args]],
                                        env=self.session.env(), stdin=subprocess.DEVNULL,
                                        stdout=out, stderr=err, timeout=timeout)
                out.seek(0)
                err.seek(0)
                result.stdout, result.stderr = out.read(), err.read()
            if result.returncode in (0, 2, 3) or (result.returncode == 1 and b"commands:" in result.stderr):
                return result
            time.sleep(0.2)
        return result
    def probe_rc(self, *args):
        return self.probe_raw(*args).returncode

    def probe(self, *args):
        result = self.probe_raw(*args)
        if result.returncode != 0:
            raise AssertionError(f"probe {args} failed with {result.returncode}: {result.stderr[-400:]!r}")
        return result.stdout.decode("utf-8").replace("\r\n", "\n")

    # Reading.
    def text(self, control_id):
        return unescape(self.probe("text", control_id).rstrip("\n"))

    def check(self, control_id):
        return int(self.probe("check", control_id))

    def visible(self, control_id):
        return self.probe("visible", control_id).strip() == "1"

    def rect(self, control_id):
        return tuple(int(v) for v in self.probe("rect", control_id).split())

    def shown(self):
        return self.probe("shown").strip() == "1"

    def title(self):
        return unescape(self.probe("title").rstrip("\n"))

    def children(self):
        """Every control in creation order: dicts of hwnd, cls, id, visible, rect, style, exstyle, text."""
        out = []
        for line in self.probe("children").splitlines():
            hwnd, cls, cid, vis, rect, style, exstyle, text = line.split("\t", 7)
            out.append(dict(hwnd=int(hwnd), cls=cls, id=int(cid), visible=vis == "1",
                            rect=tuple(int(v) for v in rect.split()), style=int(style, 16),
                            exstyle=int(exstyle, 16), text=unescape(text)))
        return out

    # The Live Status rows' fields, in row order.
    LIVE_FIELDS = ("freq", "band", "mode", "op_status", "call", "contestname", "mycall", "opcall",
                   "radio", "locator", "location")

    def texts(self, *control_ids):
        """The texts of these controls, read in one pass over the controls."""
        by_id = {c["id"]: c["text"] for c in self.children()}
        missing = [i for i in control_ids if i not in by_id]
        if missing:
            raise AssertionError(f"no control with id {missing}")
        return [by_id[i] for i in control_ids]

    def live_status(self):
        """The Live Status page's values by field name, read in one pass over the controls."""
        ids = [LIVE_VALUE_FIRST + row for row in range(len(self.LIVE_FIELDS))]
        return dict(zip(self.LIVE_FIELDS, self.texts(*ids)))

    def last_post_labels(self):
        """The Corvanta and the WP page's last-post labels, in that order."""
        return self.texts(CV_LAST_POST, WP_LAST_POST)

    def combo(self, control_id):
        lines = self.probe("combo", control_id).splitlines()
        selected = int(lines[0].split("\t")[1])
        items = [(int(d), unescape(t)) for d, t in (line.split("\t", 1) for line in lines[1:])]
        return selected, items

    def tray_icon_count(self):
        """Icons in Wine's own notification area (its stand-alone tray window)."""
        for line in self.probe("windows").splitlines():
            pid, cls, visible, children, title = line.split("\t", 4)
            if cls == "__winex11_standalone_tray":
                return int(children) if visible == "1" else 0
        return 0

    def password_char(self, control_id):
        return int(self.probe("passwordchar", control_id))

    def dialogs(self):
        """Open dialogs of the program: list of dicts with title and controls."""
        result = []
        for line in self.probe("dialogs").splitlines():
            if line.startswith("dialog\t"):
                result.append(dict(title=unescape(line.split("\t", 1)[1]), controls=[]))
            elif result:
                hwnd, cls, cid, vis, rect, style, exstyle, text = line.split("\t", 7)
                result[-1]["controls"].append(dict(cls=cls, id=int(cid), visible=vis == "1",
                                                   text=unescape(text)))
        return result

    def wait_dialog(self, title=None, timeout=15):
        def find():
            for d in self.dialogs():
                if title is None or d["title"] == title:
                    return d
            return None
        return wait_until(find, timeout, message=f"dialog {title!r}")

    def dialog_text(self, dialog):
        return "\n".join(c["text"] for c in dialog["controls"] if c["cls"].lower() == "static" and c["text"])

    # Driving.
    def click(self, control_id):
        self.probe("click", control_id)

    def send_click(self, control_id):
        """Clicks and returns once the program has handled the click (not for Save or Exit,
        whose handlers wait for a box to be answered)."""
        self.probe("sendclick", control_id)

    def watch_text(self, control_id, seconds, changes=1000, bracketed=False):
        """The texts the control showed over the next seconds, sampled inside one probe
        process: a list of (seconds since the watch began, text), one per change; bracketed,
        (first seen, sampled before, text): the change came between those two times."""
        out = self.probe_raw("watch", control_id, seconds, changes, timeout=seconds + 60)
        if out.returncode != 0:
            raise AssertionError(f"watch failed with {out.returncode}")
        result = []
        for line in out.stdout.decode("utf-8").replace("\r\n", "\n").splitlines():
            ms, before, text = line.split("\t", 2)
            seen = (int(ms) / 1000.0, int(before) / 1000.0) if bracketed else (int(ms) / 1000.0,)
            result.append(seen + (unescape(text),))
        return result

    def set_text(self, control_id, text):
        self.probe("settext", control_id, text)

    def tab(self, index):
        self.probe("tab", index)

    def select_combo(self, control_id, index):
        self.probe("comboselect", control_id, index)

    def dialog_command(self, button_id):
        self.probe("dlgcommand", button_id)

    def dialog_click(self, control_id):
        self.probe("dlgclick", control_id)

    def tray(self, mouse_message):
        self.probe("tray", mouse_message)

    def close_window(self):
        self.probe("close")

    def minimize(self):
        self.probe("minimize")

    def save(self):
        """Presses "Save settings" and dismisses the confirmation box."""
        self.click(SAVE)
        box = self.wait_dialog("Vantrel")
        assert "Settings saved." in self.dialog_text(box)
        self.dialog_command(IDOK)
        wait_until(lambda: not self.dialogs(), 10, message="the box to close")

    def exit(self, timeout=30):
        """Exit through the button and the confirmation; returns the exit code."""
        self.click(EXIT)
        self.wait_dialog("Exit Vantrel")
        self.dialog_command(IDYES)
        return self.proc.wait(timeout=timeout)

    def wait_text(self, control_id, expected, timeout=BUSY_MACHINE_SECONDS):
        """Waits until the control's text is expected (or, with a callable, satisfies it);
        returns that text."""
        def matches():
            text = self.text(control_id)
            # In a tuple, so that an expected empty text counts as found.
            return (text,) if (expected(text) if callable(expected) else text == expected) else None
        return wait_until(matches, timeout, message=f"control {control_id} to read {expected!r}")[0]


def unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            nxt = text[i + 1]
            out.append({"n": "\n", "r": "\r", "t": "\t", "\\": "\\"}.get(nxt, nxt))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


class Dashboard:
    """A loopback HTTP server that records every request and answers with a chosen status;
    with a server-side TLS context it is an https server named "localhost". It closes each
    connection after its reply unless keep_alive is set, which keeps it open for the next
    request (HTTP/1.1 keep-alive). attempts() counts the connections it accepted, connections()
    those it went on to serve (for TLS: those whose handshake completed)."""

    # A fixed port (the built-in service address) may still be held for a moment by another
    # test run on this machine: the server waits this long for it rather than fail.
    PORT_WAIT = 120

    def __init__(self, port=0, status=200, body=b"ok", tls=None, host="127.0.0.1",
                 keep_alive=False):
        self.requests = []
        self.status = status
        self.body = body
        self.keep_alive = keep_alive
        self.tls = tls
        self._attempts = 0
        self._accepted = 0
        self.lock = threading.Lock()
        self.arrived = threading.Condition(self.lock)
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def setup(self):
                if owner.tls is not None:
                    # On the connection's own thread, so that a client that never finishes its
                    # handshake holds only that thread, and for at most 10 s.
                    self.request.settimeout(10)
                    self.request.do_handshake()
                    self.request.settimeout(None)
                super().setup()
                with owner.lock:
                    owner._accepted += 1

            def _answer(self):
                length = int(self.headers.get("Content-Length") or 0)
                data = self.rfile.read(length) if length else b""
                with owner.lock:
                    owner.requests.append(dict(method=self.command, path=self.path, body=data,
                                               headers=dict(self.headers), time=time.monotonic()))
                    status, body = owner.status, owner.body
                    owner.arrived.notify_all()
                payload = body(self.path) if callable(body) else body
                if isinstance(status, int):
                    code = status
                else:
                    code = status(self.path)
                self.send_response(code)
                self.send_header("Content-Length", str(len(payload)))
                self.send_header("Content-Type", "application/json")
                if not owner.keep_alive:
                    self.send_header("Connection", "close")
                self.end_headers()
                self.wfile.write(payload)
                self.wfile.flush()
                self.close_connection = not owner.keep_alive

            do_POST = _answer
            do_GET = _answer

            def log_message(self, *args):
                pass

        class Server(http.server.ThreadingHTTPServer):
            daemon_threads = True

            def get_request(self):
                sock, address = self.socket.accept()
                with owner.lock:
                    owner._attempts += 1
                if owner.tls is None:
                    return sock, address
                return owner.tls.wrap_socket(sock, server_side=True,
                                             do_handshake_on_connect=False), address

            def handle_error(self, request, client_address):
                # A refused handshake or a connection the client dropped is the client's
                # answer, not a fault of this server.
                if not isinstance(sys.exc_info()[1], OSError):
                    super().handle_error(request, client_address)

        deadline = time.monotonic() + (self.PORT_WAIT if port else 0)
        while True:
            try:
                self.server = Server((host, port), Handler)
                break
            except OSError:
                if time.monotonic() >= deadline:
                    raise
                time.sleep(1)
        self.port = self.server.server_address[1]
        self.url = (f"http://{host}:{self.port}" if tls is None
                    else f"https://localhost:{self.port}")
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def received(self, method=None):
        """The requests so far, or those of one method."""
        with self.lock:
            return [r for r in self.requests if method is None or r["method"] == method]

    def posts(self):
        return self.received("POST")

    def attempts(self):
        with self.lock:
            return self._attempts

    def connections(self):
        with self.lock:
            return self._accepted

    def handshakes(self):
        """TLS handshakes completed on the server side, resumed sessions included."""
        return self.tls.session_stats()["accept_good"] if self.tls is not None else 0

    def wait_posts(self, count, timeout=15):
        deadline = time.monotonic() + timeout
        with self.lock:
            while len([r for r in self.requests if r["method"] == "POST"]) < count:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"expected {count} posts, got {len(self.requests)}")
                self.arrived.wait(left)
            return [r for r in self.requests if r["method"] == "POST"]

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def start_xvfb():
    """A virtual X display of its own: returns its process and its name (":N")."""
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
        pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as f:
        number = f.readline().strip()
    if not number:
        xvfb.kill()
        xvfb.wait()
        raise RuntimeError("Xvfb did not start")
    return xvfb, ":" + number


def start_qt_program(program, home, config, display):
    """Starts a Qt program that Debian packages (JS8Call, JTDX) as a peer under the test's X
    display, in a process group of its own and, where one can be made, an IPC namespace of its
    own: such programs leave children and shared memory behind, which ending the group cleans up.
    Returns the process and the file its output goes to."""
    env = dict(os.environ, HOME=str(home), TMPDIR=str(home / "tmp"), XDG_CONFIG_HOME=str(config),
               DISPLAY=display, QT_QPA_PLATFORM="xcb")
    for name in ("XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS", "PULSE_SERVER"):
        env.pop(name, None)
    command = [program]
    if subprocess.run(["unshare", "--ipc", "true"], stdin=subprocess.DEVNULL,
                      stderr=subprocess.DEVNULL).returncode == 0:
        command = ["unshare", "--ipc", *command]
    output = open(home / f"{program}.out", "wb")
    proc = subprocess.Popen(command, env=env, cwd=str(home), start_new_session=True,
                            stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT)
    return proc, output


def stop_qt_program(proc, output):
    """Ends what start_qt_program started, its whole group, asking first."""
    for sig, wait in ((signal.SIGTERM, 15), (signal.SIGKILL, 10)):
        try:
            os.killpg(proc.pid, sig)
        except ProcessLookupError:
            break
        try:
            proc.wait(timeout=wait)
            break
        except subprocess.TimeoutExpired:
            continue
    output.close()


def form_fields(body):
    """The posted form as an ordered list of (key, raw value) pairs, undecoded."""
    return [tuple(part.split("=", 1)) for part in body.decode("ascii").split("&")]


def post_fields(post):
    """A post's form values, decoded."""
    return {k: urllib.parse.unquote_plus(v) for k, v in form_fields(post["body"])}


def first_post(dashboard, since, timeout=BUSY_MACHINE_SECONDS, **wanted):
    """The values of the first post after since (a monotonic stamp) that carries all of wanted,
    and when it came."""
    def match():
        for post in dashboard.posts():
            values = post_fields(post)
            if post["time"] > since and all(values.get(k) == v for k, v in wanted.items()):
                return values, post["time"]
        return None
    return wait_until(match, timeout, message=f"a post with {wanted}")


def wait_post(dashboard, timeout=BUSY_MACHINE_SECONDS, **wanted):
    """The values of the newest post that carries all of wanted, once one has come."""
    def match():
        for post in reversed(dashboard.posts()):
            values = post_fields(post)
            if all(values.get(k) == v for k, v in wanted.items()):
                return values
        return None
    return wait_until(match, timeout, message=f"a post with {wanted}")


def base_settings(udp_port, **overrides):
    """A settings file with the dashboards off, the logger receiver on a loopback port, no update check."""
    sections = {
        "corvanta": {"enabled": 0, "id": "", "api_key": "", "interval": 30},
        "wp": {"enabled": 0, "url": "https://dashboard.example.com", "id": "", "api_key": "", "interval": 30},
        "udp": {"enabled": 1, "ip": "127.0.0.1", "port": udp_port},
        "app": {"start_minimized": 0, "update_check": 0, "update_last": "", "update_skip": ""},
        "hrd": {"enabled": 0, "host": "127.0.0.1", "port": 7809, "interval": 2, "mycall": "", "operator": ""},
    }
    for key, value in overrides.items():
        section, name = key.split("__", 1)
        sections.setdefault(section, {})[name] = value
    return sections


class SilentServer:
    """A loopback TCP server that accepts every connection and never answers: a dashboard or
    update service that hangs."""

    def __init__(self, port=0):
        self.sock = socket.create_server(("127.0.0.1", port))
        self.sock.settimeout(0.2)
        self.port = self.sock.getsockname()[1]
        self.url = f"http://127.0.0.1:{self.port}"
        self.connections = []
        self.accept_times = []
        self.lock = threading.Lock()
        self.stopped = False
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        while not self.stopped:
            try:
                conn, _ = self.sock.accept()
            except (socket.timeout, OSError):
                continue
            with self.lock:
                self.connections.append(conn)
                self.accept_times.append(time.monotonic())

    def accepted(self):
        with self.lock:
            return len(self.connections)

    def close(self):
        self.stopped = True
        self.thread.join(timeout=5)
        self.sock.close()
        with self.lock:
            for conn in self.connections:
                conn.close()
