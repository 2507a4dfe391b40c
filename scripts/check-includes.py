#!/usr/bin/env python3
"""Fails when source files need each other, naming each cycle.

A header, the .cpp file of its name and its system backend (NAME_linux.cpp) are one unit; a unit
needs the units whose headers its files include with quotes. Every cycle of units over src/ is printed; none may be left.
"""
import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def files():
    for folder, _, names in os.walk(ROOT):
        for name in names:
            if name.endswith((".cpp", ".h")):
                yield os.path.relpath(os.path.join(folder, name), ROOT)


def unit(path):
    stem = os.path.splitext(path)[0]
    return stem[: -len("_linux")] if stem.endswith("_linux") else stem


def graph():
    known = set(files())
    edges = {}
    for path in known:
        with open(os.path.join(ROOT, path), encoding="utf-8") as source:
            needed = {unit(name) for name in INCLUDE.findall(source.read()) if name in known}
        edges.setdefault(unit(path), set()).update(needed - {unit(path)})
    return {node: sorted(following) for node, following in edges.items()}


def cycles(edges):
    """Each strongly connected group of more than one file (Tarjan's algorithm)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for following in edges[node]:
            if following not in index:
                visit(following)
                low[node] = min(low[node], low[following])
            elif following in on_stack:
                low[node] = min(low[node], index[following])
        if low[node] == index[node]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == node:
                    break
            if len(group) > 1:
                found.append(sorted(group))

    sys.setrecursionlimit(10000)
    for node in sorted(edges):
        if node not in index:
            visit(node)
    return found


def main():
    found = cycles(graph())
    for group in found:
        print("files that need each other: " + ", ".join(group))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
