"""The PKCS#15 records as python3-asn1crypto classes: an independent reader
and writer for the tests of libpkcs15.

This module holds the common object attributes, the object template and
the path, the registry of type names and the command-line driver. Other
modules named pkcs15_asn1_*.py beside it add their types: they import this
module and call register(); the driver imports every one of them.

    pkcs15_asn1.py decode TYPE HEX      prints the values as JSON
    pkcs15_asn1.py encode TYPE JSON     prints the DER as hex

JSON form of the values: SEQUENCE and SET as objects of their present
fields, SEQUENCE OF as lists, CHOICE as {"alternative": value}, OCTET
STRING as hex, BIT STRING with named bits as a sorted list of the names
(other BIT STRINGs as hex of their octets), INTEGER as a number, BOOLEAN,
NULL as null, OBJECT IDENTIFIER as dotted text, character strings as
text, times as the text of their contents, and ANY as hex of its DER.
"""

import glob
import importlib
import json
import os
import sys

from asn1crypto import core, parser

# ---------------------------------------------------------------- registry

TYPES = {}


def register(name, asn1_type):
    """Makes `asn1_type` known to the driver under `name`."""
    TYPES[name] = asn1_type
    return asn1_type


# ---------------------------------------------------------------- published definitions


class Identifier(core.OctetString):
    pass


class Label(core.UTF8String):
    pass


class CommonObjectFlags(core.BitString):
    _map = {0: 'private', 1: 'modifiable'}


class AccessMode(core.BitString):
    _map = {0: 'read', 1: 'update', 2: 'execute'}


class AccessControlRule(core.Sequence):
    # securityCondition is a CHOICE of its own; held raw here.
    _fields = [
        ('accessMode', AccessMode),
        ('securityCondition', core.Any),
    ]


class AccessControlRules(core.SequenceOf):
    _child_spec = AccessControlRule


class CommonObjectAttributes(core.Sequence):
    _fields = [
        ('label', Label, {'optional': True}),
        ('flags', CommonObjectFlags, {'optional': True}),
        ('authId', Identifier, {'optional': True}),
        ('userConsent', core.Integer, {'optional': True}),
        ('accessControlRules', AccessControlRules, {'optional': True}),
    ]


class Path(core.Sequence):
    _fields = [
        ('path', core.OctetString),
        ('index', core.Integer, {'optional': True}),
        ('length', core.Integer, {'implicit': 0, 'optional': True}),
    ]


_OBJECT_CLASSES = {}


def pkcs15_object(class_attributes, subclass_attributes, type_attributes, name=None):
    """PKCS15Object {ClassAttributes, SubClassAttributes, TypeAttributes}
    with its [0] and [1] in explicit form; one class per combination."""
    key = (class_attributes, subclass_attributes, type_attributes)
    if key in _OBJECT_CLASSES:
        return _OBJECT_CLASSES[key]
    fields = [
        ('commonObjectAttributes', CommonObjectAttributes),
        ('classAttributes', class_attributes),
    ]
    if subclass_attributes is not None:
        fields.append(('subClassAttributes', subclass_attributes, {'explicit': 0, 'optional': True}))
    fields.append(('typeAttributes', type_attributes, {'explicit': 1}))
    cls = type(name or 'PKCS15Object_' + type_attributes.__name__, (core.Sequence,), {'_fields': fields})
    _OBJECT_CLASSES[key] = cls
    return cls


register('CommonObjectAttributes', CommonObjectAttributes)
register('Path', Path)
# Any record, its class, subclass and type attributes held raw.
register('PKCS15Object', pkcs15_object(core.Any, core.Any, core.Any, 'PKCS15Object'))

# ---------------------------------------------------------------- JSON form


def _params(field):
    return field[2] if len(field) > 2 else {}


def _is_time(value):
    return isinstance(value, (core.UTCTime, core.GeneralizedTime))


def to_json(value):
    """The JSON form of a parsed value."""
    if isinstance(value, core.Void):
        return None
    if isinstance(value, core.Any):
        return value.dump().hex()
    if isinstance(value, core.Choice):
        return {value.name: to_json(value.chosen)}
    if isinstance(value, (core.Sequence, core.Set)):
        out = {}
        for field in value._fields:
            name = field[0]
            child = value[name]
            if isinstance(child, core.Void):
                continue
            if isinstance(child, core.Any) and 'explicit' in _params(field):
                # The inner element, without the context tag.
                out[name] = parser.parse(child.dump())[4].hex()
                continue
            out[name] = to_json(child)
        return out
    if isinstance(value, (core.SequenceOf, core.SetOf)):
        return [to_json(child) for child in value]
    if isinstance(value, core.BitString):
        if value._map:
            return sorted(value.native)
        return value.contents[1:].hex() if value.contents else ''
    if isinstance(value, core.Boolean):
        return bool(value.native)
    if isinstance(value, core.Integer):
        return int(value)
    if isinstance(value, core.Null):
        return None
    if isinstance(value, core.ObjectIdentifier):
        return value.dotted
    if _is_time(value):
        return value.contents.decode('ascii')
    if isinstance(value, core.AbstractString):
        return value.native
    if isinstance(value, core.OctetString) or isinstance(value, core.ParsableOctetString):
        return value.contents.hex() if value.contents else ''
    return value.dump().hex()


def from_json(asn1_type, data):
    """A value of `asn1_type` built from its JSON form."""
    if issubclass(asn1_type, core.Any):
        return core.Any.load(bytes.fromhex(data))
    if issubclass(asn1_type, core.Choice):
        (name, inner), = data.items()
        child_spec = asn1_type._alternatives[asn1_type._name_map[name]][1]
        return asn1_type(name=name, value=from_json(child_spec, inner))
    if issubclass(asn1_type, (core.Sequence, core.Set)):
        value = asn1_type()
        for field in asn1_type._fields:
            name, child_spec = field[0], field[1]
            if name not in data:
                continue
            value[name] = from_json(child_spec, data[name])
        return value
    if issubclass(asn1_type, (core.SequenceOf, core.SetOf)):
        return asn1_type([from_json(asn1_type._child_spec, item) for item in data])
    if issubclass(asn1_type, core.BitString):
        if asn1_type._map:
            return asn1_type(set(data))
        return asn1_type(bytes.fromhex(data))
    if issubclass(asn1_type, core.Boolean):
        return asn1_type(bool(data))
    if issubclass(asn1_type, core.Integer):
        return asn1_type(int(data))
    if issubclass(asn1_type, core.Null):
        return asn1_type()
    if issubclass(asn1_type, core.ObjectIdentifier):
        return asn1_type(data)
    if issubclass(asn1_type, (core.UTCTime, core.GeneralizedTime)):
        value = asn1_type()
        value.contents = data.encode('ascii')
        return value
    if issubclass(asn1_type, core.AbstractString):
        return asn1_type(data)
    if issubclass(asn1_type, (core.OctetString, core.ParsableOctetString)):
        return asn1_type(bytes.fromhex(data))
    return asn1_type.load(bytes.fromhex(data))


def decode(type_name, der):
    asn1_type = TYPES[type_name]
    return to_json(asn1_type.load(der, strict=True))


def _has_explicit_any(asn1_type):
    return issubclass(asn1_type, core.Sequence) and any(
        issubclass(field[1], core.Any) and 'explicit' in _params(field) for field in asn1_type._fields)


def encode_value(asn1_type, data):
    """The DER of `data` as `asn1_type`. asn1crypto does not wrap an ANY in an
    explicit tag; such a SEQUENCE is put together here."""
    if not _has_explicit_any(asn1_type):
        return from_json(asn1_type, data).dump(force=True)
    contents = b''
    for field in asn1_type._fields:
        name, child_spec, params = field[0], field[1], _params(field)
        if name not in data:
            continue
        if issubclass(child_spec, core.Any) and 'explicit' in params:
            contents += parser.emit(2, 1, params['explicit'], bytes.fromhex(data[name]))
            continue
        holder = asn1_type()
        holder[name] = from_json(child_spec, data[name])
        contents += holder[name].dump(force=True)
    return parser.emit(0, 1, 16, contents)


def encode(type_name, data):
    return encode_value(TYPES[type_name], data)


# ---------------------------------------------------------------- driver


def load_extensions():
    here = os.path.dirname(os.path.abspath(__file__))
    if here not in sys.path:
        sys.path.insert(0, here)
    for path in sorted(glob.glob(os.path.join(here, 'pkcs15_asn1_*.py'))):
        importlib.import_module(os.path.splitext(os.path.basename(path))[0])


def main(argv):
    load_extensions()
    if len(argv) != 3 or argv[0] not in ('decode', 'encode') or argv[1] not in TYPES:
        sys.stderr.write('usage: pkcs15_asn1.py decode|encode TYPE HEX|JSON\n')
        sys.stderr.write('types: %s\n' % ', '.join(sorted(TYPES)))
        return 2
    try:
        if argv[0] == 'decode':
            print(json.dumps(decode(argv[1], bytes.fromhex(argv[2])), sort_keys=True))
        else:
            print(encode(argv[1], json.loads(argv[2])).hex())
    except Exception as error:  # reported as a failed run
        sys.stderr.write('%s: %s\n' % (type(error).__name__, error))
        return 1
    return 0


if __name__ == '__main__':
    # One instance of this module, also for the modules that import it.
    import pkcs15_asn1
    sys.exit(pkcs15_asn1.main(sys.argv[1:]))
