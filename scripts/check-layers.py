#!/usr/bin/env python3
"""Fails when a library can include the headers of a library above it.

For each layer, one of its own source files' compile commands (from the build's
compile_commands.json) compiles a scratch file twice: once including a header the layer may use,
which must compile, and once a header of a layer above it, which must not be found.
"""
import json
import os
import shlex
import subprocess
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

# Library, a header it may include, a header of a layer above it that it must not see.
LAYERS = [
    ("plarion-core", "core/error.h", "platform/files.h"),
    ("plarion-platform", "core/error.h", "history/journalfile.h"),
    ("plarion-media", "platform/files.h", "split/engine.h"),
    ("plarion-split", "media/capturetime.h", "history/journalfile.h"),
    ("plarion-lang", "platform/files.h", "split/engine.h"),
    ("plarion-online", "platform/files.h", "history/journalfile.h"),
    ("plarion-history", "split/engine.h", "lang/language.h"),
    ("plarion-startup", "lang/language.h", "history/journalfile.h"),
    ("plarion-desktop", "core/error.h", "lang/language.h"),
    ("plarion-about", "desktop/desktop.h", "history/journalfile.h"),
    ("plarion-cli-options", "history/journalfile.h", "desktop/desktop.h"),
    ("plarion-gui", "history/journalfile.h", "cli/options.h"),
]


def command_for(entries, library):
    """The compile command of one of the library's own sources, as a list of arguments."""
    objects = "CMakeFiles/%s.dir/" % library
    for entry in entries:
        if objects in entry.get("output", entry.get("command", "")) and "_autogen" not in entry["file"]:
            args = entry.get("arguments") or shlex.split(entry["command"])
            return entry["directory"], args, entry["file"]
    return None


def compiles(directory, args, original, header):
    with tempfile.TemporaryDirectory() as scratch:
        source = os.path.join(scratch, "probe.cpp")
        with open(source, "w", encoding="utf-8") as out:
            out.write('#include "%s"\n' % header)
        probe = []
        skip = False
        for arg in args:
            if skip:
                skip = False
                continue
            if arg in ("-o", "-MF", "-MT", "-MQ"):
                skip = True
                continue
            if arg in ("-c", "-MD", "-MMD") or arg.endswith("ccache"):
                continue
            probe.append(source if arg == original else arg)
        probe.append("-fsyntax-only")
        result = subprocess.run(probe, cwd=directory, capture_output=True, text=True)
        return result.returncode == 0, result.stderr


def main():
    build = os.environ.get("BUILD_DIR", os.path.join(ROOT, "build"))
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as data:
        entries = json.load(data)
    failures = 0
    for library, allowed, forbidden in LAYERS:
        found = command_for(entries, library)
        if found is None:
            continue  # a library this build leaves out (the windows without PLARION_BUILD_GUI)
        directory, args, original = found
        ok, errors = compiles(directory, args, original, allowed)
        if not ok:
            print("check-layers: %s cannot include %s, which it may use:\n%s" % (library, allowed, errors))
            failures += 1
        ok, _ = compiles(directory, args, original, forbidden)
        if ok:
            print("check-layers: %s can include %s, a layer above it" % (library, forbidden))
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
