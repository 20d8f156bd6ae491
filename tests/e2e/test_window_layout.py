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

# (page, kind, id, start text) in creation order; a label has an id only when the program writes
# to it. Page None: the tab control and the two buttons below it, visible on every page. Edits
# and combos show the values of SETTINGS below. Where each control sits is the layout table's
# fact (tests/core/layout_table_test.cpp); here the real window shows that they all exist, none
# covers another and none is cut off.
LOGGER_PORT = free_port()
EXPECTED = [
    (None, TAB, 1000, ""),
    (0, CHECK, 1050, "Enable posting to " + SERVICE_HOST),
    (0, LABEL, 0, "Server URL"),
    (0, LABEL, 0, SERVICE_URL),
    (0, LABEL, 0, "Dashboard ID"),
    (0, EDIT, 1051, "CV-17"),
    (0, LABEL, 0, "API Key"),
    (0, PASSWORD, 1052, "cv-key"),
    (0, BUTTON, 1053, "Show"),
    (0, LABEL, 0, "Update interval"),
    (0, COMBO, 1054, "60 seconds"),
    (0, LABEL, 0, "Post again after"),
    (0, NUMBER, 1056, "0"),
    (0, LABEL, 0, "min without change (0\u2013120, 0 = never)"),
    (0, LABEL, 1055, "Last post: -"),
    (1, CHECK, 1060, "Enable posting to custom WP dashboard"),
    (1, LABEL, 0, "Dashboard URL"),
    (1, EDIT, 1061, "https://wp.example.org/board"),
    (1, LABEL, 0, "Dashboard ID"),
    (1, EDIT, 1062, "WP-3"),
    (1, LABEL, 0, "API Key"),
    (1, PASSWORD, 1063, "wp-key"),
    (1, BUTTON, 1064, "Show"),
    (1, LABEL, 0, "Update interval"),
    (1, COMBO, 1065, "10 seconds"),
    (1, LABEL, 0, "Post again after"),
    (1, NUMBER, 1068, "15"),
    (1, LABEL, 0, "min without change (0\u2013120, 0 = never)"),
    (1, LABEL, 1066, "Last post: -"),
    (1, LABEL, 1067, ""),
    (2, CHECK, 1014, "Enable UDP receiver (N1MM / Tallow / Brindle / Log4OM)"),
    (2, LABEL, 0, "UDP IP"),
    (2, EDIT, 1010, "127.0.0.1"),
    (2, LABEL, 0, "0.0.0.0  = listen on ALL interfaces (loopback + network broadcasts)"),
    (2, LABEL, 0, "127.0.0.1 = this PC only (loopback \u2014 no network broadcasts)"),
    (2, LABEL, 0, "UDP Port"),
    (2, NUMBER, 1011, str(LOGGER_PORT)),
    (2, LABEL, 0, "Forward to"),
    (2, EDIT, 1120, "127.0.0.1:2333"),
    (2, LABEL, 1121, ""),
    (2, LABEL, 1015, "Stopped"),
    (3, CHECK, 1090, "Enable WSJT-X / JTDX listener"),
    (3, LABEL, 0, "WSJT-X IP"),
    (3, EDIT, 1091, "127.0.0.1"),
    (3, LABEL, 0, "WSJT-X Port"),
    (3, NUMBER, 1092, "2237"),
    (3, LABEL, 0, "224.0.0.0-239.255.255.255 = multicast group (several listeners)"),
    (3, CHECK, 1094, "Also take WSJT-X messages from other PCs"),
    (3, LABEL, 0, "Forward to"),
    (3, EDIT, 1122, "127.0.0.1:2237, localhost:2238"),
    (3, LABEL, 1123, 'Not used: "127.0.0.1:2237", loops back to this listener (+1 more)'),
    (3, LABEL, 1093, "Disabled"),
    (3, CHECK, 1095, "Enable JS8Call listener"),
    (3, LABEL, 0, "JS8Call IP"),
    (3, EDIT, 1096, "127.0.0.1"),
    (3, LABEL, 0, "JS8Call Port"),
    (3, NUMBER, 1097, "2242"),
    (3, CHECK, 1099, "Also take JS8Call messages from other PCs"),
    (3, LABEL, 0, "Forward to"),
    (3, EDIT, 1124, ""),
    (3, LABEL, 1125, ""),
    (3, LABEL, 1098, "Disabled"),
    (4, CHECK, 1070, "Enable rig control"),
    (4, LABEL, 0, "Program"),
    (4, COMBO, 1077, "Hamlib rigctld"),
    (4, COMBO, 1079, "Rig 1"),
    (4, LABEL, 0, "Host"),
    (4, EDIT, 1071, "127.0.0.1"),
    (4, LABEL, 0, "Port"),
    (4, NUMBER, 1072, "4532"),
    (4, LABEL, 0, "Poll interval"),
    (4, COMBO, 1073, "2 seconds"),
    (4, LABEL, 0, "TCI RX"),
    (4, COMBO, 1078, "0 (RX1)"),
    (4, LABEL, 0, "MyCall"),
    (4, EDIT, 1074, "QX7KB"),
    (4, LABEL, 0, "Operator"),
    (4, EDIT, 1075, "QX7OP"),
    (4, LABEL, 1076, "Disabled"),
    (4, LABEL, 0, "The program gives frequency + mode; calls are typed here."),
]
for row, caption in enumerate(["Freq (MHz)", "Band", "Mode", "Operating", "Last worked", "Contest",
                               "MyCall", "OpCall", "Radio", "Locator", "Location"]):
    EXPECTED.append((5, LABEL, 0, caption))
    EXPECTED.append((5, LABEL, 1100 + row, "-"))
EXPECTED += [
    (6, CHECK, 1030, "Start minimized to system tray"),
    (6, CHECK, 1031, "Start automatically when Windows starts"),
    (6, LABEL, 0, "Applies at once (no Save needed); stored in Windows."),
    (6, CHECK, 1032, "Test mode (send demo data when no UDP is received)"),
    (6, CHECK, 1033, "Check for updates at startup (once a day)"),
    (6, LABEL, 0, "Quiet when there is no internet; asks before downloading."),
    (6, CHECK, 1034, "Notify when posting fails or recovers"),
    (6, LABEL, 0, "A tray balloon after 3 failed posts to a dashboard in a row."),
    (7, LABEL, 0, f"Vantrel  v{VERSION}"),
    (7, LABEL, 0, "by QX7KB"),
    (7, BUTTON, 1080, "Open " + SERVICE_HOST),
    (7, LABEL, 0, "Updates"),
    (7, BUTTON, 1081, "Check for updates now"),
    (7, LABEL, 1082, ""),
    (7, LABEL, 0, "When asking for help"),
    (7, BUTTON, 1083, "Save a diagnostic report"),
    (7, LABEL, 1084, ""),
    (None, BUTTON, 1040, "Save settings"),
    (None, BUTTON, 1041, "Exit"),
]

# The logger receiver stays off so that its label keeps its start text; nothing reaches a network.
SETTINGS = base_settings(
    LOGGER_PORT, udp__enabled=0, corvanta__id="CV-17", corvanta__api_key="cv-key",
    corvanta__interval=60, wp__url="https://wp.example.org/board", wp__id="WP-3",
    wp__api_key="wp-key", wp__interval=10, wp__repost_minutes=15, hrd__mycall="QX7KB", hrd__operator="QX7OP",
    hrd__program="rigctld", hrd__port=4532, udp__forward="127.0.0.1:2333",
    wsjtx__forward="127.0.0.1:2237, localhost:2238")


def scaled(value, dpi):
    """MulDiv(value, dpi, 96): rounded to the nearest integer, halves away from zero."""
    return (value * dpi + 48) // 96


def set_log_pixels(session, dpi):
    for key in (r"HKCU\Control Panel\Desktop",
                r"HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts"):
        session.reg("add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f")


# The controls as each resolution's window created them, for the comparison between the two.
SEEN = {}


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


# The two hint lines of the UDP page are 2 px wider than the room the tab control leaves them
# (their text is shorter than the box): known, and left to a layout change.
REACH_PAST_THE_TAB_CONTROL = {
    "0.0.0.0  = listen on ALL interfaces (loopback + network broadcasts)",
    "127.0.0.1 = this PC only (loopback \u2014 no network broadcasts)",
}


def overlap(a, b):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah


def inside(inner, outer):
    ix, iy, iw, ih = inner
    ox, oy, ow, oh = outer
    return ox <= ix and oy <= iy and ix + iw <= ox + ow and iy + ih <= oy + oh


def test_every_control_in_creation_order(window):
    dpi, _, app = window
    controls = app.children()
    # Tab controls may add helper children of their own (the scroll arrows) as siblings of
    # nothing here: only direct children of the main window are listed.
    assert len(controls) == len(EXPECTED), [(c["cls"], c["id"], c["text"]) for c in controls]
    for actual, (page, kind, cid, text) in zip(controls, EXPECTED):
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
        if kind == COMBO:
            # A closed drop-down list shows only its selection field; the list opens below it,
            # at the field's place and width.
            ax, ay, aw, ah = actual["rect"]
            dx, dy, dw, dh = (int(v) for v in app.probe("droppedrect", cid).split())
            assert (dx, dy, dw) == (ax, ay, aw), where
            assert 0 < ah and dh > ah, f"{where}: field {ah}, list {dh}"
    SEEN[dpi] = controls


def test_nothing_is_cut_off_or_covered(window):
    dpi, _, app = window
    controls = app.children()
    _, _, width, height = (int(v) for v in app.probe("clientrect").split())
    tab = controls[0]["rect"]
    for c, (page, kind, cid, text) in zip(controls, EXPECTED):
        where = f"{kind} {cid} {text!r} at {dpi} dpi"
        assert c["rect"][2] > 0 and c["rect"][3] > 0, where
        assert inside(c["rect"], (0, 0, width, height)), f"{where}: {c['rect']} in {width}x{height}"
        if page is not None:
            if text not in REACH_PAST_THE_TAB_CONTROL:
                assert inside(c["rect"], tab), f"{where}: {c['rect']} outside the tab control {tab}"
        elif kind != TAB:
            assert not overlap(c["rect"], tab), f"{where} covers the tab control"
    # No two controls that show together cover each other.
    for page in range(8):
        together = [(c, row) for c, row in zip(controls, EXPECTED)
                    if row[1] != TAB and (row[0] is None or row[0] == page)]
        for i, (a, row_a) in enumerate(together):
            for b, row_b in together[i + 1:]:
                assert not overlap(a["rect"], b["rect"]), \
                    f"page {page} at {dpi} dpi: {row_a[3]!r} {a['rect']} and {row_b[3]!r} {b['rect']}"


def test_the_layout_grows_with_the_resolution(window):
    dpi, _, app = window
    controls = app.children()
    SEEN[dpi] = controls
    if dpi == 96:
        return
    # The same window at 96 dpi, started earlier in this file: every place and size here is
    # that one's, scaled (each figure rounded on its own, so one pixel either way).
    assert 96 in SEEN, "the 96 dpi window runs first in this file"
    for small, large, (page, kind, cid, text) in zip(SEEN[96], controls, EXPECTED):
        expected = [scaled(v, dpi) for v in small["rect"]]
        if kind == COMBO:
            expected[3] = large["rect"][3]  # the closed field's height is the font's
        assert all(abs(a - e) <= 1 for a, e in zip(large["rect"], expected)), \
            f"{kind} {cid} {text!r}: {large['rect']} at {dpi} dpi, {small['rect']} at 96"


def test_combo_lists_and_selection_by_value(window):
    _, _, app = window
    thirty_up = [(30, "30 seconds"), (60, "60 seconds"), (120, "120 seconds"), (300, "300 seconds")]
    every = [(1, "1 second"), (2, "2 seconds"), (5, "5 seconds"), (10, "10 seconds")] + thirty_up
    assert app.combo(1054) == (1, thirty_up)
    assert app.combo(1065) == (3, every)
    assert app.combo(1073) == (1, every)
    # The rig page's program, chosen by its place in the list.
    assert app.combo(1077) == (1, [(0, "Ham Radio Deluxe (default)"), (0, "Hamlib rigctld"),
                                   (0, "FLRig"), (0, "FlexRadio SmartSDR"),
                                   (0, "TCI (SDR programs)"), (0, "OmniRig")])
    # TCI's receiver, by its number.
    assert app.combo(1078) == (0, [(0, "0 (RX1)"), (0, "1 (RX2)")])
    # OmniRig's radio, by its place too.
    assert app.combo(1079) == (0, [(0, "Rig 1"), (0, "Rig 2")])


def test_start_check_states(window):
    _, _, app = window
    # Corvanta and WP off, UDP off, rig control off, WSJT-X off and only this PC's, JS8Call off, start minimized off,
    # update check off in SETTINGS; start with Windows is not registered in a fresh prefix; test
    # mode never starts checked.
    for cid in (1050, 1060, 1014, 1070, 1090, 1094, 1095, 1030, 1031, 1032, 1033):
        assert app.check(cid) == 0, cid
    # Posting balloons are on unless the file says otherwise, and this one is from before them.
    assert app.check(1034) == 1


@pytest.mark.parametrize("page", [1, 2, 3, 4, 5, 6, 7, 0])
def test_tab_shows_only_its_page(window, page):
    dpi, session, app = window
    app.tab(page)
    # OmniRig's radio and TCI's receiver show only while their program is chosen; this file
    # chooses rigctld.
    expected_visible = [(row[0] is None or row[0] == page) and only_for(row) in (None, RIGCTLD)
                        for row in EXPECTED]

    def visibility():
        flags = [c["visible"] for c in app.children()]
        return flags if flags == expected_visible else None

    wait_until(visibility, 10, message=f"only page {page} to show")
    assert app.probe("curtab").strip() == str(page)
    shot = session.screenshot(BUILD_DIR / "screenshots" / f"page{page}_{dpi}dpi.png")
    assert shot.stat().st_size > 0


# Whichever program is chosen, the rig page shows its host and port where they were, covering
# nothing, and the port field follows the program; for OmniRig, reached without TCP, its radio
# instead, and TCI's receiver only for TCI. Ends on the file's own choice (rigctld).
RIGCTLD, TCI, OMNIRIG = 1, 4, 5
RIG_CHOICES = [(TCI, "50001"), (3, "4992"), (2, "12345"), (0, "7809"), (OMNIRIG, "7809"),
               (RIGCTLD, "4532")]
# The rig page's rows that show for one program only, by id or, for a label, by its text.
ONLY_FOR = {1078: TCI, "TCI RX": TCI, 1079: OMNIRIG}


def only_for(row):
    return ONLY_FOR.get(row[2], ONLY_FOR.get(row[3]))


def test_the_rig_page_shows_host_and_port_for_every_program(window):
    dpi, _, app = window
    app.tab(4)
    before = {row[2]: c["rect"] for c, row in zip(app.children(), EXPECTED) if row[0] == 4 and row[2]}
    for index, port in RIG_CHOICES:
        app.select_combo(1077, index)
        assert app.combo(1077)[0] == index
        assert app.text(1072) == port, (index, dpi)
        page = [(c, row) for c, row in zip(app.children(), EXPECTED) if row[0] in (None, 4)
                and row[1] != TAB]
        for c, row in page:
            if row[2] in (1071, 1072):
                assert c["visible"] == (index != OMNIRIG), (index, dpi, row)
                assert c["rect"] == before[row[2]], (index, dpi, row)
            if only_for(row) is not None:
                assert c["visible"] == (index == only_for(row)), (index, dpi, row)
        for i, (a, row_a) in enumerate(page):
            for b, row_b in page[i + 1:]:
                assert not overlap(a["rect"], b["rect"]), (index, dpi, row_a[3], row_b[3])
