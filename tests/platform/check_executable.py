#!/usr/bin/env python3
"""Release check of a built installer executable (it is not run).

Checks: PE32 for i386 (or PE32+ for x86_64), GUI subsystem, an application
manifest that asks for requireAdministrator and common controls 6 and declares
per-monitor DPI awareness (with the system-aware fallback), the icon
group resource 145, a version resource, and an Authenticode signature that
`osslsigncode verify` accepts (against --ca-file when that file exists, else
the system's CA store), with --static-imports that the import table names
no library outside that list (the others are delay-loaded: each library
there is mapped before the entry point runs, on the way to the first paint),
and with --max-bytes the file's size (signature
included): when it is over, the line says whether the code or the embedded
skin archive (--skin-archive, the file the build embedded) is over its share
of the limit. Prints one line per check and exits non-zero when any fails.
"""
import argparse
import os
import struct
import subprocess
import sys

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
MACHINES = {"i386": (0x14C, 0x10B), "x86_64": (0x8664, 0x20B)}


class PeFile:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("no MZ header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        self.machine, nsections = struct.unpack_from("<HH", data, pe + 4)[:2]
        opt_size = struct.unpack_from("<H", data, pe + 20)[0]
        opt = pe + 24
        self.magic = struct.unpack_from("<H", data, opt)[0]
        self.subsystem = struct.unpack_from("<H", data, opt + 68)[0]
        dirs = opt + (96 if self.magic == 0x10B else 112)
        self.import_rva = struct.unpack_from("<I", data, dirs + 1 * 8)[0]
        self.resource_rva = struct.unpack_from("<I", data, dirs + 2 * 8)[0]
        self.sections = []
        for i in range(nsections):
            s = opt + opt_size + 40 * i
            vsize, va, rawsize, rawptr = struct.unpack_from("<IIII", data, s + 8)
            self.sections.append((va, max(vsize, rawsize), rawptr))

    def offset(self, rva):
        for va, size, raw in self.sections:
            if va <= rva < va + size:
                return raw + rva - va
        raise ValueError("RVA %#x outside every section" % rva)

    def imported_libraries(self):
        """Names of the libraries in the (static) import table."""
        names = []
        if not self.import_rva:
            return names
        descriptor = self.offset(self.import_rva)
        while True:
            lookup, _, _, name_rva, thunks = struct.unpack_from("<IIIII", self.data, descriptor)
            if not (lookup or name_rva or thunks):
                return names
            start = self.offset(name_rva)
            names.append(self.data[start:self.data.index(b"\0", start)].decode("ascii", "replace"))
            descriptor += 20

    def resources(self):
        """Yields (type, name, language, bytes) for every resource leaf."""
        if not self.resource_rva:
            return
        base = self.offset(self.resource_rva)

        def entries(dir_off):
            named, ids = struct.unpack_from("<HH", self.data, base + dir_off + 12)
            for i in range(named + ids):
                name, target = struct.unpack_from("<II", self.data, base + dir_off + 16 + 8 * i)
                yield (None if name & 0x80000000 else name), target

        for rtype, t1 in entries(0):
            for rname, t2 in entries(t1 & 0x7FFFFFFF):
                for lang, leaf in entries(t2 & 0x7FFFFFFF):
                    rva, size = struct.unpack_from("<II", self.data, base + leaf)
                    off = self.offset(rva)
                    yield rtype, rname, lang, self.data[off:off + size]


def unpinned_build_marks(version_resource):
    """What marks a version resource as an unpinned development build: the
    SpecialBuild flag of its fixed file information, and its SpecialBuild
    text (UTF-16). Empty for a release."""
    marks = []
    fixed = version_resource.find(struct.pack("<I", 0xFEEF04BD))
    if fixed >= 0:
        flags_mask, flags = struct.unpack_from("<II", version_resource, fixed + 24)
        if flags & flags_mask & 0x20:
            marks.append("flag VS_FF_SPECIALBUILD")
    key = "SpecialBuild".encode("utf-16-le")
    at = version_resource.find(key)
    if at >= 0:
        start = at + len(key)
        while version_resource[start:start + 2] == b"\0\0":
            start += 2
        end = version_resource.find(b"\0\0", start)
        while end >= 0 and (end - start) % 2:
            end = version_resource.find(b"\0\0", end + 1)
        marks.append('SpecialBuild "%s"' % version_resource[start:end].decode("utf-16-le", "replace"))
    return marks


def signature_verifies(exe, ca_file):
    command = ["osslsigncode", "verify", "-in", exe]
    if ca_file and os.path.isfile(ca_file):
        command += ["-CAfile", ca_file]
    try:
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
    except (OSError, subprocess.TimeoutExpired) as e:
        print("osslsigncode could not run: %s" % e)
        return False
    if result.returncode != 0:
        print(result.stdout.decode("utf-8", "replace"))
    return result.returncode == 0


def imports_check(pe, allowed):
    """(check line, ok): every statically imported library is in allowed."""
    allowed_names = {name.strip().lower() for name in allowed.split(",") if name.strip()}
    extra = [name for name in pe.imported_libraries() if name.lower() not in allowed_names]
    if extra:
        return "static imports only of %s: also %s" % (allowed, ",".join(extra)), False
    return "static imports only of %s" % allowed, True


def size_check(exe, max_bytes, skin_archive, skin_share):
    """(check line, ok) for the executable's size against max_bytes."""
    total = os.path.getsize(exe)
    skin = os.path.getsize(skin_archive) if skin_archive and os.path.isfile(skin_archive) else 0
    code = total - skin
    if total <= max_bytes:
        return "size %d bytes within %d (code %d, skin archive %d)" % (total, max_bytes, code, skin), True
    if not skin_archive:
        return "size %d bytes over %d" % (total, max_bytes), False
    code_share = max_bytes - skin_share
    parts = ["code %d bytes %s its share %d" % (code, "over" if code > code_share else "within", code_share),
             "skin archive %d bytes %s its share %d" % (skin, "over" if skin > skin_share else "within", skin_share)]
    return "size %d bytes over %d: %s" % (total, max_bytes, "; ".join(parts)), False


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--machine", choices=sorted(MACHINES), required=True)
    parser.add_argument("--ca-file", help="CA the signature chains to (the build's own when it made one)")
    parser.add_argument("--static-imports", help="comma-separated libraries the import table may name")
    parser.add_argument("--max-bytes", type=int, help="largest size the executable may have")
    parser.add_argument("--skin-archive", help="the skin archive embedded in it, to tell code from skin")
    parser.add_argument("--skin-share", type=int, default=600000, help="bytes of --max-bytes meant for the skin")
    parser.add_argument("--require-pinned", action="store_true",
                        help="refuse a build without publisher pins (what ships must name its publishers)")
    parser.add_argument("exe")
    args = parser.parse_args()

    try:
        with open(args.exe, "rb") as f:
            pe = PeFile(f.read())
        resources = list(pe.resources())
        imports = imports_check(pe, args.static_imports) if args.static_imports else None
    except (OSError, ValueError, struct.error) as e:
        print("FAIL: cannot read %s: %s" % (args.exe, e))
        return 1

    machine, magic = MACHINES[args.machine]
    manifest = b"".join(r[3] for r in resources if r[0] == RT_MANIFEST).decode("utf-8", "replace")
    checks = [
        ("machine is %s" % args.machine, pe.machine == machine),
        ("optional header is %s" % ("PE32" if magic == 0x10B else "PE32+"), pe.magic == magic),
        ("GUI subsystem", pe.subsystem == 2),
        ("manifest asks for requireAdministrator", 'level="requireAdministrator"' in manifest),
        ("manifest asks for common controls 6",
         "Microsoft.Windows.Common-Controls" in manifest and 'version="6.0.0.0"' in manifest),
        ("manifest declares per-monitor DPI awareness",
         ">true/pm</dpiAware>" in manifest and ">PerMonitorV2, PerMonitor</dpiAwareness>" in manifest),
        ("icon group 145", any(r[0] == RT_GROUP_ICON and r[1] == 145 for r in resources)),
        ("icon images", any(r[0] == RT_ICON for r in resources)),
        ("version resource", any(r[0] == RT_VERSION for r in resources)),
        ("Authenticode signature verifies", signature_verifies(args.exe, args.ca_file)),
    ]
    if imports:
        checks.append(imports)
    if args.require_pinned:
        version = b"".join(r[3] for r in resources if r[0] == RT_VERSION)
        marks = unpinned_build_marks(version)
        checks.append(("a pinned release" + (": an unpinned development build (%s)" % ", ".join(marks) if marks else ""),
                       not marks))
    if args.max_bytes:
        checks.append(size_check(args.exe, args.max_bytes, args.skin_archive, args.skin_share))
    failed = 0
    for name, ok in checks:
        print("%s: %s" % ("ok" if ok else "FAIL", name))
        failed += not ok
    print("%s: %d checks, %d failed" % (args.exe, len(checks), failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
