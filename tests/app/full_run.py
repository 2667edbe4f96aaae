#!/usr/bin/env python3
"""Whole runs of the real installer under Wine, clicked with real mouse input.

Each run installs the demo package (tools/demo/) from a loopback download
server, with usage events going to the loopback collection server, and
starts from a clean installation record and product folder (both removed
again afterwards). Runs:

- fresh installations with download types 1, 2 and 3, the type coming from
  the command line, from the settings file, and from the command line over
  the settings file (the diagnostic log's "DL_TYPE=" line shows which won);
  the first also checks the analytics funnel, the second a package that
  asks for "AutoStartup";
- a reinstall over a recorded installation: the old uninstaller runs first,
  with its exact command line;
- a download that fails, then "重新安装" in the failure dialog succeeds;
- a package that fails: its text in a dialog, then the welcome page again;
- double clicks with the network check on: on "立即安装" one network check,
  one download and one "安装中"; on "立即体验" one start of the product.

Screenshots go to --shots. The prefix (--prefix) is the test's own, with a
session and a display of its own.
"""
import argparse
import json
import os
import re
import shutil
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
import installer_host as support  # noqa: E402
from installer_host import (DIALOG_TITLE, MAIN_WINDOW, MESSAGE, NETWORK_PROMPT, RECORD_KEY, SOURCE, TITLE,  # noqa: E402
                            UPDATE_PROMPT, InstallerSandbox, Screen, check, find_window, report)

PRODUCT_TITLE = "演示版"
PACKAGE_NAME = "TovrelRezuvOvozuzave_setup.exe"
OUTCOMES = ("INSTALL_SUCCESS", "DL_CODE_FAIL", "IST_CODE_FAIL", "UNIST_CODE_FAIL", "UNIST_CODE_ERROR")

class Bench:
    """What every run shares: the sandbox (the prefix, its session, the
    download server and a scratch folder with a copy of the installer, whose
    settings file each run writes), and the collection server."""

    def __init__(self, args, sandbox):
        self.args = args
        self.sandbox = sandbox
        self.wine = sandbox.session
        self.scratch = sandbox.scratch
        self.settings = os.path.join(sandbox.scratch, "VolenInstallerConfig.ini")
        self.downloads = sandbox.server
        self.collector = support.LoopbackServer("collection_server.py", sandbox.scratch)
        self.default_folder, self.default_unix = sandbox.default_folder()
        local = sandbox.wine("cmd", "/c", "echo", "%LOCALAPPDATA%").stdout.strip()
        self.tracker_files = os.path.join(self.wine.unix_path(local), "VLLocal")

    def stop(self):
        self.collector.stop()

    def serve(self, package, **extra):
        self.downloads.configure(file=package, name=PACKAGE_NAME, **extra)

    def clean(self):
        self.wine.delete_key()
        shutil.rmtree(self.default_unix, ignore_errors=True)
        # The tracker keeps what a run staged until it is accepted, so a run
        # ended here would hand its events to the next: each run starts
        # with none.
        shutil.rmtree(self.tracker_files, ignore_errors=True)
        # Ended from inside Wine: destroying its X window under it leaves
        # Wine's input to later windows broken.
        if find_window(PRODUCT_TITLE, 0, exact=False):
            self.wine.run("taskkill", "/f", "/im", "RezuvOvozuzave.exe")
            support.wait_until(lambda: not find_window(PRODUCT_TITLE, 0, exact=False), 10)

    def end(self, process):
        """Ends a run's installer if it is still there, then cleans up after it."""
        if process.poll() is None:
            process.kill()
            process.wait()
        self.clean()

    def start(self, name, options=(), settings=None, env=None, check_net=False):
        """Starts the installer; returns its process and its log file."""
        self.collector.get("/__control/reset")
        if os.path.exists(self.settings):
            os.remove(self.settings)
        if settings is not None:
            with open(self.settings, "w") as f:
                f.write("[Install]\r\n" + settings)
        log_path = os.path.join(self.args.shots, name + ".log")
        environment = dict(os.environ, WINEDEBUG="-all,warn+seh,warn+debugstr", TOVREL_DEMO_SECONDS="1",
                           **(env or {}))
        with open(log_path, "w") as log_file:
            process = self.sandbox.start("-ischecknet=%s" % ("true" if check_net else "false"),
                                         self.sandbox.download_url,
                                         "-analyticsurl=%s/sa?project=pc" % self.collector.base, *options,
                                         env=environment, output=log_file)
        return process, log_path

    def shot(self, screen, name):
        return screen.shot(os.path.join(self.args.shots, name + ".png"))


def main_window(timeout):
    window = find_window(TITLE, timeout)
    return Screen(window, MAIN_WINDOW) if window else None


def dialog(layout_name, timeout):
    window = find_window(DIALOG_TITLE, timeout)
    return Screen(window, layout_name) if window else None


def click_install_now(main, log_path):
    """Clicks "立即安装" until the run starts: under load, right after another
    window went away, Wine now and then drops a click on a window that has
    not been focused yet."""
    for _ in range(3):
        support.xdotool("windowfocus", main.window)
        main.click("defaultInstallBtn")
        if support.wait_for_log(log_path, ("DL_TYPE=",), 5):
            return True
    return False


def log_text(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def finish(process, main, what):
    """Closes the finished page and checks the run ended with 0."""
    main.click("closebtn")
    check(support.wait_exit(process, 30) and process.returncode == 0,
          "%s: the installer ends with 0 (got %s)" % (what, process.returncode))
    if process.poll() is None:
        process.kill()
        process.wait()


def check_installed(bench, folder_unix, what):
    check(os.path.isfile(os.path.join(folder_unix, "RezuvOvozuzave.exe")), what + ": the product is installed")
    check(os.path.isfile(os.path.join(folder_unix, "uninst.ep")), what + ": its uninstall entry is there")
    check(os.path.isfile(os.path.join(folder_unix, "set.ini")), what + ": set.ini is written")


def fresh_run(bench, download_type, options, settings, env=None, funnel=False):
    what = "fresh installation, download type %d" % download_type
    bench.clean()
    bench.serve(bench.args.package)
    process, log_path = bench.start("fresh-type%d" % download_type, options, settings, env)
    try:
        main = main_window(60)
        if not check(main is not None, what + ": the main window appears"):
            return
        time.sleep(1)
        click_install_now(main, log_path)
        outcome = support.wait_for_log(log_path, OUTCOMES, 90)
        check(outcome == "INSTALL_SUCCESS", what + ": the installation succeeds (got %s)" % outcome)
        check("DL_TYPE=%d\\r\\n" % download_type in log_text(log_path), what + ": the log says DL_TYPE=%d"
              % download_type)
        recorded = support.wait_until(lambda: bench.wine.registry_value("InstallPath"), 10)
        check(recorded == bench.default_folder, what + ": the record names %s (got %r)"
              % (bench.default_folder, recorded))
        check_installed(bench, bench.default_unix, what)
        time.sleep(1)
        bench.shot(main, "fresh-type%d-finished" % download_type)
        if env and env.get("TOVREL_DEMO_STARTUP") == "AutoStartup":
            check(find_window(PRODUCT_TITLE, 20, exact=False) is not None,
                  what + ": a package asking for AutoStartup has the product started")
        if funnel:
            main.click("openProduceBtn")
            check(find_window(PRODUCT_TITLE, 20, exact=False) is not None, what + ": 立即体验 starts the product")
            check(support.wait_exit(process, 30) and process.returncode == 0, what + ": 立即体验 ends the run with 0")
            check_funnel(bench, what)
        else:
            finish(process, main, what)
    finally:
        bench.end(process)


def check_funnel(bench, what):
    records = support.wait_until(lambda: support.collected_records(bench.collector), 10)
    labels = [support.event_label(r) for r in records]
    tasks = [label for label in labels if label.startswith("VlEventTask ")]
    check(tasks == ["VlEventTask 下载器启动", "VlEventTask 开始下载大包", "VlEventTask 大包下载完毕", "VlEventTask 安装成功"],
          what + ": the task funnel in order (got %s)" % tasks)
    expected = ["VlEventClick 立即安装", "VlEventView 安装中", "VlEventTask 下载器启动", "VlEventTask 开始下载大包",
                "VlEventTask 大包下载完毕", "VlEventTask 安装成功", "VlEventClick 立即体验"]
    check(labels == expected, what + ": clicks, view and tasks in order (got %s)" % labels)
    check(records and all(r.get("properties", {}).get("vlc_ab") == "IN" for r in records),
          what + ": every event carries vlc_ab=IN")


def reinstall_run(bench):
    what = "reinstall over a recorded installation"
    bench.clean()
    folder_unix = os.path.join(bench.scratch, "old install")
    os.makedirs(folder_unix)
    folder = bench.wine.windows_path(folder_unix)
    shutil.copy(bench.args.fake_setup, os.path.join(folder_unix, "uninst.ep"))
    shutil.copy(bench.args.fake_setup, os.path.join(folder_unix, "RezuvOvozuzave.exe"))
    recorded_command = os.path.join(bench.scratch, "uninstaller-command.txt")
    script = os.path.join(bench.scratch, "uninstaller.script")
    with open(script, "w") as f:
        f.write("record %s\nline Progress=0.5\ndelete RezuvOvozuzave.exe\ndelete uninst.ep\n"
                "line Progress=1\nline State=Success\n" % bench.wine.windows_path(recorded_command))
    bench.wine.import_registry({RECORD_KEY: {"InstallPath": folder, "UnInstallEp": folder + "\\uninst.ep"}})
    bench.serve(bench.args.package)
    process, log_path = bench.start("reinstall", env={"TOVREL_FAKE_UNINSTALLER_SCRIPT": bench.wine.windows_path(script)})
    try:
        prompt = dialog(UPDATE_PROMPT, 60)
        if not check(prompt is not None, what + ": the already-installed prompt appears"):
            return
        time.sleep(1)
        bench.shot(prompt, "reinstall-prompt")
        prompt.click("okBtn")
        outcome = support.wait_for_log(log_path, OUTCOMES, 90)
        check(outcome == "INSTALL_SUCCESS", what + ": the installation succeeds (got %s)" % outcome)
        command = open(recorded_command, encoding="utf-8").read().strip() if os.path.exists(recorded_command) else ""
        # The copy this run made, in the run's working folder in the system's
        # temporary folder, quoted because that path may hold spaces.
        pattern = (r'^"C:\\windows\\Temp\\TovrelRezuvOvozuzave\.Setup(\.[0-9A-Fa-f]{32})?'
                   r'\\TovrelRezuvOvozuzave_un_asa\.exe" /S -adminact=(true|false) '
                   r"-authorizationact=(true|false) -console=show _\?=" + re.escape(folder) + "$")
        check(re.match(pattern, command) is not None, what + ": the old uninstaller ran as %r" % command)
        text = log_text(log_path)
        check(0 <= text.find("UNIST_CODE_SUCCESS") < text.find("DL_CODE_START"),
              what + ": the old version is removed before the download")
        check(bench.wine.registry_value("InstallPath") == folder, what + ": the record keeps the folder")
        check_installed(bench, folder_unix, what)
        main = main_window(10)
        if main:
            finish(process, main, what)
    finally:
        bench.end(process)


def failed_download_run(bench):
    what = "a failed download, then 重新安装"
    bench.clean()
    bench.serve(bench.args.package, status=404)
    process, log_path = bench.start("download-retry")
    try:
        main = main_window(60)
        if not check(main is not None, what + ": the main window appears"):
            return
        time.sleep(1)
        click_install_now(main, log_path)
        check(support.wait_for_log(log_path, OUTCOMES, 60) == "DL_CODE_FAIL", what + ": the download fails")
        failure = dialog(NETWORK_PROMPT, 20)
        if not check(failure is not None, what + ": the failure dialog appears"):
            return
        time.sleep(1)
        bench.shot(failure, "download-failed")
        bench.serve(bench.args.package)
        failure.click("okBtn")
        check(support.wait_for_log(log_path, ("INSTALL_SUCCESS", "IST_CODE_FAIL"), 90) == "INSTALL_SUCCESS",
              what + ": the second attempt installs")
        check(len(re.findall(r'OutputDebugStringA "[^"]*DL_TYPE=', log_text(log_path))) == 2, what + ": 重新安装 starts the pipeline again")
        check(support.wait_until(lambda: bench.wine.registry_value("InstallPath"), 10) == bench.default_folder,
              what + ": the installation is recorded")
        time.sleep(1)
        finish(process, main, what)
    finally:
        bench.end(process)


def failed_package_run(bench):
    what = "a package that fails"
    bench.clean()
    script = os.path.join(bench.scratch, "package.script")
    with open(script, "w", encoding="utf-8") as f:
        f.write("line Encode=UTF8\nline Progress=0.3\nsleep 300\nline Error=演示安装失败\nline State=Fail\nexit 1\n")
    bench.serve(bench.args.fake_setup)
    process, log_path = bench.start("package-fails", env={"TOVREL_FAKE_PACKAGE_SCRIPT": bench.wine.windows_path(script)})
    try:
        main = main_window(60)
        if not check(main is not None, what + ": the main window appears"):
            return
        time.sleep(1)
        welcome = bench.shot(main, "package-fails-welcome")
        click_install_now(main, log_path)
        check(support.wait_for_log(log_path, OUTCOMES, 90) == "IST_CODE_FAIL", what + ": the run reports it")
        message = dialog(MESSAGE, 20)
        if not check(message is not None, what + ": a dialog shows the package's text"):
            return
        time.sleep(1)
        bench.shot(message, "package-fails-dialog")
        message.click("closebtn")
        time.sleep(2.5)
        check(find_window(DIALOG_TITLE, 0) is None, what + ": one dialog, closed with its close button")
        back = support.wait_until(lambda: not support.region_differs(
            welcome, bench.shot(main, "package-fails-page0"), main.rect("defaultInstallBtn")), 10, step=1)
        check(back, what + ": the welcome page is back")
        check(bench.wine.registry_value("InstallPath") is None, what + ": nothing is recorded")
        check(process.poll() is None, what + ": the installer stays open for another attempt")
    finally:
        bench.end(process)


def double_click_run(bench):
    what = "double clicks with the network check on"
    bench.clean()
    bench.serve(bench.args.package)
    process, log_path = bench.start("double-clicks", ["-downloadtype=3"], check_net=True)
    try:
        main = main_window(60)
        if not check(main is not None, what + ": the main window appears"):
            return
        time.sleep(1)
        support.xdotool("windowfocus", main.window)
        main.click("defaultInstallBtn", count=2)
        outcome = support.wait_for_log(log_path, OUTCOMES, 90)
        check(outcome == "INSTALL_SUCCESS", what + ": the installation succeeds (got %s)" % outcome)
        text = log_text(log_path)
        checks = len(re.findall(r'OutputDebugStringA "[^"]*RunServices::CheckNetwork', text))
        check(checks == 1, what + ": one network check (got %d)" % checks)
        starts = len(re.findall(r'OutputDebugStringA "[^"]*DL_TYPE=', text))
        check(starts == 1, what + ": one pipeline start (got %d)" % starts)
        # The package file's GETs: the single-stream downloader makes one per download.
        requests = json.loads(bench.downloads.get("/__control/log"))
        gets = [r["path"] for r in requests if r["method"] == "GET" and r["path"].endswith(PACKAGE_NAME)]
        check(len(gets) == 1, what + ": one package download (got %s of %s)"
              % (gets, [(r["method"], r["path"], r["range"]) for r in requests]))
        time.sleep(1)
        main.click("openProduceBtn", count=2)
        check(support.wait_exit(process, 30) and process.returncode == 0, what + ": 立即体验 ends the run with 0")
        check(find_window(PRODUCT_TITLE, 20, exact=False) is not None, what + ": 立即体验 starts the product")
        time.sleep(3)
        products = support.xdotool("search", "--onlyvisible", "--name", PRODUCT_TITLE).split()
        check(len(products) == 1, what + ": one product started (got %d windows)" % len(products))
        records = support.wait_until(lambda: support.collected_records(bench.collector), 10) or []
        labels = [support.event_label(r) for r in records]
        check(labels.count("VlEventView 安装中") == 1, what + ": one 安装中 (got %s)" % labels)
        check(labels.count("VlEventClick 立即体验") == 1, what + ": one 立即体验 click (got %s)" % labels)
    finally:
        bench.end(process)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--package", required=True, help="the demo package")
    parser.add_argument("--fake-setup", required=True, help="the scripted fake package and uninstaller")
    parser.add_argument("--shots", required=True)
    args = parser.parse_args()
    os.makedirs(args.shots, exist_ok=True)
    with InstallerSandbox(SOURCE, args.prefix, args.exe, "full-run", own_display=True) as sandbox:
        bench = Bench(args, sandbox)
        try:
            started = time.time()
            fresh_run(bench, 1, ["-downloadtype=1"], None, funnel=True)
            fresh_run(bench, 2, [], "DownloadType=2\r\n", env={"TOVREL_DEMO_STARTUP": "AutoStartup"})
            fresh_run(bench, 3, ["-downloadtype=3"], "DownloadType=2\r\n")
            reinstall_run(bench)
            failed_download_run(bench)
            failed_package_run(bench)
            double_click_run(bench)
            print("all runs in %.0f s; screenshots and logs in %s" % (time.time() - started, args.shots))
        finally:
            bench.clean()
            bench.stop()
    return report()


if __name__ == "__main__":
    sys.exit(main())
