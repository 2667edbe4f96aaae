#!/usr/bin/env python3
"""Clicks through the real installer under Wine on an X display of its own.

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
installation record is removed before and after. The prefix (--prefix) is
the test's own, with a session and a display of its own.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
from installer_host import (DIALOG_TITLE, EXIT_PROMPT, MESSAGE, PRODUCT_FOLDER, SKIN, InstallerSandbox,  # noqa: E402
                            Screen, check, find_window, main_window, parse_arguments, region_differs, report,
                            wait_exit, wait_until)

# Window background between the logo and the caption buttons: only the
# skin's "bg1.png" (600 x 400, drawn unscaled at 96 DPI) is there.
BACKGROUND_ONLY = (330, 8, 490, 70)


def welcome_run(sandbox, shots, program_files_folder):
    installer = sandbox.start("-ischecknet=false")
    main = main_window(installer)
    if main is None:
        return
    time.sleep(1.0)
    welcome = main.shot(os.path.join(shots, "page0-welcome.png"))
    background = os.path.join(SKIN, "res", "mainWnd", "bg1.png")
    check(not region_differs(welcome, background, BACKGROUND_ONLY), "the skin's background image is drawn")

    main.click("treatyCb")
    cleared = main.shot(os.path.join(shots, "page0-agreement-cleared.png"))
    check(region_differs(welcome, cleared, main.rect("customeBtn")), "clearing the agreement greys 自定义安装")
    main.click("defaultInstallBtn")
    tip = main.shot(os.path.join(shots, "page0-agreement-tip.png"))
    check(region_differs(cleared, tip, main.rect("tipLbl")), "立即安装 without the agreement shows the reminder bubble")
    check(not os.path.exists(program_files_folder), "立即安装 without the agreement creates no folder")
    check(find_window(DIALOG_TITLE, 1.0) is None, "立即安装 without the agreement opens no dialog")
    main.click("treatyCb")
    agreed = main.shot(os.path.join(shots, "page0-agreed-again.png"))
    check(not region_differs(welcome, agreed, main.rect("tipLbl")), "ticking the agreement again hides the bubble")

    for answer in ("cancelBtn", "closebtn"):
        main.click("closebtn")
        dialog = find_window(DIALOG_TITLE, 10.0)
        check(dialog is not None, "closebtn asks before leaving")
        if dialog is None:
            continue
        prompt = Screen(dialog, EXIT_PROMPT)
        if answer == "cancelBtn":
            prompt.shot(os.path.join(shots, "exit-prompt.png"))
        prompt.click(answer)
        time.sleep(2.5)  # Wine withdraws a closed window slowly without a window manager
        check(installer.poll() is None, "the exit prompt's %s keeps the installer running" % answer)

    main.click("closebtn")
    dialog = find_window(DIALOG_TITLE, 10.0)
    if dialog is not None:
        Screen(dialog, EXIT_PROMPT).click("okBtn")
    check(wait_exit(installer), "the exit prompt's 是 ends the installer")
    check(installer.poll() == 0, "the installer exits with 0 (got %s)" % installer.poll())


def custom_run(sandbox, shots):
    installer = sandbox.start("-ischecknet=false", sandbox.download_url)
    main = main_window(installer)
    if main is None:
        return
    time.sleep(1.0)
    main.click("customeBtn")
    main.shot(os.path.join(shots, "page1-custom.png"))

    main.type_into("installDirEdit", "Q:\\a<b>")
    main.click("customeInstallBtn")
    dialog = find_window(DIALOG_TITLE, 10.0)
    check(dialog is not None, "an invalid folder is refused with a message")
    main.shot(os.path.join(shots, "page1-invalid-path.png"))
    if dialog is not None:
        Screen(dialog, MESSAGE).click("closebtn")
        time.sleep(2.5)

    main.type_into("installDirEdit", "D:\\Apps")
    main.click("customeInstallBtn")
    time.sleep(1.5)
    main.shot(os.path.join(shots, "page2-installing.png"))

    wait_until(lambda: sandbox.record() or installer.poll() is not None, 90, 0.5)
    recorded = sandbox.record()
    folder = "D:\\Apps\\" + PRODUCT_FOLDER
    check(recorded == folder, "the installation is recorded in %s (got %r)" % (folder, recorded))
    product = os.path.join(sandbox.d_root, "Apps", PRODUCT_FOLDER)
    check(os.path.isfile(os.path.join(product, "set.ini")), "set.ini is written in the product folder")
    check(os.path.isfile(os.path.join(product, "TovrelRezuvOvozuzave.exe")), "the package installed into it")
    time.sleep(1.0)
    main.shot(os.path.join(shots, "page3-finished.png"))

    main.click("closebtn")
    check(find_window(DIALOG_TITLE, 1.5) is None, "closebtn on the finished page does not ask")
    check(wait_exit(installer), "closebtn on the finished page ends the installer")
    check(installer.poll() == 0, "the installer exits with 0 (got %s)" % installer.poll())


def main():
    args = parse_arguments("--shots")
    os.makedirs(args.shots, exist_ok=True)
    with InstallerSandbox(args.source, args.prefix, args.exe, "click", own_display=True) as sandbox:
        # Slow enough that the installing page can be seen.
        sandbox.configure(file=os.path.abspath(args.fake_package), rate=400000)
        welcome_run(sandbox, args.shots, sandbox.default_folder()[1])
        custom_run(sandbox, args.shots)
    print("screenshots in " + args.shots)
    return report()


if __name__ == "__main__":
    sys.exit(main())
