"""A dashboard behind https whose certificate nobody vouches for must never receive a post:
the program keeps certificate checking on and reports the post as failed."""
import http.server
import socket
import ssl
import subprocess
import threading

import pytest

from harness import Dashboard, SERVICE_PORT, base_settings, free_port, send_udp, wait_until

RADIO_DATAGRAM = (
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<RadioInfo><app>N1MM</app>"
    "<RadioNr>1</RadioNr><Freq>1407400</Freq><Mode>FT8</Mode><RadioName>IC 7300</RadioName>"
    "<IsRunning>True</IsRunning><Call>DL1ABC</Call></RadioInfo>"
)


class UntrustedHttpsDashboard:
    """An https server with a fresh self-signed certificate. It counts the connections that
    reach it and records any request that gets through the TLS handshake."""

    def __init__(self, cert_dir):
        cert, key = cert_dir / "cert.pem", cert_dir / "key.pem"
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-keyout", str(key), "-out", str(cert)],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(str(cert), str(key))
        self.lock = threading.Lock()
        self.connections = 0
        self.handshake_failures = 0
        self.requests = []
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_POST(self):
                length = int(self.headers.get("Content-Length") or 0)
                data = self.rfile.read(length) if length else b""
                with owner.lock:
                    owner.requests.append((self.path, data))
                self.send_response(200)
                self.send_header("Content-Length", "2")
                self.end_headers()
                self.wfile.write(b"ok")

            def log_message(self, *args):
                pass

        class Server(http.server.ThreadingHTTPServer):
            daemon_threads = True

            def get_request(self):
                sock, address = self.socket.accept()
                with owner.lock:
                    owner.connections += 1
                sock.settimeout(10)
                # The handshake runs on the handler's thread, at its first read.
                return context.wrap_socket(sock, server_side=True,
                                           do_handshake_on_connect=False), address

            def handle_error(self, request, client_address):
                with owner.lock:
                    owner.handshake_failures += 1

        self.server = Server(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.url = f"https://127.0.0.1:{self.port}/wp/"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def snapshot(self):
        with self.lock:
            return self.connections, self.handshake_failures, list(self.requests)

    def close(self):
        self.server.shutdown()
        self.server.server_close()


@pytest.fixture
def untrusted(tmp_path):
    server = UntrustedHttpsDashboard(tmp_path)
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
            wp__enabled=1, wp__url=untrusted.url, wp__id="wp1", wp__api_key="wpkey"))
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

        connections, failures, requests = untrusted.snapshot()
        assert connections >= 1, "the program never tried the https dashboard"
        assert requests == [], "a post got through an untrusted certificate"
        assert b"api_key=cvkey" in corvanta.posts()[0]["body"]
    finally:
        corvanta.close()
