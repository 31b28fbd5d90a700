#!/usr/bin/env python3
"""An HTTPS server on 127.0.0.1 for tests, with a certificate made at start.

Usage: tls_server.py KIND DIR
KIND names what is wrong with the certificate:
  selfsigned  valid now, for 127.0.0.1 and localhost, signed by itself
  expired     as selfsigned, but its validity ended yesterday
  notyet      as selfsigned, but valid only from tomorrow
  wronghost   valid now, but for www.example.invalid only
The key and certificate are written into DIR. The port is printed on the
first line of standard output once the server listens; every request gets
a small HTML page naming its path. The server ends when standard input
closes (its test has gone).
"""

import datetime
import http.server
import ipaddress
import os
import ssl
import sys
import threading

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import NameOID


def make_certificate(kind, folder):
    key = ec.generate_private_key(ec.SECP256R1())
    now = datetime.datetime.now(datetime.timezone.utc)
    start, end = now - datetime.timedelta(days=1), now + datetime.timedelta(days=30)
    if kind == "expired":
        start, end = now - datetime.timedelta(days=30), now - datetime.timedelta(days=1)
    elif kind == "notyet":
        start, end = now + datetime.timedelta(days=1), now + datetime.timedelta(days=30)
    if kind == "wronghost":
        names = [x509.DNSName("www.example.invalid")]
        common = "www.example.invalid"
    else:
        names = [x509.DNSName("localhost"), x509.IPAddress(ipaddress.ip_address("127.0.0.1"))]
        common = "127.0.0.1"
    subject = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, common)])
    cert = (
        x509.CertificateBuilder()
        .subject_name(subject)
        .issuer_name(subject)
        .public_key(key.public_key())
        .serial_number(x509.random_serial_number())
        .not_valid_before(start)
        .not_valid_after(end)
        .add_extension(x509.SubjectAlternativeName(names), critical=False)
        .sign(key, hashes.SHA256())
    )
    key_path = os.path.join(folder, kind + ".key")
    cert_path = os.path.join(folder, kind + ".pem")
    with open(key_path, "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM,
                                  serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))
    with open(cert_path, "wb") as f:
        f.write(cert.public_bytes(serialization.Encoding.PEM))
    return cert_path, key_path


class Page(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = ("<html><head><title>TLS %s</title></head><body><p id=\"path\">%s</p>"
                "</body></html>" % (self.path, self.path)).encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def main():
    kind, folder = sys.argv[1], sys.argv[2]
    cert_path, key_path = make_certificate(kind, folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Page)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert_path, key_path)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
