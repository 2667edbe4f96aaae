#!/usr/bin/env python3
"""Unattended installations of the real installer under Wine.

Every run is the real executable with "/S" against the loopback download
server serving the fake package (whose script comes from
TOVREL_FAKE_PACKAGE_SCRIPT, which the installer passes on), in a prefix,
session and display of the test's own. Each run's exit
code, installation record and log file are checked; while the slow first run
downloads, a second copy must end at once with -1, and the first may show no
window on the session's display. Drive D: is a scratch folder
mapped into the prefix; the installation record is removed before and after.
"""
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from installer_host import InstallerSandbox, check, parse_arguments, report, windows_path  # noqa: E402

# The exit codes docs/unattended.md documents (-1 reaches the host as 255).
OK, ANOTHER_COPY, PRODUCT_RUNNING, INVALID_FOLDER, DOWNLOAD_FAILED, REJECTED, REMOVAL_FAILED, PACKAGE_FAILED, \
    BAD_COMMAND_LINE = (0, 255, 70, 71, 74, 75, 76, 77, 78)
STAMP = re.compile(r"^<P\d{5}><T\d{5,}><\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}>\(")


class Runs:
    """Silent runs of the sandbox's installer with scripted fakes."""

    def __init__(self, sandbox):
        self.sandbox = sandbox
        self.script = os.path.join(sandbox.scratch, "package.script")

    def start(self, arguments, package_script=None, uninstaller_script=None):
        """The installer with this command-line tail (a string: "/D=" takes the rest whole).
        The package script stays as it is without a new one (a run may still be using it)."""
        if package_script is not None:
            with open(self.script, "w") as script:
                script.write(package_script)
        env = dict(os.environ, TOVREL_FAKE_PACKAGE_SCRIPT=windows_path(self.script))
        if uninstaller_script is not None:
            path = os.path.join(self.sandbox.scratch, "uninstaller.script")
            with open(path, "w") as script:
                script.write(uninstaller_script)
            env["TOVREL_FAKE_UNINSTALLER_SCRIPT"] = windows_path(path)
        # wine joins its arguments back into one command line; a single
        # argument with spaces would be quoted, so the tail is split here and
        # "/D=" with its spaces is rejoined by the installer's own reading.
        return subprocess.Popen(self.sandbox.run + [self.sandbox.exe_windows] + arguments.split(" "), env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def install(self, arguments, package_script=None, timeout=120, uninstaller_script=None):
        process = self.start(arguments, package_script, uninstaller_script)
        try:
            return process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            return None


def start_product(sandbox, fake_package, seconds):
    """A process named like the product (the fake package, waiting `seconds`), once it runs."""
    product = os.path.join(sandbox.scratch, "RezuvOvozuzave.exe")
    shutil.copy(fake_package, product)
    script = os.path.join(sandbox.scratch, "product.script")
    started = os.path.join(sandbox.scratch, "product-started")
    with open(script, "w") as text:
        text.write("record %s\nsleep %d\n" % (windows_path(started), seconds * 1000))
    env = dict(os.environ, TOVREL_FAKE_PACKAGE_SCRIPT=windows_path(script))
    process = subprocess.Popen(sandbox.run + [windows_path(product), "/S"], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.time() + 60
    while not os.path.exists(started) and time.time() < deadline and process.poll() is None:
        time.sleep(0.1)
    return process


def visible_windows(pid):
    """The visible windows of a process started through run.sh (which becomes the Wine process)."""
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], capture_output=True, text=True)
    return out.stdout.split()


def read_log(path):
    if not os.path.exists(path):
        return []
    with open(path, "rb") as log:
        return log.read().decode("utf-8").splitlines()


def main():
    args = parse_arguments()
    package = os.path.abspath(args.fake_package)

    # A prefix, session and display of its own: no other test's programs
    # named like the product or the uninstaller's copy are seen running.
    with InstallerSandbox(args.source, args.prefix, args.exe, "silent", own_display=True) as sandbox:
        runs = Runs(sandbox)
        log = os.path.join(sandbox.d_root, "silent.log")
        url = "-downloadurl=" + sandbox.base + "/software/340"
        product = os.path.join(sandbox.d_root, "Apps Dir", "Tovrel")
        calls = os.path.join(sandbox.scratch, "package-calls.txt")
        # The built-in package's steps, with its command line recorded.
        recording = ("record %s\n" % windows_path(calls) +
                     "copyself TovrelRezuvOvozuzave.exe\ncopyself uninst.ep\nline InstPath=${TARGET}\n"
                     "line UninstEp=${TARGET}\\\\uninst.ep\nline State=Success\n")

        # A bad command line ends before anything happens, with a log line.
        for tail, what in (("/S -log=D:\\silent.log /X", "an unknown switch"),
                           ("/S -log=D:\\silent.log /D=Apps\\Tovrel", "a relative /D= folder")):
            code = runs.install(tail, timeout=60)
            check(code == BAD_COMMAND_LINE, "%s ends with %d (got %s)" % (what, BAD_COMMAND_LINE, code))
        lines = read_log(log)
        check(sum("bad command line" in line for line in lines) == 2,
              "both bad command lines are logged, appended to one file")
        check(lines and all(STAMP.match(line) for line in lines), "every log line carries the debugger-line stamp")
        check(sandbox.record() is None, "a bad command line records nothing")

        # Success into a folder with spaces, slow enough to try a second copy meanwhile.
        sandbox.configure(file=package, rate=300000)
        first = runs.start("/S " + url + " -log=D:\\silent.log /D=D:\\Apps Dir\\Tovrel", recording)
        time.sleep(3.0)
        second = runs.install("/S " + url, timeout=60)
        check(second == ANOTHER_COPY, "a second copy meanwhile ends with -1 (got %s)" % second)
        windows = []
        while first.poll() is None:
            windows += visible_windows(first.pid)
            time.sleep(0.5)
        check(first.returncode == OK, "the silent installation ends with 0 (got %s)" % first.returncode)
        check(not windows, "no window is shown during a silent run (saw %s)" % sorted(set(windows)))
        check(sandbox.record() == "D:\\Apps Dir\\Tovrel",
              "the installation is recorded in D:\\Apps Dir\\Tovrel (got %r)" % sandbox.record())
        check(os.path.isfile(os.path.join(product, "set.ini")), "set.ini is written in the product folder")
        check(os.path.isfile(os.path.join(product, "TovrelRezuvOvozuzave.exe")), "the package installed into it")
        lines = read_log(log)
        check(any("installing into \"D:\\Apps Dir\\Tovrel\"" in line for line in lines),
              "the log names the folder")
        check(any("exit code 0" in line for line in lines), "the log ends with the exit code")

        # Reinstall over the recorded installation: no "/D=", the recorded folder.
        sandbox.configure(file=package)
        code = runs.install("/S " + url + " -log=D:\\reinstall.log", recording)
        check(code == OK, "a reinstall over the recorded installation ends with 0 (got %s)" % code)
        lines = read_log(os.path.join(sandbox.d_root, "reinstall.log"))
        check(any("installing into \"D:\\Apps Dir\\Tovrel\"" in line for line in lines),
              "the reinstall goes to the recorded folder")
        made = open(calls, encoding="utf-8").read().splitlines() if os.path.exists(calls) else []
        check(len(made) == 2 and made[-1].endswith("/D=D:\\Apps Dir\\Tovrel"),
              "the reinstall runs the package for the recorded folder (calls %r)" % made)
        check(any("UNIST_CODE_SUCCESS" in line for line in lines),
              "the reinstall removes the recorded version first")
        # An old version whose removal fails keeps its record, and nothing is installed.
        code = runs.install("/S " + url, recording, uninstaller_script="line State=Fail\n")
        check(code == REMOVAL_FAILED, "a failed removal ends with %d (got %s)" % (REMOVAL_FAILED, code))
        made = open(calls, encoding="utf-8").read().splitlines()
        check(len(made) == 2, "after a failed removal the package does not run")
        sandbox.clear_record()

        cases = [
            ("a package that fails", {"file": package}, "line State=Fail\nexit 1\n",
             "/S " + url + " /D=D:\\Failing", PACKAGE_FAILED),
            ("a folder that cannot be created", {"file": package}, "",
             "/S " + url + " /D=D:\\a<b>\\Tovrel", INVALID_FOLDER),
            ("a download that fails", {"file": package, "status": 404}, "",
             "/S " + url + " /D=D:\\NoDownload", DOWNLOAD_FAILED),
            ("a package whose digest differs", {"file": package, "digest": "wrong"}, "",
             "/S " + url + " /D=D:\\WrongDigest", REJECTED),
        ]
        for what, server_options, script, tail, expected in cases:
            sandbox.configure(**server_options)
            case_log = os.path.join(sandbox.d_root, "case.log")
            if os.path.exists(case_log):
                os.remove(case_log)
            # "/D=" stays last.
            code = runs.install(tail.replace(" /D=", " -log=D:\\case.log /D=", 1), script)
            check(code == expected, "%s ends with %d (got %s)" % (what, expected, code))
            if code != expected:
                print("\n".join(read_log(case_log)[-12:]))
            check(sandbox.record() is None, "%s records nothing" % what)

        # The product running: nothing is touched. It ends by itself, so that
        # no later run can still see it.
        product_process = start_product(sandbox, package, 10)
        code = runs.install("/S " + url + " /D=D:\\WhileRunning")
        check(code == PRODUCT_RUNNING, "the product running ends with %d (got %s)" % (PRODUCT_RUNNING, code))
        check(not os.path.exists(os.path.join(sandbox.d_root, "WhileRunning")), "the product running creates no folder")
        try:
            product_process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            product_process.kill()
            product_process.wait()
    return report()


if __name__ == "__main__":
    sys.exit(main())
