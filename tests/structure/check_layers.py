#!/usr/bin/env python3
"""Fails when a library or a source file of the product uses a folder its
layer may not use, when libraries of the product link each other in a circle,
or when README's folder map differs from the map below.

Reads the target graph the build writes (target-graph.txt: one target a line,
name, type, source folder and its declared links, tab-separated). A target
belongs to the layer of the top-level folder it is defined in; targets of
tests/, bench/ and tools/ (the demo package and product, test build only) may
link anything and are not judged. The sources of each layer are read too: an
include of another folder's header is the same arrow before anyone links it.

The map below is the one place where the layers are written; README's folder
map is printed from it (--write-readme).
"""
import argparse
import os
import re
import sys

# Uses of a layer that may use every layer below it (the executable's folder,
# which builds the objects and hands each layer the callables it needs).
EVERY_LAYER = "every layer"

# The layers bottom to top: folder, what lives there, the folders it may use
# (include and link). A folder always uses itself; it may name only folders
# listed before it, so the map has no circle.
LAYERS = [
    ("base", "scoped owners, diagnostic log, thread, pipe, child process, named mutex, exception, "
             "text conversion, the product's identity", []),
    ("utils", "environment probes and text helpers, privilege, disk and registry helpers, "
              "the system proxy answer", ["base"]),
    ("settings", "`InstallerConfig`: profile, settings file, command line, number parsing, download route",
     ["base", "utils"]),
    ("download", "the downloader contract and report codes, the libcurl session, the three downloaders, "
                 "digest helpers", ["base", "utils", "settings"]),
    ("install", "the download-and-install pipeline, the package runner, previous-version removal, "
                "the installation record; `InstallationRun`, the one run the main window and silent mode drive",
     ["base", "utils", "settings", "download"]),
    ("collect", "the event collection and upload core (`beacon_analytics`)", ["base", "utils"]),
    ("tracking", "the usage tracking layer (`volen::beacon`) and the installer's tracking calls",
     ["base", "utils", "settings", "collect"]),
    ("uiframework", "the XML-layout UI framework (namespace `SkinUI`)", ["base", "utils"]),
    ("ui", "the installer's windows, dialogs, animation controls, language table; `ui/skin/` the skin's "
           "layouts and images", ["base", "utils", "settings", "download", "install", "uiframework"]),
    ("app", "the executable: entry point, start-up and shutdown, crash filter, resources, wiring of "
            "reports to tracking", EVERY_LAYER),
]

# Folders whose targets are not part of the product.
UNJUDGED = {"tests", "bench", "tools"}


def allowed_uses(layers):
    """{folder: set of folders it may use, itself included}"""
    allowed = {}
    for folder, _, uses in layers:
        allowed[folder] = ({*allowed} if uses == EVERY_LAYER else set(uses)) | {folder}
    return allowed


def check_map(layers):
    """Complaints about the map itself: a use of a folder not listed before."""
    complaints = []
    seen = set()
    for folder, _, uses in layers:
        for used in ([] if uses == EVERY_LAYER else uses):
            if used not in seen:
                complaints.append(f"the map lets {folder}/ use {used}/, which is not a layer listed below it")
        seen.add(folder)
    return complaints


def read_graph(path):
    """{name: (type, source folder, [links])}"""
    graph = {}
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            line = line.rstrip("\n")
            if not line:
                continue
            name, kind, source, links = (line.split("\t") + [""] * 4)[:4]
            graph[name] = (kind, source, links.split())
    return graph


def layer_folder(source, source_dir):
    """The top-level folder of the project a target is defined in, or None."""
    relative = os.path.relpath(os.path.realpath(source), os.path.realpath(source_dir))
    if relative == "." or relative.startswith(".."):
        return None
    return relative.split(os.sep)[0]


def find_cycle(edges):
    """One circle of edges as a list of names (first == last), or None."""
    state = {}  # name -> 1 while on the path, 2 when done

    def visit(node, path):
        state[node] = 1
        path.append(node)
        for nxt in sorted(edges.get(node, ())):
            if state.get(nxt) == 1:
                return path[path.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt, path)
                if found:
                    return found
        path.pop()
        state[node] = 2
        return None

    for node in sorted(edges):
        if node not in state:
            found = visit(node, [])
            if found:
                return found
    return None


def check(graph, source_dir, layers=LAYERS):
    """The list of complaints about links; empty when the graph keeps the map."""
    complaints = []
    allowed = allowed_uses(layers)
    layer_of = {}
    for name, (kind, source, _) in graph.items():
        if kind in ("INTERFACE_LIBRARY", "UTILITY"):
            continue
        folder = layer_folder(source, source_dir)
        if folder is None or folder in UNJUDGED:
            continue
        if folder not in allowed:
            complaints.append(f"{name} is defined in {folder}/, which has no place in the layer map "
                              f"(add the folder to LAYERS in {os.path.basename(__file__)})")
            continue
        layer_of[name] = folder

    edges = {}
    for name, folder in sorted(layer_of.items()):
        for link in graph[name][2]:
            if link not in layer_of:
                continue
            edges.setdefault(name, set()).add(link)
            if layer_of[link] not in allowed[folder]:
                complaints.append(f"{name} ({folder}) links {link} ({layer_of[link]}), "
                                  f"which the map does not let {folder}/ use")

    cycle = find_cycle(edges)
    if cycle:
        complaints.append("libraries link each other in a circle: " + " -> ".join(cycle))
    return complaints


INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z0-9_]+)/', re.MULTILINE)


def read_sources(source_dir, layers=LAYERS):
    """{path relative to the source folder: text} of every layer's C++ files."""
    sources = {}
    for layer, _, _ in layers:
        for folder, _, names in os.walk(os.path.join(source_dir, layer)):
            for name in names:
                if name.endswith((".h", ".cpp", ".inc")):
                    path = os.path.join(folder, name)
                    with open(path, encoding="utf-8", errors="replace") as text:
                        sources[os.path.relpath(path, source_dir)] = text.read()
    return sources


def check_includes(sources, layers=LAYERS):
    """Complaints about files that include a header of a folder their layer may not use."""
    allowed = allowed_uses(layers)
    complaints = []
    for path, text in sorted(sources.items()):
        layer = path.replace(os.sep, "/").split("/")[0]
        for included in sorted(set(INCLUDE.findall(text))):
            if included not in allowed:
                complaints.append(f"{path} ({layer}) includes a header of {included}/, which is no folder "
                                  f"of the layer map")
            elif included not in allowed[layer]:
                complaints.append(f"{path} ({layer}) includes a header of {included}/, "
                                  f"which the map does not let {layer}/ use")
    return complaints


README_BEGIN = "<!-- layer map: written by tests/structure/check_layers.py -->"
README_END = "<!-- end of layer map -->"


def readme_table(layers=LAYERS):
    """README's folder map of the layers, one row per folder."""
    rows = [README_BEGIN, "| folder | what lives there | uses |", "|---|---|---|"]
    for folder, what, uses in layers:
        shown = uses if uses == EVERY_LAYER else (", ".join(uses) or "nothing")
        rows.append(f"| `{folder}/` | {what} | {shown} |")
    rows.append(README_END)
    return "\n".join(rows)


def readme_with_table(text, layers=LAYERS):
    """The README text with its folder map replaced by the map's, or None without the markers."""
    begin = text.find(README_BEGIN)
    end = text.find(README_END, begin)
    if begin < 0 or end < 0:
        return None
    return text[:begin] + readme_table(layers) + text[end + len(README_END):]


def check_readme(text, layers=LAYERS):
    """Complaints when README's folder map is missing or differs from the map."""
    updated = readme_with_table(text, layers)
    if updated is None:
        return [f"README has no folder map between {README_BEGIN} and {README_END}"]
    if updated != text:
        return ["README's folder map differs from the map in check_layers.py "
                "(check_layers.py --write-readme README.md rewrites it)"]
    return []


def self_test():
    """The check against small graphs, sources and maps whose verdict is known."""
    root = "/src"
    layers = [
        ("base", "helpers", []),
        ("download", "downloads", ["base"]),
        ("install", "installs", ["base", "download"]),
        ("tracking", "tracking", ["base"]),
        ("app", "the executable", EVERY_LAYER),
    ]
    not_allowed = "which the map does not let {}/ use"
    rows = [
        ("layers kept", {
            "lib_base": ("STATIC_LIBRARY", "/src/base", ["ole32"]),
            "lib_download": ("STATIC_LIBRARY", "/src/download", ["lib_base", "Deps::curl"]),
            "exe": ("EXECUTABLE", "/src/app", ["lib_download", "lib_base", "lib_tracking"]),
            "lib_tracking": ("STATIC_LIBRARY", "/src/tracking", ["lib_base"]),
            "a_test": ("EXECUTABLE", "/src/tests/app", ["exe_lib", "lib_download"]),
            "warnings": ("INTERFACE_LIBRARY", "/src", []),
        }, []),
        ("upward link", {
            "lib_base": ("STATIC_LIBRARY", "/src/base", []),
            "lib_download": ("STATIC_LIBRARY", "/src/download", ["lib_base", "lib_tracking"]),
            "lib_tracking": ("STATIC_LIBRARY", "/src/tracking", ["lib_base"]),
        }, ["lib_download (download) links lib_tracking (tracking), " + not_allowed.format("download")]),
        # tracking sits above install, yet the map does not let it use install.
        ("link to a lower layer outside the map", {
            "lib_install": ("STATIC_LIBRARY", "/src/install", []),
            "lib_tracking": ("STATIC_LIBRARY", "/src/tracking", ["lib_install"]),
        }, ["lib_tracking (tracking) links lib_install (install), " + not_allowed.format("tracking")]),
        ("circle within one layer", {
            "lib_a": ("STATIC_LIBRARY", "/src/install", ["lib_b"]),
            "lib_b": ("STATIC_LIBRARY", "/src/install", ["lib_a"]),
        }, ["libraries link each other in a circle: lib_a -> lib_b -> lib_a"]),
        ("folder outside the map", {
            "lib_misc": ("STATIC_LIBRARY", "/src/misc", []),
        }, ["lib_misc is defined in misc/, which has no place in the layer map "
            "(add the folder to LAYERS in check_layers.py)"]),
    ]
    include_rows = [
        ("includes kept", {"download/a.cpp": '#include "download/a.h"\n#include "base/log.h"\n',
                           "app/main.cpp": '#include "tracking/calls.h"\n#include "install/run.h"\n'}, []),
        ("upward include", {"download/a.cpp": '#include <windows.h>\n#  include "tracking/calls.h"\n'},
         ["download/a.cpp (download) includes a header of tracking/, " + not_allowed.format("download")]),
        ("include of a lower layer outside the map", {"tracking/a.h": '#include "install/record.h"\n'},
         ["tracking/a.h (tracking) includes a header of install/, " + not_allowed.format("tracking")]),
        ("include of a folder that is no layer", {"install/a.h": '#include "core/pins.inc"\n'},
         ["install/a.h (install) includes a header of core/, which is no folder of the layer map"]),
    ]
    table = readme_table(layers)
    readme_rows = [
        ("folder map as written", f"# P\n\n{table}\n\nmore\n", []),
        ("folder map edited by hand", "# P\n\n" + table.replace("| base |", "| base, app |") + "\n",
         ["README's folder map differs from the map in check_layers.py "
          "(check_layers.py --write-readme README.md rewrites it)"]),
        ("no folder map", "# P\n", [f"README has no folder map between {README_BEGIN} and {README_END}"]),
    ]
    map_rows = [
        ("map in order", layers, []),
        ("map using a layer above", [("base", "", ["app"]), ("app", "", EVERY_LAYER)],
         ["the map lets base/ use app/, which is not a layer listed below it"]),
    ]
    cases = ([(title, lambda g=graph: check(g, root, layers), expected) for title, graph, expected in rows]
             + [(title, lambda s=sources: check_includes(s, layers), expected)
                for title, sources, expected in include_rows]
             + [(title, lambda r=readme: check_readme(r, layers), expected) for title, readme, expected in readme_rows]
             + [(title, lambda m=m: check_map(m), expected) for title, m, expected in map_rows])
    failures = 0
    for title, judge, expected in cases:
        got = judge()
        if got != expected:
            failures += 1
            print(f"FAIL {title}: expected {expected}, got {got}")
    print(f"{len(cases) - failures} of {len(cases)} examples judged as expected")
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("graph", nargs="?", help="target-graph.txt of a build folder")
    parser.add_argument("--source-dir", help="the project's source folder")
    parser.add_argument("--readme", help="README.md whose folder map must match the map")
    parser.add_argument("--write-readme", metavar="README", help="rewrite this README's folder map and stop")
    parser.add_argument("--self-test", action="store_true", help="judge built-in examples")
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    if args.write_readme:
        with open(args.write_readme, encoding="utf-8") as readme:
            updated = readme_with_table(readme.read())
        if updated is None:
            print(f"{args.write_readme} has no folder map between {README_BEGIN} and {README_END}")
            return 1
        with open(args.write_readme, "w", encoding="utf-8") as readme:
            readme.write(updated)
        return 0
    if not args.graph or not args.source_dir:
        parser.error("a graph file and --source-dir are needed")
    if not os.path.isfile(args.graph):
        print(f"no target graph at {args.graph}: configure the build first")
        return 1
    graph = read_graph(args.graph)
    complaints = check_map(LAYERS) + check(graph, args.source_dir) + check_includes(read_sources(args.source_dir))
    if args.readme:
        with open(args.readme, encoding="utf-8") as readme:
            complaints += check_readme(readme.read())
    for complaint in complaints:
        print(complaint)
    if complaints:
        return 1
    judged = sum(1 for name, (kind, source, _) in graph.items()
                 if kind not in ("INTERFACE_LIBRARY", "UTILITY")
                 and layer_folder(source, args.source_dir) in allowed_uses(LAYERS))
    print(f"{judged} targets in {len(LAYERS)} layers: every link and include is one the map allows, no circle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
