"""WSJT-X's message_aggregator as a peer of the end-to-end tests: a Qt program that decodes the
WSJT-X protocol and prints nothing of it. Each sender gets a window of its own, titled with its id,
its address and its version, whose status bar shows its dial frequency ("QRG: 10.138 000"). The
test reads the titles from the X server and the status bar from the window's picture, with
Tesseract, on an X display of its own, so that no other program's window covers it.

(Its accessibility interface would give the texts themselves, but Debian's Qt 5.15 registers with
the accessibility bus before its connection to that bus is up, so it is seldom seen there.)

It listens on port 2237 on every interface: the port is a field of its window, 2237 at start, with
no option and no settings file. Run it only in a network of the test's own."""
import re
import shutil
import signal
import socket
import subprocess
from pathlib import Path

from harness import BUSY_MACHINE_SECONDS, start_qt_program, start_xvfb, stop_qt_program, wait_until

PORT = 2237
PROGRAMS = {"message_aggregator": "wsjtx", "xwininfo": "x11-utils", "xwd": "x11-apps",
            "convert": "imagemagick", "tesseract": "tesseract-ocr"}
WINDOW_LINE = re.compile(r'^\s*(0x[0-9a-f]+) "(.*)": \(')


def missing():
    """What this machine lacks to run it, or None."""
    for program, package in PROGRAMS.items():
        if not shutil.which(program):
            return f"{program} is not installed (Debian package {package}, scripts/deps.sh)"
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
        try:
            probe.bind(("", PORT))
        except OSError:
            return f"UDP port {PORT} is taken here"
    return None


class MessageAggregator:
    def __init__(self, folder):
        self.home = Path(folder) / "message_aggregator"
        (self.home / "tmp").mkdir(parents=True, exist_ok=True)
        self.xvfb, self.display = start_xvfb()
        self.proc = self.output = None
        try:
            self.proc, self.output = start_qt_program("message_aggregator", self.home,
                                                      self.home / "config", self.display)
            wait_until(self._listening, BUSY_MACHINE_SECONDS, message="message_aggregator listening")
        except BaseException:
            self.close()
            raise

    def _listening(self):
        if self.proc.poll() is not None:
            raise AssertionError(f"message_aggregator ended with {self.proc.returncode}: "
                                 f"{(self.home / 'message_aggregator.out').read_bytes()!r}")
        shown = subprocess.run(["ss", "-u", "-l", "-n", "-H", f"sport = :{PORT}"],
                               capture_output=True, text=True, timeout=30).stdout
        return shown.strip()

    def windows(self):
        """(X window id, title) of each of its windows that has a title."""
        tree = subprocess.run(["xwininfo", "-root", "-tree", "-display", self.display],
                              capture_output=True, text=True, timeout=30).stdout
        return [m.groups() for m in map(WINDOW_LINE.match, tree.splitlines()) if m]

    def sender_windows(self, sender):
        return [(wid, title) for wid, title in self.windows() if title.startswith(f"{sender}(")]

    def wait_sender_window(self, sender, keep_alive):
        """The window it opened for that sender id: (X window id, title). It closes a sender's
        window 15 s after the sender's last datagram, as WSJT-X sends a Heartbeat every 15 s:
        keep_alive, called before each look, is to send one as that sender."""
        def shown():
            keep_alive()
            return self.sender_windows(sender)
        return wait_until(shown, BUSY_MACHINE_SECONDS, interval=0.5,
                          message=f"message_aggregator's window for {sender}")[0]

    def read(self, wid):
        """The text Tesseract reads in that window's picture, enlarged and grey for it."""
        dump, picture = self.home / "window.xwd", self.home / "window.png"
        subprocess.run(["xwd", "-silent", "-display", self.display, "-id", wid, "-out", str(dump)],
                       check=True, capture_output=True, timeout=60)
        subprocess.run(["convert", f"xwd:{dump}", "-resize", "300%", "-colorspace", "Gray",
                        str(picture)], check=True, capture_output=True, timeout=60)
        return subprocess.run(["tesseract", str(picture), "-", "--psm", "11"],
                              check=True, capture_output=True, text=True, timeout=120).stdout

    def wait_shows(self, wid, pattern, keep_alive):
        """Waits until the window's text matches the pattern (a regular expression); the last text
        read is in the failure's message. keep_alive as for wait_sender_window."""
        last = [""]

        def shown():
            keep_alive()
            last[0] = self.read(wid)
            return re.search(pattern, last[0])
        try:
            return wait_until(shown, BUSY_MACHINE_SECONDS, interval=1.0,
                              message=f"message_aggregator's window to show {pattern!r}")
        except AssertionError as failure:
            raise AssertionError(f"{failure}; it reads {last[0]!r}") from None

    def close(self):
        if self.proc:
            stop_qt_program(self.proc, self.output)
        if self.xvfb.poll() is None:
            self.xvfb.send_signal(signal.SIGTERM)
            try:
                self.xvfb.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
                self.xvfb.wait()
