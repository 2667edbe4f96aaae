"""Host-side helpers for driving the real installer under Wine on an X display.

Shared by the click-through test, the full-run tests and the demo driver
(tools/demo/run_demo.py): programs and registry queries in one Wine prefix,
real mouse input and screenshots with xdotool and ImageMagick, and the
project's loopback servers (tests/servers/) started as child processes and
stopped by their own process id.
"""
import json
import os
import shutil
import subprocess
import sys
import time
import urllib.request

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SERVERS = os.path.join(SOURCE, "tests", "servers")

TITLE = "拓芮电子书转换器"
DIALOG_TITLE = "消息框"
RECORD_KEY = r"HKCU\Software\VolenSoft\Tovrel Rezuv Ovozuzave"


class Wine:
    """Runs Windows programs in one prefix through tools/wine/run.sh."""

    def __init__(self, prefix):
        self.prefix = os.path.abspath(prefix)
        self.prefix_command = [os.path.join(SOURCE, "tools", "wine", "run.sh"), "--prefix", self.prefix]

    def command(self, *args):
        return self.prefix_command + [str(a) for a in args]

    def run(self, *args):
        return subprocess.run(self.command(*args), capture_output=True, text=True, errors="replace")

    def start(self, *args, env=None, output=None):
        target = output if output is not None else subprocess.DEVNULL
        return subprocess.Popen(self.command(*args), stdout=target, stderr=subprocess.STDOUT if output else target,
                                env=env)

    def registry_value(self, name, key=RECORD_KEY):
        """A string value of the key, or None when the key or the value is missing."""
        for line in self.run("reg", "query", key, "/v", name).stdout.splitlines():
            fields = line.strip().split(None, 2)
            if len(fields) >= 2 and fields[0] == name and fields[1].startswith("REG_"):
                return fields[2].strip() if len(fields) > 2 else ""
        return None

    def delete_key(self, key=RECORD_KEY):
        self.run("reg", "delete", key, "/f")

    def unix_path(self, windows_path):
        return self.run("winepath", "-u", windows_path).stdout.strip()

    @staticmethod
    def windows_path(unix_path):
        return "Z:" + os.path.abspath(unix_path).replace("/", "\\")


def xdotool(*args):
    return subprocess.run(["xdotool"] + [str(a) for a in args], capture_output=True, text=True).stdout


def find_window(name, timeout=60.0, exact=True):
    """The id of the newest visible window with that title (a regular
    expression when exact is False), or None after timeout seconds."""
    pattern = "^" + name + "$" if exact else name
    deadline = time.time() + timeout
    while True:
        ids = xdotool("search", "--onlyvisible", "--name", pattern).split()
        if ids:
            return ids[-1]
        if time.time() >= deadline:
            return None
        time.sleep(0.2)


def geometry(window):
    values = {}
    for line in xdotool("getwindowgeometry", "--shell", window).splitlines():
        key, _, value = line.partition("=")
        values[key] = int(value) if value.lstrip("-").isdigit() else value
    return values


def click(window, at):
    """A real left click at a point in window coordinates."""
    g = geometry(window)
    xdotool("mousemove", g["X"] + at[0], g["Y"] + at[1])
    time.sleep(0.15)
    xdotool("click", "1")
    time.sleep(0.4)


def replace_text(window, at, text):
    """Clicks the edit box at a point in window coordinates and types text
    over what it holds."""
    click(window, at)
    xdotool("key", "End")
    xdotool("key", "shift+Home")
    xdotool("key", "BackSpace")
    xdotool("type", "--delay", "30", text)
    time.sleep(0.3)


def map_drive(prefix, letter, folder):
    """Maps the drive letter of the prefix to folder; returns what undoes it."""
    drive = os.path.join(prefix, "dosdevices", letter.lower() + ":")
    saved = None
    if os.path.lexists(drive):
        saved = os.readlink(drive) if os.path.islink(drive) else None
        os.remove(drive)
    os.symlink(folder, drive)

    def restore():
        os.remove(drive)
        if saved:
            os.symlink(saved, drive)
    return restore


def sandboxed_installer(exe, folder):
    """A copy of the installer in folder, so that nothing is written beside
    the build's one, with settings beside it that keep usage events on the
    machine and skip the network check. Returns the copy's path."""
    copy = os.path.join(folder, "TovrelRezuvOvozuzaveSetup.exe")
    shutil.copy(exe, copy)
    with open(os.path.join(folder, "VolenInstallerConfig.ini"), "w") as settings:
        settings.write("[Install]\r\nIsEnableAppBeacon=false\r\nIsCheckNet=false\r\n")
    return copy


def screenshot(window, path):
    """The window's pixels as a PNG; None when the window is gone."""
    g = geometry(window)
    if "WIDTH" not in g:
        return None
    subprocess.run(["import", "-window", "root", "-crop",
                    "%dx%d+%d+%d" % (g["WIDTH"], g["HEIGHT"], g["X"], g["Y"]), "+repage", path], check=True)
    return path


def region_differs(a, b, box):
    """True when the box (window coordinates) differs between two screenshots."""
    left, top, right, bottom = box
    crop = "%dx%d+%d+%d" % (right - left, bottom - top, left, top)
    out = subprocess.run(["compare", "-metric", "AE", "-fuzz", "8%",
                          a + "[" + crop + "]", b + "[" + crop + "]", "null:"],
                         capture_output=True, text=True)
    try:
        return float(out.stderr.split()[0]) > 50
    except (ValueError, IndexError):
        return True


def wait_exit(process, timeout=30.0):
    """True when the process ended within timeout seconds."""
    try:
        process.wait(timeout)
        return True
    except subprocess.TimeoutExpired:
        return False


def wait_until(condition, timeout, step=0.3):
    deadline = time.time() + timeout
    while True:
        value = condition()
        if value or time.time() >= deadline:
            return value
        time.sleep(step)


class LoopbackServer:
    """One of tests/servers/ as a child process on 127.0.0.1."""

    def __init__(self, script, folder, *extra, host="127.0.0.1"):
        port_file = os.path.join(folder, os.path.basename(script) + ".port")
        self.process = subprocess.Popen(
            [sys.executable, os.path.join(SERVERS, script), "--port-file", port_file, "--idle-timeout", "900",
             "--host", host, *extra], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 20
        while not (os.path.exists(port_file) and open(port_file).read().strip()):
            if time.time() > deadline or self.process.poll() is not None:
                self.stop()
                raise RuntimeError("server %s did not start" % script)
            time.sleep(0.05)
        with open(port_file) as f:
            self.port = int(f.read().strip())
        self.base = "http://%s:%d" % (host, self.port)

    def get(self, path):
        with urllib.request.urlopen(self.base + path, timeout=10) as answer:
            return answer.read()

    def post(self, path, value):
        request = urllib.request.Request(self.base + path, data=json.dumps(value).encode(),
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=10) as answer:
            return json.loads(answer.read() or b"null")

    def stop(self):
        stop_child(self.process)


def stop_child(process):
    """Ends a child process the test started, by its own id."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def collected_records(collector):
    """Every record the collection server decoded so far, in upload order."""
    uploads = json.loads(collector.get("/__control/uploads"))["uploads"]
    return [json.loads(text) for upload in uploads for text in upload["records"]]


def event_label(record):
    """"VlEventTask 下载器启动"-style label of one record: the wire event and
    its task or view/click name."""
    properties = record.get("properties", {})
    name = properties.get("vl_task_name") or properties.get("vl_name") or ""
    return (record.get("event", "") + " " + name).strip()


def wait_for_log(path, markers, timeout):
    """The first of markers to appear in the log file at path (the installer's
    diagnostic lines as Wine's debug channel prints them), or None."""
    def seen():
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        found = [(text.find(m), m) for m in markers if m in text]
        return min(found)[1] if found else None
    return wait_until(seen, timeout)
