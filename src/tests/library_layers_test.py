#!/usr/bin/env python3
"""The layer check on a throw-away tree: two tiny libraries built with the
system compiler and ar, ranked 100 (low) and 200 (high); and on includes
planted into this tree's layers (--layers, the build's library_layers.txt,
and --source, the source folder)."""

import contextlib
import io
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import library_layers  # noqa: E402

ARCHITECTURE = """# Architecture

| layer | folder (README) | libraries | holds |
| --- | --- | --- | --- |
| bottom | `low/` | `low` | the lower one |
| top | `high/` | `high` | the upper one |

text after the table
"""


class Tree:
    """A source folder with low/ and high/, their READMEs, and a build folder
    holding liblow.a and libhigh.a."""

    def __init__(self, root, low_code, high_code, low_readme='- May use: nothing.\n',
                 high_readme='- May use: `low`.\n'):
        self.source = os.path.join(root, 'src')
        self.build = os.path.join(root, 'build')
        os.makedirs(self.build)
        for name, code, readme in (('low', low_code, low_readme), ('high', high_code, high_readme)):
            folder = os.path.join(self.source, name)
            os.makedirs(folder)
            with open(os.path.join(folder, 'README.md'), 'w') as f:
                f.write(f'# {name}\n\n{readme}')
            c_file = os.path.join(folder, name + '.c')
            with open(c_file, 'w') as f:
                f.write(code)
            obj = os.path.join(self.build, name + '.o')
            subprocess.run(['cc', '-c', c_file, '-o', obj], check=True)
            subprocess.run(['ar', 'rcs', os.path.join(self.build, f'lib{name}.a'), obj], check=True)
        self.layers = os.path.join(root, 'layers.txt')
        self.write_layers(100, 200)
        self.allowed = os.path.join(root, 'allowed')
        self.write_allowed('')
        self.architecture = os.path.join(root, 'ARCHITECTURE.md')
        with open(self.architecture, 'w') as f:
            f.write(ARCHITECTURE)

    def write_layers(self, low, high):
        with open(self.layers, 'w') as f:
            f.write(f'low|{low}|{self.source}/low\nhigh|{high}|{self.source}/high\n')

    def write_allowed(self, text):
        with open(self.allowed, 'w') as f:
            f.write(text)

    def write_header(self, library, name, text):
        with open(os.path.join(self.source, library, name), 'w') as f:
            f.write(text)

    def run(self, *options):
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            rc = library_layers.main(['library_layers.py', self.build, '--libraries', 'low,high',
                                      '--layers', self.layers, '--allowed', self.allowed,
                                      '--architecture', self.architecture, '--source', self.source,
                                      *options, 'low', 'high'])
        return rc, out.getvalue()


DOWN = ('int low_value(void) { return 1; }\n', 'int low_value(void);\nint high_value(void) { return low_value(); }\n')
UP = ('int high_value(void);\nint low_value(void) { return high_value(); }\n', 'int high_value(void) { return 2; }\n')


class LayerCheck(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.root)

    def test_a_downward_use_passes(self):
        rc, out = Tree(self.root, *DOWN).run()
        self.assertEqual(rc, 0, out)

    def test_a_planted_upward_use_fails_unless_allowed(self):
        tree = Tree(self.root, *UP, low_readme='- May use: `high`.\n', high_readme='- May use: nothing.\n')
        rc, out = tree.run()
        self.assertEqual(rc, 1, out)
        self.assertIn('low (rank 100) uses high (rank 200) by symbol', out)
        self.assertIn('low.o: high_value', out)
        self.assertNotIn('cycle', out)  # an upward use that closes no cycle
        tree.write_allowed('# why\nlow high the planted exception\n')
        rc, out = tree.run()
        self.assertEqual(rc, 0, out)

    def test_an_unranked_library_fails_wherever_it_points(self):
        tree = Tree(self.root, *DOWN)
        stray = os.path.join(self.root, 'stray.c')
        with open(stray, 'w') as f:
            f.write('int high_value(void);\nint stray_value(void) { return high_value(); }\n')
        for folder, fails in (('stray', True), ('lib/tests', False), ('testsupport', False)):
            with self.subTest(folder=folder):
                out_dir = os.path.join(tree.build, folder)
                os.makedirs(out_dir, exist_ok=True)
                obj = os.path.join(out_dir, 'stray.o')
                subprocess.run(['cc', '-c', stray, '-o', obj], check=True)
                archive = os.path.join(out_dir, 'libstray.a')
                subprocess.run(['ar', 'rcs', archive, obj], check=True)
                rc, out = tree.run()
                os.remove(archive)
                self.assertEqual(rc, 1 if fails else 0, out)
                self.assertEqual('stray: a library of the tree not added by orvalis_add_library' in out, fails, out)

    def test_the_same_rank_fails(self):
        tree = Tree(self.root, *DOWN)
        tree.write_layers(150, 150)
        tree.write_allowed('')
        with open(tree.architecture, 'w') as f:
            f.write(ARCHITECTURE.replace('| top |', '| bottom |'))
        rc, out = tree.run()
        self.assertEqual(rc, 1, out)
        self.assertIn('high (rank 150) uses low (rank 150) by symbol', out)

    def test_ranks_follow_the_layer_table(self):
        tree = Tree(self.root, *DOWN)
        tree.write_layers(100, 300)
        rc, out = tree.run()
        self.assertEqual(rc, 1, out)
        self.assertIn('high: rank 300, but the layer table puts it in layer 2', out)
        with open(tree.layers, 'w') as f:
            f.write(f'low||{tree.source}/low\nhigh|200|{tree.source}/high\n')
        rc, out = tree.run()
        self.assertIn('low: declares no LAYER', out)

    def test_a_readme_that_does_not_name_a_use_fails(self):
        for readme, message in (('- May use: nothing.\n', 'high uses low, which the "may use" of high/README.md'),
                                ('Nothing here.\n', 'high: high/README.md has no "may use" passage for it')):
            shutil.rmtree(self.root)
            os.makedirs(self.root)
            rc, out = Tree(self.root, *DOWN, high_readme=readme).run()
            self.assertEqual(rc, 1, out)
            self.assertIn(message, out)

    def test_upward_header_use(self):
        tree = Tree(self.root, *DOWN)
        deps = (f'CMakeFiles/low.dir/low.c.o: #deps 2, deps mtime 1 (VALID)\n'
                f'    {tree.source}/low/low.c\n    {tree.source}/high/high.h\n'
                f'CMakeFiles/high.dir/high.c.o: #deps 1, deps mtime 1 (VALID)\n    {tree.source}/high/high.c\n')
        libraries = library_layers.archives(tree.build, {'low', 'high'})
        uses, _ = library_layers.graph(libraries)

        def failures(allowed):
            with open(tree.layers) as f, open(tree.architecture) as a:
                return library_layers.layer_failures(libraries, {'low', 'high'}, uses, f.read(), allowed,
                                                     a.read(), tree.source, deps, tree.build)

        with contextlib.redirect_stdout(io.StringIO()):
            found = failures('')
            self.assertIn('low (rank 100) uses high (rank 200) by header, and the pair is not allowed:', found)
            self.assertIn('    low.c.o: high/high.h', found)
            self.assertTrue(any('low uses high, which the "may use"' in line for line in found), found)
            # No header is exempt: only an allowed pair lets the include pass.
            self.assertFalse(any('by header' in line for line in failures('low high the planted exception\n')))

    def test_a_declaration_sits_in_a_header_of_the_library_defining_it(self):
        tree = Tree(self.root, *DOWN)
        # Indented members, types, templates and inline code are no declarations.
        tree.write_header('low', 'low.h', 'int low_value(void);\nstruct Pair {\n    int high_value(void);\n};\n'
                          'static inline int twice(int v) { return 2 * v; }\ntypedef int (*Getter)(void);\n'
                          'namespace inner {\nint high_value(void);\n}  // namespace inner\n')
        rc, out = tree.run('--declarations', 'low/low.h')
        self.assertEqual(rc, 0, out)
        self.assertIn('the functions of each declaration header are defined by its library', out)
        tree.write_header('high', 'high.h', 'int high_value(void);\nconst char *\nlow_value(void);\n'
                          'int low_value(void);\nunsigned gone(int a,\n             int b);\n')
        rc, out = tree.run('--declarations', 'low/low.h,high/high.h,high/none.h')
        self.assertEqual(rc, 1, out)
        self.assertIn('high/high.h (high): declares low_value, defined in low', out)
        self.assertIn('high/high.h: declares gone, which no library defines', out)
        self.assertIn('high/none.h: no declaration header of a checked library', out)
        self.assertNotIn('high_value', out)


TREE = {}  # --layers and --source of this tree, when given


class TreeIncludes(unittest.TestCase):
    """Includes planted into this tree: the API's declaration headers sit in the
    layer of the library that defines what they declare, so an include from
    below fails and one from above passes."""

    ROWS = (  # user, header, the library the header belongs to (None: a downward include)
        ('libutils', 'src/base/api/orvapi.h', 'base'),
        ('platform', 'src/base/api/orvpin.h', 'base'),
        ('libasn', 'src/base/api/orvobject.h', 'base'),
        ('p11app', 'src/base/api/apiguard.h', 'base'),
        ('misc', 'src/base/api/orvmsgflags.h', 'base'),
        ('validation', 'src/engine/apicalltracer.h', 'engine'),
        ('validation', 'src/engine/orvapi_engine.h', 'engine'),
        ('engine', 'src/messages/orvapi_messages.h', 'messages'),
        ('messages', 'src/api/apiint.h', 'api'),
        ('xmlsignature', 'src/api/asicread.h', 'api'),
        ('engine', 'src/base/api/orvapi.h', None),
        ('messages', 'src/engine/orvapi_engine.h', None),
        ('api', 'src/messages/orvapi_messages.h', None),
    )

    def test_planted_includes(self):
        if not TREE:
            self.skipTest('no --layers and --source given')
        with open(TREE['--layers'], encoding='utf-8') as f:
            layers = library_layers.read_layers(f.read())
        ranks = {name: rank for name, (rank, _) in layers.items()}
        source = os.path.abspath(TREE['--source'])
        for user, header, owner in self.ROWS:
            with self.subTest(user=user, header=header):
                self.assertTrue(os.path.isfile(os.path.join(source, header)), header)
                deps = library_layers.parse_deps(
                    f'CMakeFiles/{user}.dir/planted.cpp.o: #deps 1, deps mtime 1 (VALID)\n'
                    f'    {source}/{header}\n', '/nonexistent-build')
                uses = library_layers.header_uses(deps, layers, source, '/nonexistent-build')
                found, _ = library_layers.rank_failures(uses, ranks, {}, 'header')
                if owner is None:
                    self.assertEqual(found, [])
                else:
                    self.assertIn(f'{user} (rank {ranks[user]}) uses {owner} (rank {ranks[owner]}) by header, '
                                  'and the pair is not allowed:', found)


if __name__ == '__main__':
    while len(sys.argv) >= 3 and sys.argv[1] in ('--layers', '--source'):
        TREE[sys.argv[1]] = sys.argv[2]
        del sys.argv[1:3]
    unittest.main()
