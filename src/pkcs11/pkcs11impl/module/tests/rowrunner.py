"""Rows of checks run one after another, each reported as a line:
"PASS <row>", "SKIP <row>: <why>" or "FAIL <row>: <what>"."""

import sys


class RowFailure(Exception):
    pass


class Rows:
    def __init__(self):
        self.rows = []

    def row(self, own=None):
        """Registers a row; `own` explains why the row is this module's own
        behaviour (skipped on a reference token)."""

        def register(function):
            self.rows.append((function.__name__, function, own))
            return function

        return register

    def run(self, context, reference=False, errors=(), after=None):
        """Runs every row with `context`; exceptions of the `errors` types fail
        the row, `after` runs after each row. Returns the exit status."""
        failed = False
        for name, function, own in self.rows:
            if own and reference:
                print("SKIP %s: %s" % (name, own))
                continue
            try:
                function(context)
                print("PASS %s" % name)
            except (RowFailure,) + tuple(errors) as error:
                failed = True
                print("FAIL %s: %s" % (name, error))
            if after:
                after(context)
            sys.stdout.flush()
        return 1 if failed else 0


def expect(condition, what):
    if not condition:
        raise RowFailure(what)
