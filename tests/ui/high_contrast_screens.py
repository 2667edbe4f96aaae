#!/usr/bin/env python3
"""The real installer with a high-contrast scheme on, photographed page by page.

The test's own prefix (--prefix, made on first use) gets a black
high-contrast scheme: the setting ("Flags" under
HKCU\\Control Panel\\Accessibility\\HighContrast, which is all Wine has of it)
and the scheme's system colours (HKCU\\Control Panel\\Colors, which a program
reads when it starts). The installer is then driven with real key presses
through the welcome page, the custom page, the exit prompt, the installing
page and the finished page of an installation of the fake package from the
loopback download server, each photographed with the keyboard focus shown
(--shots). Pixels are checked: the window and the dialog are the scheme's
window colour, texts are drawn in its text colours and the focus indicator
in its highlight colour. The run has a session and a display of its own.
"""
import os
import shutil
import sys
import time

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
from installer_host import (DIALOG_TITLE, EXIT_PROMPT, InstallerSandbox, Screen, check, find_window,  # noqa: E402
                            main_window, parse_arguments, press_keys, report, stop_child, wait_exit, wait_until,
                            xdotool)

BLACK, WHITE = (0, 0, 0), (255, 255, 255)
HIGHLIGHT, LINK, GREY = (26, 235, 255), (255, 255, 0), (63, 242, 63)
SCHEME = {"Window": BLACK, "WindowText": WHITE, "ButtonFace": BLACK, "ButtonText": WHITE, "Hilight": HIGHLIGHT,
          "HilightText": BLACK, "HotTrackingColor": LINK, "GrayText": GREY}
COLORS_KEY = r"HKCU\Control Panel\Colors"
CONTRAST_KEY = r"HKCU\Control Panel\Accessibility\HighContrast"
# Places without a named control: bare window between the logo and the
# caption buttons, the exit prompt's body round its question, and the
# finished page's "安装完成" label.
WELCOME_BARE = (420, 60, 500, 100)
PROMPT_BODY = (10, 60, 350, 110)
FINISHED_LABEL = (236, 200, 364, 242)
# The check box's text starts right of its tick box (its textpadding).
CHECKBOX_TEXT_INDENT = 25


def colours_in(path, box):
    """The set of colours in a box (window coordinates) of a screenshot."""
    with Image.open(path) as image:
        return {pixel[:3] for pixel in image.convert("RGB").crop(box).getdata()}


def main():
    args = parse_arguments("--shots")
    os.makedirs(args.shots, exist_ok=True)

    def shot(screen, name):
        return screen.shot(os.path.join(args.shots, name + ".png"))

    with InstallerSandbox(args.source, args.prefix, args.exe, "high-contrast", own_display=True) as sandbox:
        # The prefix is this test's alone and every run writes the whole
        # scheme before the installer starts, so the colours are left as they
        # are, not put back.
        sandbox.session.import_registry({COLORS_KEY: {name: "%d %d %d" % rgb for name, rgb in SCHEME.items()},
                                         CONTRAST_KEY: {"Flags": "127"}})
        default_unix = sandbox.default_folder()[1]
        sandbox.configure(file=os.path.abspath(args.fake_package), rate=300000)
        process = sandbox.start(sandbox.download_url)
        try:
            main = main_window(process)
            if main is None:
                return report()
            time.sleep(1.5)
            xdotool("windowfocus", "--sync", main.window)
            press_keys("Tab")
            welcome = shot(main, "page0-welcome")
            agreement = main.rect("treatyCb")
            check(colours_in(welcome, WELCOME_BARE) == {BLACK}, "welcome page: the window is the scheme's")
            check(WHITE in colours_in(welcome, (agreement[0] + CHECKBOX_TEXT_INDENT,) + agreement[1:]),
                  "welcome page: 已同意 in the scheme's text colour")
            check(LINK in colours_in(welcome, main.rect("treatyBtn")), "welcome page: the licence link in its link colour")
            check(HIGHLIGHT in colours_in(welcome, main.ring("treatyCb")),
                  "welcome page: the focus indicator in the scheme's highlight colour")
            install = colours_in(welcome, main.rect("defaultInstallBtn"))
            check(WHITE in install and BLACK in install, "welcome page: 立即安装 is a plate of the scheme's button colours")
            press_keys("Tab", "Tab", "Return")
            time.sleep(0.8)
            custom = shot(main, "page1-custom")
            check(WHITE in colours_in(custom, main.rect("installDirEdit")), "custom page: the folder and its frame readable")
            check(HIGHLIGHT in colours_in(custom, main.ring("customeInstallBtn")), "custom page: the focus on 立即安装")
            press_keys("alt+F4")
            dialog = find_window(DIALOG_TITLE, 10)
            if check(dialog is not None, "Alt+F4 brings the exit prompt"):
                time.sleep(1.0)
                exit_prompt = Screen(dialog, EXIT_PROMPT)
                prompt = shot(exit_prompt, "dialog-exit-prompt")
                check(BLACK in colours_in(prompt, PROMPT_BODY) and WHITE in colours_in(prompt, exit_prompt.rect("abcc")),
                      "exit prompt: its question in the scheme's colours")
                check(HIGHLIGHT in colours_in(prompt, exit_prompt.ring("cancelBtn")), "exit prompt: the focus on 否")
                press_keys("Escape")
                wait_until(lambda: find_window(DIALOG_TITLE, 0) is None, 10)
                time.sleep(1.5)
            xdotool("windowfocus", "--sync", main.window)
            press_keys("Return")
            time.sleep(1.5)
            installing = shot(main, "page2-installing")
            check(WHITE in colours_in(installing, main.rect("progressLb")), "installing page: the progress text readable")
            recorded = wait_until(sandbox.record, 120, step=0.5)
            check(recorded is not None, "the installation runs to its end")
            time.sleep(1.5)
            finished = shot(main, "page3-finished")
            check(WHITE in colours_in(finished, FINISHED_LABEL), "finished page: 安装完成 readable")
            check(HIGHLIGHT in colours_in(finished, main.ring("openProduceBtn")), "finished page: the focus on 立即体验")
            press_keys("Return")
            check(wait_exit(process, 30) and process.returncode == 0, "立即体验 ends the installer with 0")
        finally:
            stop_child(process)
            shutil.rmtree(default_unix, ignore_errors=True)
    print("screenshots in " + args.shots)
    return report()


if __name__ == "__main__":
    sys.exit(main())
