"""A flood of radio datagrams: the newest one wins everywhere (dump file, live status, next
post) and the window keeps answering while the flood runs."""
import socket
import threading

from flood import FLOOD_CALL, datagram, datagram_number, granted_receive_buffer, send_flood
from harness import (Dashboard, LOGGER_STATE, base_settings, form_fields, free_port, send_udp,
                     wait_until)

DUMP = "vantrel-udp-last.xml"
RATE = 5000
SECONDS = 2
LAST_CALL = "QX9END"


def test_newest_datagram_wins_a_flood_and_the_window_answers(session):
    dashboard = Dashboard()
    try:
        port = free_port(socket.SOCK_DGRAM)
        session.write_settings(base_settings(port, wp__enabled=1, wp__url=dashboard.url, wp__id="flood",
                                             wp__api_key="k", wp__interval=300))
        app = session.start()
        wait_until(lambda: app.text(LOGGER_STATE).startswith("Listening"), 30, message="listening")
        # Kept below half of what the system granted, so that the flood is the program's to
        # take: on a machine that grants little the kernel would otherwise drop it.
        queue_limit = granted_receive_buffer(session.log_events(), port) // 2

        # The probe reads a label while the flood runs: the window thread must not be buried.
        answers = []
        prober = threading.Timer(0.5, lambda: answers.append(app.text(LOGGER_STATE)))
        prober.start()
        sent, _ = send_flood(port, RATE, SECONDS, LAST_CALL, queue_limit=queue_limit)
        prober.join(timeout=60)
        assert sent == RATE * SECONDS
        assert answers == [f"Listening on 127.0.0.1:{port}"]

        # The receiver may still be draining the queue when the flood ends, and on a busy
        # machine for a while: the waits below are time-outs, not a measure of speed.
        last = datagram(sent - 1, LAST_CALL)

        def last_seen():
            # A datagram may still be lost (another sender, a full buffer): the last one is sent
            # again until it shows; the same bytes again change nothing else.
            if session.dump(DUMP) == last:
                return True
            send_udp(port, last)
            return False

        wait_until(last_seen, 90,
                   message=f"the dump to hold the last datagram (holds {datagram_number(session.dump(DUMP))})")
        wait_until(lambda: app.live_status().get("call") == LAST_CALL, 30, message="the live status")
        wait_until(lambda: any(dict(form_fields(p["body"])).get("call") == LAST_CALL for p in dashboard.posts()),
                   30, message="a post of the last call")
        # Every flood datagram before the last carried the same call: one post for it at most.
        calls = [dict(form_fields(p["body"])).get("call") for p in dashboard.posts()]
        assert calls.count(FLOOD_CALL) <= 1 and calls[-1] == LAST_CALL
        assert app.exit() == 0
    finally:
        dashboard.close()
