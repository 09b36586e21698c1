#!/usr/bin/env python3
"""Reports the link cycles among the project's static libraries.

Reads the archives lib<name>.a under a build folder with nm: library A uses
library B when an object of A leaves a symbol undefined that B defines (weak
and common definitions do not count) and A does not define it itself. Prints
each cycle (a strongly connected group of more than one library) and fails
when a library of the checked list is in a cycle, uses a library outside the
list, or has no archive.

usage: library_layers.py <build folder> <library>...
"""

import collections
import os
import subprocess
import sys


def archives(root):
    found = {}
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if d != '_deps' and not d.startswith('.')]
        for name in files:
            if name.startswith('lib') and name.endswith('.a'):
                found.setdefault(name[3:-2], os.path.join(folder, name))
    return found


def nm(path, *flags):
    out = subprocess.run(['nm', '-A', *flags, path], capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        fields = line.split()
        if len(fields) < 2:
            continue
        location = fields[0].rstrip(':')
        member = location.rsplit(':', 1)[-1] if ':' in location else location
        yield member, fields[-2] if len(fields) >= 3 else 'U', fields[-1]


def graph(libraries):
    definers = collections.defaultdict(set)
    undefined = collections.defaultdict(set)  # library -> {(object, symbol)}
    for name, path in libraries.items():
        for _, kind, symbol in nm(path, '--defined-only', '-g'):
            if kind not in 'VvWwCu':
                definers[symbol].add(name)
        for member, _, symbol in nm(path, '-u'):
            undefined[name].add((member, symbol))
    uses = collections.defaultdict(lambda: collections.defaultdict(set))  # a -> b -> {(object, symbol)}
    for name, refs in undefined.items():
        for member, symbol in refs:
            owners = definers.get(symbol, set())
            if name in owners:
                continue
            for owner in owners:
                uses[name][owner].add((member, symbol))
    return uses


def cycles(nodes, uses):
    """Strongly connected groups of more than one library (Tarjan)."""
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in uses.get(v, {}):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    sys.setrecursionlimit(10000)
    for v in sorted(nodes):
        if v not in index:
            visit(v)
    return sorted(groups)


def demangle(symbols):
    out = subprocess.run(['c++filt'], input='\n'.join(symbols), capture_output=True, text=True).stdout
    return out.splitlines()


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    libraries = archives(argv[1])
    checked = set(argv[2:])
    uses = graph(libraries)
    failures = []
    for name in sorted(checked - libraries.keys()):
        failures.append(f'{name}: no archive lib{name}.a under {argv[1]}')
    groups = cycles(libraries.keys(), uses)
    for group in groups:
        print('cycle:', ' '.join(group))
        for name in sorted(checked.intersection(group)):
            failures.append(f'{name}: in the cycle {" ".join(group)}')
    for name in sorted(checked & libraries.keys()):
        for other, refs in sorted(uses.get(name, {}).items()):
            if other in checked:
                continue
            failures.append(f'{name} uses {other}, which is not a checked layer:')
            byobject = collections.defaultdict(list)
            for member, symbol in sorted(refs):
                byobject[member].append(symbol)
            for member, symbols in sorted(byobject.items()):
                names = demangle(symbols)
                failures.append(f'    {member}: ' + '; '.join(n[:100] for n in names[:4])
                                + (f' (+{len(names) - 4})' if len(names) > 4 else ''))
    for line in failures:
        print(line)
    if failures:
        return 1
    print(f'{len(checked)} checked libraries: out of every cycle, using only each other')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
