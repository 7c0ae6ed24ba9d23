#!/usr/bin/env python3
"""Fails when the folders (rooms) of src/ include each other in a circle.

Every folder below src/ that holds sources is a room (Shell, Browser/Frame, Platform/ui, ...).
Room A depends on room B when a file of A includes a header of B. A circle of such
dependencies means that no room of it can be understood, built or tested without the others,
so a file used by several rooms belongs in the room they share or in a room of its own.

Usage: check-include-circles.py [SRC_DIR] [--rooms FOLDER...]
SRC_DIR defaults to src/ beside this script's folder; --rooms checks only the rooms at or
below the folders named (the test command names the interface's folders). Prints every circle with the includes that close it and exits 1; prints a summary and
exits 0 when there is none.
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
SOURCE_ENDINGS = ('.h', '.hpp', '.cpp', '.cc', '.h.in')


def sources(src):
    for folder, _dirs, files in os.walk(src):
        for name in files:
            if name.endswith(SOURCE_ENDINGS):
                yield os.path.join(folder, name)


def room_of(src, path):
    return os.path.relpath(os.path.dirname(path), src).replace(os.sep, '/')


def resolve(src, including, target):
    """The file an include names: beside the including file first, then from src/."""
    for base in (os.path.dirname(including), src):
        candidate = os.path.normpath(os.path.join(base, target))
        if os.path.isfile(candidate):
            return candidate
    return None


def dependencies(src):
    """room -> {room it includes -> [(including file, included file)]}"""
    edges = {}
    for path in sources(src):
        room = room_of(src, path)
        edges.setdefault(room, {})
        with open(path, encoding='utf-8', errors='replace') as text:
            for target in INCLUDE.findall(text.read()):
                included = resolve(src, path, target)
                if not included:
                    continue  # generated headers and Qt's own
                other = room_of(src, included)
                if other != room:
                    edges[room].setdefault(other, []).append(
                        (os.path.relpath(path, src), os.path.relpath(included, src)))
    return edges


def circles(edges):
    """The strongly connected sets of more than one room (Tarjan's algorithm)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = [0]

    def visit(room):
        # Iterative, so a deep include chain cannot exhaust Python's recursion limit.
        work = [(room, iter(sorted(edges.get(room, {}))))]
        index[room] = low[room] = counter[0]
        counter[0] += 1
        stack.append(room)
        on_stack.add(room)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter[0]
                    counter[0] += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, {})))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                members = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    members.append(member)
                    if member == node:
                        break
                if len(members) > 1:
                    found.append(sorted(members))

    for room in sorted(edges):
        if room not in index:
            visit(room)
    return found


def within(room, folders):
    return not folders or any(room == f or room.startswith(f + '/') for f in folders)


def main():
    args = sys.argv[1:]
    folders = []
    if '--rooms' in args:
        at = args.index('--rooms')
        folders = args[at + 1:]
        args = args[:at]
    here = os.path.dirname(os.path.abspath(__file__))
    src = os.path.abspath(args[0] if args else os.path.join(here, '..', 'src'))
    edges = {
        room: {other: pairs for other, pairs in targets.items() if within(other, folders)}
        for room, targets in dependencies(src).items()
        if within(room, folders)
    }
    found = circles(edges)
    if not found:
        count = sum(len(targets) for targets in edges.values())
        print(f'no include circle between the {len(edges)} rooms of {src} ({count} dependencies)')
        return 0
    for members in found:
        print('include circle between: ' + ', '.join(members))
        inside = set(members)
        for room in members:
            for other, pairs in sorted(edges[room].items()):
                if other in inside:
                    shown = ', '.join(f'{a} -> {b}' for a, b in pairs[:3])
                    more = f' (+{len(pairs) - 3} more)' if len(pairs) > 3 else ''
                    print(f'  {room} -> {other}: {shown}{more}')
    return 1


if __name__ == '__main__':
    sys.exit(main())
