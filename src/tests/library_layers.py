#!/usr/bin/env python3
"""Reports the link cycles among the project's static libraries.

Reads the archives lib<name>.a under a build folder with nm: library A uses
library B when an object of A leaves a symbol undefined that B defines (weak
and common definitions do not count) and A does not define it itself. Prints
each cycle (a strongly connected group of more than one library) and fails
when a library of the checked list is in a cycle, uses a library outside the
list, or has no archive; also when two libraries define one name.

With --libraries (the project's libraries, comma-separated), a library built
shared is read from the objects Ninja links into lib<name>.so;
other shared libraries (test doubles, modules) are left out.

usage: library_layers.py <build folder> [--libraries a,b,...] <library>...
"""

import collections
import os
import subprocess
import sys


def archives(root, project=None):
    """Library name -> the files to read: its archive, or a shared library's objects."""
    found, shared = {}, {}
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if d != '_deps' and not d.startswith('.')]
        for name in files:
            if name.startswith('lib') and name.endswith('.a'):
                found.setdefault(name[3:-2], [os.path.join(folder, name)])
            elif name.startswith('lib') and name.endswith('.so'):
                shared.setdefault(name[3:-3], folder)
    if project is None:
        return found
    for name, folder in shared.items():
        if name not in project or name in found:
            continue
        objects = linked_objects(root, os.path.join(folder, 'lib' + name + '.so'))
        if objects:
            found[name] = sorted(objects)
    return found


def linked_objects(root, library):
    """The objects the build links into `library`, as Ninja knows them; objects
    of sources that moved away stay in CMakeFiles but are not among them."""
    target = os.path.relpath(library, root)
    out = subprocess.run(['ninja', '-C', root, '-t', 'query', target], capture_output=True, text=True).stdout
    return [os.path.join(root, line.strip()) for line in out.splitlines() if line.strip().endswith('.o')]


def nm(paths, *flags):
    out = subprocess.run(['nm', '-A', *flags, *paths], capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        fields = line.split()
        if len(fields) < 2:
            continue
        location = fields[0].rstrip(':')
        member = location.rsplit(':', 1)[-1] if ':' in location else os.path.basename(location)
        yield member, fields[-2] if len(fields) >= 3 else 'U', fields[-1]


def graph(libraries):
    definers = collections.defaultdict(set)
    undefined = collections.defaultdict(set)  # library -> {(object, symbol)}
    for name, paths in libraries.items():
        for _, kind, symbol in nm(paths, '--defined-only', '-g'):
            if kind not in 'VvWwCu':
                definers[symbol].add(name)
        for member, _, symbol in nm(paths, '-u'):
            undefined[name].add((member, symbol))
    uses = collections.defaultdict(lambda: collections.defaultdict(set))  # a -> b -> {(object, symbol)}
    for name, refs in undefined.items():
        for member, symbol in refs:
            owners = definers.get(symbol, set())
            if name in owners:
                continue
            for owner in owners:
                uses[name][owner].add((member, symbol))
    twice = {symbol: owners for symbol, owners in definers.items() if len(owners) > 1}
    return uses, twice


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
    args = argv[2:]
    project = None
    if len(args) >= 2 and args[0] == '--libraries':
        project = set(args[1].split(','))
        args = args[2:]
    libraries = archives(argv[1], project)
    checked = set(args)
    uses, twice = graph(libraries)
    failures = []
    # A link of static libraries takes whichever definition it meets first,
    # a process of shared ones the first loaded: one name, one definition.
    for symbol, owners in sorted(twice.items()):
        failures.append(f'{demangle([symbol])[0][:100]}: defined in {" ".join(sorted(owners))}')
    for name in sorted(checked - libraries.keys()):
        failures.append(f'{name}: no archive lib{name}.a or objects of lib{name}.so under {argv[1]}')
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
    print(f'{len(checked)} checked libraries: out of every cycle, using only each other; '
          f'no name defined in two of the {len(libraries)} libraries')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
