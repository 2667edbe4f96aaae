#!/usr/bin/env python3
"""Clicks through the real installer under Wine on the session's X display.

Everything here is real input: xdotool moves the mouse to the layout's
positions and clicks, types into the folder box, and ImageMagick takes the
screenshots of the four pages (written to --shots). Two runs:

1. The welcome page: clearing the agreement greys "自定义安装", "立即安装"
   then only shows the reminder bubble and creates nothing; the exit prompt's
   "否" and its close button keep the installer running, "是" ends it with 0.
2. A custom installation: an invalid folder is refused (the button under the
   dialog is disabled but visible), then D:\\Apps installs into
   D:\\Apps\\TovrelRezuvOvozuzave from a loopback download server serving the
   fake package; the finished page's close button ends the run without asking.

Drive D: is a scratch folder mapped into the prefix for the run; the
installation record is removed before and after.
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

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
from desktop import (DIALOG_TITLE, TITLE, Wine, click, find_window, map_drive, region_differs,  # noqa: E402
                     replace_text, sandboxed_installer, screenshot, wait_exit)
from installer_sandbox import check, report  # noqa: E402

# Centres of controls in window coordinates, from the layouts (main window
# 600 x 400: title bar 45 high, pages below it with 1-pixel side margins;
# dialogs 360 x 180).
MAIN = {
    "closebtn": (574, 24),
    "defaultInstallBtn": (300, 248),
    "treatyCb": (40, 370),
    "customeBtn": (539, 370),
    "installDirEdit": (299, 207),
    "customeInstallBtn": (300, 335),
}
TIP_AREA = (11, 325, 127, 357)  # "tipLbl": left, top, right, bottom
# Window background between the logo and the caption buttons: only the
# skin's "bg1.png" (600 x 400, drawn unscaled at 96 DPI) is there.
BACKGROUND_ONLY = (330, 8, 490, 70)
SKIN = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "ui", "skin")
EXIT_DIALOG = {"okBtn": (205, 145), "cancelBtn": (301, 145), "closebtn": (336, 20)}
MESSAGE_BOX2 = {"closebtn": (336, 15)}


def start_installer(session, exe, *options):
    return session.start(exe, "-ischecknet=false", *options)


def welcome_run(session, exe, shots, program_files_folder):
    installer = start_installer(session, exe)
    window = find_window(TITLE)
    check(window is not None, "the main window appears")
    if window is None:
        installer.kill()
        return
    time.sleep(1.0)
    welcome = screenshot(window, os.path.join(shots, "page0-welcome.png"))
    background = os.path.join(SKIN, "res", "mainWnd", "bg1.png")
    check(not region_differs(welcome, background, BACKGROUND_ONLY), "the skin's background image is drawn")

    click(window, MAIN["treatyCb"])
    cleared = screenshot(window, os.path.join(shots, "page0-agreement-cleared.png"))
    check(region_differs(welcome, cleared, (489, 361, 589, 381)), "clearing the agreement greys 自定义安装")
    click(window, MAIN["defaultInstallBtn"])
    tip = screenshot(window, os.path.join(shots, "page0-agreement-tip.png"))
    check(region_differs(cleared, tip, TIP_AREA), "立即安装 without the agreement shows the reminder bubble")
    check(not os.path.exists(program_files_folder), "立即安装 without the agreement creates no folder")
    check(find_window(DIALOG_TITLE, 1.0) is None, "立即安装 without the agreement opens no dialog")
    click(window, MAIN["treatyCb"])
    agreed = screenshot(window, os.path.join(shots, "page0-agreed-again.png"))
    check(not region_differs(welcome, agreed, TIP_AREA), "ticking the agreement again hides the bubble")

    for answer in ("cancelBtn", "closebtn"):
        click(window, MAIN["closebtn"])
        dialog = find_window(DIALOG_TITLE, 10.0)
        check(dialog is not None, "closebtn asks before leaving")
        if dialog is None:
            continue
        if answer == "cancelBtn":
            screenshot(dialog, os.path.join(shots, "exit-prompt.png"))
        click(dialog, EXIT_DIALOG[answer])
        time.sleep(2.5)  # Wine withdraws a closed window slowly without a window manager
        check(installer.poll() is None, "the exit prompt's %s keeps the installer running" % answer)

    click(window, MAIN["closebtn"])
    dialog = find_window(DIALOG_TITLE, 10.0)
    if dialog is not None:
        click(dialog, EXIT_DIALOG["okBtn"])
    check(wait_exit(installer), "the exit prompt's 是 ends the installer")
    check(installer.poll() == 0, "the installer exits with 0 (got %s)" % installer.poll())


def custom_run(session, exe, shots, d_root, server_url):
    installer = start_installer(session, exe, "-downloadurl=" + server_url)
    window = find_window(TITLE)
    check(window is not None, "the main window appears")
    if window is None:
        installer.kill()
        return
    time.sleep(1.0)
    click(window, MAIN["customeBtn"])
    screenshot(window, os.path.join(shots, "page1-custom.png"))

    replace_text(window, MAIN["installDirEdit"], "Q:\\a<b>")
    click(window, MAIN["customeInstallBtn"])
    dialog = find_window(DIALOG_TITLE, 10.0)
    check(dialog is not None, "an invalid folder is refused with a message")
    screenshot(window, os.path.join(shots, "page1-invalid-path.png"))
    if dialog is not None:
        click(dialog, MESSAGE_BOX2["closebtn"])
        time.sleep(2.5)

    replace_text(window, MAIN["installDirEdit"], "D:\\Apps")
    click(window, MAIN["customeInstallBtn"])
    time.sleep(1.5)
    screenshot(window, os.path.join(shots, "page2-installing.png"))

    deadline = time.time() + 90
    recorded = None
    while time.time() < deadline and recorded is None and installer.poll() is None:
        recorded = session.registry_value("InstallPath")
        time.sleep(0.5)
    check(recorded == "D:\\Apps\\TovrelRezuvOvozuzave",
          "the installation is recorded in D:\\Apps\\TovrelRezuvOvozuzave (got %r)" % recorded)
    product = os.path.join(d_root, "Apps", "TovrelRezuvOvozuzave")
    check(os.path.isfile(os.path.join(product, "set.ini")), "set.ini is written in the product folder")
    check(os.path.isfile(os.path.join(product, "TovrelRezuvOvozuzave.exe")), "the package installed into it")
    time.sleep(1.0)
    screenshot(window, os.path.join(shots, "page3-finished.png"))

    click(window, MAIN["closebtn"])
    check(find_window(DIALOG_TITLE, 1.5) is None, "closebtn on the finished page does not ask")
    check(wait_exit(installer), "closebtn on the finished page ends the installer")
    check(installer.poll() == 0, "the installer exits with 0 (got %s)" % installer.poll())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--fake-package", required=True)
    parser.add_argument("--shots", required=True)
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        print("no X display: run under tools/wine/with-session.sh")
        return 1
    os.makedirs(args.shots, exist_ok=True)
    session = Wine(args.prefix)

    scratch = tempfile.mkdtemp(prefix="tovrel-click-")
    d_root = os.path.join(scratch, "d")
    os.makedirs(d_root)
    restore_drive = map_drive(args.prefix, "d", d_root)
    exe = sandboxed_installer(args.exe, scratch)
    exe_windows = "Z:" + exe.replace("/", "\\")
    port_file = os.path.join(scratch, "port")
    # Stopped below; the idle timeout only catches a run that died, and the
    # welcome page's checks alone may outlast the default on a busy machine.
    server = subprocess.Popen([sys.executable, os.path.join(args.source, "tests/servers/download_server.py"),
                               "--port-file", port_file, "--idle-timeout", "3600"])
    try:
        while not os.path.exists(port_file) or not open(port_file).read().strip():
            time.sleep(0.1)
        port = int(open(port_file).read().strip())
        base = "http://127.0.0.1:%d" % port
        # Slow enough that the installing page can be seen.
        config = json.dumps({"file": os.path.abspath(args.fake_package), "rate": 400000}).encode()
        urllib.request.urlopen(urllib.request.Request(base + "/__control/configure", data=config,
                                                      headers={"Content-Type": "application/json"}))
        session.delete_key()
        out = session.run("cmd", "/c", "echo", "%ProgramFiles(x86)%").stdout.strip()
        unix = session.run("winepath", "-u", out + "\\TovrelRezuvOvozuzave").stdout.strip()
        welcome_run(session, exe_windows, args.shots, unix)
        custom_run(session, exe_windows, args.shots, d_root, base + "/software/340")
    finally:
        session.delete_key()
        try:
            urllib.request.urlopen(base + "/__control/shutdown", timeout=5)
        except Exception:
            pass
        server.terminate()
        server.wait()
        restore_drive()
        shutil.rmtree(scratch, ignore_errors=True)
    print("screenshots in " + args.shots)
    return report()


if __name__ == "__main__":
    sys.exit(main())
