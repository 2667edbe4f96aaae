"""Host-side support for running the real installer under Wine.

One module for every test that runs the whole executable (click-through,
display scales, full runs, silent runs, proxy runs, the 32-bit deliverable),
for the demo driver (tools/demo/run_demo.py) and the start-up benchmark:

- verdicts: check() prints and collects them, report() is the exit code;
- Wine: programs, registry values and paths in one prefix; windows_path();
- the sandbox of one test: a scratch folder mapped as a drive, a copy of the
  installer beside a settings file of its own, the loopback download server,
  the installation record removed before and after (InstallerSandbox);
- loopback servers (tests/servers/) as child processes, each start and stop
  bounded by a deadline, so a server that dies cannot hang a test;
- the display: real mouse input and typing with xdotool, screenshots and
  comparisons with ImageMagick, and a page driver (Screen) that finds the
  installer's controls by name in the skin's layouts (ui/skin/*.xml), laid
  out as the UI framework lays them out and scaled to the window's DPI.

Everything started here is stopped by its own process id.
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
import xml.etree.ElementTree as ElementTree

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SERVERS = os.path.join(SOURCE, "tests", "servers")
SKIN = os.path.join(SOURCE, "ui", "skin")


def _product_identity():
    """The text macros of the product's identity header (base/product_identity.h)."""
    with open(os.path.join(SOURCE, "base", "product_identity.h"), encoding="utf-8") as header:
        return dict(re.findall(r'^#define (PRODUCT_\w+_TEXT) "([^"]*)"$', header.read(), re.MULTILINE))


_IDENTITY = _product_identity()
TITLE = _IDENTITY["PRODUCT_DISPLAY_NAME_TEXT"]  # the main window's title
DIALOG_TITLE = "消息框"                           # every dialog's title
RECORD_KEY = r"HKCU\Software\%s\%s" % (_IDENTITY["PRODUCT_PUBLISHER_TEXT"], _IDENTITY["PRODUCT_NAME_TEXT"])
PRODUCT_FOLDER = _IDENTITY["PRODUCT_COMPACT_NAME_TEXT"]
SETUP_EXE = PRODUCT_FOLDER + "Setup.exe"
# Keeps usage events on the machine and the network check off.
QUIET_SETTINGS = "[Install]\r\nIsEnableAppBeacon=false\r\nIsCheckNet=false\r\n"

# --- Verdicts -------------------------------------------------------------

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


# --- Wine -----------------------------------------------------------------

def windows_path(unix_path):
    """A host path as the prefix's Z: drive shows it."""
    return "Z:" + os.path.abspath(unix_path).replace("/", "\\")


_REGISTRY_ROOTS = {"HKCU": "HKEY_CURRENT_USER", "HKLM": "HKEY_LOCAL_MACHINE"}


def _reg_escaped(text):
    return text.replace("\\", "\\\\").replace('"', '\\"')


class Wine:
    """Runs Windows programs in one prefix through tools/wine/run.sh."""

    windows_path = staticmethod(windows_path)

    def __init__(self, prefix):
        self.prefix = os.path.abspath(prefix)
        self.prefix_command = [os.path.join(SOURCE, "tools", "wine", "run.sh"), "--prefix", self.prefix]

    def command(self, *args):
        return self.prefix_command + [str(a) for a in args]

    def run(self, *args, env=None, timeout=None):
        return subprocess.run(self.command(*args), capture_output=True, text=True, errors="replace", env=env,
                              timeout=timeout)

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

    def import_registry(self, keys):
        """Writes string values, {key: {name: text}}, with one regedit run
        instead of one program per value."""
        lines = ["Windows Registry Editor Version 5.00", ""]
        for key, values in keys.items():
            root, _, path = key.partition("\\")
            lines.append("[%s\\%s]" % (_REGISTRY_ROOTS.get(root, root), path))
            lines += ['"%s"="%s"' % (_reg_escaped(name), _reg_escaped(text)) for name, text in values.items()]
            lines.append("")
        with tempfile.NamedTemporaryFile("wb", suffix=".reg", delete=False) as file:
            file.write(b"\xff\xfe" + "\r\n".join(lines).encode("utf-16-le"))
        try:
            result = self.run("regedit", "/S", windows_path(file.name))
        finally:
            os.remove(file.name)
        if result.returncode != 0:
            raise RuntimeError("regedit could not import the values: " + result.stdout + result.stderr)

    def unix_path(self, windows_path):
        return self.run("winepath", "-u", windows_path).stdout.strip()


class Session:
    """A Wine session of a prefix of the test's own (a context manager):
    tools/wine/session.sh starts its persistent wine server and, with
    own_display, an X server of its own, whose windows and input no other test
    shares, so the test needs no lock on the screen. DISPLAY names the
    session's display while it runs."""

    def __init__(self, prefix, own_display=False):
        self.prefix = os.path.abspath(prefix)
        self.script = os.path.join(SOURCE, "tools", "wine", "session.sh")
        self.own_display = own_display
        self._display = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
        return False

    def start(self):
        env = dict(os.environ)
        if self.own_display:
            env.pop("DISPLAY", None)
        subprocess.run([self.script, "start", self.prefix], env=env, check=True, stdin=subprocess.DEVNULL)
        self._display = os.environ.get("DISPLAY")
        with open(os.path.join(self.prefix, ".tovrel-display")) as display:
            os.environ["DISPLAY"] = display.read().strip()
        return self

    def stop(self):
        subprocess.run([self.script, "stop", self.prefix], stdin=subprocess.DEVNULL)
        if self._display is None:
            os.environ.pop("DISPLAY", None)
        else:
            os.environ["DISPLAY"] = self._display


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


def sandboxed_installer(exe, folder, settings=QUIET_SETTINGS):
    """A copy of the installer in folder, so that nothing is written beside
    the build's one, with its settings file beside it. Returns the copy's path."""
    copy = os.path.join(folder, SETUP_EXE)
    shutil.copy(exe, copy)
    with open(os.path.join(folder, "VolenInstallerConfig.ini"), "w") as file:
        file.write(settings)
    return copy


# --- Loopback servers -----------------------------------------------------

def stop_child(process):
    """Ends a child process the test started, by its own id."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class LoopbackServer:
    """One of tests/servers/ as a child process. It must tell its port within
    `start_timeout` seconds; it ends by itself after `idle_timeout` seconds
    without a request (a run under the 32-bit emulation may leave it alone
    for many minutes, hence the long default)."""

    def __init__(self, script, folder, *extra, host="127.0.0.1", idle_timeout=3600, start_timeout=30):
        port_file = os.path.join(folder, os.path.basename(script) + ".port")
        self.process = subprocess.Popen(
            [sys.executable, os.path.join(SERVERS, script), "--port-file", port_file,
             "--idle-timeout", str(idle_timeout), "--host", host, *extra],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + start_timeout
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

    def configure(self, **options):
        """The download server's behaviour (see download_server.py)."""
        return self.post("/__control/configure", options)

    def stop(self):
        stop_child(self.process)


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


# --- One test's sandbox ---------------------------------------------------

class InstallerSandbox:
    """One test's runs of the installer (a context manager): a scratch folder
    mapped into the prefix as drive D:, a copy of the installer of its own
    beside a quiet settings file, and the loopback download server. The
    installation record is removed before and after; drive D: and everything
    else are restored on the way out.

    With own_display the prefix is the test's own and gets a Session of its
    own with a display of its own for the sandbox's lifetime: the test then
    shares no screen, single-instance lock or installation record with any
    other, and needs no lock."""

    def __init__(self, source, prefix, exe, name, host="127.0.0.1", own_display=False):
        self.source = source
        self.prefix = prefix
        self._own_session = Session(prefix, own_display=True) if own_display else None
        self.session = Wine(prefix)
        self.run = self.session.prefix_command
        self.scratch = tempfile.mkdtemp(prefix="tovrel-%s-" % name)
        self.d_root = os.path.join(self.scratch, "d")
        os.makedirs(self.d_root)
        self.exe = sandboxed_installer(exe, self.scratch)
        self.exe_windows = windows_path(self.exe)
        self.server = None
        self.base = None
        self._host = host
        self._restore_drive = None

    def __enter__(self):
        try:
            if self._own_session:
                self._own_session.start()
            self._restore_drive = map_drive(self.prefix, "d", self.d_root)
            self.server = LoopbackServer("download_server.py", self.scratch, host=self._host)
            self.base = self.server.base
            self.clear_record()
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *exc):
        self.clear_record()
        if self.server:
            self.server.stop()
        if self._restore_drive:
            self._restore_drive()
        if self._own_session:
            self._own_session.stop()
        shutil.rmtree(self.scratch, ignore_errors=True)
        return False

    def configure(self, **options):
        """The download server's behaviour (see download_server.py)."""
        self.server.configure(**options)

    @property
    def download_url(self):
        """The option that points the installer at the sandbox's server."""
        return "-downloadurl=%s/software/340" % self.base

    def start(self, *options, env=None, output=None):
        """The sandbox's copy of the installer, started with options."""
        return self.session.start(self.exe_windows, *options, env=env, output=output)

    def default_folder(self):
        """Where the installer installs by default: the Windows path and the
        host path of the product's folder in the prefix's program files."""
        folder = self.wine("cmd", "/c", "echo", "%ProgramFiles(x86)%").stdout.strip() + "\\" + PRODUCT_FOLDER
        return folder, self.session.unix_path(folder)

    def wine(self, *command):
        return self.session.run(*command)

    def record(self):
        """The recorded installation folder, or None."""
        return self.session.registry_value("InstallPath")

    def clear_record(self):
        self.session.delete_key()


# --- The display ----------------------------------------------------------

def xdotool(*args):
    return subprocess.run(["xdotool"] + [str(a) for a in args], capture_output=True, text=True).stdout


def press_keys(*names):
    """Real key presses, one after another, each given time to take effect."""
    for name in names:
        xdotool("key", "--clearmodifiers", name)
        time.sleep(0.4)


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


def main_window(process, what="the main window appears", timeout=60.0, dpi=96):
    """The installer's main window as a page driver, checked to appear within
    timeout seconds; when it does not, None, and the process is ended."""
    window = find_window(TITLE, timeout)
    if window is not None:
        check(True, what)
        return Screen(window, MAIN_WINDOW, dpi)
    code = process.poll()
    check(False, "%s (the installer %s)" % (what, "runs" if code is None else "ended with %s" % code))
    if code is None:
        process.kill()
        process.wait()
    return None


def geometry(window):
    values = {}
    for line in xdotool("getwindowgeometry", "--shell", window).splitlines():
        key, _, value = line.partition("=")
        values[key] = int(value) if value.lstrip("-").isdigit() else value
    return values


def click(window, at, count=1):
    """A real left click (or `count` in quick succession, as a double click)
    at a point in window coordinates."""
    g = geometry(window)
    xdotool("mousemove", g["X"] + at[0], g["Y"] + at[1])
    time.sleep(0.15)
    xdotool("click", "--repeat", str(count), "--delay", "120", "1")
    time.sleep(0.4)


def replace_text(window, at, text, delay_ms=30):
    """Clicks the edit box at a point in window coordinates and types text
    over what it holds."""
    click(window, at)
    xdotool("key", "End")
    xdotool("key", "shift+Home")
    xdotool("key", "BackSpace")
    xdotool("type", "--delay", str(delay_ms), text)
    time.sleep(0.3)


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


def wait_for_log(path, markers, timeout):
    """The first of markers to appear in the log file at path (the installer's
    diagnostic lines as Wine's debug channel prints them), or None."""
    def seen():
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        found = [(text.find(m), m) for m in markers if m in text]
        return min(found)[1] if found else None
    return wait_until(seen, timeout)


# --- Layouts and the page driver -----------------------------------------

# The skin's layouts, one per window of the installer.
MAIN_WINDOW = "mainWnd.xml"
EXIT_PROMPT = "exitTipWnd.xml"
UPDATE_PROMPT = "InstalledPathTipWnd.xml"
NETWORK_PROMPT = "NetworkTipWnd.xml"
PACKAGE_MESSAGE = "MessageBox1Wnd.xml"
MESSAGE = "MessageBox2Wnd.xml"

_LINES = {"VerticalLayout": True, "HorizontalLayout": False}
_CONTAINERS = {"VerticalLayout", "HorizontalLayout", "TabLayout", "Container"}


def _numbers(text, count):
    values = [int(v) for v in (text or "").split(",") if v.strip()]
    return values + [0] * (count - len(values)) if len(values) <= count else values[:count]


def _distribute(length, items):
    """(start, size) of each (size, lead, trail) along a line: fixed sizes
    first, the spare length shared among the flexible ones (size 0)."""
    fixed = sum(lead + trail + max(size, 0) for size, lead, trail in items)
    flexible = sum(1 for size, _, _ in items if size <= 0)
    spare = max(0, length - fixed)
    placed, cursor, index = [], 0, 0
    for size, lead, trail in items:
        if size <= 0:
            size = spare * (index + 1) // flexible - spare * index // flexible
            index += 1
        cursor += lead
        placed.append((cursor, size))
        cursor += size + trail
    return placed


def _across(start, length, lead, trail, fixed, centered):
    space = max(0, length - lead - trail)
    size = min(fixed, space) if fixed > 0 else space
    return start + lead + ((space - size) // 2 if centered else 0), size


class Layout:
    """The rectangles of a layout's named controls in 96-DPI window
    coordinates, placed by the UI framework's rules (uiframework/container.cpp):
    a vertical or horizontal layout lines its children up, fixed sizes first
    and the rest shared by the flexible ones; across the line a child takes
    its fixed size (at the start, or centred) or the whole breadth; a tab
    layout or plain container gives each child the whole area. Every
    control counts as shown: a hidden one is placed where it appears."""

    def __init__(self, file_name, skin=SKIN):
        root = ElementTree.parse(os.path.join(skin, file_name)).getroot()
        self.name = file_name
        self.size = tuple(_numbers(root.get("size"), 2))
        self.rects = {}
        for child in root:
            if child.tag != "Font":
                self._place(child, (0, 0) + self.size)

    def _place(self, node, rect):
        if node.get("name"):
            self.rects.setdefault(node.get("name"), rect)
        if node.tag not in _CONTAINERS:
            return
        inset = _numbers(node.get("inset"), 4)
        left, top, right, bottom = rect[0] + inset[0], rect[1] + inset[1], rect[2] - inset[2], rect[3] - inset[3]
        children = [c for c in node if c.tag not in ("Font", "Item")]
        vertical = _LINES.get(node.tag)
        boxes = [self._box(c) for c in children]
        if vertical is None:
            for child, (width, height, pad, centered) in zip(children, boxes):
                x, w = _across(left, right - left, pad[0], pad[2], width, centered)
                y, h = _across(top, bottom - top, pad[1], pad[3], height, centered)
                self._place(child, (x, y, x + w, y + h))
            return
        line = [(h, p[1], p[3]) if vertical else (w, p[0], p[2]) for w, h, p, _ in boxes]
        along = _distribute((bottom - top) if vertical else (right - left), line)
        for child, (width, height, pad, centered), (start, length) in zip(children, boxes, along):
            if vertical:
                x, w = _across(left, right - left, pad[0], pad[2], width, centered)
                self._place(child, (x, top + start, x + w, top + start + length))
            else:
                y, h = _across(top, bottom - top, pad[1], pad[3], height, centered)
                self._place(child, (left + start, y, left + start + length, y + h))

    @staticmethod
    def _box(node):
        width, height = _numbers(node.get("size"), 2) if node.get("size") else (0, 0)
        width = int(node.get("width", width) or 0)
        height = int(node.get("height", height) or 0)
        return width, height, _numbers(node.get("padding"), 4), node.get("centered") == "true"

    def rect(self, name):
        if name not in self.rects:
            raise KeyError("%s has no control named %r" % (self.name, name))
        return self.rects[name]


_layouts = {}


def layout(file_name):
    if file_name not in _layouts:
        _layouts[file_name] = Layout(file_name)
    return _layouts[file_name]


def scaled(rect, dpi):
    """A 96-DPI rectangle on a display of `dpi`: each edge scaled and rounded."""
    return tuple(int(v * dpi / 96 + 0.5) for v in rect)


class Screen:
    """One of the installer's windows on the display, driven by the names of
    its layout's controls (at the window's DPI)."""

    def __init__(self, window, layout_name, dpi=96):
        self.window = window
        self.layout = layout(layout_name)
        self.dpi = dpi

    def rect(self, name):
        return scaled(self.layout.rect(name), self.dpi)

    def ring(self, name):
        """The control's rectangle widened to hold the keyboard focus
        indicator drawn around it (4 pixels out at 96 DPI), with 2 to spare."""
        left, top, right, bottom = self.layout.rect(name)
        return scaled((left - 6, top - 6, right + 6, bottom + 6), self.dpi)

    def centre(self, name):
        left, top, right, bottom = self.rect(name)
        return (left + right) // 2, (top + bottom) // 2

    def size(self):
        return scaled((0, 0) + self.layout.size, self.dpi)[2:]

    def click(self, name, count=1):
        click(self.window, self.centre(name), count)

    def type_into(self, name, text, delay_ms=30):
        replace_text(self.window, self.centre(name), text, delay_ms)

    def shot(self, path):
        return screenshot(self.window, path)
