"""What the host-side tests of the real installer share.

InstallerSandbox (a context manager) sets up one test's runs of the installer
under Wine: a scratch folder mapped into the prefix as drive D:, a copy of the
installer of its own beside a settings file that keeps usage events on the
machine and the network check off, and the loopback download server. It
removes the product's installation record before and after, and restores
drive D: and everything else on the way out. check() prints and collects the
test's verdicts.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

RECORD_KEY = r"HKCU\Software\VolenSoft\Tovrel Rezuv Ovozuzave"

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def report():
    """The test's exit code, after a summary of the failed checks."""
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    return 0


def parse_arguments(*extra):
    """The options CMake gives every such test, and `extra` required ones."""
    parser = argparse.ArgumentParser()
    for option in ("--source", "--prefix", "--exe", "--fake-package") + extra:
        parser.add_argument(option, required=True)
    return parser.parse_args()


def windows_path(unix_path):
    return "Z:" + unix_path.replace("/", "\\")


class InstallerSandbox:
    def __init__(self, source, prefix, exe, name, host="127.0.0.1"):
        self.source = source
        self.prefix = prefix
        self.run = [os.path.join(source, "tools/wine/run.sh"), "--prefix", prefix]
        self.scratch = tempfile.mkdtemp(prefix="tovrel-%s-" % name)
        self.d_root = os.path.join(self.scratch, "d")
        os.makedirs(self.d_root)
        # A copy of its own, so that nothing is written beside the build's one.
        self.exe = os.path.join(self.scratch, "TovrelRezuvOvozuzaveSetup.exe")
        shutil.copy(exe, self.exe)
        with open(os.path.join(self.scratch, "VolenInstallerConfig.ini"), "w") as settings:
            settings.write("[Install]\r\nIsEnableAppBeacon=false\r\nIsCheckNet=false\r\n")
        self.exe_windows = windows_path(self.exe)
        self.base = None
        self._drive = os.path.join(prefix, "dosdevices", "d:")
        self._saved_drive = None
        self._server = None
        self._host = host

    def __enter__(self):
        if os.path.lexists(self._drive):
            self._saved_drive = os.readlink(self._drive) if os.path.islink(self._drive) else None
            os.remove(self._drive)
        os.symlink(self.d_root, self._drive)
        port_file = os.path.join(self.scratch, "port")
        # Stopped in __exit__; a run under the 32-bit emulation may leave it
        # without a request for many minutes, longer than its default idle end.
        self._server = subprocess.Popen([sys.executable, os.path.join(self.source, "tests/servers/download_server.py"),
                                         "--port-file", port_file, "--host", self._host, "--idle-timeout", "3600"])
        while not os.path.exists(port_file) or not open(port_file).read().strip():
            time.sleep(0.1)
        self.base = "http://%s:%d" % (self._host, int(open(port_file).read().strip()))
        self.clear_record()
        return self

    def __exit__(self, *exc):
        self.clear_record()
        try:
            urllib.request.urlopen(self.base + "/__control/shutdown", timeout=5)
        except Exception:
            pass
        self._server.terminate()
        self._server.wait()
        os.remove(self._drive)
        if self._saved_drive:
            os.symlink(self._saved_drive, self._drive)
        shutil.rmtree(self.scratch, ignore_errors=True)
        return False

    def configure(self, **options):
        """The download server's behaviour (see download_server.py)."""
        data = json.dumps(options).encode()
        urllib.request.urlopen(urllib.request.Request(self.base + "/__control/configure", data=data,
                                                      headers={"Content-Type": "application/json"}))

    def wine(self, *command):
        return subprocess.run(self.run + list(command), capture_output=True, text=True)

    def record(self):
        """The recorded installation folder, or None."""
        out = self.wine("reg", "query", RECORD_KEY, "/v", "InstallPath").stdout
        for line in out.splitlines():
            if "InstallPath" in line and "REG_SZ" in line:
                return line.split("REG_SZ", 1)[1].strip()
        return None

    def clear_record(self):
        self.wine("reg", "delete", RECORD_KEY, "/f")
