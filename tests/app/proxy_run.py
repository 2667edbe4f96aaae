#!/usr/bin/env python3
"""The user's proxy settings under Wine, with a real proxy server.

Debian's tinyproxy listens on 127.0.0.1; the download and collection servers
listen on 127.0.0.2 or 127.0.0.3, which no rule treats as local. The Internet
settings are the binary value "DefaultConnectionSettings" that Windows (and
Wine's WinHttpGetIEProxyConfigForCurrentUser) reads, written with `reg add`
into a prefix of this test's own, so no other test ever sees them.

First a table of settings, each read back through proxy_probe.exe: the
manual proxy with its bypass list, per-scheme proxies, the proxy switched
off, a configuration script served by a loopback server (a proxy for one
host, DIRECT for another) and a script that cannot be fetched. Then the real
installer, silently: both libcurl downloaders and the analytics upload pass
through tinyproxy (its log shows them), a bypassed host goes direct, a proxy
that is down ends the download at once with a reason that names the proxy,
and the configuration script routes the download through the proxy and the
upload direct.
"""
import argparse
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import installer_host as support  # noqa: E402
from installer_host import InstallerSandbox, check, report  # noqa: E402

CONNECTIONS_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings\Connections"
DIRECT, MANUAL, SCRIPT = 1, 2, 4
OK, DOWNLOAD_FAILED = 0, 74
TARGET, OTHER_TARGET = "127.0.0.2", "127.0.0.3"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def connection_settings(flags, proxy="", bypass="", script=""):
    """The blob: version 0x46, a change counter, the flags, then the proxy,
    the bypass list and the script URL, each a length and its ANSI bytes."""
    connection_settings.counter = getattr(connection_settings, "counter", 0) + 1
    blob = struct.pack("<III", 0x46, connection_settings.counter, flags)
    for text in (proxy, bypass, script):
        data = text.encode("ascii")
        blob += struct.pack("<I", len(data)) + data
    return blob.hex()


class Tinyproxy:
    """tinyproxy in the foreground on 127.0.0.1, logging every request."""

    def __init__(self, folder):
        self.port = free_port()
        self.log = os.path.join(folder, "tinyproxy.log")
        config = os.path.join(folder, "tinyproxy.conf")
        with open(config, "w") as text:
            text.write("Port %d\nListen 127.0.0.1\nTimeout 60\nMaxClients 50\nLogLevel Connect\n"
                       "LogFile \"%s\"\n" % (self.port, self.log))
        self.process = subprocess.Popen(["tinyproxy", "-d", "-c", config], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        deadline = time.time() + 20
        while time.time() < deadline:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return
            except OSError:
                time.sleep(0.1)
        self.stop()
        raise RuntimeError("tinyproxy did not start")

    def lines(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log, errors="replace") as text:
            return text.read().splitlines()

    def requests_to(self, host_port, since=0):
        """Request lines of the log (from line `since`) that name host:port."""
        return [line for line in self.lines()[since:] if "Request" in line and host_port in line]

    def stop(self):
        support.stop_child(self.process)


def read_log(path):
    if not os.path.exists(path):
        return ""
    with open(path, "rb") as log:
        return log.read().decode("utf-8", errors="replace")


def main():
    parser = argparse.ArgumentParser()
    for option in ("--source", "--prefix", "--exe", "--fake-package", "--probe"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    if not shutil.which("tinyproxy"):
        print("FAIL tinyproxy is not installed (tools/setup/install-packages.sh installs it)")
        return 1
    session = support.Session(args.prefix).start()
    scratch = tempfile.mkdtemp(prefix="tovrel-proxy-")
    servers = []
    wine = support.Wine(args.prefix)
    try:
        proxy = Tinyproxy(scratch)
        servers.append(proxy)

        def settings(flags, **texts):
            result = wine.run("reg", "add", CONNECTIONS_KEY, "/v", "DefaultConnectionSettings", "/t", "REG_BINARY",
                              "/d", connection_settings(flags, **texts), "/f")
            check(result.returncode == 0, "the settings (flags %d, %r) are written" % (flags, texts))

        # The configuration script: the proxy for the target, DIRECT for the rest.
        pac_folder = os.path.join(scratch, "pac")
        os.makedirs(pac_folder)
        with open(os.path.join(pac_folder, "proxy.pac"), "w") as pac:
            pac.write('function FindProxyForURL(url, host) {\n'
                      '  if (host == "%s") return "PROXY 127.0.0.1:%d";\n'
                      '  return "DIRECT";\n}\n' % (TARGET, proxy.port))
        scripts = support.LoopbackServer("static_server.py", scratch, "--root", pac_folder)
        servers.append(scripts)
        script_url = scripts.base + "/proxy.pac"
        dead = "127.0.0.1:%d" % free_port()
        here = "http://127.0.0.1:%d" % proxy.port

        # --- What the settings choose, read back through the probe.
        other = "http://127.0.0.1:%d" % (proxy.port + 1)
        table = [
            ("manual proxy with <local> and a wildcard", dict(flags=DIRECT | MANUAL, proxy="127.0.0.1:%d" % proxy.port,
                                                              bypass="<local>;*.corp"),
             [("http://%s:81/a" % TARGET, here + " (system settings)"),
              ("https://%s/a" % TARGET, here + " (system settings)"),
              ("http://intranet/a", "direct (system settings)"),
              ("http://files.corp/a", "direct (system settings)"),
              ("http://127.0.0.1:81/a", "direct (system settings)")]),
            ("a proxy per scheme", dict(flags=MANUAL, proxy="http=127.0.0.1:%d;https=127.0.0.1:%d"
                                        % (proxy.port, proxy.port + 1)),
             [("http://%s/a" % TARGET, here + " (system settings)"),
              ("https://%s/a" % TARGET, other + " (system settings)")]),
            ("a proxy that is switched off", dict(flags=DIRECT, proxy="127.0.0.1:%d" % proxy.port),
             [("http://%s/a" % TARGET, "none configured")]),
            ("a configuration script", dict(flags=DIRECT | SCRIPT, script=script_url),
             [("http://%s:81/a" % TARGET, here + " (script)"),
              ("http://%s:81/a" % OTHER_TARGET, "direct (script)")]),
            ("a script that cannot be fetched, with a manual proxy",
             dict(flags=SCRIPT | MANUAL, proxy="127.0.0.1:%d" % proxy.port, script="http://%s/none.pac" % dead),
             [("http://%s/a" % TARGET, here + " (system settings)")]),
            ("a script that cannot be fetched, alone", dict(flags=SCRIPT, script="http://%s/none.pac" % dead),
             [("http://%s/a" % TARGET, "direct (automatic configuration did not answer)")]),
        ]
        for what, blob, expectations in table:
            settings(**blob)
            out = wine.run(args.probe, *[url for url, _ in expectations]).stdout
            seen = dict(line.split(" -> ", 1) for line in out.splitlines() if " -> " in line)
            for url, expected in expectations:
                check(seen.get(url) == expected, "%s: %s -> %s (got %r)" % (what, url, expected, seen.get(url)))

        # --- The real installer, silently.
        with InstallerSandbox(args.source, args.prefix, args.exe, "proxy", host=TARGET) as sandbox:
            with open(os.path.join(sandbox.scratch, "VolenInstallerConfig.ini"), "w") as ini:
                ini.write("[Install]\r\nIsEnableAppBeacon=true\r\nIsCheckNet=false\r\n")
            sandbox.configure(file=os.path.abspath(args.fake_package))
            download = sandbox.base.split("//", 1)[1]

            def collector(host):
                folder = os.path.join(scratch, host)  # the port file is named after the script
                os.makedirs(folder)
                server = support.LoopbackServer("collection_server.py", folder, host=host)
                servers.append(server)
                return server

            def install(name, collection, *options):
                log = os.path.join(sandbox.d_root, name + ".log")
                sandbox.clear_record()
                started = time.time()
                result = sandbox.wine(sandbox.exe_windows, "/S", "-downloadurl=%s/software/340" % sandbox.base,
                                      "-analyticsurl=%s/sa?project=pc" % collection.base, "-log=D:\\%s.log" % name,
                                      *options, "/D=D:\\%s" % name)
                return result.returncode, time.time() - started, read_log(log)

            def records(collection):
                return [json.dumps(record, ensure_ascii=False) for record in support.collected_records(collection)]

            # Through the manual proxy: both libcurl downloaders and the upload.
            near = collector(TARGET)
            settings(DIRECT | MANUAL, proxy="127.0.0.1:%d" % proxy.port, bypass="<local>")
            for kind in ("1", "3"):
                since = len(proxy.lines())
                code, _, log = install("type" + kind, near, "-downloadtype=" + kind)
                check(code == OK, "download type %s through the proxy installs (exit %s)" % (kind, code))
                check(len(proxy.requests_to(download, since)) >= 2,
                      "download type %s: the proxy's log shows its requests" % kind)
                check("proxy %s (system settings) for http://%s" % (here, download) in log,
                      "download type %s: the log names the proxy of its requests" % kind)
            check(proxy.requests_to(near.base.split("//", 1)[1]) and records(near),
                  "the analytics upload passes through the proxy and arrives")

            # A host on the bypass list goes direct.
            settings(DIRECT | MANUAL, proxy="127.0.0.1:%d" % proxy.port, bypass="<local>;%s" % TARGET)
            since = len(proxy.lines())
            code, _, log = install("bypassed", near, "-downloadtype=1")
            check(code == OK, "a bypassed host installs (exit %s)" % code)
            check(not proxy.requests_to(TARGET, since), "a bypassed host never reaches the proxy")
            check("proxy direct (system settings) for http://%s" % download in log, "the log says it went direct")

            # The proxy configured but down: a quick failure that names it. The
            # reason reaches a collector on 127.0.0.1, which never takes a proxy.
            local = collector("127.0.0.1")
            settings(MANUAL, proxy=dead)
            code, seconds, log = install("down", local, "-downloadtype=1")
            check(code == DOWNLOAD_FAILED, "a proxy that is down fails the download (exit %s)" % code)
            check(seconds < 60, "... quickly (%.1f s)" % seconds)
            check("proxy http://%s (system settings)" % dead in log and "error:7:" in log,
                  "the log names the proxy and the refused connection")
            check(any("6.代理=http://%s (system settings)" % dead in record for record in records(local)),
                  "the tracked download failure reason names the proxy")

            # The configuration script: the download through the proxy, the upload direct.
            far = collector(OTHER_TARGET)
            settings(DIRECT | SCRIPT, script=script_url)
            since = len(proxy.lines())
            code, _, log = install("script", far, "-downloadtype=1")
            check(code == OK, "with the configuration script the installation succeeds (exit %s)" % code)
            check(proxy.requests_to(download, since), "the script sends the download through the proxy")
            check(not proxy.requests_to(OTHER_TARGET, since) and records(far),
                  "the script sends the upload direct, and it arrives")

            # The override beats the settings.
            since = len(proxy.lines())
            code, _, log = install("override", far, "-downloadtype=1", "-proxy=direct")
            check(code == OK and not proxy.requests_to(TARGET, since),
                  "-proxy=direct goes direct despite the script (exit %s)" % code)
    finally:
        wine.run("reg", "delete", CONNECTIONS_KEY, "/v", "DefaultConnectionSettings", "/f")
        for server in servers:
            server.stop()
        session.stop()
        shutil.rmtree(scratch, ignore_errors=True)
    return report()


if __name__ == "__main__":
    sys.exit(main())
