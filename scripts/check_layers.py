#!/usr/bin/env python3
"""Fails when a library reaches sideways or upwards.

Every folder below is one layer. A layer names the layers directly beneath it; what it may
include and link is those and everything beneath them, never anything above or beside it.
Both the #include lines of its sources and the ostrello_* libraries its CMake file links are
checked against that, and the layers below the windows must not see Qt at all.
"""
import os
import re
import sys

# layer folder: (the layers directly beneath it, whether it may use Qt)
LAYERS = {
    "platform": ([], False),  # interfaces of the platform services
    "common": (["platform"], False),
    "net": (["common"], False),
    "engine": (["engine/sftp"], False),
    "engine/sftp": (["net"], False),  # SFTP connections and operations, under the sessions
    "sitemap": (["common"], False),
    "index": (["sitemap"], False),
    "catalogue": (["index"], False),  # the catalogue of every site map: SQLite, PostgreSQL
    "transfer": (["engine"], False),  # the transfer queue over the comms thread's sessions
    "document": (["index", "transfer"], False),
    "macro": (["sitemap"], False),
    "macro/run": (["macro", "document"], False),
    "archie": (["net"], False),
    "setup": (["common"], False),
    "platform/qt": (["common"], True),
    "shell": (["common"], True),  # the headers shared by all of navlo's windows
    "shell/shared": (["shell", "platform/qt"], True),
    "shell/help": (["shell"], True),
    "shell/dialogs": (["shell", "macro/run", "catalogue", "platform/qt"], True),
    "shell/views": (["shell/shared", "document"], True),
    "shell/panes": (["shell/dialogs"], True),
    "shell/frame": (["shell/dialogs", "shell/help", "shell/panes", "shell/views"], True),
    "archie/window": (["archie", "catalogue", "shell/shared"], True),
    "setup/window": (["setup", "shell/panes"], True),
    "apps": ([], True),  # the folder the programs land in
    "apps/navlo": (["shell/frame"], True),
    "apps/navlo-tool": (["document", "catalogue", "macro", "archie", "platform/qt"], True),
    "apps/solvane": (["archie/window"], True),
    "apps/setup": (["setup/window"], True),
}
# Folders that hold data, not code of a layer.
NOT_CODE = {"setup/distribution", "shell/resources"}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
QT = re.compile(r'^\s*#\s*include\s*<Q|qt6|QtCore|QtWidgets')
ADD_LIBRARY = re.compile(r"add_library\(\s*(ostrello_\w+)")
LINKS = re.compile(r"target_link_libraries\(\s*([\w-]+)([^)]*)\)", re.S)


def beneath(layer, seen=None):
    """The layer itself and every layer beneath it."""
    seen = set() if seen is None else seen
    if layer not in seen:
        seen.add(layer)
        for lower in LAYERS[layer][0]:
            beneath(lower, seen)
    return seen


def layer_of(path):
    """The layer a file or header path belongs to: the longest layer folder it lies in."""
    best = None
    for layer in LAYERS:
        if path.startswith(layer + "/") and (best is None or len(layer) > len(best)):
            best = layer
    return best


def main():
    os.chdir(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    failures = []
    library_layer = {}  # ostrello_* target -> the layer that builds it
    cmake_files = []
    for top in sorted({layer.split("/")[0] for layer in LAYERS}):
        for folder, dirs, files in os.walk(top):
            dirs[:] = sorted(d for d in dirs if os.path.join(folder, d) not in NOT_CODE)
            for name in sorted(files):
                path = os.path.join(folder, name)
                layer = layer_of(path)
                if layer is None:
                    failures.append(f"{path}: in no layer")
                    continue
                if name == "CMakeLists.txt":
                    cmake_files.append((path, layer))
                    text = open(path, encoding="utf-8").read()
                    for target in ADD_LIBRARY.findall(text):
                        library_layer[target] = layer
                    continue
                if not name.endswith((".h", ".cpp", ".inc")):
                    continue
                allowed = beneath(layer)
                qt_allowed = LAYERS[layer][1]
                for number, line in enumerate(open(path, encoding="utf-8"), 1):
                    if not qt_allowed and QT.search(line):
                        failures.append(f"{path}:{number}: Qt below the windows: {line.strip()}")
                    match = INCLUDE.match(line)
                    if not match or "/" not in match.group(1):
                        continue  # a header beside the file itself
                    header = match.group(1)
                    target = layer_of(header)
                    if target is None:
                        failures.append(f"{path}:{number}: {header} lies in no layer")
                    elif target not in allowed:
                        failures.append(f"{path}:{number}: {layer} may not include {header}")
    for path, layer in cmake_files:
        allowed = beneath(layer)
        text = open(path, encoding="utf-8").read()
        for _, arguments in LINKS.findall(text):
            for library in re.findall(r"\bostrello_\w+", arguments):
                lower = library_layer.get(library)
                if lower is None:
                    failures.append(f"{path}: links {library}, which no layer builds")
                elif lower not in allowed:
                    failures.append(f"{path}: {layer} may not link {library} (of {lower})")
    if failures:
        print("layers reached sideways or upwards:")
        print("\n".join(failures))
        return 1
    print("layers: every library includes and links only what lies beneath it")
    return 0


if __name__ == "__main__":
    sys.exit(main())
