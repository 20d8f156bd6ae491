"""A Kenwood TS-2000 behind a pseudo-terminal, so that FLRig's own TS-2000 driver has a radio on
a serial path: it answers the CAT commands that driver sends at start and in its poll (FA; FB;
MD; IF; SM0; AC; SL; SH; and a few more) from a radio state that the test turns as an operator
turns the dial, and takes the driver's set commands into that state.

Every command received is recorded, so that a test can show what the driver asked, and which
of those this radio does not know: those go unanswered, and the driver's own time-out ends its
wait for them."""
import os
import select
import threading
import time
import tty

# What the radio answers to the queries of the driver's start and poll that no dashboard field
# carries (meter, gains, filters, noise blanker and the like): fixed readings in the TS-2000's
# own formats, so that the driver's poll never waits out its time-out on them.
FIXED = {"SM0": "SM00005;", "AC": "AC000;", "ID": "ID019;", "PS": "PS1;", "AI": "AI0;",
         "AG0": "AG0100;", "RG": "RG255;", "SQ0": "SQ0000;", "MG": "MG050;", "PC": "PC100;",
         "NB": "NB0;", "NR": "NR0;", "NT": "NT0;", "BC": "BC0;", "PA": "PA00;", "RA": "RA0000;",
         "RL": "RL00;", "FW": "FW0000;",
         # Menu 012, which the driver reads at start and sets back when it exits.
         "EX0120000": "EX01200000;"}
# The commands whose set form (the name with a value) the radio takes without an answer.
TAKEN = {text[:2] for text in FIXED} | {"RM"}

# The TS-2000's mode digits (MD command and the IF answer) and the names FLRig shows for them.
MODES = {"LSB": "1", "USB": "2", "CW": "3", "FM": "4", "AM": "5", "FSK": "6", "CW-R": "7", "FSK-R": "9"}


class KenwoodTs2000:
    def __init__(self, hertz=14074000, mode="USB"):
        self.lock = threading.Lock()
        self.vfo_a = hertz
        self.vfo_b = hertz
        self.mode = MODES[mode]
        self.receive_vfo = "0"
        self.transmit_vfo = "0"
        self.low_cut = "03"
        self.high_cut = "08"
        self.commands = []
        self.unanswered = []
        self.master, self.slave = os.openpty()
        # Raw from the start: the driver sets its own line settings when it opens the port, and
        # nothing may be echoed or held for a line end before it does.
        tty.setraw(self.slave)
        # The emulator keeps the slave open too, so that the master reads no end of file while
        # the driver has the port closed (between its attempts, or before it starts).
        self.path = os.ttyname(self.slave)
        self._stop = threading.Event()
        self.thread = threading.Thread(target=self._serve, name="TS-2000 emulator", daemon=True)
        self.thread.start()

    # -- what the test does to the radio -------------------------------------------------
    def tune(self, hertz=None, mode=None):
        """The operator turns the main dial or presses a mode key."""
        with self.lock:
            if hertz is not None:
                if self.receive_vfo == "1":
                    self.vfo_b = hertz
                else:
                    self.vfo_a = hertz
            if mode is not None:
                self.mode = MODES[mode]

    def received(self):
        with self.lock:
            return list(self.commands)

    def count(self, command):
        with self.lock:
            return self.commands.count(command)

    def close(self):
        self._stop.set()
        self.thread.join(timeout=10)
        for fd in (self.master, self.slave):
            try:
                os.close(fd)
            except OSError:
                pass

    # -- the radio's side of the port ----------------------------------------------------
    def _serve(self):
        pending = b""
        while not self._stop.is_set():
            ready, _, _ = select.select([self.master], [], [], 0.2)
            if not ready:
                continue
            try:
                data = os.read(self.master, 4096)
            except OSError:
                time.sleep(0.1)
                continue
            pending += data
            while b";" in pending:
                command, pending = pending.split(b";", 1)
                text = command.decode("ascii", "replace").strip()
                reply = self._answer(text)
                if reply:
                    os.write(self.master, reply.encode("ascii"))

    def _answer(self, text):
        with self.lock:
            self.commands.append(text)
            name, value = text[:2], text[2:]
            if name in ("FA", "FB"):
                if value:
                    if value.isdigit():
                        setattr(self, "vfo_a" if name == "FA" else "vfo_b", int(value))
                    return ""
                return f"{name}{self.vfo_a if name == 'FA' else self.vfo_b:011d};"
            if name == "MD":
                if value:
                    if value in MODES.values():
                        self.mode = value
                    return ""
                return f"MD{self.mode};"
            if name == "IF":
                return self._information()
            if name in ("FR", "FT"):
                if value:
                    if name == "FR":
                        self.receive_vfo = self.transmit_vfo = value
                    else:
                        self.transmit_vfo = value
                    return ""
                return f"{name}{self.receive_vfo if name == 'FR' else self.transmit_vfo};"
            if name in ("SL", "SH"):
                if value:
                    setattr(self, "low_cut" if name == "SL" else "high_cut", value)
                    return ""
                return f"{name}{self.low_cut if name == 'SL' else self.high_cut};"
            if text in FIXED:
                return FIXED[text]
            if value and name in TAKEN:
                return ""  # a set this radio takes without an answer, as the real one does
            self.unanswered.append(text)
            return ""

    def _information(self):
        """The IF answer: frequency, step, RIT/XIT, memory, transmit, mode, VFO, scan, split,
        tone and shift, 38 characters with its semicolon."""
        hertz = self.vfo_b if self.receive_vfo == "1" else self.vfo_a
        split = "1" if self.receive_vfo != self.transmit_vfo else "0"
        return (f"IF{hertz:011d}     +0000" + "0" + "0" + "0" + "00" + "0" + self.mode +
                self.receive_vfo + "0" + split + "0" + "00" + "0" + ";")
