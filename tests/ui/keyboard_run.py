#!/usr/bin/env python3
"""A whole installation with the keyboard only, under Wine.

Real key presses (xdotool) and nothing else drive the real installer from its
welcome page to the finished page and start the installed demo product:
Alt+F4 brings the exit prompt and Escape leaves it; Tab and Shift+Tab walk
the controls, Space ticks, Enter presses; the custom page is opened and left
again; the demo package is installed from the loopback download server; on
the finished page Enter on "立即体验" starts the product and ends the
installer with 0. Each page is photographed with its focus indicator
(--shots), and the indicator is checked to be drawn where the focus is and
nowhere before the keyboard was used. The run has a prefix (--prefix) and a
display of its own, so it shares nothing with other tests.
"""
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
from installer_host import (DIALOG_TITLE, InstallerSandbox, check, find_window, main_window,  # noqa: E402
                            parse_arguments, press_keys, region_differs, report, screenshot, stop_child, wait_exit,
                            wait_until, xdotool)

PRODUCT_TITLE = "演示版"


def main():
    args = parse_arguments("--package", "--shots")
    os.makedirs(args.shots, exist_ok=True)

    def shot(window, name):
        return screenshot(window, os.path.join(args.shots, name + ".png"))

    with InstallerSandbox(args.source, args.prefix, args.exe, "keyboard", own_display=True) as sandbox:
        default_folder, default_unix = sandbox.default_folder()
        shutil.rmtree(default_unix, ignore_errors=True)
        sandbox.configure(file=os.path.abspath(args.package), name="TovrelRezuvOvozuzave_setup.exe")
        process = sandbox.start(sandbox.download_url, env=dict(os.environ, TOVREL_DEMO_SECONDS="3"))
        try:
            main = main_window(process)
            if main is None:
                return report()
            window = main.window
            time.sleep(1.5)
            # The X input focus, as a window manager would give it to a new window.
            xdotool("windowfocus", "--sync", window)
            untouched = shot(window, "page0-before-keyboard")

            press_keys("alt+F4")
            dialog = find_window(DIALOG_TITLE, 10)
            check(dialog is not None, "Alt+F4 asks as the close button does")
            if dialog:
                time.sleep(1.0)
                shot(dialog, "exit-prompt-keyboard")
                press_keys("Escape")
                check(wait_until(lambda: find_window(DIALOG_TITLE, 0) is None, 10), "Escape leaves the exit prompt")
                time.sleep(1.5)
                check(process.poll() is None, "Escape keeps the installer running")
                # On a busy machine the main window repaints where the prompt
                # was some time after the prompt went: until then a screenshot
                # still shows the prompt over 立即安装.
                def redrawn():
                    after = shot(window, "page0-after-prompt")
                    return after is not None and not region_differs(untouched, after, main.ring("defaultInstallBtn"))
                wait_until(redrawn, 10, step=0.5)
                xdotool("windowfocus", "--sync", window)

            press_keys("Tab")
            agreement = shot(window, "page0-focus-agreement")
            check(region_differs(untouched, agreement, main.ring("treatyCb")), "Tab shows the focus on 已同意")
            check(not region_differs(untouched, agreement, main.ring("defaultInstallBtn")),
                  "no focus indicator on 立即安装 before the keyboard reached it")
            press_keys("space")
            cleared = shot(window, "page0-agreement-cleared")
            check(region_differs(agreement, cleared, main.ring("treatyCb")), "Space clears the agreement")
            press_keys("space")
            press_keys("shift+Tab")
            install_focused = shot(window, "page0-focus-install")
            check(region_differs(untouched, install_focused, main.ring("defaultInstallBtn")),
                  "Shift+Tab shows the focus on 立即安装")

            press_keys("Tab", "Tab", "Tab", "Return")
            time.sleep(0.8)
            custom = shot(window, "page1-focus-install")
            press_keys("Tab")
            back = shot(window, "page1-focus-back")
            check(region_differs(custom, back, main.ring("customeInstallBtn")) and
                  region_differs(custom, back, main.ring("backBtn")),
                  "the custom page opens with the focus on 立即安装, Tab moves it to 返回")
            press_keys("Return")
            time.sleep(0.8)
            welcome = shot(window, "page0-focus-install-again")
            check(region_differs(untouched, welcome, main.ring("defaultInstallBtn")),
                  "返回 brings the welcome page back with the focus on 立即安装")

            press_keys("Return")
            time.sleep(1.0)
            shot(window, "page2-installing")
            recorded = wait_until(sandbox.record, 120, step=0.5)
            check(recorded == default_folder, "Enter on 立即安装 installs the product (recorded %r)" % recorded)
            time.sleep(1.5)
            finished = shot(window, "page3-focus-start")
            press_keys("Tab")
            moved = shot(window, "page3-focus-moved")
            check(region_differs(finished, moved, main.ring("openProduceBtn")),
                  "the finished page has the focus on 立即体验")
            press_keys("shift+Tab", "Return")
            check(find_window(PRODUCT_TITLE, 30, exact=False) is not None, "Enter on 立即体验 starts the product")
            check(wait_exit(process, 30) and process.returncode == 0,
                  "the installer ends with 0 (got %s)" % process.returncode)
        finally:
            stop_child(process)
            # The product ends with the session; its folder goes now.
            shutil.rmtree(default_unix, ignore_errors=True)
    print("screenshots in " + args.shots)
    return report()


if __name__ == "__main__":
    sys.exit(main())
