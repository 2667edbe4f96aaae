#!/usr/bin/env python3
"""A whole silent installation with tracking on, in a prefix where a program
of the user has replaced the folders the elevated installer writes into by
links to a folder the user may not write (what a junction is on Windows;
under Wine a Unix symbolic link to a folder shows as one): the tracker's
"VLLocal" under the local application data, "VolenData" under the roaming
application data, and the folder of the "-log=" file.

The installation must end with 0 and be recorded, the usage events must
still reach the collection server (kept in memory), and nothing may be
written through any of the links: the folder they lead to stays empty. The
installer's debugger output says what it refused and why.
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from installer_host import (InstallerSandbox, LoopbackServer, check, collected_records,  # noqa: E402
                            parse_arguments, report, wait_until, windows_path)

TRACKING_SETTINGS = "[Install]\r\nIsEnableAppBeacon=true\r\nIsCheckNet=false\r\n"


def replace_by_link(folder, target):
    """`folder` (a host path) becomes a symbolic link to `target`."""
    if os.path.islink(folder) or os.path.isfile(folder):
        os.remove(folder)
    elif os.path.isdir(folder):
        shutil.rmtree(folder)
    os.makedirs(os.path.dirname(folder), exist_ok=True)
    os.symlink(target, folder)


def main():
    args = parse_arguments()
    package = os.path.abspath(args.fake_package)
    with InstallerSandbox(args.source, args.prefix, args.exe, "linked", own_display=True) as sandbox:
        with open(os.path.join(sandbox.scratch, "VolenInstallerConfig.ini"), "w") as settings:
            settings.write(TRACKING_SETTINGS)
        collector = LoopbackServer("collection_server.py", sandbox.scratch)
        try:
            protected = os.path.join(sandbox.scratch, "protected")
            os.makedirs(protected)
            local = sandbox.session.unix_path(sandbox.wine("cmd", "/c", "echo", "%LOCALAPPDATA%").stdout.strip())
            roaming = sandbox.session.unix_path(sandbox.wine("cmd", "/c", "echo", "%APPDATA%").stdout.strip())
            check(os.path.isdir(local) and os.path.isdir(roaming),
                  "the prefix's application data folders are %s and %s" % (local, roaming))
            replace_by_link(os.path.join(local, "VLLocal"), protected)
            replace_by_link(os.path.join(roaming, "VolenData"), protected)
            replace_by_link(os.path.join(sandbox.d_root, "logs"), protected)

            sandbox.configure(file=package)
            output_path = os.path.join(sandbox.scratch, "debugger-output.txt")
            env = dict(os.environ, WINEDEBUG="-all,warn+seh,warn+debugstr")
            with open(output_path, "wb") as output:
                process = sandbox.start("/S", sandbox.download_url, "-analyticsurl=%s/sa?project=pc" % collector.base,
                                        "-log=D:\\logs\\install.log", "/D=D:\\Apps\\Tovrel", env=env, output=output)
                try:
                    code = process.wait(timeout=240)
                except subprocess.TimeoutExpired:
                    process.kill()
                    code = None
            with open(output_path, "rb") as output:
                # Wine quotes the debugger strings C-style: \" and \\.
                lines = [line.replace('\\"', '"').replace("\\\\", "\\")
                         for line in output.read().decode("utf-8", "replace").splitlines()]

            check(code == 0, "the silent installation ends with 0 (got %s)" % code)
            check(sandbox.record() == "D:\\Apps\\Tovrel", "the installation is recorded (got %r)" % sandbox.record())
            check(os.path.isfile(os.path.join(sandbox.d_root, "Apps", "Tovrel", "set.ini")),
                  "set.ini is written in the installation folder")
            check(os.listdir(protected) == [], "nothing was written through a link (found %s)" % os.listdir(protected))

            def refused(fragment, *more):
                return any(fragment in line and all(m in line for m in more) for line in lines)
            check(refused("cannot open the log file", "logs\" resolves to"),
                  "the log file's linked folder is refused, and the output says so")
            check(refused("VLLocal\" resolves to"), "the tracker's linked data folder is refused, and the output says so")
            check(refused("VolenData\" resolves to"),
                  "the linked tracking settings folder is refused, and the output says so")
            check(wait_until(lambda: len(collected_records(collector)) > 0, 60),
                  "the usage events still reach the collection server")
            names = [record.get("event") for record in collected_records(collector)]
            check("VlEventTask" in names, "among them the installer's task events (got %s)" % sorted(set(names)))
            if report():
                print("\n".join(lines[-40:]))
        finally:
            collector.stop()
    return report()


if __name__ == "__main__":
    sys.exit(main())
