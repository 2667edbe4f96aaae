#!/usr/bin/env python3
"""Runs one whole installation of the demo product, the way a person would.

Starts the project's download server (serving the demo package behind a 302
to "/<md5>/<name>", like the maker's server) and the collection server on
127.0.0.1, runs the installer (x86_64 build) under wine64 with the download
URL and the analytics endpoint pointing at them, and, when asked to (--auto,
the default without a display of the caller's own), clicks "立即安装" and
"立即体验" itself with real mouse input. With a display it leaves the clicking
to the person. At the end it prints what happened.

Run inside a Wine session (tools/wine/with-session.sh sets DISPLAY); demo.sh
does all of that. A second run in the same prefix finds the installation of
the first and shows the update path.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SERVERS = os.path.join(ROOT, "tests", "servers")
RUN = os.path.join(ROOT, "tools", "wine", "run.sh")
WINE64 = "/usr/lib/wine/wine64"

TITLE = "拓芮电子书转换器"
PRODUCT_KEY = r"HKCU\Software\VolenSoft\Tovrel Rezuv Ovozuzave"
PRODUCT_TITLE = "演示版"  # in the demo product's window title

# Client positions of the buttons, from the skin's layouts (600 x 400 main
# window, 400 x 180 already-installed prompt).
INSTALL_NOW = (300, 248)        # "defaultInstallBtn", page 0
START_PRODUCT = (300, 317)      # "openProduceBtn", page 3
UPDATE_PROMPT_OK = (339, 143)   # "okBtn" ("安装最新版本") of InstalledPathTipWnd.xml


def log(text):
    print("[demo] " + text, flush=True)


class Server:
    """One of the project's loopback servers, stopped by its own process id."""

    def __init__(self, script, folder, *extra):
        self.port_file = os.path.join(folder, os.path.basename(script) + ".port")
        self.process = subprocess.Popen(
            [sys.executable, os.path.join(SERVERS, script), "--port-file", self.port_file,
             "--idle-timeout", "900", *extra],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 20
        while not os.path.exists(self.port_file):
            if time.time() > deadline or self.process.poll() is not None:
                raise RuntimeError("server %s did not start" % script)
            time.sleep(0.05)
        with open(self.port_file) as f:
            self.port = int(f.read())
        self.base = "http://127.0.0.1:%d" % self.port

    def get(self, path):
        with urllib.request.urlopen(self.base + path, timeout=10) as answer:
            return answer.read()

    def post(self, path, value):
        request = urllib.request.Request(self.base + path, data=json.dumps(value).encode(),
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=10) as answer:
            return answer.read()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()


def wine(*args, check=False):
    return subprocess.run([WINE64, *args], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          text=True, check=check).stdout


def registry_value(name):
    out = wine("reg", "query", PRODUCT_KEY, "/v", name)
    match = re.search(r"^\s*%s\s+REG_\w+\s+(.*?)\s*$" % re.escape(name), out, re.M)
    return match.group(1) if match else ""


def unix_path(windows_path):
    return wine("winepath", "-u", windows_path).strip()


def find_window(pattern, timeout):
    """The id of a visible window whose title matches pattern, or None."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", pattern],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.split()
        if found:
            return found[-1]
        time.sleep(0.3)
    return None


def geometry(window):
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                         stdout=subprocess.PIPE, text=True).stdout
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def click(window, point):
    x, y, _, _ = geometry(window)
    subprocess.run(["xdotool", "mousemove", str(x + point[0]), str(y + point[1]), "click", "1"], check=False)


def screenshot(window, path):
    x, y, width, height = geometry(window)
    subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (width, height, x, y), "+repage", path],
                   check=False)
    return path


def wait_for_text(path, text, timeout):
    deadline = time.time() + timeout
    while time.time() < deadline:
        with open(path, encoding="utf-8", errors="replace") as f:
            if text in f.read():
                return True
        time.sleep(0.3)
    return False


def event_names(collector):
    uploads = json.loads(collector.get("/__control/uploads"))["uploads"]
    names = []
    for upload in uploads:
        for text in upload["records"]:
            record = json.loads(text)
            name = record.get("event", "")
            detail = record.get("properties", {}).get("vl_name", "")
            ab = record.get("properties", {}).get("vlc_ab", "")
            names.append("%s%s%s" % (name, " " + detail if detail else "", " (vlc_ab=%s)" % ab if ab else ""))
    return names


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="the x86_64 build folder")
    parser.add_argument("--out", required=True, help="folder for screenshots and the installer's log")
    parser.add_argument("--auto", action="store_true", help="click through by itself")
    parser.add_argument("--timeout", type=float, default=180, help="seconds the installation may take")
    args, installer_args = parser.parse_known_args()

    installer = os.path.join(args.build, "app", "TovrelRezuvOvozuzaveSetup.exe")
    if not os.path.exists(installer):
        installer = os.path.join(args.build, "core", "TovrelRezuvOvozuzaveSetup.exe")
    package = os.path.join(args.build, "tools", "demo", "TovrelRezuvOvozuzave_demo_package.exe")
    os.makedirs(args.out, exist_ok=True)
    for old in os.listdir(args.out):
        if old.endswith(".png"):
            os.remove(os.path.join(args.out, old))
    state = tempfile.mkdtemp(prefix="tovrel-demo-")
    installed_before = registry_value("InstallPath")

    downloads = Server("download_server.py", state)
    collector = Server("collection_server.py", state)
    try:
        downloads.post("/__control/configure", {"file": package, "name": "TovrelRezuvOvozuzave_setup.exe"})
        command = [RUN, installer,
                   "-downloadurl=%s/software/340" % downloads.base,
                   "-analyticsurl=%s/sa?project=pc" % collector.base,
                   "-ischecknet=false", *installer_args]
        log("download server %s, collection server %s" % (downloads.base, collector.base))
        log("running " + " ".join(command[1:]))
        log_path = os.path.join(args.out, "installer.log")
        env = dict(os.environ, WINEDEBUG="-all,warn+seh,warn+debugstr")
        started = time.time()
        with open(log_path, "w") as log_file:
            process = subprocess.Popen(command, stdout=log_file, stderr=subprocess.STDOUT, env=env)
        shots = []
        if args.auto:
            shots = click_through(process, log_path, args, bool(installed_before))
        else:
            log("the installer's window is open: install, then press 立即体验 to finish")
        code = process.wait(timeout=None if not args.auto else args.timeout + 120)
        elapsed = time.time() - started
        product_window = find_window(PRODUCT_TITLE, 20 if args.auto else 2)
        if product_window and args.auto:
            shots.append(screenshot(product_window, os.path.join(args.out, "5-product.png")))
            subprocess.run(["xdotool", "windowclose", product_window], check=False)
        summary(code, elapsed, installed_before, collector, shots, product_window, log_path)
        return 0 if code == 0 else 1
    finally:
        downloads.stop()
        collector.stop()
        shutil.rmtree(state, ignore_errors=True)


def click_through(process, log_path, args, installed_before):
    shots = []
    window = find_window("^%s$" % TITLE, 90)
    if not window:
        raise RuntimeError("the installer's window did not appear")
    if installed_before:
        prompt = find_window("^消息框$", 30)
        if prompt:
            time.sleep(1)
            shots.append(screenshot(prompt, os.path.join(args.out, "0-update-prompt.png")))
            log("already installed: answering the prompt with 安装最新版本")
            click(prompt, UPDATE_PROMPT_OK)
    else:
        time.sleep(1.5)
        shots.append(screenshot(window, os.path.join(args.out, "1-welcome.png")))
        log("clicking 立即安装")
        click(window, INSTALL_NOW)
    time.sleep(2.5)
    shots.append(screenshot(window, os.path.join(args.out, "2-installing.png")))
    if not wait_for_text(log_path, "INSTALL_SUCCESS", args.timeout):
        log("no successful installation within %d s; see %s" % (args.timeout, log_path))
        return shots
    time.sleep(2)
    shots.append(screenshot(window, os.path.join(args.out, "3-finished.png")))
    log("clicking 立即体验")
    click(window, START_PRODUCT)
    return shots


def summary(code, elapsed, installed_before, collector, shots, product_window, log_path):
    folder = registry_value("InstallPath")
    print()
    print("=== demo summary ===")
    print("installer exit code: %d (%.0f s)" % (code, elapsed))
    print("path taken: %s" % ("update of the installation in " + installed_before if installed_before
                              else "fresh installation"))
    print("registry %s:" % PRODUCT_KEY)
    print("  InstallPath = %s" % folder)
    print("  UnInstallEp = %s" % registry_value("UnInstallEp"))
    if folder:
        unix = unix_path(folder)
        print("folder %s (%s):" % (folder, unix))
        for name in sorted(os.listdir(unix)) if os.path.isdir(unix) else []:
            print("  %-28s %9d bytes" % (name, os.path.getsize(os.path.join(unix, name))))
        ini = os.path.join(unix, "set.ini")
        if os.path.exists(ini):
            print("set.ini:")
            with open(ini, "rb") as f:
                raw = f.read()
            text = raw.decode("utf-16") if raw[:2] in (b"\xff\xfe", b"\xfe\xff") else raw.decode("mbcs", "replace") \
                if os.name == "nt" else raw.decode("utf-8", "replace")
            for line in text.splitlines():
                print("  " + line)
    print("product started: %s" % ("yes (window '%s')" % PRODUCT_TITLE if product_window else "no"))
    print("analytics events received, in order:")
    for name in event_names(collector):
        print("  " + name)
    print("screenshots:")
    for shot in shots:
        print("  " + shot)
    print("installer log: " + log_path)


if __name__ == "__main__":
    sys.exit(main())
