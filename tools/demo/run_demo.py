#!/usr/bin/env python3
"""Runs one whole installation of the demo product, the way a person would.

Starts the project's download server (serving the demo package behind a 302
to "/<md5>/<name>", like the maker's server) and the collection server on
127.0.0.1, runs the installer (x86_64 build) under wine64 with the download
URL and the analytics endpoint pointing at them, and, when asked to (--auto,
the default without a display of the caller's own), clicks "立即安装" and
"立即体验" itself with real mouse input. With a display it leaves the clicking
to the person. At the end it prints what happened.

Run inside a Wine session (tools/wine/with-session.sh sets DISPLAY); demo.sh
does all of that. A second run in the same prefix finds the installation of
the first and shows the update path.
"""
import argparse
import os
import shutil
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
import installer_host as support  # noqa: E402
from installer_host import MAIN_WINDOW, RECORD_KEY, TITLE, UPDATE_PROMPT, Screen  # noqa: E402

PRODUCT_TITLE = "演示版"  # in the demo product's window title


def log(text):
    print("[demo] " + text, flush=True)


OUTCOMES = ("INSTALL_SUCCESS", "DL_CODE_FAIL", "IST_CODE_FAIL", "UNIST_CODE_FAIL", "UNIST_CODE_ERROR")


def event_names(collector):
    names = []
    for record in support.collected_records(collector):
        ab = record.get("properties", {}).get("vlc_ab", "")
        names.append(support.event_label(record) + (" (vlc_ab=%s)" % ab if ab else ""))
    return names


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="the x86_64 build folder")
    parser.add_argument("--prefix", required=True, help="the Wine prefix of the demo")
    parser.add_argument("--out", required=True, help="folder for screenshots and the installer's log")
    parser.add_argument("--auto", action="store_true", help="click through by itself")
    parser.add_argument("--timeout", type=float, default=180, help="seconds the installation may take")
    args, installer_args = parser.parse_known_args()

    wine = support.Wine(args.prefix)
    installer = os.path.join(args.build, "app", "TovrelRezuvOvozuzaveSetup.exe")
    # The package signed by the demo publisher, which the installer is told to
    # require ("-publisherpins="; this build's profile names no pins).
    package = os.path.join(args.build, "tools", "demo", "TovrelRezuvOvozuzave_demo_package_signed.exe")
    with open(os.path.join(args.build, "tools", "demo", "demo_publisher_pin.txt")) as f:
        publisher_pin = f.read().strip()
    os.makedirs(args.out, exist_ok=True)
    for old in os.listdir(args.out):
        if old.endswith(".png"):
            os.remove(os.path.join(args.out, old))
    state = tempfile.mkdtemp(prefix="tovrel-demo-")
    installed_before = wine.registry_value("InstallPath")

    downloads = support.LoopbackServer("download_server.py", state)
    collector = None
    try:
        collector = support.LoopbackServer("collection_server.py", state)
        downloads.post("/__control/configure", {"file": package, "name": "TovrelRezuvOvozuzave_setup.exe"})
        options = ["-downloadurl=%s/software/340" % downloads.base,
                   "-analyticsurl=%s/sa?project=pc" % collector.base,
                   "-ischecknet=false", "-publisherpins=" + publisher_pin, *installer_args]
        log("download server %s, collection server %s" % (downloads.base, collector.base))
        log("running %s %s" % (installer, " ".join(options)))
        log_path = os.path.join(args.out, "installer.log")
        # The installer's own log file ("-log="): whole lines, where Wine's
        # debugger channel cuts long ones short.
        run_log = os.path.join(args.out, "diagnostic.log")
        if os.path.exists(run_log):
            os.remove(run_log)
        options.append("-log=Z:" + os.path.abspath(run_log).replace("/", "\\"))
        # The diagnostic log reaches Wine's debug channel; keep it for the reader.
        env = dict(os.environ, WINEDEBUG="-all,warn+seh,warn+debugstr")
        started = time.time()
        with open(log_path, "w") as log_file:
            process = wine.start(installer, *options, env=env, output=log_file)
        shots = []
        if args.auto:
            try:
                shots = click_through(process, log_path, args, bool(installed_before))
            except RuntimeError:
                process.kill()
                raise
        else:
            log("the installer's window is open: install, then press 立即体验 to finish")
        if not support.wait_exit(process, None if not args.auto else args.timeout + 60):
            log("the installer did not end; stopping it")
            process.kill()
            process.wait()
        code = process.returncode
        elapsed = time.time() - started
        product_window = support.find_window(PRODUCT_TITLE, 20 if args.auto else 2, exact=False)
        if product_window and args.auto:
            time.sleep(1)
            shots.append(support.screenshot(product_window, os.path.join(args.out, "4-product.png")))
            wine.run("taskkill", "/f", "/im", "RezuvOvozuzave.exe")
        summary(wine, code, elapsed, installed_before, collector, shots, product_window, log_path)
        return 0 if code == 0 and wine.registry_value("InstallPath") else 1
    finally:
        downloads.stop()
        if collector:
            collector.stop()
        shutil.rmtree(state, ignore_errors=True)


def click_through(process, log_path, args, installed_before):
    shots = []
    if installed_before:
        # The prompt comes before the main window is first shown.
        prompt = support.find_window(support.DIALOG_TITLE, 90)
        if not prompt:
            raise RuntimeError("the already-installed prompt did not appear")
        prompt = Screen(prompt, UPDATE_PROMPT)
        time.sleep(1)
        shots.append(prompt.shot(os.path.join(args.out, "0-update-prompt.png")))
        log("already installed: answering the prompt with 安装最新版本")
        prompt.click("okBtn")
    window = support.find_window(TITLE, 90)
    if not window:
        raise RuntimeError("the installer's window did not appear")
    main = Screen(window, MAIN_WINDOW)
    if not installed_before:
        time.sleep(1.5)
        shots.append(main.shot(os.path.join(args.out, "1-welcome.png")))
        log("clicking 立即安装")
        main.click("defaultInstallBtn")
    time.sleep(2.5)
    shots.append(main.shot(os.path.join(args.out, "2-installing.png")))
    outcome = support.wait_for_log(log_path, OUTCOMES, args.timeout)
    if outcome != "INSTALL_SUCCESS":
        log("%s; see %s" % (outcome or "no outcome within %d s" % args.timeout, log_path))
        time.sleep(2)
        shots.append(main.shot(os.path.join(args.out, "3-failed.png")))
        process.kill()
        return shots
    time.sleep(2)
    shots.append(main.shot(os.path.join(args.out, "3-finished.png")))
    log("clicking 立即体验")
    main.click("openProduceBtn")
    return shots


def read_ini(path):
    with open(path, "rb") as f:
        raw = f.read()
    if raw[:2] in (b"\xff\xfe", b"\xfe\xff"):
        return raw.decode("utf-16")
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError:
        return raw.decode("gbk", "replace")


def summary(wine, code, elapsed, installed_before, collector, shots, product_window, log_path):
    folder = wine.registry_value("InstallPath")
    print()
    print("=== demo summary ===")
    print("installer exit code: %d (after %.0f s)" % (code, elapsed))
    print("path taken: %s" % ("update of the installation in " + installed_before if installed_before
                              else "fresh installation"))
    with open(log_path, encoding="utf-8", errors="replace") as f:
        log_text = f.read()
    if installed_before:
        print("old version removed by its uninstaller: %s" % ("yes" if "UNIST_CODE_SUCCESS" in log_text else "no"))
    run_log = os.path.join(os.path.dirname(log_path), "diagnostic.log")
    if os.path.exists(run_log):
        with open(run_log, encoding="utf-8", errors="replace") as f:
            for line in f:
                if "CPackageTrust::Verify" in line:
                    print("signature check: " + line[line.index("CPackageTrust::Verify"):].strip())
    print("installation record %s:" % RECORD_KEY)
    print("  InstallPath = %s" % folder)
    print("  UnInstallEp = %s" % wine.registry_value("UnInstallEp"))
    if folder:
        unix = wine.unix_path(folder)
        print("folder %s (%s):" % (folder, unix))
        for name in sorted(os.listdir(unix)) if os.path.isdir(unix) else []:
            print("  %-28s %9d bytes" % (name, os.path.getsize(os.path.join(unix, name))))
        ini = os.path.join(unix, "set.ini")
        if os.path.exists(ini):
            print("set.ini:")
            for line in read_ini(ini).splitlines():
                print("  " + line)
    print("product started: %s" % ("yes (window '%s')" % PRODUCT_TITLE if product_window else "no"))
    print("analytics events received, in order:")
    for name in event_names(collector):
        print("  " + name)
    print("screenshots:")
    for shot in shots:
        print("  " + shot)
    print("installer output (Wine debug channel): " + log_path)
    print("installer log (-log=): " + run_log)


if __name__ == "__main__":
    sys.exit(main())
