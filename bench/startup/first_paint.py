#!/usr/bin/env python3
"""Start-up to first paint under Wine: the installer's main window against a
bare Win32 program that paints one GDI+ image (first_paint_reference.exe),
alternately, each round in its own process. Both measure on the same clock,
milliseconds since the system created their process: the installer writes
it in its diagnostic log ("first paint N ms after the process started"),
the reference prints it. Runs inside a Wine session (run-startup.sh).
Prints key=value lines with the medians, the ratio installer / reference last.
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                                "tests", "support"))
from installer_host import Wine, wait_until  # noqa: E402

FIRST_PAINT = re.compile(r"first paint (\d+) ms after the process started")
# The installer's start-up steps on the same clock ("... tracking started at
# 41 ms after the process started"): where the time before the paint goes.
STEP = re.compile(r">: ([a-zA-Z][a-zA-Z ]*?) at (\d+) ms after the process started")


def reference_ms(wine, reference, image):
    result = wine.run(reference, Wine.windows_path(image))
    found = re.search(r"first_paint_ms=(\d+)", result.stdout)
    if not found:
        raise SystemExit("the reference painted nothing: " + result.stdout[-400:])
    return int(found.group(1))


def step_times(text):
    steps = {}
    for line in text.splitlines():
        found = STEP.search(line)
        if found:
            steps.setdefault(re.sub(r"\W+", "_", found.group(1).strip().lower()), int(found.group(2)))
    return steps


def installer_ms(wine, installer, folder, steps=None):
    log = os.path.join(folder, "installer.log")
    if os.path.exists(log):
        os.remove(log)
    process = wine.start(installer, "-ischecknet=false", "-log=" + Wine.windows_path(log))

    def painted():
        try:
            with open(log, encoding="utf-8", errors="replace") as f:
                return FIRST_PAINT.search(f.read())
        except OSError:
            return None
    try:
        found = wait_until(painted, 120)
    finally:
        process.kill()
        process.wait()
    if not found:
        raise SystemExit("the installer's main window was not painted (log: %s)" % log)
    if steps is not None:
        with open(log, encoding="utf-8", errors="replace") as f:
            for name, ms in step_times(f.read()).items():
                steps.setdefault(name, []).append(ms)
    return int(found.group(1))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--installer", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--image", required=True, help="the PNG the reference paints")
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    wine = Wine(args.prefix)
    ours, bare, steps = [], [], {}
    with tempfile.TemporaryDirectory(prefix="tovrel-startup.") as folder:
        # One start of each first: the prefix's caches warm up alike.
        reference_ms(wine, args.reference, args.image)
        installer_ms(wine, args.installer, folder)
        for _ in range(max(1, args.rounds)):
            bare.append(reference_ms(wine, args.reference, args.image))
            ours.append(installer_ms(wine, args.installer, folder, steps))
            time.sleep(0.5)
    print("startup_rounds=%d" % len(ours))
    print("startup_reference_ms=%d" % statistics.median(bare))
    for name, values in sorted(steps.items(), key=lambda item: statistics.median(item[1])):
        print("startup_step_%s_ms=%d" % (name, statistics.median(values)))
    # The nine system libraries loaded by full path and the HTTP library's
    # global set-up come before anything else, on the UI thread, by design:
    # what they cost is added to any start-up, so it bounds the ratio.
    reference = max(1, statistics.median(bare))
    if "entry_point_reached" in steps and "http_library_ready" in steps:
        required = statistics.median(steps["http_library_ready"]) - statistics.median(steps["entry_point_reached"])
        print("startup_hardening_and_http_setup_ms=%d" % required)
        print("startup_ratio_floor=%.3f" % ((reference + required) / reference))
    print("startup_installer_ms=%d" % statistics.median(ours))
    print("ratio=%.3f" % (statistics.median(ours) / reference))


if __name__ == "__main__":
    main()
