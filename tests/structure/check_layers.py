#!/usr/bin/env python3
"""Fails when a library of the product links a library of a higher layer, or
when libraries of the product link each other in a circle.

Reads the target graph the build writes (target-graph.txt: one target a line,
name, type, source folder and its declared links, tab-separated). A target
belongs to the layer of the top-level folder it is defined in; targets of
tests/, bench/ and tools/ (the demo package and product, test build only) may
link anything and are not judged. The sources of each
layer are read too: a header of a higher layer included from below is the
same wrong arrow before anyone links it.

The layer order below is the one place where it is written.
"""
import argparse
import os
import re
import sys

# Bottom to top. A library may link libraries of its own layer and of the
# layers before it, never of a layer after it.
LAYERS = [
    "base",         # scoped owners, log, threads, processes, text conversion, identity
    "utils",        # environment probes, text helpers, privileges, registry
    "settings",     # InstallerConfig, command line, product profile, route
    "download",     # the downloaders
    "install",      # the download-and-install pipeline, runners, record
    "collect",      # the event collection core
    "tracking",     # the usage tracking layer and the installer's tracking calls
    "uiframework",  # the XML-layout UI framework
    "ui",           # the installer's windows
    "app",          # start-up, the crash filter, the executable
]

# Folders whose targets are not part of the product.
UNJUDGED = {"tests", "bench", "tools"}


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


def check(graph, source_dir):
    """The list of complaints; empty when the graph keeps the layers."""
    complaints = []
    rank = {name: index for index, name in enumerate(LAYERS)}
    layer_of = {}
    for name, (kind, source, _) in graph.items():
        if kind in ("INTERFACE_LIBRARY", "UTILITY"):
            continue
        folder = layer_folder(source, source_dir)
        if folder is None or folder in UNJUDGED:
            continue
        if folder not in rank:
            complaints.append(f"{name} is defined in {folder}/, which has no place in the layer order "
                              f"(add the folder to LAYERS in {os.path.basename(__file__)})")
            continue
        layer_of[name] = folder

    edges = {}
    for name, folder in sorted(layer_of.items()):
        for link in graph[name][2]:
            if link not in layer_of:
                continue
            edges.setdefault(name, set()).add(link)
            if rank[layer_of[link]] > rank[folder]:
                complaints.append(f"{name} ({folder}) links {link} ({layer_of[link]}), a higher layer")

    cycle = find_cycle(edges)
    if cycle:
        complaints.append("libraries link each other in a circle: " + " -> ".join(cycle))
    return complaints


INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z0-9_]+)/', re.MULTILINE)


def read_sources(source_dir):
    """{path relative to the source folder: text} of every layer's C++ files."""
    sources = {}
    for layer in LAYERS:
        for folder, _, names in os.walk(os.path.join(source_dir, layer)):
            for name in names:
                if name.endswith((".h", ".cpp")):
                    path = os.path.join(folder, name)
                    with open(path, encoding="utf-8", errors="replace") as text:
                        sources[os.path.relpath(path, source_dir)] = text.read()
    return sources


def check_includes(sources):
    """Complaints about files that include a header of a higher layer."""
    rank = {name: index for index, name in enumerate(LAYERS)}
    complaints = []
    for path, text in sorted(sources.items()):
        layer = path.replace(os.sep, "/").split("/")[0]
        for included in sorted(set(INCLUDE.findall(text))):
            if included in rank and rank[included] > rank[layer]:
                complaints.append(f"{path} ({layer}) includes a header of {included}/, a higher layer")
    return complaints


def self_test():
    """The check against small graphs whose verdict is known."""
    root = "/src"
    rows = [
        ("layers kept", {
            "lib_base": ("STATIC_LIBRARY", "/src/base", ["ole32"]),
            "lib_download": ("STATIC_LIBRARY", "/src/download", ["lib_base", "Deps::curl"]),
            "exe": ("EXECUTABLE", "/src/app", ["lib_download", "lib_base"]),
            "a_test": ("EXECUTABLE", "/src/tests/app", ["exe_lib", "lib_download"]),
            "warnings": ("INTERFACE_LIBRARY", "/src", []),
        }, []),
        ("upward link", {
            "lib_base": ("STATIC_LIBRARY", "/src/base", []),
            "lib_download": ("STATIC_LIBRARY", "/src/download", ["lib_base", "lib_tracking"]),
            "lib_tracking": ("STATIC_LIBRARY", "/src/tracking", ["lib_base"]),
        }, ["lib_download (download) links lib_tracking (tracking), a higher layer"]),
        ("circle within one layer", {
            "lib_a": ("STATIC_LIBRARY", "/src/install", ["lib_b"]),
            "lib_b": ("STATIC_LIBRARY", "/src/install", ["lib_a"]),
        }, ["libraries link each other in a circle: lib_a -> lib_b -> lib_a"]),
        ("folder outside the order", {
            "lib_misc": ("STATIC_LIBRARY", "/src/misc", []),
        }, ["lib_misc is defined in misc/, which has no place in the layer order "
            "(add the folder to LAYERS in check_layers.py)"]),
    ]
    include_rows = [
        ("includes kept", {"download/a.cpp": '#include "download/a.h"\n#include "base/log.h"\n'}, []),
        ("upward include", {"download/a.cpp": '#include <windows.h>\n#  include "tracking/calls.h"\n'},
         ["download/a.cpp (download) includes a header of tracking/, a higher layer"]),
    ]
    failures = 0
    for title, graph, expected in rows:
        got = check(graph, root)
        if got != expected:
            failures += 1
            print(f"FAIL {title}: expected {expected}, got {got}")
    for title, sources, expected in include_rows:
        got = check_includes(sources)
        if got != expected:
            failures += 1
            print(f"FAIL {title}: expected {expected}, got {got}")
    total = len(rows) + len(include_rows)
    print(f"{total - failures} of {total} examples judged as expected")
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("graph", nargs="?", help="target-graph.txt of a build folder")
    parser.add_argument("--source-dir", help="the project's source folder")
    parser.add_argument("--self-test", action="store_true", help="judge built-in example graphs")
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    if not args.graph or not args.source_dir:
        parser.error("a graph file and --source-dir are needed")
    if not os.path.isfile(args.graph):
        print(f"no target graph at {args.graph}: configure the build first")
        return 1
    graph = read_graph(args.graph)
    complaints = check(graph, args.source_dir) + check_includes(read_sources(args.source_dir))
    for complaint in complaints:
        print(complaint)
    if complaints:
        return 1
    judged = sum(1 for name, (kind, source, _) in graph.items()
                 if kind not in ("INTERFACE_LIBRARY", "UTILITY")
                 and layer_folder(source, args.source_dir) in LAYERS)
    print(f"{judged} targets in {len(LAYERS)} layers ({' < '.join(LAYERS)}): no upward link or include, no circle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
