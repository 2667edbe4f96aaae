#!/usr/bin/python3
"""Packs the skin archive (7z, LZMA2) and holds it to its size budget.

    pack-skin-archive.py --skin DIR --list FILE --stage DIR --output ARCHIVE
                         --budget BYTES [--store GLOB ...] [--later GLOB ...]

Each --later pattern makes a solid block of its own, packed after the first in
the order given; a file goes in the block of the first pattern it matches, and
the first block takes the rest. The installer decodes the first block (layouts
and the first page's images) before its first paint and a later one only when
one of its files is needed or after that paint, so the first paint waits
neither for the animation's frames nor for the images of high display
scaling.

The files named in --list (paths relative to --skin) are copied to --stage and
packed from there. PNG files matching a --store pattern are rewritten first as
equally lossless PNGs whose pixel rows are unfiltered and whose zlib stream is
stored, not compressed: the frames of an animation then reach the archive as
nearly raw pixels, and the solid LZMA block finds what consecutive frames
share, which their individually compressed forms hide (the installing
animation's 60 frames took about 1.46 MB of the archive; stored, about
255 KB). Other images keep
their compressed form, so that the installer, which holds the unpacked
archive in memory, does not hold large raw images for no gain.

An archive larger than --budget fails the build (and is deleted, so that the
next build tries again) with its size and the budget.
"""
import argparse
import fnmatch
import os
import shutil
import struct
import subprocess
import sys
import zlib

from PIL import Image


def stored_png(source, target):
    img = Image.open(source)
    img = img.convert("RGBA")
    width, height = img.size
    raw = img.tobytes()
    stride = width * 4
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # filter type None
        rows.extend(raw[y * stride:(y + 1) * stride])
    data = bytearray(b"\x89PNG\r\n\x1a\n")

    def chunk(kind, body):
        data.extend(struct.pack(">I", len(body)))
        data.extend(kind)
        data.extend(body)
        data.extend(struct.pack(">I", zlib.crc32(kind + body)))

    chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    chunk(b"IDAT", zlib.compress(bytes(rows), 0))
    chunk(b"IEND", b"")
    with open(target, "wb") as out:
        out.write(data)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--skin", required=True)
    parser.add_argument("--list", required=True)
    parser.add_argument("--stage", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--budget", type=int, required=True)
    parser.add_argument("--store", action="append", default=[])
    parser.add_argument("--later", action="append", default=[])
    args = parser.parse_args()

    with open(args.list, encoding="utf-8") as listing:
        files = [line.strip() for line in listing if line.strip()]
    shutil.rmtree(args.stage, ignore_errors=True)
    for rel in files:
        source = os.path.join(args.skin, rel)
        target = os.path.join(args.stage, rel)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        if rel.lower().endswith(".png") and any(fnmatch.fnmatchcase(rel, p) for p in args.store):
            stored_png(source, target)
        else:
            shutil.copyfile(source, target)

    if os.path.exists(args.output):
        os.remove(args.output)
    later = [[] for _ in args.later]
    first = []
    for rel in files:
        group = next((i for i, p in enumerate(args.later) if fnmatch.fnmatchcase(rel, p)), None)
        (first if group is None else later[group]).append(rel)
    # Each run of 7zz adds its files as a solid block of their own.
    for index, block in enumerate(b for b in [first] + later if b):
        block_list = os.path.join(args.stage, "..", os.path.basename(args.stage) + ".block%d.txt" % index)
        with open(block_list, "w", encoding="utf-8") as out:
            out.write("\n".join(block) + "\n")
        subprocess.run(["7zz", "a", "-bd", "-bso0", "-t7z", "-m0=lzma2", "-ms=on", "-mtm=off", "-mtc=off",
                        "-mta=off", os.path.abspath(args.output), "@" + os.path.abspath(block_list)],
                       cwd=args.stage, check=True)
    size = os.path.getsize(args.output)
    if size > args.budget:
        os.remove(args.output)
        sys.stderr.write("skin archive: %d bytes, over its budget of %d bytes\n" % (size, args.budget))
        return 1
    print("skin archive: %d bytes (budget %d)" % (size, args.budget))
    return 0


if __name__ == "__main__":
    sys.exit(main())
