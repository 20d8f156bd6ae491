"""Every control of every page of the real window: class, id, text, style, client position and
size at 96 and at 144 dpi, the order they were created in, and which of them each tab shows.
Screenshots of every page go to the build directory."""
from urllib.parse import urlparse

import pytest

from harness import BUILD_DIR, SERVICE_URL, VERSION, WineSession, base_settings, free_port, wait_until

SERVICE_HOST = urlparse(SERVICE_URL).hostname

TAB, LABEL, BUTTON, CHECK, EDIT, PASSWORD, NUMBER, COMBO = (
    "tab", "label", "button", "check", "edit", "password", "number", "combo")

WS_CHILD, WS_VISIBLE, WS_TABSTOP, WS_CLIPSIBLINGS, WS_VSCROLL = (
    0x40000000, 0x10000000, 0x00010000, 0x04000000, 0x00200000)
BS_AUTOCHECKBOX, ES_PASSWORD, ES_AUTOHSCROLL, ES_NUMBER = 0x3, 0x20, 0x80, 0x2000
CBS_DROPDOWNLIST = 0x3
WS_EX_CLIENTEDGE = 0x200

# kind: (window class, style without WS_VISIBLE, extended style)
KINDS = {
    TAB: ("SysTabControl32", WS_CHILD | WS_CLIPSIBLINGS, 0),
    LABEL: ("Static", WS_CHILD, 0),
    BUTTON: ("Button", WS_CHILD | WS_TABSTOP, 0),
    CHECK: ("Button", WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX, 0),
    EDIT: ("Edit", WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE),
    PASSWORD: ("Edit", WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD, WS_EX_CLIENTEDGE),
    NUMBER: ("Edit", WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL | ES_NUMBER, WS_EX_CLIENTEDGE),
    # The combo box hands WS_VSCROLL on to its drop-down list, so it is not compared.
    COMBO: ("ComboBox", WS_CHILD | WS_TABSTOP | CBS_DROPDOWNLIST, 0),
}

# (page, kind, id, start text, x, y, width, height) at 96 dpi, in creation order. Page None: the
# tab control and the two buttons below it, visible on every page. Edits and combos show the
# values of SETTINGS below.
UDP_PORT = free_port()
EXPECTED = [
    (None, TAB, 1000, "", 8, 8, 444, 360),
    (0, CHECK, 1050, "Enable posting to " + SERVICE_HOST, 24, 48, 320, 20),
    (0, LABEL, 0, "Server URL", 24, 78, 110, 18),
    (0, LABEL, 0, SERVICE_URL, 150, 78, 280, 18),
    (0, LABEL, 0, "Dashboard ID", 24, 106, 110, 18),
    (0, EDIT, 1051, "CV-17", 150, 104, 140, 22),
    (0, LABEL, 0, "API Key", 24, 134, 110, 18),
    (0, PASSWORD, 1052, "cv-key", 150, 132, 200, 22),
    (0, BUTTON, 1053, "Show", 358, 132, 52, 22),
    (0, LABEL, 0, "Update interval", 24, 162, 110, 18),
    (0, COMBO, 1054, "60 seconds", 150, 160, 120, 220),
    (0, LABEL, 0, "Last post: -", 24, 196, 380, 18),
    (1, CHECK, 1060, "Enable posting to custom WP dashboard", 24, 48, 350, 20),
    (1, LABEL, 0, "Dashboard URL", 24, 78, 110, 18),
    (1, EDIT, 1061, "https://wp.example.org/board", 150, 76, 285, 22),
    (1, LABEL, 0, "Dashboard ID", 24, 106, 110, 18),
    (1, EDIT, 1062, "WP-3", 150, 104, 140, 22),
    (1, LABEL, 0, "API Key", 24, 134, 110, 18),
    (1, PASSWORD, 1063, "wp-key", 150, 132, 200, 22),
    (1, BUTTON, 1064, "Show", 358, 132, 52, 22),
    (1, LABEL, 0, "Update interval", 24, 162, 110, 18),
    (1, COMBO, 1065, "10 seconds", 150, 160, 120, 220),
    (1, LABEL, 0, "Last post: -", 24, 196, 380, 18),
    (2, CHECK, 1014, "Enable UDP receiver (N1MM / Tallow / Brindle / Log4OM)", 24, 48, 420, 20),
    (2, LABEL, 0, "UDP IP", 24, 78, 110, 18),
    (2, EDIT, 1010, "127.0.0.1", 150, 76, 140, 22),
    (2, LABEL, 0, "0.0.0.0  = listen on ALL interfaces (loopback + network broadcasts)",
     24, 102, 430, 16),
    (2, LABEL, 0, "127.0.0.1 = this PC only (loopback \u2014 no network broadcasts)",
     24, 120, 430, 16),
    (2, LABEL, 0, "UDP Port", 24, 146, 110, 18),
    (2, NUMBER, 1011, str(UDP_PORT), 150, 144, 90, 22),
    (2, LABEL, 0, "Stopped", 24, 180, 400, 18),
    (3, CHECK, 1070, "Enable HRD (Ham Radio Deluxe) TCP source", 24, 48, 360, 20),
    (3, LABEL, 0, "HRD host", 24, 78, 110, 18),
    (3, EDIT, 1071, "127.0.0.1", 150, 76, 140, 22),
    (3, LABEL, 0, "HRD port", 24, 106, 110, 18),
    (3, NUMBER, 1072, "7809", 150, 104, 90, 22),
    (3, LABEL, 0, "Poll interval", 24, 134, 110, 18),
    (3, COMBO, 1073, "2 seconds", 150, 132, 120, 220),
    (3, LABEL, 0, "MyCall", 24, 164, 110, 18),
    (3, EDIT, 1074, "QX7KB", 150, 162, 140, 22),
    (3, LABEL, 0, "Operator", 24, 192, 110, 18),
    (3, EDIT, 1075, "QX7OP", 150, 190, 140, 22),
    (3, LABEL, 0, "Disabled", 24, 222, 400, 18),
    (3, LABEL, 0, "HRD gives frequency + mode; MyCall/Operator are typed here.", 24, 244, 400, 18),
]
for row, caption in enumerate(["Freq (MHz)", "Band", "Mode", "Operating", "Last worked", "Contest",
                               "MyCall", "OpCall", "Radio", "Locator", "Location"]):
    EXPECTED.append((4, LABEL, 0, caption, 24, 46 + 24 * row, 110, 18))
    EXPECTED.append((4, LABEL, 0, "-", 150, 46 + 24 * row, 290, 18))
EXPECTED += [
    (5, CHECK, 1030, "Start minimized to system tray", 24, 48, 320, 20),
    (5, CHECK, 1031, "Start automatically when Windows starts", 24, 76, 320, 20),
    (5, LABEL, 0, "Applies at once (no Save needed); stored in Windows.", 40, 96, 400, 18),
    (5, CHECK, 1032, "Test mode (send demo data when no UDP is received)", 24, 122, 400, 20),
    (5, CHECK, 1033, "Check for updates at startup (once a day)", 24, 150, 400, 20),
    (5, LABEL, 0, "Quiet when there is no internet; asks before downloading.", 40, 170, 400, 18),
    (6, LABEL, 0, f"Vantrel  v{VERSION}", 24, 48, 380, 18),
    (6, LABEL, 0, "by QX7KB", 24, 70, 380, 18),
    (6, BUTTON, 1080, "Open " + SERVICE_HOST, 24, 100, 200, 24),
    (6, LABEL, 0, "Updates", 24, 142, 110, 18),
    (6, BUTTON, 1081, "Check for updates now", 24, 164, 200, 24),
    (6, LABEL, 0, "", 24, 196, 400, 18),
    (None, BUTTON, 1040, "Save settings", 250, 378, 110, 26),
    (None, BUTTON, 1041, "Exit", 372, 378, 80, 26),
]

# The UDP receiver stays off so that its label keeps its start text; nothing reaches a network.
SETTINGS = base_settings(
    UDP_PORT, udp__enabled=0, corvanta__id="CV-17", corvanta__api_key="cv-key",
    corvanta__interval=60, wp__url="https://wp.example.org/board", wp__id="WP-3",
    wp__api_key="wp-key", wp__interval=10, hrd__mycall="QX7KB", hrd__operator="QX7OP")


def scaled(value, dpi):
    """MulDiv(value, dpi, 96): rounded to the nearest integer, halves away from zero."""
    return (value * dpi + 48) // 96


def set_log_pixels(session, dpi):
    for key in (r"HKCU\Control Panel\Desktop",
                r"HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts"):
        session.reg("add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f")


@pytest.fixture(scope="module", params=[96, 144], ids=["96dpi", "144dpi"])
def window(request):
    """The program started once per screen resolution, in a prefix of that resolution's own."""
    dpi = request.param
    session = WineSession(f"test_window_layout_{dpi}")
    try:
        set_log_pixels(session, dpi)
        session.write_settings(SETTINGS)
        app = session.start()
        wait_until(app.shown, 30, message="the window to show")
        yield dpi, session, app
    finally:
        session.close()


def test_scaling_rule_examples():
    # The figures that the table below relies on, stated once by hand.
    assert [scaled(v, 144) for v in (8, 444, 360, 250, 378, 110, 26, 45, 23)] == \
        [12, 666, 540, 375, 567, 165, 39, 68, 35]


def test_every_control_in_creation_order(window):
    dpi, _, app = window
    controls = app.children()
    # Tab controls may add helper children of their own (the scroll arrows) as siblings of
    # nothing here: only direct children of the main window are listed.
    assert len(controls) == len(EXPECTED), [(c["cls"], c["id"], c["text"]) for c in controls]
    for actual, (page, kind, cid, text, x, y, w, h) in zip(controls, EXPECTED):
        cls, style, exstyle = KINDS[kind]
        where = f"{kind} {cid} {text!r} at {dpi} dpi"
        assert actual["cls"].lower() == cls.lower(), where
        assert actual["id"] == cid, where
        assert actual["text"] == text, where
        visible_bit = actual["style"] & WS_VISIBLE
        assert bool(visible_bit) == actual["visible"], where
        compared = actual["style"] & ~WS_VISIBLE
        if kind == COMBO:
            compared &= ~WS_VSCROLL
        assert compared == style, f"{where}: style {actual['style']:08x}"
        assert actual["exstyle"] == exstyle, where
        ax, ay, aw, ah = actual["rect"]
        if kind == COMBO:
            # A closed drop-down list shows only its selection field; the created height is
            # that field plus the list below it (give or take the list's border).
            assert (ax, ay, aw) == (scaled(x, dpi), scaled(y, dpi), scaled(w, dpi)), where
            assert 0 < ah < scaled(h, dpi), where
            dx, dy, dw, dh = (int(v) for v in app.probe("droppedrect", cid).split())
            assert (dx, dy, dw) == (ax, ay, aw), where
            assert abs(ah + dh - scaled(h, dpi)) <= scaled(4, dpi), f"{where}: list {dh}"
        else:
            assert (ax, ay, aw, ah) == tuple(scaled(v, dpi) for v in (x, y, w, h)), where


def test_combo_lists_and_selection_by_value(window):
    _, _, app = window
    thirty_up = [(30, "30 seconds"), (60, "60 seconds"), (120, "120 seconds"), (300, "300 seconds")]
    every = [(1, "1 second"), (2, "2 seconds"), (5, "5 seconds"), (10, "10 seconds")] + thirty_up
    assert app.combo(1054) == (1, thirty_up)
    assert app.combo(1065) == (3, every)
    assert app.combo(1073) == (1, every)


def test_start_check_states(window):
    _, _, app = window
    # Corvanta and WP off, UDP off, HRD off, start minimized off, update check off in SETTINGS;
    # start with Windows is not registered in a fresh prefix; test mode never starts checked.
    for cid in (1050, 1060, 1014, 1070, 1030, 1031, 1032, 1033):
        assert app.check(cid) == 0, cid


@pytest.mark.parametrize("page", [1, 2, 3, 4, 5, 6, 0])
def test_tab_shows_only_its_page(window, page):
    dpi, session, app = window
    app.tab(page)
    expected_visible = [p is None or p == page for p, *_ in EXPECTED]

    def visibility():
        flags = [c["visible"] for c in app.children()]
        return flags if flags == expected_visible else None

    wait_until(visibility, 10, message=f"only page {page} to show")
    assert app.probe("curtab").strip() == str(page)
    shot = session.screenshot(BUILD_DIR / "screenshots" / f"page{page}_{dpi}dpi.png")
    assert shot.stat().st_size > 0
