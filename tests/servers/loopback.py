"""Shared plumbing for the loopback servers that tests start.

A test (a Windows program under Wine) starts a server as a Unix child process
with --port-file; the server binds 127.0.0.1 (or the loopback address of
--host) on a free port, writes the port
to that file and serves until the test calls /__control/shutdown. Because a
test that crashes cannot say goodbye, every server also exits by itself after
--idle-timeout seconds without a request.
"""
import argparse
import http.server
import os
import socketserver
import ssl
import subprocess
import sys
import threading
import time


class LoopbackServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, handler_class, idle_timeout, host="127.0.0.1"):
        super().__init__((host, 0), handler_class)
        self.idle_timeout = idle_timeout
        self.last_activity = time.monotonic()
        self.stopping = threading.Event()
        self.tls_context = None

    def finish_request(self, request, client_address):
        # The TLS handshake runs on the request's own thread: done in accept()
        # on the serving thread, one client that connects and sends nothing
        # (or speaks plain HTTP) would hold up every other request, shutdown
        # included.
        if self.tls_context is not None:
            try:
                request.settimeout(30)
                request = self.tls_context.wrap_socket(request, server_side=True)
                request.settimeout(None)
            except (ssl.SSLError, OSError):
                return
            try:
                super().finish_request(request, client_address)
            finally:
                self.shutdown_request(request)
            return
        super().finish_request(request, client_address)

    def touch(self):
        self.last_activity = time.monotonic()

    def request_shutdown(self):
        self.stopping.set()
        threading.Thread(target=self.shutdown, daemon=True).start()

    def watch_idle(self):
        while not self.stopping.wait(1.0):
            if time.monotonic() - self.last_activity > self.idle_timeout:
                print("loopback server: idle, exiting", file=sys.stderr)
                self.request_shutdown()


class LoopbackHandler(http.server.BaseHTTPRequestHandler):
    """Base handler: activity tracking, quiet logging, the shutdown route.

    Subclasses implement handle_get/handle_head/handle_post; each returns
    False when the path was not theirs, so that a 404 goes out.
    """
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):  # keep test output readable
        if os.environ.get("TOVREL_SERVER_VERBOSE"):
            super().log_message(fmt, *args)

    def _dispatch(self, method):
        self.server.touch()
        if self.path == "/__control/shutdown":
            self.send_text(200, "bye")
            self.server.request_shutdown()
            return
        handler = getattr(self, "handle_" + method, None)
        if handler is None or not handler():
            self.send_text(404, "not found")

    def do_GET(self):
        self._dispatch("get")

    def do_HEAD(self):
        self._dispatch("head")

    def do_POST(self):
        self._dispatch("post")

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def send_text(self, status, text, content_type="text/plain; charset=utf-8"):
        body = text.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)


def make_certificate(folder, name, subject="/CN=localhost"):
    """A self-signed certificate valid for "localhost": folder/name.pem and .key."""
    cert, key = os.path.join(folder, name + ".pem"), os.path.join(folder, name + ".key")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                    "-subj", subject, "-addext", "subjectAltName=DNS:localhost",
                    "-keyout", key, "-out", cert], check=True, capture_output=True)
    return cert, key


def enable_https(server, folder, trusted_name, unrelated_name):
    """Serves HTTPS with a new certificate for localhost, saved as
    folder/<trusted_name>.pem for the client to trust, and writes the
    certificate of an unrelated CA as folder/<unrelated_name>.pem, which a
    client that really verifies must refuse this server with."""
    os.makedirs(folder, exist_ok=True)
    cert, key = make_certificate(folder, trusted_name)
    make_certificate(folder, unrelated_name, "/CN=Unrelated Test CA")
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.tls_context = context


def argument_parser(description):
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--port-file", required=True,
                        help="file that receives the chosen port once listening")
    parser.add_argument("--idle-timeout", type=float, default=120.0,
                        help="exit after this many seconds without a request")
    parser.add_argument("--host", default="127.0.0.1",
                        help="loopback address to bind (another than 127.0.0.1 is never 'local' to a proxy)")
    parser.add_argument("--log-file",
                        help="write standard output and error here (appending) instead of the inherited streams")
    return parser


def publish(path, text):
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        f.write(text)
    os.replace(tmp, path)  # readers never see a half-written file


def serve(handler_class, args, setup=None):
    """Binds, publishes the port, serves until shutdown or idle timeout."""
    if args.log_file:
        log = os.open(args.log_file, os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o644)
        sys.stdout.flush()
        sys.stderr.flush()
        os.dup2(log, 1)
        os.dup2(log, 2)
        os.close(log)
        os.close(0)
        os.open(os.devnull, os.O_RDONLY)
    try:
        server = LoopbackServer(handler_class, args.idle_timeout, args.host)
        if setup:
            setup(server)
    except Exception as error:  # the starting test shows this text
        publish(args.port_file + ".error", "%s: %s" % (type(error).__name__, error))
        raise
    publish(args.port_file, str(server.server_address[1]))
    threading.Thread(target=server.watch_idle, daemon=True).start()
    try:
        server.serve_forever(poll_interval=0.2)
    finally:
        server.server_close()
