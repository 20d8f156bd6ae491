"""An https dashboard whose certificate chains to a certificate authority the machine trusts
receives the post; before that authority is trusted, the same server receives nothing."""
import socket
import ssl
import subprocess

from harness import (ADD_ROOT_CERT, LOGGER_STATE, WP_LAST_POST, Dashboard, base_settings, form_fields, free_port,
                     send_udp, wait_until)

RADIO = (b"<RadioInfo><app>N1MM</app><RadioNr>1</RadioNr><Freq>1407400</Freq><Mode>USB</Mode>"
         b"<MyCall>QX7KB</MyCall><OpCall>QX7KB</OpCall><IsRunning>False</IsRunning>"
         b"<RadioName>IC 7300</RadioName><call>DL1ABC</call></RadioInfo>")
FORM = [("freq", "14.074"), ("band", "20m"), ("mode", "USB"), ("mycall", "QX7KB"),
        ("opcall", "QX7KB"), ("radio", "IC+7300"), ("radio_label", "IC+7300"),
        ("op_status", "Is+searching"), ("locator", ""), ("location", ""), ("call", "DL1ABC"),
        ("contestname", ""), ("app", "N1MM"), ("api_key", "WP+KEY")]


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60)


def make_certificates(folder):
    """A test certificate authority and a "localhost" server certificate it signed. The name
    is a DNS name: the TLS name check does not match IP addresses everywhere."""
    ca_key, ca_pem, ca_der = folder / "ca.key", folder / "ca.pem", folder / "ca.der"
    key, request, cert = folder / "server.key", folder / "server.csr", folder / "server.pem"
    ext = folder / "ext.cnf"
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
            "-subj", "/CN=Vantrel Test CA", "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign",
            "-keyout", str(ca_key), "-out", str(ca_pem))
    openssl("x509", "-in", str(ca_pem), "-outform", "DER", "-out", str(ca_der))
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-keyout", str(key),
            "-out", str(request))
    ext.write_text("basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
                   "extendedKeyUsage=serverAuth\nsubjectAltName=DNS:localhost\n")
    openssl("x509", "-req", "-in", str(request), "-CA", str(ca_pem), "-CAkey", str(ca_key),
            "-CAcreateserial", "-days", "2", "-extfile", str(ext), "-out", str(cert))
    return ca_der, cert, key


def post_once(session, port):
    app = session.start()
    app.wait_text(LOGGER_STATE, lambda text: text.startswith("Listening"), 15)
    send_udp(port, RADIO)
    return app


def test_https_dashboard_behind_a_trusted_test_ca(session, tmp_path):
    ca_der, cert, key = make_certificates(tmp_path)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(str(cert), str(key))
    wp = Dashboard(tls=context)
    try:
        port = free_port(socket.SOCK_DGRAM)
        session.write_settings(base_settings(port, wp__enabled=1, wp__url=wp.url + "/",
                                             wp__id="wp-1", wp__api_key="WP KEY"))
        # The authority is not trusted yet: the post fails and nothing arrives.
        app = post_once(session, port)
        wait_until(lambda: app.text(WP_LAST_POST) == "Last post: FAILED", 20, message="the failed post")
        assert wp.posts() == []
        assert app.exit() == 0

        session.wine(ADD_ROOT_CERT, "Z:" + str(ca_der).replace("/", "\\"))
        app = post_once(session, port)
        post = wp.wait_posts(1, timeout=20)[0]
        assert post["path"] == "/?station_update=wp-1"
        assert form_fields(post["body"]) == FORM
        wait_until(lambda: app.text(WP_LAST_POST) == "Last post: OK", 10, message="the OK")
        assert len(wp.posts()) == 1
        assert app.exit() == 0
    finally:
        wp.close()


def radio_with_call(call):
    return RADIO.replace(b"<call>DL1ABC</call>", b"<call>" + call.encode() + b"</call>")


def test_ten_posts_to_a_dashboard_that_keeps_connections_make_one_tls_handshake(session,
                                                                                 tmp_path):
    ca_der, cert, key = make_certificates(tmp_path)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(str(cert), str(key))
    wp = Dashboard(tls=context, keep_alive=True)
    try:
        session.wine(ADD_ROOT_CERT, "Z:" + str(ca_der).replace("/", "\\"))
        port = free_port(socket.SOCK_DGRAM)
        session.write_settings(base_settings(port, wp__enabled=1, wp__url=wp.url + "/",
                                             wp__id="wp-1", wp__api_key="WP KEY",
                                             wp__interval=300))
        app = session.start()
        app.wait_text(LOGGER_STATE, lambda text: text.startswith("Listening"), 15)
        calls = [f"DL{i}ABC" for i in range(10)]
        for i, call in enumerate(calls):
            # Each new call is posted (at most one post a second): ten calls, ten posts.
            send_udp(port, radio_with_call(call))
            wp.wait_posts(i + 1, timeout=30)
        posts = wp.posts()
        assert [dict(form_fields(p["body"]))["call"] for p in posts] == calls
        wait_until(lambda: app.text(WP_LAST_POST) == "Last post: OK", 10, message="the OK")
        assert wp.connections() == 1
        assert wp.handshakes() == 1
        assert app.exit() == 0
    finally:
        wp.close()
