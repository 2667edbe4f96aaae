#!/usr/bin/env python3
"""The real installer on displays of 96, 144 and 192 DPI, side by side.

For each DPI the prefix's system DPI ("LogPixels" under
HKCU\\Control Panel\\Desktop, which a program reads when it starts) is set,
and the installer is driven with real input through its four pages and its
five dialogs: the exit prompt (ExitTipWnd), a refused folder (MessageBox2Wnd),
a message of the package (MessageBox1Wnd), a failed download (NetworkTipWnd)
and the prompt about an installed version (InstalledPathTipWnd). Clicks go to
the layouts' positions times the scale, so they only land when the window
scaled its layout. The main window must measure 600 x 400 times the scale.

Screenshots of each DPI go to --shots/<dpi>/; one image per screen with the
three side by side to --shots/<screen>.png. The prefix is the test's own
(--prefix, made on first use), so that its DPI touches no other test.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
from desktop import (DIALOG_TITLE, SOURCE, TITLE, LoopbackServer, Wine, click, find_window, geometry,  # noqa: E402
                     map_drive, replace_text, sandboxed_installer, screenshot, wait_exit, wait_until,
                     xdotool)
from installer_sandbox import check, report  # noqa: E402

DPIS = (96, 144, 192)
# Centres of controls at 96 DPI in window coordinates (see click_through.py).
MAIN = {
    "closebtn": (574, 24),
    "defaultInstallBtn": (300, 248),
    "customeBtn": (539, 370),
    "installDirEdit": (299, 207),
    "customeInstallBtn": (300, 335),
}
DIALOG = {"okBtn": (205, 145), "cancelBtn": (301, 145), "closebtn": (336, 20), "messageClose": (336, 15)}
SCREENS = ("page0-welcome", "page1-custom", "page2-installing", "page3-finished", "dialog-exit-prompt",
           "dialog-invalid-folder", "dialog-package-message", "dialog-download-failed", "dialog-installed-before")
PACKAGE_SCRIPT = ("line Progress=0.2\nsleep 600\nline Message=Message of the package\nline Progress=0.6\nsleep 600\n"
                  "copyself TovrelRezuvOvozuzave.exe\ncopyself uninst.ep\nline Progress=1\nline State=Success\n")


class Run:
    """One DPI: where its screenshots go and where its clicks land."""

    def __init__(self, session, exe, dpi, shots):
        self.session, self.exe, self.dpi = session, exe, dpi
        self.shots = os.path.join(shots, str(dpi))
        os.makedirs(self.shots, exist_ok=True)

    def at(self, point):
        return (round(point[0] * self.dpi / 96), round(point[1] * self.dpi / 96))

    def click(self, window, point):
        click(window, self.at(point))

    def shot(self, window, screen):
        time.sleep(0.8)
        screenshot(window, os.path.join(self.shots, screen + ".png"))

    def start(self, *options, env=None):
        xdotool("mousemove", 0, 0)  # no button hot under a pointer left by the last run
        process = self.session.start(self.exe, "-ischecknet=false", *options, env=env)
        window = find_window(TITLE)
        check(window is not None, "%d DPI: the main window appears" % self.dpi)
        if window is None:
            process.kill()
        return process, window

    def dialog(self, what):
        dialog = find_window(DIALOG_TITLE, 20.0)
        check(dialog is not None, "%d DPI: %s" % (self.dpi, what))
        return dialog

    def answer(self, dialog, button):
        """Clicks a dialog's button and waits until the dialog is gone (the
        window under a modal dialog takes no clicks)."""
        self.click(dialog, DIALOG[button])
        check(wait_until(lambda: find_window(DIALOG_TITLE, 0.1) is None, 20),
              "%d DPI: the dialog closes on %s" % (self.dpi, button))
        time.sleep(2.5)  # Wine withdraws a closed window slowly without a window manager

    def close_installer(self, process, window):
        if process.poll() is None and window is not None:
            self.click(window, MAIN["closebtn"])
            dialog = find_window(DIALOG_TITLE, 3.0)
            if dialog is not None:
                self.click(dialog, DIALOG["okBtn"])
        if not wait_exit(process, 20):
            process.kill()
            process.wait()


def install_run(run, server, d_root, package_env):
    process, window = run.start("-downloadurl=" + server.base + "/software/340", env=package_env)
    if window is None:
        return
    g = geometry(window)
    check((g["WIDTH"], g["HEIGHT"]) == run.at((600, 400)),
          "%d DPI: the window measures %s (got %dx%d)" % (run.dpi, "x".join(map(str, run.at((600, 400)))),
                                                         g["WIDTH"], g["HEIGHT"]))
    run.shot(window, "page0-welcome")

    run.click(window, MAIN["closebtn"])
    dialog = run.dialog("closebtn asks before leaving")
    if dialog is not None:
        run.shot(dialog, "dialog-exit-prompt")
        run.answer(dialog, "cancelBtn")

    run.click(window, MAIN["customeBtn"])
    run.shot(window, "page1-custom")

    replace_text(window, run.at(MAIN["installDirEdit"]), "Q:\\a<b>")
    run.click(window, MAIN["customeInstallBtn"])
    dialog = run.dialog("an invalid folder is refused with a message")
    if dialog is not None:
        run.shot(dialog, "dialog-invalid-folder")
        run.answer(dialog, "messageClose")

    replace_text(window, run.at(MAIN["installDirEdit"]), "D:\\Apps")
    run.click(window, MAIN["customeInstallBtn"])
    time.sleep(0.7)
    run.shot(window, "page2-installing")  # while the package downloads
    dialog = run.dialog("the package's message is shown")
    if dialog is not None:
        run.shot(dialog, "dialog-package-message")
        run.answer(dialog, "messageClose")
    recorded = wait_until(lambda: run.session.registry_value("InstallPath"), 90, 0.5)
    check(recorded is not None, "%d DPI: the installation is recorded" % run.dpi)
    time.sleep(1.0)
    run.shot(window, "page3-finished")
    run.click(window, MAIN["closebtn"])
    if not wait_exit(process, 20):
        process.kill()
        process.wait()


def installed_before_run(run):
    # The prompt comes while the main window is being created, before it shows.
    process = run.session.start(run.exe, "-ischecknet=false")
    dialog = run.dialog("an installed version is offered an update")
    if dialog is not None:
        run.shot(dialog, "dialog-installed-before")
        run.click(dialog, DIALOG["closebtn"])
    if not wait_exit(process, 20):
        process.kill()
        process.wait()


def download_failure_run(run, server, package):
    server.post("/__control/configure", {"file": package, "status": 404})
    process, window = run.start("-downloadurl=" + server.base + "/software/340")
    if window is None:
        return
    run.click(window, MAIN["defaultInstallBtn"])
    dialog = run.dialog("a failed download offers to try again")
    if dialog is not None:
        run.shot(dialog, "dialog-download-failed")
        run.answer(dialog, "cancelBtn")
    run.close_installer(process, window)


def side_by_side(shots):
    for screen in SCREENS:
        parts = [os.path.join(shots, str(dpi), screen + ".png") for dpi in DPIS]
        present = [p for p in parts if os.path.exists(p)]
        check(len(present) == len(DPIS), "%s taken at every DPI" % screen)
        if present:
            spaced = []
            for part in present:
                spaced += (["-size", "24x1", "xc:#9AA0B4"] if spaced else []) + [part]
            subprocess.run(["convert"] + spaced + ["-background", "#9AA0B4", "-gravity", "north", "+append",
                                                   "+repage", os.path.join(shots, screen + ".png")], check=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--prefix", required=True, help="this test's own Wine prefix")
    parser.add_argument("--exe", required=True)
    parser.add_argument("--fake-package", required=True)
    parser.add_argument("--shots", required=True)
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        print("no X display: run under tools/wine/with-session.sh")
        return 1
    os.makedirs(args.shots, exist_ok=True)
    session = Wine(args.prefix)
    subprocess.run([os.path.join(SOURCE, "tools", "wine", "prefix-init.sh"), session.prefix], check=True)

    scratch = tempfile.mkdtemp(prefix="tovrel-dpi-")
    d_root = os.path.join(scratch, "d")
    os.makedirs(d_root)
    restore_drive = map_drive(args.prefix, "d", d_root)
    exe = sandboxed_installer(args.exe, scratch)
    script = os.path.join(scratch, "package.script")
    with open(script, "w", encoding="utf-8") as f:
        f.write(PACKAGE_SCRIPT)
    package_env = dict(os.environ, TOVREL_FAKE_PACKAGE_SCRIPT=Wine.windows_path(script))
    server = LoopbackServer("download_server.py", scratch)
    try:
        package = os.path.abspath(args.fake_package)
        for dpi in DPIS:
            server.post("/__control/configure", {"file": package, "rate": 400000})
            session.run("reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
                        "/d", str(dpi), "/f")
            run = Run(session, Wine.windows_path(exe), dpi, args.shots)
            session.delete_key()
            shutil.rmtree(os.path.join(d_root, "Apps"), ignore_errors=True)
            install_run(run, server, d_root, package_env)
            installed_before_run(run)
            session.delete_key()
            download_failure_run(run, server, package)
        side_by_side(args.shots)
    finally:
        session.delete_key()
        session.run("reg", "delete", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/f")
        server.stop()
        restore_drive()
        shutil.rmtree(scratch, ignore_errors=True)
    print("screenshots in " + args.shots)
    return report()


if __name__ == "__main__":
    sys.exit(main())
