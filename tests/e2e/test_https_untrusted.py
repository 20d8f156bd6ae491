"""A dashboard behind https whose certificate nobody vouches for must never receive a post:
the program keeps certificate checking on and reports the post as failed."""
import socket
import ssl
import subprocess

import pytest

from harness import Dashboard, SERVICE_PORT, base_settings, free_port, send_udp, wait_until

RADIO_DATAGRAM = (
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<RadioInfo><app>N1MM</app>"
    "<RadioNr>1</RadioNr><Freq>1407400</Freq><Mode>FT8</Mode><RadioName>IC 7300</RadioName>"
    "<IsRunning>True</IsRunning><Call>DL1ABC</Call></RadioInfo>"
)


@pytest.fixture
def untrusted(tmp_path):
    """An https dashboard with a fresh self-signed certificate for 127.0.0.1."""
    cert, key = tmp_path / "cert.pem", tmp_path / "key.pem"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                    "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                    "-keyout", str(key), "-out", str(cert)],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(str(cert), str(key))
    server = Dashboard(tls=context)
    yield server
    server.close()


def test_post_to_untrusted_https_dashboard_fails(session, untrusted):
    # The plain-http Corvanta target in the same pass shows that the datagram did lead to posts.
    corvanta = Dashboard(port=SERVICE_PORT)
    try:
        udp_port = free_port(socket.SOCK_DGRAM)
        session.write_settings(base_settings(
            udp_port,
            corvanta__enabled=1, corvanta__id="cv1", corvanta__api_key="cvkey",
            wp__enabled=1, wp__url=f"https://127.0.0.1:{untrusted.port}/wp/", wp__id="wp1",
            wp__api_key="wpkey"))
        app = session.start()
        assert app.last_post_labels() == ["Last post: -", "Last post: -"]

        # The receiver may still be binding its socket: repeat the datagram until it arrives.
        def posted():
            if not corvanta.posts():
                send_udp(udp_port, RADIO_DATAGRAM)
            return corvanta.posts()
        wait_until(posted, 30, interval=1.0, message="the Corvanta post")

        def wp_result():
            labels = app.last_post_labels()
            return labels if labels[1] != "Last post: -" else None
        labels = wait_until(wp_result, 30, message="the WP result")
        assert labels == ["Last post: OK", "Last post: FAILED"]

        assert untrusted.attempts() >= 1, "the program never tried the https dashboard"
        assert untrusted.received() == [], "a post got through an untrusted certificate"
        assert b"api_key=cvkey" in corvanta.posts()[0]["body"]
    finally:
        corvanta.close()
