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
in its highlight colour.
"""
import os
import shutil
import subprocess
import sys
import time

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
import desktop  # noqa: E402
from desktop import DIALOG_TITLE, SOURCE, TITLE, find_window, wait_exit, wait_until, xdotool  # noqa: E402
from installer_sandbox import InstallerSandbox, check, parse_arguments, report  # noqa: E402

BLACK, WHITE = (0, 0, 0), (255, 255, 255)
HIGHLIGHT, LINK, GREY = (26, 235, 255), (255, 255, 0), (63, 242, 63)
SCHEME = {"Window": BLACK, "WindowText": WHITE, "ButtonFace": BLACK, "ButtonText": WHITE, "Hilight": HIGHLIGHT,
          "HilightText": BLACK, "HotTrackingColor": LINK, "GrayText": GREY}
COLORS_KEY = r"HKCU\Control Panel\Colors"
CONTRAST_KEY = r"HKCU\Control Panel\Accessibility\HighContrast"


def colours_in(path, box):
    """The set of colours in a box (window coordinates) of a screenshot."""
    with Image.open(path) as image:
        return {pixel[:3] for pixel in image.convert("RGB").crop(box).getdata()}


def key(*names):
    for name in names:
        xdotool("key", "--clearmodifiers", name)
        time.sleep(0.4)


def main():
    args = parse_arguments("--shots")
    if not os.environ.get("DISPLAY"):
        print("no X display: run under tools/wine/with-session.sh")
        return 1
    os.makedirs(args.shots, exist_ok=True)
    subprocess.run([os.path.join(SOURCE, "tools", "wine", "prefix-init.sh"), args.prefix], check=True)
    wine = desktop.Wine(args.prefix)
    saved = {name: wine.registry_value(name, COLORS_KEY) for name in SCHEME}
    for name, rgb in SCHEME.items():
        wine.run("reg", "add", COLORS_KEY, "/v", name, "/t", "REG_SZ", "/d", "%d %d %d" % rgb, "/f")
    wine.run("reg", "add", CONTRAST_KEY, "/v", "Flags", "/t", "REG_SZ", "/d", "127", "/f")

    def shot(window, name):
        return desktop.screenshot(window, os.path.join(args.shots, name + ".png"))

    try:
        with InstallerSandbox(args.source, args.prefix, args.exe, "high-contrast") as sandbox:
            default_folder = wine.run("cmd", "/c", "echo", "%ProgramFiles(x86)%").stdout.strip()
            default_unix = wine.unix_path(default_folder + "\\TovrelRezuvOvozuzave")
            sandbox.configure(file=os.path.abspath(args.fake_package), rate=300000)
            process = wine.start(sandbox.exe_windows, "-downloadurl=%s/software/340" % sandbox.base)
            try:
                window = find_window(TITLE, 60)
                if not check(window is not None, "the main window appears"):
                    return report()
                time.sleep(1.5)
                xdotool("windowfocus", "--sync", window)
                key("Tab")
                welcome = shot(window, "page0-welcome")
                check(colours_in(welcome, (420, 60, 500, 100)) == {BLACK}, "welcome page: the window is the scheme's")
                check(WHITE in colours_in(welcome, (46, 361, 88, 379)), "welcome page: 已同意 in the scheme's text colour")
                check(LINK in colours_in(welcome, (90, 361, 200, 379)), "welcome page: the licence link in its link colour")
                check(HIGHLIGHT in colours_in(welcome, (14, 355, 94, 385)),
                      "welcome page: the focus indicator in the scheme's highlight colour")
                check(WHITE in colours_in(welcome, (200, 228, 400, 274)) and BLACK in colours_in(welcome, (200, 228, 400, 274)),
                      "welcome page: 立即安装 is a plate of the scheme's button colours")
                key("Tab", "Tab", "Return")
                time.sleep(0.8)
                custom = shot(window, "page1-custom")
                check(WHITE in colours_in(custom, (130, 190, 470, 224)), "custom page: the folder and its frame readable")
                check(HIGHLIGHT in colours_in(custom, (194, 306, 406, 364)), "custom page: the focus on 立即安装")
                key("alt+F4")
                dialog = find_window(DIALOG_TITLE, 10)
                if check(dialog is not None, "Alt+F4 brings the exit prompt"):
                    time.sleep(1.0)
                    prompt = shot(dialog, "dialog-exit-prompt")
                    check(BLACK in colours_in(prompt, (10, 60, 350, 110)) and
                          WHITE in colours_in(prompt, (94, 69, 254, 109)),
                          "exit prompt: its question in the scheme's colours")
                    check(HIGHLIGHT in colours_in(prompt, (260, 124, 346, 166)), "exit prompt: the focus on 否")
                    key("Escape")
                    wait_until(lambda: find_window(DIALOG_TITLE, 0) is None, 10)
                    time.sleep(1.5)
                xdotool("windowfocus", "--sync", window)
                key("Return")
                time.sleep(1.5)
                installing = shot(window, "page2-installing")
                check(WHITE in colours_in(installing, (120, 300, 480, 324)), "installing page: the progress text readable")
                recorded = wait_until(lambda: wine.registry_value("InstallPath"), 120, step=0.5)
                check(recorded is not None, "the installation runs to its end")
                time.sleep(1.5)
                finished = shot(window, "page3-finished")
                check(WHITE in colours_in(finished, (236, 200, 364, 242)), "finished page: 安装完成 readable")
                check(HIGHLIGHT in colours_in(finished, (194, 288, 406, 346)), "finished page: the focus on 立即体验")
                key("Return")
                check(wait_exit(process, 30) and process.returncode == 0, "立即体验 ends the installer with 0")
            finally:
                if process.poll() is None:
                    process.kill()
                    process.wait()
                shutil.rmtree(default_unix, ignore_errors=True)
    finally:
        for name, value in saved.items():
            if value is None:
                wine.run("reg", "delete", COLORS_KEY, "/v", name, "/f")
            else:
                wine.run("reg", "add", COLORS_KEY, "/v", name, "/t", "REG_SZ", "/d", value, "/f")
        wine.run("reg", "delete", CONTRAST_KEY, "/v", "Flags", "/f")
    print("screenshots in " + args.shots)
    return report()


if __name__ == "__main__":
    sys.exit(main())
