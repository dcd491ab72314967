#!/usr/bin/env python3
"""Checks that each library includes only the layers below it.

Every project header is included by its path from the top of the tree. For each source folder
the rules below list the folders its files may include; a quoted include that names no file
of the tree (a path climbing with "../", a bare file name) is refused too, and so is a source
list collected with file(GLOB) in a CMake file. Exits 1 and lists every offence.
"""
import os
import re
import subprocess
import sys

# (folder, folders it may include). The first rule whose folder holds the file applies.
RULES = [
    ("platform/posix/", ["platform/posix/"]),
    ("common/", ["common/", "platform/posix/"]),
    ("engine/", ["engine/", "common/"]),
    ("WDL/IPlug/graphics/", ["WDL/IPlug/", "qgraphics/", "platform/", "common/", "resources/"]),
    ("WDL/IPlug/", ["WDL/IPlug/", "common/", "platform/posix/"], ["WDL/IPlug/graphics/"]),
    ("qgraphics/", ["qgraphics/", "common/", "resources/", "platform/"],
     ["platform/x11/", "platform/posix/"]),
    ("platform/", ["platform/", "common/"]),
    ("resources/", ["resources/"]),
    # The meter's core runs without an editor: framework base, engine and common only.
    ("meter/core/", ["meter/core/", "WDL/IPlug/", "engine/", "common/", "platform/posix/"],
     ["WDL/IPlug/graphics/"]),
    # The meter's plug-in object names its editor side only by declarations: the editor host
    # and the editor's objects are reached through meter/editor/ in the files that use them.
    ("meter/Quorvan_Meter.h", ["meter/core/", "meter/game/", "meter/QuorvanWrapper.h", "WDL/IPlug/", "engine/",
                               "common/"], ["WDL/IPlug/graphics/"]),
    # The wrapper of each build is a leaf folder of its own.
    ("meter/QuorvanWrapper.h", ["WDL/IPlug/", "vst3/"], ["WDL/IPlug/graphics/"]),
    ("meter/", ["meter/", "WDL/", "engine/", "common/", "qgraphics/", "platform/", "resources/"]),
    # The command-line analyser sits on top of the whole meter.
    ("cmd/", ["cmd/", "meter/", "WDL/", "engine/", "common/", "qgraphics/", "platform/", "resources/"]),
]

# Headers outside the standard library that the engine may still use: compiler intrinsics.
ENGINE_SYSTEM_HEADERS = {"immintrin.h", "x86intrin.h", "emmintrin.h", "pmmintrin.h", "xmmintrin.h", "cpuid.h"}

QUOTED = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
ANGLED = re.compile(r'^\s*#\s*include\s*<([^>]+)>', re.M)


def rule_for(path):
    for rule in RULES:
        if path.startswith(rule[0]):
            return rule
    return None


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    os.chdir(root)
    listed = subprocess.run(["git", "ls-files", "-co", "--exclude-standard"], capture_output=True, text=True,
                            check=True).stdout.split("\n")
    files = {f for f in listed if f and os.path.isfile(f)}
    offences = []
    for path in sorted(files):
        if os.path.basename(path) == "CMakeLists.txt" or path.endswith(".cmake"):
            text = open(path, encoding="utf-8", errors="replace").read()
            if re.search(r"file\s*\(\s*GLOB", text):
                offences.append(f"{path}: collects sources with file(GLOB); list them")
            continue
        if not path.endswith((".h", ".hpp", ".cpp", ".cc", ".inc")):
            continue
        text = open(path, encoding="utf-8", errors="replace").read()
        rule = rule_for(path)
        for inc in QUOTED.findall(text):
            if inc not in files:
                offences.append(f'{path}: #include "{inc}" names no file from the top of the tree')
                continue
            if rule is None:
                continue
            allowed = rule[1]
            denied = rule[2] if len(rule) > 2 else []
            if not any(inc.startswith(a) for a in allowed) or any(inc.startswith(d) for d in denied):
                offences.append(f'{path}: #include "{inc}" reaches a layer {rule[0]} may not use')
        if path.startswith("engine/"):
            for inc in ANGLED.findall(text):
                if "." in inc and inc not in ENGINE_SYSTEM_HEADERS:
                    offences.append(f"{path}: #include <{inc}> is neither the standard library nor common/")
    for line in offences:
        print(line)
    if offences:
        print(f"check_layers: {len(offences)} offence(s)")
        return 1
    print("check_layers: every include keeps to its layer")
    return 0


if __name__ == "__main__":
    sys.exit(main())
