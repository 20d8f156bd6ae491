"""Screenshots of every page of the real window for docs/user-guide.md, at 96 dpi, cropped to
the window's client area, with an operator's example data. Run through scripts/user-guide-screenshots.sh,
which builds the program with its built-in service URL first."""
import subprocess
import sys
import time
from pathlib import Path

import wsjtx_messages as wsjtx
from harness import (CV_ID, CV_KEY, CV_LAST_POST, WP_KEY, WSJTX_STATE, WineSession, base_settings,
                     send_udp, wait_until)

OUT = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2] / "docs" / "images"
LOGGER_PORT = 12060

PAGES = ["corvanta", "wp", "udp", "wsjtx", "rig", "live", "application", "help"]
WSJTX_PORT = 2237
JS8CALL_PORT, JS8CALL_STATE = 2242, 1098
# JS8Call's PING, as it sends one every 15 seconds.
JS8CALL_PING = (b'{"params":{"NAME":"JS8Call","UTC":1765963270000,"VERSION":"2.2.0","_ID":-1},'
                b'"type":"PING","value":""}')

RADIO = (b'<?xml version="1.0" encoding="utf-8"?>\r\n<RadioInfo><app>N1MM</app>'
         b"<StationName>SHACK-PC</StationName><RadioNr>1</RadioNr><Freq>1407400</Freq>"
         b"<TXFreq>1407400</TXFreq><Mode>USB</Mode><MyCall>QX7KB</MyCall><OpCall>QX7KB</OpCall>"
         b"<IsRunning>True</IsRunning><RadioName>IC-7300</RadioName><call></call>"
         b"<contestname>CQ-WW-SSB</contestname></RadioInfo>")
CONTACT = (b"<contactinfo><app>N1MM</app><contestname>CQ-WW-SSB</contestname><mycall>QX7KB</mycall>"
           b"<operator>QX7KB</operator><call>DL1ABC</call><band>20</band><mode>USB</mode>"
           b"<gridsquare>JO62</gridsquare></contactinfo>")


def settings():
    s = base_settings(LOGGER_PORT, corvanta__enabled=1, corvanta__id="QX7KB-HOME", wp__enabled=1,
                      wp__url="https://dashboard.example.com", wp__id="qx7kb", udp__ip="0.0.0.0",
                      hrd__enabled=1, hrd__program="rigctld", hrd__host="192.168.1.20",
                      hrd__port=4532, hrd__mycall="QX7KB", hrd__operator="QX7KB",
                      wsjtx__enabled=1, wsjtx__ip="127.0.0.1", wsjtx__port=WSJTX_PORT,
                      wsjtx__forward="127.0.0.1:2238",
                      js8call__enabled=1, js8call__ip="127.0.0.1", js8call__port=JS8CALL_PORT,
                      app__update_check=1, app__update_last=time.strftime("%Y%m%d"))
    return s


def shoot(session, app, name):
    left, top, width, height = (int(v) for v in app.probe("clientrect").split())
    whole = session.root / "screen.png"
    session.screenshot(whole)
    target = OUT / f"{name}.png"
    # No time stamps or other changing chunks, so an unchanged page gives the same file.
    subprocess.run(["convert", str(whole), "-crop", f"{width}x{height}+{left}+{top}", "+repage",
                    "-strip", "-define", "png:exclude-chunks=date,time", str(target)],
                   check=True, timeout=60)
    print(target)


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    session = WineSession("user_guide", dpi=96)
    try:
        session.write_settings(settings())
        app = session.start()
        app.tray(0x0203)  # double-click: the window comes out of the tray
        wait_until(app.shown, 15, message="the window")
        # Keys are typed, as an operator would; the page shows them masked.
        app.set_text(CV_KEY, "example-key-1")
        app.set_text(WP_KEY, "example-key-2")
        assert app.text(CV_ID) == "QX7KB-HOME"
        for index, name in enumerate(PAGES):
            if name == "wsjtx":
                # WSJT-X's first message names it on the listener's status line.
                send_udp(WSJTX_PORT, wsjtx.heartbeat())
                wait_until(lambda: "WSJT-X" in app.text(WSJTX_STATE), 15,
                           message="the WSJT-X heartbeat on its status line")
                send_udp(JS8CALL_PORT, JS8CALL_PING)
                wait_until(lambda: "JS8Call" in app.text(JS8CALL_STATE), 15,
                           message="the JS8Call ping on its status line")
            if name == "live":
                # The logger's radio and its last contact.
                send_udp(LOGGER_PORT, RADIO)
                send_udp(LOGGER_PORT, CONTACT)
                wait_until(lambda: app.live_status().get("call") == "DL1ABC", 15,
                           message="the contact on the Live Status page")
            app.tab(index)
            wait_until(lambda: app.probe("curtab").strip() == str(index), 10, message=f"page {name}")
            time.sleep(0.5)
            shoot(session, app, f"page-{index + 1}-{name}")
        # What a failed post looks like: the example dashboards cannot be reached from here.
        app.tab(0)
        wait_until(lambda: "FAILED" in app.text(CV_LAST_POST), 60, message="Last post: FAILED")
        time.sleep(0.5)
        shoot(session, app, "last-post-failed")
    finally:
        session.close()


if __name__ == "__main__":
    main()
