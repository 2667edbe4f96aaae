#!/usr/bin/env python3
"""A whole installation with the keyboard only, under Wine on the session's display.

Real key presses (xdotool) and nothing else drive the real installer from its
welcome page to the finished page and start the installed demo product:
Alt+F4 brings the exit prompt and Escape leaves it; Tab and Shift+Tab walk
the controls, Space ticks, Enter presses; the custom page is opened and left
again; the demo package is installed from the loopback download server; on
the finished page Enter on "立即体验" starts the product and ends the
installer with 0. Each page is photographed with its focus indicator
(--shots), and the indicator is checked to be drawn where the focus is and
nowhere before the keyboard was used.
"""
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
import desktop  # noqa: E402
from desktop import DIALOG_TITLE, TITLE, find_window, region_differs, wait_exit, wait_until, xdotool  # noqa: E402
from installer_sandbox import InstallerSandbox, check, parse_arguments, report  # noqa: E402

PRODUCT_TITLE = "演示版"
# Control boxes in window coordinates (600 x 400 at 96 DPI), from the layout.
INSTALL_NOW = (200, 228, 400, 274)
AGREEMENT = (20, 361, 88, 379)
CUSTOM_INSTALL = (200, 312, 400, 358)
BACK = (10, 11, 74, 41)
START_PRODUCT = (200, 294, 400, 340)


def ring(box):
    """The box with the focus indicator drawn around it."""
    return (box[0] - 5, box[1] - 5, box[2] + 5, box[3] + 5)


def key(window, *names):
    for name in names:
        xdotool("key", "--clearmodifiers", name)
        time.sleep(0.4)


def main():
    args = parse_arguments("--package", "--shots")
    if not os.environ.get("DISPLAY"):
        print("no X display: run under tools/wine/with-session.sh")
        return 1
    os.makedirs(args.shots, exist_ok=True)

    def shot(window, name):
        return desktop.screenshot(window, os.path.join(args.shots, name + ".png"))

    with InstallerSandbox(args.source, args.prefix, args.exe, "keyboard") as sandbox:
        wine = desktop.Wine(args.prefix)
        default_folder = wine.run("cmd", "/c", "echo", "%ProgramFiles(x86)%").stdout.strip()
        default_unix = wine.unix_path(default_folder + "\\TovrelRezuvOvozuzave")
        shutil.rmtree(default_unix, ignore_errors=True)
        sandbox.configure(file=os.path.abspath(args.package), name="TovrelRezuvOvozuzave_setup.exe")
        process = wine.start(sandbox.exe_windows, "-downloadurl=%s/software/340" % sandbox.base,
                             env=dict(os.environ, TOVREL_DEMO_SECONDS="3"))
        try:
            window = find_window(TITLE, 60)
            if not check(window is not None, "the main window appears"):
                return report()
            time.sleep(1.5)
            # The X input focus, as a window manager would give it to a new window.
            xdotool("windowfocus", "--sync", window)
            untouched = shot(window, "page0-before-keyboard")

            key(window, "alt+F4")
            dialog = find_window(DIALOG_TITLE, 10)
            check(dialog is not None, "Alt+F4 asks as the close button does")
            if dialog:
                time.sleep(1.0)
                shot(dialog, "exit-prompt-keyboard")
                key(dialog, "Escape")
                check(wait_until(lambda: find_window(DIALOG_TITLE, 0) is None, 10), "Escape leaves the exit prompt")
                time.sleep(1.5)
                check(process.poll() is None, "Escape keeps the installer running")
                xdotool("windowfocus", "--sync", window)

            key(window, "Tab")
            agreement = shot(window, "page0-focus-agreement")
            check(region_differs(untouched, agreement, ring(AGREEMENT)), "Tab shows the focus on 已同意")
            check(not region_differs(untouched, agreement, ring(INSTALL_NOW)),
                  "no focus indicator on 立即安装 before the keyboard reached it")
            key(window, "space")
            cleared = shot(window, "page0-agreement-cleared")
            check(region_differs(agreement, cleared, ring(AGREEMENT)), "Space clears the agreement")
            key(window, "space")
            key(window, "shift+Tab")
            install_focused = shot(window, "page0-focus-install")
            check(region_differs(untouched, install_focused, ring(INSTALL_NOW)), "Shift+Tab shows the focus on 立即安装")

            key(window, "Tab", "Tab", "Tab", "Return")
            time.sleep(0.8)
            custom = shot(window, "page1-focus-install")
            key(window, "Tab")
            back = shot(window, "page1-focus-back")
            check(region_differs(custom, back, ring(CUSTOM_INSTALL)) and region_differs(custom, back, ring(BACK)),
                  "the custom page opens with the focus on 立即安装, Tab moves it to 返回")
            key(window, "Return")
            time.sleep(0.8)
            welcome = shot(window, "page0-focus-install-again")
            check(region_differs(untouched, welcome, ring(INSTALL_NOW)),
                  "返回 brings the welcome page back with the focus on 立即安装")

            key(window, "Return")
            time.sleep(1.0)
            shot(window, "page2-installing")
            recorded = wait_until(lambda: wine.registry_value("InstallPath"), 120, step=0.5)
            check(recorded == default_folder + "\\TovrelRezuvOvozuzave",
                  "Enter on 立即安装 installs the product (recorded %r)" % recorded)
            time.sleep(1.5)
            finished = shot(window, "page3-focus-start")
            key(window, "Tab")
            moved = shot(window, "page3-focus-moved")
            check(region_differs(finished, moved, ring(START_PRODUCT)), "the finished page has the focus on 立即体验")
            key(window, "shift+Tab", "Return")
            check(find_window(PRODUCT_TITLE, 30, exact=False) is not None, "Enter on 立即体验 starts the product")
            check(wait_exit(process, 30) and process.returncode == 0,
                  "the installer ends with 0 (got %s)" % process.returncode)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
            if find_window(PRODUCT_TITLE, 0, exact=False):
                wine.run("taskkill", "/f", "/im", "RezuvOvozuzave.exe")
                wait_until(lambda: not find_window(PRODUCT_TITLE, 0, exact=False), 10)
            shutil.rmtree(default_unix, ignore_errors=True)
    print("screenshots in " + args.shots)
    return report()


if __name__ == "__main__":
    sys.exit(main())
