#!/usr/bin/env python3
"""Prints one element of a DER file to stdout: the element reached by the
child indices given (0-based, through constructed elements; a trailing
"c" takes the element's content octets, as for the value of an OCTET STRING)."""
import sys


def header(data, pos):
    length = data[pos + 1]
    start = pos + 2
    if length & 0x80:
        count = length & 0x7F
        length = int.from_bytes(data[start:start + count], "big")
        start += count
    return start, length


def main():
    data = open(sys.argv[1], "rb").read()
    pos, end = 0, len(data)
    content = False
    for step in sys.argv[2:]:
        if step == "c":
            content = True
            continue
        start, length = header(data, pos)
        pos = start
        for _ in range(int(step)):
            s, n = header(data, pos)
            pos = s + n
    start, length = header(data, pos)
    sys.stdout.buffer.write(data[start:start + length] if content else data[pos:start + length])


main()
