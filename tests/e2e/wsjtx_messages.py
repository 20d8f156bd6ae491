"""WSJT-X UDP messages as WSJT-X writes them (a big-endian Qt data stream: magic, schema, type,
the sender's id, then the type's fields in their published order), for the end-to-end tests and
the benchmarks."""
import struct

MAGIC = 0xADBCCBDA
HEARTBEAT, STATUS, QSO_LOGGED, CLOSE = 0, 1, 5, 6


def text(value):
    """A Qt byte array: a 32-bit length and UTF-8 bytes; None is the null text."""
    if value is None:
        return struct.pack(">I", 0xFFFFFFFF)
    data = value.encode("utf-8")
    return struct.pack(">I", len(data)) + data


def header(kind, sender="WSJT-X", schema=2, magic=MAGIC):
    return struct.pack(">III", magic, schema, kind) + text(sender)


def heartbeat(sender="WSJT-X", version="2.6.1", revision="d1b7a0", schema=2):
    return header(HEARTBEAT, sender, schema) + struct.pack(">I", 3) + text(version) + text(revision)


def status(dial=14074000, mode="FT8", dx_call=None, de_call="QX7KB", de_grid="JO62", tx_message=None,
           sender="WSJT-X", schema=2):
    """Every Status field, as WSJT-X 2.6.1 sends them (null where it sends no text)."""
    return (header(STATUS, sender, schema)
            + struct.pack(">Q", dial) + text(mode) + text(dx_call) + text("-15") + text(mode)
            + struct.pack(">???II", False, False, False, 1500, 1500)
            + text(de_call) + text(de_grid) + text(None)
            + struct.pack(">?", False) + text(None) + struct.pack(">?B", False, 0)
            + struct.pack(">II", 0xFFFFFFFF, 0xFFFFFFFF) + text("Default") + text(tx_message))


def _date_time(julian_day=2461026, milliseconds=43_200_000):
    return struct.pack(">qIB", julian_day, milliseconds, 1)  # UTC


def qso_logged(dx_call, sender="WSJT-X", schema=2):
    return (header(QSO_LOGGED, sender, schema)
            + _date_time() + text(dx_call) + text("JO51") + struct.pack(">Q", 14074000)
            + text("FT8") + text("-10") + text("-12") + text("100") + text("") + text("")
            + _date_time() + text("") + text("QX7KB") + text("JO62") + text("") + text("")
            + text(""))


def close(sender="WSJT-X", schema=2):
    return header(CLOSE, sender, schema)
