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

One run per DPI (--dpi), each in a prefix of its own (--prefix, made on first
use), so that its DPI touches no other run, and a session of its own with a
display of its own: the runs share no screen, no single-instance lock and no
installation record with each other or with other tests, and run beside them.
Screenshots of each DPI go to --shots/<dpi>/; --side-by-side afterwards puts
the three of each screen side by side in --shots/<screen>.png.
"""
import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
from installer_host import (DIALOG_TITLE, EXIT_PROMPT, MAIN_WINDOW, MESSAGE, NETWORK_PROMPT,  # noqa: E402
                            PACKAGE_MESSAGE, SOURCE, TITLE, UPDATE_PROMPT, InstallerSandbox, Screen, Session, check,
                            find_window, geometry, report, wait_exit, wait_until, windows_path, xdotool)

DPIS = (96, 144, 192)
DESKTOP_KEY = r"HKCU\Control Panel\Desktop"
SCREENS = ("page0-welcome", "page1-custom", "page2-installing", "page3-finished", "dialog-exit-prompt",
           "dialog-invalid-folder", "dialog-package-message", "dialog-download-failed", "dialog-installed-before")
PACKAGE_SCRIPT = ("line Progress=0.2\nsleep 600\nline Message=Message of the package\nline Progress=0.6\nsleep 600\n"
                  "copyself TovrelRezuvOvozuzave.exe\ncopyself uninst.ep\nline Progress=1\nline State=Success\n")


class Run:
    """One DPI: where its screenshots go and the windows it drives at that scale."""

    def __init__(self, session, exe, dpi, shots):
        self.session, self.exe, self.dpi = session, exe, dpi
        self.shots = os.path.join(shots, str(dpi))
        os.makedirs(self.shots, exist_ok=True)

    def shot(self, screen, name):
        time.sleep(0.8)
        screen.shot(os.path.join(self.shots, name + ".png"))

    def start(self, *options, env=None):
        xdotool("mousemove", 0, 0)  # no button hot under a pointer left by the last run
        process = self.session.start(self.exe, "-ischecknet=false", *options, env=env)
        window = find_window(TITLE)
        check(window is not None, "%d DPI: the main window appears (the installer %s)"
              % (self.dpi, "runs" if process.poll() is None else "ended with %s" % process.poll()))
        if window is None:
            process.kill()
            return process, None
        return process, Screen(window, MAIN_WINDOW, self.dpi)

    def dialog(self, layout_name, what):
        dialog = find_window(DIALOG_TITLE, 20.0)
        check(dialog is not None, "%d DPI: %s" % (self.dpi, what))
        return Screen(dialog, layout_name, self.dpi) if dialog is not None else None

    def answer(self, dialog, button):
        """Clicks a dialog's button and waits until the dialog is gone (the
        window under a modal dialog takes no clicks)."""
        dialog.click(button)
        check(wait_until(lambda: find_window(DIALOG_TITLE, 0.1) is None, 20),
              "%d DPI: the dialog closes on %s" % (self.dpi, button))
        time.sleep(2.5)  # Wine withdraws a closed window slowly without a window manager

    def close_installer(self, process, main):
        if process.poll() is None and main is not None:
            main.click("closebtn")
            dialog = find_window(DIALOG_TITLE, 3.0)
            if dialog is not None:
                Screen(dialog, EXIT_PROMPT, self.dpi).click("okBtn")
        if not wait_exit(process, 20):
            process.kill()
            process.wait()


def install_run(run, server, package_env):
    process, main = run.start("-downloadurl=" + server.base + "/software/340", env=package_env)
    if main is None:
        return
    g = geometry(main.window)
    check((g["WIDTH"], g["HEIGHT"]) == main.size(),
          "%d DPI: the window measures %dx%d (got %dx%d)" % ((run.dpi,) + main.size() + (g["WIDTH"], g["HEIGHT"])))
    run.shot(main, "page0-welcome")

    main.click("closebtn")
    dialog = run.dialog(EXIT_PROMPT, "closebtn asks before leaving")
    if dialog is not None:
        run.shot(dialog, "dialog-exit-prompt")
        run.answer(dialog, "cancelBtn")

    main.click("customeBtn")
    run.shot(main, "page1-custom")

    main.type_into("installDirEdit", "Q:\\a<b>")
    main.click("customeInstallBtn")
    dialog = run.dialog(MESSAGE, "an invalid folder is refused with a message")
    if dialog is not None:
        run.shot(dialog, "dialog-invalid-folder")
        run.answer(dialog, "closebtn")

    main.type_into("installDirEdit", "D:\\Apps")
    main.click("customeInstallBtn")
    time.sleep(0.7)
    run.shot(main, "page2-installing")  # while the package downloads
    dialog = run.dialog(PACKAGE_MESSAGE, "the package's message is shown")
    if dialog is not None:
        run.shot(dialog, "dialog-package-message")
        run.answer(dialog, "closebtn")
    recorded = wait_until(lambda: run.session.registry_value("InstallPath"), 90, 0.5)
    check(recorded is not None, "%d DPI: the installation is recorded" % run.dpi)
    time.sleep(1.0)
    run.shot(main, "page3-finished")
    main.click("closebtn")
    if not wait_exit(process, 20):
        process.kill()
        process.wait()


def installed_before_run(run):
    # The prompt comes while the main window is being created, before it shows.
    process = run.session.start(run.exe, "-ischecknet=false")
    dialog = run.dialog(UPDATE_PROMPT, "an installed version is offered an update")
    if dialog is not None:
        run.shot(dialog, "dialog-installed-before")
        dialog.click("closebtn")
    check(wait_exit(process, 20), "%d DPI: closing the prompt ends the installer" % run.dpi)
    if process.poll() is None:
        process.kill()
        process.wait()


def download_failure_run(run, server, package):
    server.configure(file=package, status=404)
    process, main = run.start("-downloadurl=" + server.base + "/software/340")
    if main is None:
        return
    main.click("defaultInstallBtn")
    dialog = run.dialog(NETWORK_PROMPT, "a failed download offers to try again")
    if dialog is not None:
        run.shot(dialog, "dialog-download-failed")
        run.answer(dialog, "cancelBtn")
    run.close_installer(process, main)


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


def run_one_dpi(args):
    with Session(args.prefix, own_display=True), InstallerSandbox(SOURCE, args.prefix, args.exe, "dpi") as sandbox:
        session = sandbox.session
        script = os.path.join(sandbox.scratch, "package.script")
        with open(script, "w", encoding="utf-8") as f:
            f.write(PACKAGE_SCRIPT)
        package_env = dict(os.environ, TOVREL_FAKE_PACKAGE_SCRIPT=windows_path(script))
        package = os.path.abspath(args.fake_package)
        sandbox.configure(file=package, rate=400000)
        session.run("reg", "add", DESKTOP_KEY, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(args.dpi), "/f")
        run = Run(session, sandbox.exe_windows, args.dpi, args.shots)
        for old in os.listdir(run.shots):
            os.remove(os.path.join(run.shots, old))
        install_run(run, sandbox.server, package_env)
        installed_before_run(run)
        sandbox.clear_record()
        download_failure_run(run, sandbox.server, package)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--shots", required=True)
    parser.add_argument("--dpi", type=int, choices=DPIS, help="one run at this DPI")
    parser.add_argument("--side-by-side", action="store_true", help="combine the runs' screenshots")
    parser.add_argument("--prefix", help="the run's own Wine prefix")
    parser.add_argument("--exe")
    parser.add_argument("--fake-package")
    args = parser.parse_args()
    os.makedirs(args.shots, exist_ok=True)
    if args.side_by_side:
        side_by_side(args.shots)
    elif args.dpi and args.prefix and args.exe and args.fake_package:
        run_one_dpi(args)
    else:
        parser.error("--side-by-side, or --dpi with --prefix, --exe and --fake-package")
    print("screenshots in " + args.shots)
    return report()


if __name__ == "__main__":
    sys.exit(main())
