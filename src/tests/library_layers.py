#!/usr/bin/env python3
"""Checks the layering of the project's libraries.

Reads the archives lib<name>.a under a build folder with nm: library A uses
library B when an object of A leaves a symbol undefined that B defines (weak
and common definitions do not count) and A does not define it itself. Prints
each cycle (a strongly connected group of more than one library) and fails
when a library of the checked list is in a cycle, uses a library outside the
list, or has no archive; also when two libraries define one name, and when
an archive outside the test folders (tests/, testsupport/, fuzz/, bench/)
belongs to no checked library: every library of the tree has a rank.

With --libraries (the project's libraries, comma-separated), a library built
shared is read from the objects Ninja links into lib<name>.so;
other shared libraries (test doubles, modules) are left out.

With --layers (lines "name|rank|source folder", the LAYER each library
declares in orvalis_add_library) it also fails when:
- a checked library declares no rank, or a rank outside its row of the layer
  table in --architecture (the hundreds count the table's layers from 1 at
  the bottom, consecutive rows of one layer being one layer);
- a library uses one of the same or a higher rank, by a symbol or by
  including one of its headers (Ninja's header dependencies of the library's
  objects), unless the file given with --allowed lists the pair ("user used
  reason"; the tree gives none);
- a use is not documented: every library's README (the nearest one above its
  folder) names in a "may use" passage each library it uses, or one that
  documents it in turn; uses among the libraries of one README need no
  mention;
- a function declared at file scope by a header of --declarations (paths
  relative to the source folder, comma-separated) is defined by a checked
  library other than the header's, or by none.

usage: library_layers.py <build folder> [--libraries a,b,...] [--layers file
       --architecture ARCHITECTURE.md --source folder [--allowed file]
       [--declarations a.h,b.h,...]] <library>...
"""

import collections
import os
import re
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


TEST_FOLDERS = ('tests', 'testsupport', 'fuzz', 'bench')


def unranked(root, libraries, checked):
    """The archives under `root` that no checked library owns and that lie
    outside the test folders."""
    found = []
    for name in sorted(libraries.keys() - checked):
        paths = libraries[name]
        if len(paths) != 1 or not paths[0].endswith('.a'):
            continue
        parts = os.path.relpath(os.path.dirname(paths[0]), root).split(os.sep)
        if not any(part in TEST_FOLDERS for part in parts):
            found.append(name)
    return found


def nm(paths, *flags):
    out = subprocess.run(['nm', '-A', *flags, *paths], capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        fields = line.split()
        if len(fields) < 2:
            continue
        location = fields[0].rstrip(':')
        member = location.rsplit(':', 1)[-1] if ':' in location else os.path.basename(location)
        yield member, fields[-2] if len(fields) >= 3 else 'U', fields[-1]


def definitions(libraries):
    """Symbol -> the libraries that define it (weak and common definitions
    left out)."""
    definers = collections.defaultdict(set)
    for name, paths in libraries.items():
        for _, kind, symbol in nm(paths, '--defined-only', '-g'):
            if kind not in 'VvWwCu':
                definers[symbol].add(name)
    return definers


def graph(libraries, definers=None):
    definers = definitions(libraries) if definers is None else definers
    undefined = collections.defaultdict(set)  # library -> {(object, symbol)}
    for name, paths in libraries.items():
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



def read_layers(text):
    """name -> (rank or None, source folder) from the lines CMake writes."""
    layers = {}
    for line in text.splitlines():
        if not line.strip():
            continue
        name, rank, folder = line.split('|', 2)
        layers[name] = (int(rank) if rank.strip().lstrip('-').isdigit() else None, folder)
    return layers


def read_allowed(text):
    """The pairs allowed to go up, {(user, used): reason}."""
    pairs = {}
    for number, line in enumerate(text.splitlines(), 1):
        line = line.strip()
        if not line or line.startswith('#'):
            continue
        fields = line.split(None, 2)
        if len(fields) < 3:
            raise ValueError(f'allowed list, line {number}: "user used reason"')
        pairs[(fields[0], fields[1])] = fields[2]
    return pairs


def table_layers(text, names):
    """Library -> layer number (1 at the bottom) from the architecture page's
    layer table; consecutive rows of one layer are one layer."""
    result, layer, previous, in_table = {}, 0, None, False
    for line in text.splitlines():
        cells = [c.strip() for c in line.strip().strip('|').split('|')] if line.startswith('|') else None
        if cells is None:
            if in_table:
                break
            continue
        if cells[0] == 'layer' or set(cells[0]) <= set('- :'):
            in_table = True
            continue
        if not in_table or len(cells) < 3:
            continue
        if cells[0] != previous:
            layer, previous = layer + 1, cells[0]
        for token in re.findall(r'`([^`]+)`', cells[2]):
            token = token.rsplit('/', 1)[-1]
            for name in names:
                if name == token or (token.endswith('*') and name.startswith(token[:-1])):
                    result.setdefault(name, layer)
    return result


def rank_failures(uses, ranks, pairs, kind):
    failures, used_pairs = [], set()
    for user in sorted(uses):
        for used, refs in sorted(uses[user].items()):
            if user not in ranks or used not in ranks or ranks[user] is None or ranks[used] is None:
                continue
            if ranks[used] < ranks[user]:
                continue
            if (user, used) in pairs:
                used_pairs.add((user, used))
                continue
            failures.append(f'{user} (rank {ranks[user]}) uses {used} (rank {ranks[used]}) by {kind}, '
                            'and the pair is not allowed:')
            shown = sorted(refs)[:4]
            names = demangle([r[1] for r in shown]) if kind == 'symbol' else [r[1] for r in shown]
            for (member, _), name in zip(shown, names):
                failures.append(f'    {member}: {name[:100]}')
            if len(refs) > 4:
                failures.append(f'    (+{len(refs) - 4})')
    return failures, used_pairs


def parse_deps(text, root):
    """Object -> the files it includes, from `ninja -t deps` output (paths
    relative to the build folder `root` made absolute)."""
    deps, current = collections.defaultdict(set), None
    for line in text.splitlines():
        if not line.strip():
            continue
        if not line.startswith(' '):
            current = line.split(':', 1)[0]
            continue
        if current is not None:
            deps[current].add(os.path.normpath(os.path.join(os.path.abspath(root), line.strip())))
    return deps


def header_owner_map(layers, objects):
    """(folder -> [libraries whose source folder it is], library -> source stems)."""
    folders = collections.defaultdict(list)
    for name, (_, folder) in layers.items():
        folders[os.path.normpath(folder)].append(name)
    stems = collections.defaultdict(set)
    for obj, name in objects.items():
        base = os.path.basename(obj)
        stems[name].add(base.split('.', 1)[0])
    return folders, stems


def owner_of(path, folders, stems):
    folder = os.path.dirname(path)
    while folder and folder != os.path.dirname(folder):
        if folder in folders:
            candidates = folders[folder]
            if len(candidates) == 1:
                return candidates[0]
            stem = os.path.basename(path).split('.', 1)[0]
            matching = [c for c in candidates if stem in stems.get(c, ())]
            return matching[0] if len(matching) == 1 else None
        folder = os.path.dirname(folder)
    return None


def library_objects(deps, layers):
    """Object -> the library of `layers` it belongs to, for the objects of `deps`."""
    objects = {}
    for obj in deps:
        match = re.search(r'CMakeFiles/([^/]+)\.dir/', obj)
        if match and match.group(1) in layers:
            objects[obj] = match.group(1)
    return objects


def header_uses(deps, layers, source, build):
    """a -> b -> {(object, header)}: objects of a include a header in b's folder."""
    objects = library_objects(deps, layers)
    folders, stems = header_owner_map(layers, objects)
    build = os.path.abspath(build) + os.sep
    source = os.path.abspath(source) + os.sep
    uses = collections.defaultdict(lambda: collections.defaultdict(set))
    for obj, name in objects.items():
        for header in deps[obj]:
            if not header.startswith(source) or header.startswith(build):
                continue
            owner = owner_of(header, folders, stems)
            if owner and owner != name:
                uses[name][owner].add((os.path.basename(obj), os.path.relpath(header, source)))
    return uses


# A statement in the first column that is no function declaration.
NOT_A_FUNCTION = re.compile(r'(class|struct|union|enum|template|using|typedef|namespace|extern|inline|static|'
                            r'constexpr)\b')


def declared_functions(text):
    """The functions a header declares at global scope: the statements that
    start in the first column with a return type and a name before a
    parenthesis, outside a namespace (members and continuation lines are
    indented; classes, templates and inline code are left out)."""
    names, namespaces = [], 0
    for line in text.splitlines():
        if re.match(r'namespace\b[^;]*\{', line):
            namespaces += 1
        elif line.startswith('}') and not line.startswith('};') and namespaces:
            namespaces -= 1
        if namespaces or not line or not (line[0].isalpha() or line[0] == '_') or NOT_A_FUNCTION.match(line):
            continue
        match = re.match(r'[\w:<>,*& ]*?[ *&](\w+)\(', line)
        if match and '{' not in line:
            names.append(match.group(1))
    return names


def function_definers(definers, checked):
    """Function name -> the checked libraries defining a function of that name
    at global scope, with C linkage or C++'s (_Z<length><name>...)."""
    result = collections.defaultdict(set)
    for symbol, owners in definers.items():
        match = re.match(r'_Z(\d+)', symbol)
        name = symbol[match.end():match.end() + int(match.group(1))] if match else symbol
        result[name] |= owners & checked
    return result


def declaration_failures(headers, layers, source, deps, definers, checked):
    """Each function a header of `headers` declares is defined by the library
    whose folder holds the header, and by no other checked one."""
    folders, stems = header_owner_map(layers, library_objects(deps, layers))
    by_name = function_definers(definers, checked)
    failures = []
    for header in headers:
        path = os.path.join(os.path.abspath(source), header)
        owner = owner_of(path, folders, stems)
        if not os.path.isfile(path) or owner is None:
            failures.append(f'{header}: no declaration header of a checked library')
            continue
        for name in declared_functions(read_text(path)):
            found = by_name.get(name, set())
            if not found:
                failures.append(f'{header}: declares {name}, which no library defines')
            elif found != {owner}:
                failures.append(f'{header} ({owner}): declares {name}, defined in {" ".join(sorted(found))}')
    return failures


def readme_of(folder, source):
    folder = os.path.normpath(folder)
    source = os.path.normpath(source)
    while True:
        path = os.path.join(folder, 'README.md')
        if os.path.isfile(path):
            return path
        if folder == source or folder == os.path.dirname(folder):
            return None
        folder = os.path.dirname(folder)


MAY_USE = re.compile(r'may use', re.IGNORECASE)


def may_use_passages(text):
    """(the words naming whose passage it is, the passage) for each "may use"
    of a README: a bullet or line to its paragraph's end, a "May use" section
    to the next heading, a table's "may use" column row by row."""
    lines = text.splitlines()
    passages, i = [], 0
    while i < len(lines):
        line = lines[i]
        if line.startswith('|') and MAY_USE.search(line):
            header = [c.strip().lower() for c in line.strip().strip('|').split('|')]
            column = next(k for k, c in enumerate(header) if MAY_USE.search(c))
            i += 1
            while i < len(lines) and lines[i].startswith('|'):
                cells = [c.strip() for c in lines[i].strip().strip('|').split('|')]
                if len(cells) > column and not set(cells[0]) <= set('- :'):
                    passages.append((' '.join(cells[:column] + cells[column + 1:]), cells[column]))
                i += 1
            continue
        if line.startswith('#') and MAY_USE.search(line):
            body, i = [], i + 1
            while i < len(lines) and not lines[i].startswith('#'):
                body.append(lines[i])
                i += 1
            passages.append(('', '\n'.join(body)))
            continue
        match = MAY_USE.search(line)
        if match:
            start = i
            while start > 0 and lines[start].startswith(' ') and lines[start - 1].strip():
                start -= 1
            naming = '\n'.join(lines[start:i] + [line[:match.start()]])
            body, j = [line[match.end():]], i + 1
            while j < len(lines) and lines[j].startswith(' ') and lines[j].strip():
                body.append(lines[j])
                j += 1
            passages.append((naming, '\n'.join(body)))
            i = j
            continue
        i += 1
    return passages


ALIASES = {'libalispp': ['labasic', 'lahash', 'lasym', 'larbg', 'laalgebra', 'laasym']}


def names_in(text, names):
    found = set()
    for token in re.findall(r'`([^`]+)`', text):
        token = token.strip().rstrip('/').rsplit('/', 1)[-1]
        if token in names:
            found.add(token)
        for alias in ALIASES.get(token, []):
            if alias in names:
                found.add(alias)
        if token.endswith('*'):
            found.update(n for n in names if n.startswith(token[:-1]))
    return found


def read_text(path):
    with open(path, encoding='utf-8') as f:
        return f.read()


def documented(layers, source, read=None):
    """library -> (its README, the libraries its README lets it use, the
    libraries of that README)."""
    read = read or read_text
    names = set(layers)
    by_readme = collections.defaultdict(set)
    for name, (_, folder) in layers.items():
        readme = readme_of(folder, source)
        if readme:
            by_readme[readme].add(name)
    result = {}
    for readme, covered in by_readme.items():
        passages = may_use_passages(read(readme))
        mentions = {name: set() for name in covered}
        seen = {name: False for name in covered}
        for naming, body in passages:
            owners = names_in(naming, covered) or covered
            for owner in owners:
                mentions[owner] |= names_in(body, names)
                seen[owner] = True
        for name in covered:
            result[name] = (readme, mentions[name] if seen[name] else None, covered)
    return result


def documentation_failures(uses, layers, docs, source):
    failures = []
    def closure(name):
        """What the README of `name` lets it use, directly or through the
        libraries it names."""
        reach, todo = set(), [name]
        while todo:
            current = todo.pop()
            if current not in docs or docs[current][1] is None:
                continue
            for other in docs[current][1] | docs[current][2]:
                if other not in reach:
                    reach.add(other)
                    todo.append(other)
        return reach

    for name in sorted(layers):
        if name not in docs:
            failures.append(f'{name}: no README.md above {os.path.relpath(layers[name][1], source)}')
            continue
        readme, mentions, _ = docs[name]
        if mentions is None:
            failures.append(f'{name}: {os.path.relpath(readme, source)} has no "may use" passage for it')
            continue
        missing = sorted(set(uses.get(name, {})) - closure(name) - {name})
        for used in missing:
            failures.append(f'{name} uses {used}, which the "may use" of {os.path.relpath(readme, source)} '
                            'does not name (nor a library it names)')
    return failures


def merge(*graphs):
    merged = collections.defaultdict(lambda: collections.defaultdict(set))
    for g in graphs:
        for a, targets in g.items():
            for b, refs in targets.items():
                merged[a][b] |= refs
    return merged


def layer_failures(libraries, checked, uses, layers_text, allowed_text, architecture_text, source, deps_text,
                   build, read=None, declarations=(), definers=None):
    """The rank, allowed-pair, documentation and declaration checks (see the
    module text)."""
    layers = {n: v for n, v in read_layers(layers_text).items() if n in checked}
    ranks = {n: r for n, (r, _) in layers.items()}
    pairs = read_allowed(allowed_text)
    failures = []
    for name in sorted(checked - layers.keys()):
        failures.append(f'{name}: not added by orvalis_add_library')
    for name in sorted(n for n, r in ranks.items() if r is None):
        failures.append(f'{name}: declares no LAYER in orvalis_add_library')
    table = table_layers(architecture_text, set(layers))
    for name in sorted(layers):
        if name not in table:
            failures.append(f'{name}: not in the layer table of the architecture page')
        elif ranks[name] is not None and ranks[name] // 100 != table[name]:
            failures.append(f'{name}: rank {ranks[name]}, but the layer table puts it in layer {table[name]} '
                            f'(ranks {table[name] * 100} to {table[name] * 100 + 99})')
    for pair in sorted(pairs):
        for name in pair:
            if name not in layers:
                failures.append(f'allowed pair {pair[0]} {pair[1]}: {name} is no library of the tree')
    link = {a: {b: r for b, r in t.items() if b in layers} for a, t in uses.items() if a in layers}
    more, used_pairs = rank_failures(link, ranks, pairs, 'symbol')
    failures += more
    if not deps_text:
        print('note: no header dependencies from Ninja; header uses are not checked')
    deps = parse_deps(deps_text, build)
    headers = header_uses(deps, layers, source, build) if deps_text else {}
    more, header_pairs = rank_failures(headers, ranks, pairs, 'header')
    failures += more
    for pair in sorted(set(pairs) - used_pairs - header_pairs):
        print(f'note: the allowed pair {pair[0]} {pair[1]} is not used (any more?)')
    failures += documentation_failures(merge(link, headers), layers, documented(layers, source, read), source)
    if declarations:
        failures += declaration_failures(declarations, layers, source, deps,
                                         definitions(libraries) if definers is None else definers, checked)
    return failures


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    args = argv[2:]
    project = None
    options = {}
    while len(args) >= 2 and args[0] in ('--libraries', '--layers', '--allowed', '--architecture', '--source',
                                         '--declarations'):
        options[args[0]] = args[1]
        args = args[2:]
    if '--libraries' in options:
        project = set(options['--libraries'].split(','))
    libraries = archives(argv[1], project)
    checked = set(args)
    definers = definitions(libraries)
    uses, twice = graph(libraries, definers)
    failures = []
    # A link of static libraries takes whichever definition it meets first,
    # a process of shared ones the first loaded: one name, one definition.
    for symbol, owners in sorted(twice.items()):
        failures.append(f'{demangle([symbol])[0][:100]}: defined in {" ".join(sorted(owners))}')
    for name in sorted(checked - libraries.keys()):
        failures.append(f'{name}: no archive lib{name}.a or objects of lib{name}.so under {argv[1]}')
    if project is not None:
        for name in unranked(argv[1], libraries, checked):
            failures.append(f'{name}: a library of the tree not added by orvalis_add_library (it has no rank)')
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
    if '--layers' in options:
        def text(option):
            with open(options[option], encoding='utf-8') as f:
                return f.read()
        deps = subprocess.run(['ninja', '-C', argv[1], '-t', 'deps'], capture_output=True, text=True).stdout
        declarations = options['--declarations'].split(',') if '--declarations' in options else ()
        failures += layer_failures(libraries, checked, uses, text('--layers'),
                                   text('--allowed') if '--allowed' in options else '',
                                   text('--architecture'), options['--source'], deps, argv[1],
                                   declarations=declarations, definers=definers)
    for line in failures:
        print(line)
    if failures:
        return 1
    print(f'{len(checked)} checked libraries: out of every cycle, using only each other; '
          f'no name defined in two of the {len(libraries)} libraries')
    if '--layers' in options:
        print('each uses only libraries of a lower rank, or an allowed pair; their READMEs name each use')
    if '--declarations' in options:
        print('the functions of each declaration header are defined by its library')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
