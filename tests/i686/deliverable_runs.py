#!/usr/bin/env python3
"""The 32-bit deliverable, run for real by the 32-bit Wine loader.

Every Wine process start costs a second or more under qemu's user-mode
emulation (most of a minute with bookworm's qemu 7.2), so one run of this
script does everything, with few processes:

1. Start-up: the installer (the build's i686 executable, a copy of its own
   beside a settings file, see InstallerSandbox) shows its main window.
2. While that copy runs, a second copy ends with -1 and shows nothing.
3. A click-through with real mouse input: "自定义安装", the folder
   D:\\Apps, "立即安装"; the fake package (built for i686) installs from the
   loopback download server, slowly enough for the installing page to be
   seen; the finished page's close button ends the installer with 0.
   Screenshots of every page land in --shots.
4. A silent installation ("/S") into a folder with spaces ends with 0, writes
   its log file and records the installation.

Drive D: is a scratch folder mapped into the 32-bit prefix for the run.
"""
import os
import shutil
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "support"))
from installer_host import (MAIN_WINDOW, TITLE, InstallerSandbox, Screen, check, find_window, parse_arguments,  # noqa: E402
                            report, wait_exit, wait_until)

# Under the emulation a process needs a few seconds to start, more while the
# machine is busy (and most of a minute with an older qemu).
START = 400
# The package of the click-through: the installing page stays for seconds.
SLOW_PACKAGE = ("line Progress=0.1\nsleep 2000\nline Progress=0.4\nsleep 4000\n"
                "copyself TovrelRezuvOvozuzave.exe\ncopyself uninst.ep\nline Progress=0.8\nsleep 2000\n"
                "line InstPath=${TARGET}\nline ExePath=${TARGET}\\\\TovrelRezuvOvozuzave.exe\n"
                "line UninstEp=${TARGET}\\\\uninst.ep\nline Progress=1\nline State=Success\n")
ANOTHER_COPY = 255  # -1 as the host sees it


def read_log(path):
    if not os.path.exists(path):
        return ""
    with open(path, "rb") as log:
        return log.read().decode("utf-8", errors="replace")


def click_through(sandbox, shots, url):
    """Steps 1 to 3; the installer and its second copy overlap. Whatever of
    them still runs when the steps end, however they end, is stopped."""
    script = os.path.join(sandbox.d_root, "package.script")
    with open(script, "w") as f:
        f.write(SLOW_PACKAGE)
    # Wine's errors and exceptions of this run are kept: under the emulation a
    # fault can end the process without a word in the installer's own log.
    with open(os.path.join(shots, "interactive-wine.txt"), "wb") as wine_log:
        installer = subprocess.Popen(sandbox.run + [sandbox.exe_windows, url, "-log=D:\\interactive.log"],
                                     stdout=subprocess.DEVNULL, stderr=wine_log,
                                     env=dict(os.environ, WINEDEBUG="-all,err+all,+seh",
                                              TOVREL_FAKE_PACKAGE_SCRIPT="D:\\package.script"))
    started = [installer]
    try:
        click_through_steps(sandbox, shots, url, installer, started)
    finally:
        for process in started:
            if process.poll() is None:
                process.kill()
                process.wait()


def click_through_steps(sandbox, shots, url, installer, started):
    window = find_window(TITLE, START)
    check(window is not None, "the i686 installer starts and shows its main window")
    if window is None:
        return
    main = Screen(window, MAIN_WINDOW)
    time.sleep(3.0)
    main.shot(os.path.join(shots, "page0-welcome.png"))

    second = subprocess.Popen(sandbox.run + [sandbox.exe_windows, url], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    started.append(second)
    main.click("customeBtn")
    time.sleep(2.0)
    main.shot(os.path.join(shots, "page1-custom.png"))
    main.type_into("installDirEdit", "D:\\Apps", delay_ms=60)
    time.sleep(0.7)
    main.click("customeInstallBtn")
    time.sleep(3.0)
    shown = main.shot(os.path.join(shots, "page2-installing.png"))
    check(shown is not None, "the installer's window stays after \"立即安装\" (the installing page)")
    if shown is None:
        wait_exit(installer, 60)
        print("the installer ended with %s" % installer.poll(), flush=True)
        return

    product = os.path.join(sandbox.d_root, "Apps", "TovrelRezuvOvozuzave")
    installed = wait_until(lambda: os.path.isfile(os.path.join(product, "TovrelRezuvOvozuzave.exe")), START, 1.0)
    check(installed, "the i686 fake package installs into D:\\Apps\\TovrelRezuvOvozuzave")
    check(os.path.isfile(os.path.join(product, "set.ini")), "the installer writes set.ini there")
    time.sleep(5.0)
    main.shot(os.path.join(shots, "page3-finished.png"))

    check(wait_exit(second, START), "the second copy ends by itself")
    check(second.poll() == ANOTHER_COPY, "the second copy ends with -1 while the first runs (got %s)" % second.poll())
    check(find_window(TITLE, 1.0) == window, "the second copy shows no window of its own")
    check(installer.poll() is None, "the first copy is still running after the second ended")

    main.click("closebtn")
    check(wait_exit(installer, 120), "closebtn on the finished page ends the installer")
    check(installer.poll() == 0, "the interactive installer exits with 0 (got %s)" % installer.poll())
    text = read_log(os.path.join(sandbox.d_root, "interactive.log"))
    check("INSTALL_SUCCESS" in text, "its log file records INSTALL_SUCCESS")


def silent_install(sandbox, url):
    """Step 4: the record it leaves is the last one, read once."""
    arguments = ["/S", url, "-log=D:\\silent.log", "/D=D:\\Silent", "Dir\\Tovrel"]
    process = subprocess.Popen(sandbox.run + [sandbox.exe_windows] + arguments,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        code = process.wait(START * 2)
    except subprocess.TimeoutExpired:
        process.kill()
        code = process.wait()
    check(code == 0, "the silent i686 installation ends with 0 (got %s)" % code)
    product = os.path.join(sandbox.d_root, "Silent Dir", "Tovrel")
    check(os.path.isfile(os.path.join(product, "set.ini")), "it writes set.ini in D:\\Silent Dir\\Tovrel")
    text = read_log(os.path.join(sandbox.d_root, "silent.log"))
    check("installing into \"D:\\Silent Dir\\Tovrel\"" in text, "its log file names the folder")
    check("exit code 0" in text, "its log file ends with exit code 0")
    recorded = sandbox.record()
    check(recorded == "D:\\Silent Dir\\Tovrel", "the installation is recorded (got %r)" % recorded)


def main():
    args = parse_arguments("--shots")

    status = subprocess.run([os.path.join(args.source, "tools", "wine", "wine32-status.sh")],
                            capture_output=True, text=True)
    if status.returncode != 0:
        print("i686 runs skipped: " + status.stdout.strip(), flush=True)
        return 1
    os.makedirs(args.shots, exist_ok=True)
    started = time.time()
    with InstallerSandbox(args.source, args.prefix, args.exe, "i686") as sandbox:
        sandbox.configure(file=os.path.abspath(args.fake_package))
        url = "-downloadurl=" + sandbox.base + "/software/340"
        try:
            click_through(sandbox, args.shots, url)
            silent_install(sandbox, url)
        finally:
            # The installers' own logs go with the screenshots: a run that
            # costs this much must leave what it saw.
            for name in ("interactive.log", "silent.log"):
                if os.path.exists(os.path.join(sandbox.d_root, name)):
                    shutil.copy(os.path.join(sandbox.d_root, name), args.shots)
    print("i686 runs took %d s; screenshots and logs in %s" % (time.time() - started, args.shots), flush=True)
    return report()


if __name__ == "__main__":
    sys.exit(main())
