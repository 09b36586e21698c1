#!/usr/bin/env python3
"""checktranslations.py TS...: fails, naming the messages, while a catalogue
holds a message that is unfinished (new or changed in the sources), obsolete,
or whose translation is empty."""
import sys
import xml.etree.ElementTree as ET


def problems(path):
    root = ET.parse(path).getroot()
    count = 0
    for context in root.iter('context'):
        name = context.findtext('name', '')
        for message in context.iter('message'):
            count += 1
            source = message.findtext('source', '')
            translation = message.find('translation')
            kind = translation.get('type', '') if translation is not None else 'missing'
            if kind in ('unfinished', 'vanished', 'obsolete', 'missing'):
                yield count, f'{kind}: {name}: {source!r}'
                continue
            forms = translation.findall('numerusform')
            texts = [f.text or '' for f in forms] if forms else [translation.text or '']
            if any(not t.strip() for t in texts):
                yield count, f'empty: {name}: {source!r}'
    yield count, None


def main(paths):
    failed = 0
    for path in paths:
        bad = []
        total = 0
        for total, problem in problems(path):
            if problem:
                bad.append(problem)
        for line in bad[:20]:
            print(f'{path}: {line}')
        if bad:
            print(f'{path}: {len(bad)} of {total} messages not translated')
            failed += 1
        else:
            print(f'{path}: {total} messages, all translated')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
