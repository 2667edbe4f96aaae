#!/usr/bin/env python3
"""The 32-bit build is the release: configuring it without publisher pins
must fail, saying what to give; with pins it configures.

Each case configures the whole source tree for i686 (without tests) into a
scratch folder of its own."""
import os
import subprocess
import sys
import tempfile

PIN = "Tovrel Test Publisher=" + "ab" * 32


def configure(source, build, *extra):
    command = ["cmake", "-S", source, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
               "-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(source, "cmake", "toolchain-i686-mingw.cmake"),
               "-DTOVREL_BUILD_TESTS=OFF", *extra]
    return subprocess.run(command, capture_output=True, text=True)


def main():
    source = sys.argv[1]
    failures = []
    cases = [
        ("no pins", [], False),
        ("pins given", ["-DTOVREL_PUBLISHER_PINS=" + PIN], True),
    ]
    for name, extra, should_configure in cases:
        with tempfile.TemporaryDirectory(prefix="release-pins-") as build:
            result = configure(source, build, *extra)
            output = result.stdout + result.stderr
            configured = result.returncode == 0
            if configured != should_configure:
                failures.append(f"{name}: configure {'succeeded' if configured else 'failed'}\n{output[-3000:]}")
            elif not configured and ("names no publisher pins" not in output
                                     or "TOVREL_UNPINNED_DEVELOPMENT_BUILD=ON" not in output):
                failures.append(f"{name}: the failure does not say what to give\n{output[-3000:]}")
            elif configured:
                with open(os.path.join(build, "generated", "settings", "configured_publisher_pins.inc")) as f:
                    if "ab" * 32 not in f.read():
                        failures.append(f"{name}: the pin is not in the profile's list")
            print(f"{name}: {'configured' if configured else 'refused'}")
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
