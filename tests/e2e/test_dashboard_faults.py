"""Dashboards that hang, trickle or fail: bounded waits, a deadline for the whole of one post, a
second try one interval later, a prompt exit."""
import select
import socket
import time

from fake_tcp_server import FakeTcpServer, Record
from harness import (EXIT, IDYES, SERVICE_PORT, LOGGER_STATE, Dashboard, SilentServer, base_settings,
                     free_port, send_udp, wait_until)
import pytest

RADIO = (b"<RadioInfo><app>N1MM</app><RadioNr>1</RadioNr><Freq>1407400</Freq><Mode>USB</Mode>"
         b"<MyCall>QX7KB</MyCall><RadioName>IC 7300</RadioName><call>DL1ABC</call></RadioInfo>")
NEW_CALL = RADIO.replace(b"DL1ABC", b"OK1XYZ")


@pytest.fixture
def servers():
    corvanta = SilentServer(SERVICE_PORT)
    wp = Dashboard(status=500)
    yield corvanta, wp
    corvanta.close()
    wp.close()


def test_silent_dashboard_fails_fast_failed_post_goes_again_exit_is_prompt(session, servers):
    corvanta, wp = servers
    port = free_port(socket.SOCK_DGRAM)
    session.write_settings(base_settings(
        port, corvanta__enabled=1, corvanta__id="cv-1", corvanta__api_key="CVKEY",
        wp__enabled=1, wp__url=wp.url, wp__id="wp-1", wp__api_key="WPKEY", wp__interval=5))
    app = session.start()
    app.wait_text(LOGGER_STATE, lambda text: text.startswith("Listening"), 15)

    send_udp(port, RADIO)
    # The silent Corvanta dashboard holds the pass for its time limit (2 s), then the WP
    # dashboard is posted: the gap between the two arrivals shows the limit, the time-out only
    # what a busy machine keeps.
    first = wp.wait_posts(1, timeout=30)[0]
    assert corvanta.accepted() == 1
    held = first["time"] - corvanta.accept_times[0]
    assert 1.9 <= held < 15, held
    wait_until(lambda: app.last_post_labels()[0] == "Last post: FAILED", 30, interval=0.2,
               message="the silent dashboard's post reported as failed")
    assert corvanta.accepted() == 1

    # The WP dashboard answered 500: with no new datagram the same state goes out once more
    # one interval (5 s) later, and only once. The interval runs from the end of the failed
    # post, after the dashboard received it.
    wp.status = 200
    second = wp.wait_posts(2, timeout=30)[1]
    assert second["time"] - first["time"] >= 4.95
    assert second["body"] == first["body"]
    wait_until(lambda: app.last_post_labels()[1] == "Last post: OK", 30,
               message="the second try's OK")
    # Two more intervals without news: nothing more.
    time.sleep(max(0.0, second["time"] + 11 - time.monotonic()))
    assert len(wp.posts()) == 2

    # A new call goes to the silent dashboard at once; exit while that post hangs, or soon
    # after on a busy machine. The bound is a time-out: the post gives up after 2 s anyway.
    send_udp(port, NEW_CALL)
    wait_until(lambda: corvanta.accepted() >= 2, 30, interval=0.05, message="the hanging post")
    assert app.exit(timeout=30) == 0


# A trickled reply's bytes come this far apart: under the 2 s any one read may wait, with room
# for a busy machine, so only the deadline of the whole post (10 s) can end it.
TRICKLE_PAUSE = 1.6
TRICKLE_BYTES = 200  # about five minutes of body at that pace
# What a busy machine adds to a bound that the program keeps.
BUSY_MACHINE = 30


class TricklingDashboard(FakeTcpServer):
    """Takes each request whole, sends its reply's headers at once and then its body a byte at
    a time: a dashboard behind a slow proxy. Records, per connection, when the request came,
    how many body bytes went out and when the client closed the connection."""

    def __init__(self, port):
        super().__init__(port=port, name="the trickling dashboard")

    def serve(self, conn, number):
        conn.settimeout(10)
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = conn.recv(65536)
            if not chunk:
                return
            data += chunk
        head, _, body = data.partition(b"\r\n\r\n")
        length = int(next((line.split(b":", 1)[1] for line in head.split(b"\r\n")
                           if line.lower().startswith(b"content-length:")), b"0"))
        while len(body) < length:
            chunk = conn.recv(65536)
            if not chunk:
                return
            body += chunk
        record = self.record(Record(number, head.split(b" ")[1].decode(), sent=0, closed=None))
        try:
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                         b"Content-Length: %d\r\nConnection: close\r\n\r\n" % TRICKLE_BYTES)
            for _ in range(TRICKLE_BYTES):
                # The pause ends early when the client closes the connection.
                if select.select([conn], [], [], TRICKLE_PAUSE)[0] and not conn.recv(1):
                    break
                if self.stopping:
                    return
                conn.sendall(b"x")
                with self.lock:
                    record.sent += 1
        except OSError:
            pass
        with self.lock:
            record.closed = time.monotonic()

    def requests(self):
        """Each request as a dict: its path, when it came, body bytes sent, when it closed."""
        with self.lock:
            return [dict(path=r.text, time=r.time, sent=r.sent, closed=r.closed)
                    for r in self.records]


def overran(message):
    return (message.startswith("Corvanta dashboard post failed after")
            and "not done within 10 s, given up (its reply began with HTTP 200 but did not end)"
            in message)


def test_trickled_reply_fails_at_the_deadline_other_target_posts_exit_is_bounded(session):
    corvanta = TricklingDashboard(SERVICE_PORT)
    wp = Dashboard()
    try:
        port = free_port(socket.SOCK_DGRAM)
        session.write_settings(base_settings(
            port, corvanta__enabled=1, corvanta__id="cv-1", corvanta__api_key="CVKEY",
            wp__enabled=1, wp__url=wp.url, wp__id="wp-1", wp__api_key="WPKEY"))
        app = session.start()
        app.wait_text(LOGGER_STATE, lambda text: text.startswith("Listening"), 15)

        # Corvanta is posted first and trickles; the WP dashboard gets the same pass's post
        # once the trickled one has been given up at its deadline, long before its body ends.
        send_udp(port, RADIO)
        first_wp = wp.wait_posts(1, timeout=10 + BUSY_MACHINE)[0]
        trickled = corvanta.requests()[0]
        assert trickled["path"] == "/?station_update=cv-1"
        held = first_wp["time"] - trickled["time"]
        # At least the deadline less the time before the request reached the server; the 2 s
        # limit of one read would have let it go after 2 s, and no limit only after minutes.
        assert 8 <= held < 10 + BUSY_MACHINE, held
        assert b"DL1ABC" in first_wp["body"]
        session.wait_log(overran, message="the given-up post's line")
        wait_until(lambda: app.last_post_labels() == ["Last post: FAILED", "Last post: OK"], 30,
                   interval=0.2, message="FAILED for the trickled post, OK for the other")
        # The client closed the connection rather than read the body to its end.
        wait_until(lambda: corvanta.requests()[0]["closed"], 30, message="the connection's end")
        assert corvanta.requests()[0]["sent"] < TRICKLE_BYTES

        # Exit while the next post trickles: the program ends once that post reaches its
        # deadline, not after its body (the bound is the deadline and 2 s; a busy machine
        # adds to that).
        send_udp(port, NEW_CALL)
        wait_until(lambda: len(corvanta.requests()) == 2, 30, interval=0.05,
                   message="the next post trickling")
        app.click(EXIT)
        app.wait_dialog("Exit Vantrel")
        app.dialog_command(IDYES)
        answered = time.monotonic()
        assert app.proc.wait(timeout=12 + BUSY_MACHINE) == 0
        second = corvanta.requests()[1]
        # Exit was answered while that post still trickled, and it was given up, not read out.
        assert second["closed"] is not None and second["closed"] > answered, (second, answered)
        assert second["sent"] < TRICKLE_BYTES
        messages = [m for _, m in session.log_events()]
        assert len([m for m in messages if overran(m)]) == 2, messages
        assert not [m for m in messages if "did not stop within" in m], messages
        assert messages[-1] == "Vantrel exited"
        # The stop came during the Corvanta post: the WP dashboard's post of that pass is left.
        assert len(wp.posts()) == 1
    finally:
        corvanta.close()
        wp.close()
