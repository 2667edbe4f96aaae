#!/usr/bin/env python3
"""A download site as users reach it: nginx over HTTPS behind a link with
latency and limited bandwidth, for tests and benchmarks that count round
trips, connections and TLS handshakes.

    client --> relay (127.0.0.1, one-way delay and bandwidth per direction)
           --> nginx (HTTPS, certificate from a test CA, the package)

Like the maker's server, "/software/340" answers 302 to "/<md5>/<name>"
(a relative Location, so a redirect stays on the relay). nginx sends ETag and
Last-Modified and honours Range and If-Range.

The relay is this program's own (user space, asyncio): every block it reads
leaves after the link has carried the blocks before it at the configured
rate (one link per direction, shared by all connections, as a user's access
line is) and arrives the configured delay later. It counts the connections
it accepted.

nginx comes from Debian's package, unpacked by tools/setup/install-nginx.sh
(TOVREL_NGINX names another binary). Control routes on this program's own
port (plain HTTP, 127.0.0.1):
  POST /__control/configure   JSON, every key optional:
        size        package length (default 25 MiB)
        variant     a number; another variant is another package of the same
                    length (new digest, new ETag)
        same_url    keep the final URL of the previous package (a server that
                    replaces a file in place); default false
        delay_ms    one-way delay of each direction (default 0)
        rate        bytes per second of each direction (default 0: unlimited)
        drop_after  the relay cuts the connection once it carried this many
                    bytes to the client ...
        drop_times  ... this many times (default 1 when drop_after is given)
      -> {"md5", "final_path", "size", "relay_port", "nginx_port", "ca_file"}
      The package and its files change only when size, variant or same_url
      say so; the link's settings always. The log starts anew.
  GET  /__control/log   -> {"requests": [{"connection", "reused", "method",
        "uri", "range", "if_range", "status", "sent"}...], "relay_connections"}
        reused is "r" for a resumed TLS session, "." for a full handshake.
  GET  /__control/info  -> as configure
"""
import asyncio
import hashlib
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import loopback  # noqa: E402
from download_server import Package  # noqa: E402

MIB = 1024 * 1024
DEFAULT_NGINX = os.path.expanduser("~/.cache/tovrel-installer/nginx/usr/sbin/nginx")


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def make_pki(folder):
    """A test CA and a server certificate it issued for "localhost"."""
    def openssl(*args):
        subprocess.run(["openssl", *args], check=True, capture_output=True)
    ca_key, ca = os.path.join(folder, "ca.key"), os.path.join(folder, "ca.pem")
    key, csr, cert = (os.path.join(folder, n) for n in ("server.key", "server.csr", "server.pem"))
    ext = os.path.join(folder, "server.ext")
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Tovrel Test CA",
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign",
            "-keyout", ca_key, "-out", ca)
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-keyout", key, "-out", csr)
    with open(ext, "w") as f:
        f.write("subjectAltName=DNS:localhost\nextendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial", "-days", "2",
            "-extfile", ext, "-out", cert)
    return ca, cert, key


NGINX_CONF = """daemon off;
{user}master_process on;
worker_processes 1;
pid {work}/nginx.pid;
error_log {work}/nginx-error.log warn;
events {{ worker_connections 256; }}
http {{
  log_format counts escape=json '{{"connection":"$connection","reused":"$ssl_session_reused",'
    '"method":"$request_method","uri":"$uri","range":"$http_range","if_range":"$http_if_range",'
    '"status":$status,"sent":$body_bytes_sent}}';
  access_log {work}/access.log counts;
  client_body_temp_path {work}/tmp; proxy_temp_path {work}/tmp; fastcgi_temp_path {work}/tmp;
  uwsgi_temp_path {work}/tmp; scgi_temp_path {work}/tmp;
  keepalive_timeout 65;
  absolute_redirect off;
  server {{
    listen 127.0.0.1:{port} ssl;
    ssl_certificate {cert};
    ssl_certificate_key {key};
    ssl_session_cache shared:tovrel:1m;
    ssl_session_timeout 10m;
    root {work}/www;
    location = /software/340 {{ return 302 {final_path}; }}
  }}
}}
"""


class Link:
    """One direction of the line: a shared rate and a fixed delay."""

    def __init__(self):
        self.delay = 0.0
        self.rate = 0.0
        self.free_at = 0.0

    def arrival(self, size, now):
        departure = max(now, self.free_at)
        if self.rate > 0:
            departure += size / self.rate
        self.free_at = departure
        return departure + self.delay


class Relay:
    def __init__(self, target_port):
        self.target_port = target_port
        self.down = Link()  # to the client
        self.up = Link()    # to the server
        self.connections = 0
        self.drop_after = None
        self.drops_left = 0
        self.loop = asyncio.new_event_loop()
        self.port = None
        ready = threading.Event()
        threading.Thread(target=self._run, args=(ready,), daemon=True).start()
        ready.wait()

    def _run(self, ready):
        asyncio.set_event_loop(self.loop)
        server = self.loop.run_until_complete(asyncio.start_server(self._accept, "127.0.0.1", 0))
        self.port = server.sockets[0].getsockname()[1]
        ready.set()
        self.loop.run_forever()

    def configure(self, delay_ms, rate, drop_after, drop_times):
        def apply():
            for link in (self.down, self.up):
                link.delay, link.rate = delay_ms / 1000.0, float(rate)
            self.drop_after = drop_after
            self.drops_left = drop_times if drop_after is not None else 0
            self.connections = 0
        self.loop.call_soon_threadsafe(apply)

    async def _accept(self, client_reader, client_writer):
        self.connections += 1
        # A new TCP connection costs one round trip before the client's first
        # bytes can leave; they wait in the socket meanwhile.
        if self.down.delay or self.up.delay:
            await asyncio.sleep(self.down.delay + self.up.delay)
        try:
            server_reader, server_writer = await asyncio.open_connection("127.0.0.1", self.target_port)
        except OSError:
            client_writer.close()
            return
        drop_at = None
        if self.drop_after is not None and self.drops_left > 0:
            drop_at = self.drop_after
        state = {"closed": False}

        def close_both():
            if not state["closed"]:
                state["closed"] = True
                for writer in (client_writer, server_writer):
                    try:
                        writer.transport.abort()
                    except Exception:
                        pass

        async def pump(reader, writer, link, limit):
            carried = 0
            pending = []
            try:
                while True:
                    block = await reader.read(64 * 1024)
                    if not block:
                        break
                    if limit is not None and carried + len(block) >= limit:
                        block = block[:max(0, limit - carried)]
                        self.drops_left -= 1
                        await self._deliver(writer, link, block, pending)
                        await asyncio.gather(*pending)
                        close_both()
                        return
                    carried += len(block)
                    await self._deliver(writer, link, block, pending)
                    pending = [p for p in pending if not p.done()]
                await asyncio.gather(*pending)
                if not state["closed"] and writer.can_write_eof():
                    writer.write_eof()
            except (ConnectionError, OSError):
                close_both()

        await asyncio.gather(pump(client_reader, server_writer, self.up, None),
                             pump(server_reader, client_writer, self.down, drop_at))
        close_both()

    async def _deliver(self, writer, link, block, pending):
        if not block:
            return
        arrival = link.arrival(len(block), self.loop.time())
        future = self.loop.create_future()

        def write():
            try:
                writer.write(block)
            except Exception:
                pass
            future.set_result(None)
        self.loop.call_at(arrival, write)
        pending.append(future)
        # Keep the reading side no more than a second ahead of the line.
        if arrival - self.loop.time() > 1.0:
            await asyncio.sleep(arrival - self.loop.time() - 1.0)


class Site:
    def __init__(self, work):
        self.work = work
        self.nginx_bin = os.environ.get("TOVREL_NGINX", DEFAULT_NGINX)
        if not os.access(self.nginx_bin, os.X_OK):
            sys.exit("latency_site: no nginx at %s (run tools/setup/install-nginx.sh)" % self.nginx_bin)
        os.makedirs(os.path.join(work, "tmp"), exist_ok=True)
        self.ca, self.cert, self.key = make_pki(work)
        self.nginx_port = free_port()
        self.nginx = None
        self.relay = Relay(self.nginx_port)
        self.lock = threading.Lock()
        self.package = None  # (size, variant)
        self.md5 = None
        self.final_path = None

    def info(self):
        return {"md5": self.md5, "final_path": self.final_path, "size": self.package[0] if self.package else 0,
                "relay_port": self.relay.port, "nginx_port": self.nginx_port, "ca_file": self.ca}

    def configure(self, cfg):
        with self.lock:
            package = (int(cfg.get("size", 25 * MIB)), int(cfg.get("variant", 0)))
            if package != self.package or cfg.get("same_url"):
                self._publish(package, bool(cfg.get("same_url")))
            drop_after = cfg.get("drop_after")
            self.relay.configure(float(cfg.get("delay_ms", 0)), float(cfg.get("rate", 0)),
                                 int(drop_after) if drop_after is not None else None,
                                 int(cfg.get("drop_times", 1)))
            time.sleep(0.05)  # the relay applies the settings on its own thread
            open(os.path.join(self.work, "access.log"), "w").close()
            return self.info()

    def _publish(self, package, same_url):
        size, variant = package
        data = bytearray(Package.content(size)[0])
        if variant:
            data[0:8] = variant.to_bytes(8, "little")
        md5 = hashlib.md5(data).hexdigest()
        www = os.path.join(self.work, "www")
        final_path = self.final_path if same_url and self.final_path else "/%s/setup.exe" % md5
        folder = os.path.join(www, final_path.strip("/").split("/")[0])
        if not same_url:
            shutil.rmtree(www, ignore_errors=True)
        os.makedirs(folder, exist_ok=True)
        target = os.path.join(www, final_path.lstrip("/"))
        with open(target + ".new", "wb") as f:
            f.write(data)
        os.replace(target + ".new", target)
        # A replaced file gets a later modification time, so its validators change.
        stamp = time.time() + variant
        os.utime(target, (stamp, stamp))
        self.package, self.md5, self.final_path = package, md5, final_path
        with open(os.path.join(self.work, "nginx.conf"), "w") as f:
            # Started as root, nginx's workers would run as nobody, who cannot read a
            # private scratch folder.
            user = "user root root;\n" if os.geteuid() == 0 else ""
            f.write(NGINX_CONF.format(user=user, work=self.work, port=self.nginx_port, cert=self.cert, key=self.key,
                                      final_path=final_path))
        self._start_nginx()

    def _start_nginx(self):
        self.stop_nginx()
        self.nginx = subprocess.Popen([self.nginx_bin, "-p", self.work, "-c", os.path.join(self.work, "nginx.conf"),
                                       "-e", os.path.join(self.work, "nginx-error.log")])
        for _ in range(100):
            try:
                socket.create_connection(("127.0.0.1", self.nginx_port), timeout=0.2).close()
                return
            except OSError:
                time.sleep(0.05)
        sys.exit("latency_site: nginx did not start; see %s/nginx-error.log" % self.work)

    def stop_nginx(self):
        if self.nginx and self.nginx.poll() is None:
            self.nginx.send_signal(signal.SIGTERM)
            try:
                self.nginx.wait(5)
            except subprocess.TimeoutExpired:
                self.nginx.kill()
                self.nginx.wait()
        self.nginx = None

    def log(self):
        requests = []
        try:
            with open(os.path.join(self.work, "access.log")) as f:
                requests = [json.loads(line) for line in f if line.strip()]
        except OSError:
            pass
        return {"requests": requests, "relay_connections": self.relay.connections}


SITE = None


class Handler(loopback.LoopbackHandler):
    def handle_get(self):
        if self.path == "/__control/info":
            self.send_text(200, json.dumps(SITE.info()))
            return True
        if self.path == "/__control/log":
            self.send_text(200, json.dumps(SITE.log()))
            return True
        return False

    def handle_post(self):
        if self.path == "/__control/configure":
            self.send_text(200, json.dumps(SITE.configure(json.loads(self.read_body() or b"{}"))))
            return True
        return False


def main():
    global SITE
    parser = loopback.argument_parser(__doc__)
    args = parser.parse_args()
    SITE = Site(os.path.join(os.path.dirname(os.path.abspath(args.port_file)), "site"))
    SITE.configure({})

    def on_setup(server):
        original = server.request_shutdown

        def shutdown():
            SITE.stop_nginx()
            original()
        server.request_shutdown = shutdown

    try:
        loopback.serve(Handler, args, setup=on_setup)
    finally:
        SITE.stop_nginx()


if __name__ == "__main__":
    main()
