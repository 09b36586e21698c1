"""Key attributes, object values, data objects, PIN objects, TokenInfo and
EF(DIR) records as python3-asn1crypto classes, for the driver of
pkcs15_asn1.py."""

from asn1crypto import core

from pkcs15_asn1 import CommonObjectAttributes, Identifier, Label, Path, pkcs15_object, register

# ---------------------------------------------------------------- key attributes


class KeyUsageFlags(core.BitString):
    _map = {0: 'encrypt', 1: 'decrypt', 2: 'sign', 3: 'signRecover', 4: 'wrap', 5: 'unwrap', 6: 'verify',
            7: 'verifyRecover', 8: 'derive', 9: 'nonRepudiation'}


class KeyAccessFlags(core.BitString):
    _map = {0: 'sensitive', 1: 'extractable', 2: 'alwaysSensitive', 3: 'neverExtractable', 4: 'local'}


class References(core.SequenceOf):
    _child_spec = core.Integer


class CommonKeyAttributes(core.Sequence):
    _fields = [
        ('iD', Identifier),
        ('usage', KeyUsageFlags),
        ('native', core.Boolean, {'optional': True}),
        ('accessFlags', KeyAccessFlags, {'optional': True}),
        ('keyReference', core.Integer, {'optional': True}),
        ('startDate', core.GeneralizedTime, {'optional': True}),
        ('endDate', core.GeneralizedTime, {'implicit': 0, 'optional': True}),
        ('algReference', References, {'implicit': 1, 'optional': True}),
    ]


class KeyIdentifier(core.Sequence):
    _fields = [
        ('idType', core.Integer),
        ('idValue', core.Any),
    ]


class KeyIdentifiers(core.SequenceOf):
    _child_spec = KeyIdentifier


class Operations(core.BitString):
    _map = {0: 'compute-checksum', 1: 'compute-signature', 2: 'verify-checksum', 3: 'verify-signature',
            4: 'encipher', 5: 'decipher', 6: 'hash', 7: 'generate-key'}


class ParamsAndOps(core.Sequence):
    _fields = [
        ('parameters', core.Any),
        ('supportedOperations', Operations, {'optional': True}),
    ]


class KeyInfo(core.Choice):
    _alternatives = [
        ('reference', core.Integer),
        ('paramsAndOps', ParamsAndOps),
    ]


# ---------------------------------------------------------------- data objects


class ObjectValue(core.Choice):
    # The value in place as the octets of a primitive [0].
    _alternatives = [
        ('indirect', Path),
        ('direct', core.OctetString, {'implicit': 0}),
        ('indirectProtected', Path, {'implicit': 1}),
    ]


class CommonDataObjectAttributes(core.Sequence):
    _fields = [
        ('applicationName', Label, {'optional': True}),
        ('applicationOID', core.ObjectIdentifier, {'optional': True}),
        ('iD', Identifier, {'optional': True}),
    ]


class DDO(core.Sequence):
    _fields = [
        ('oid', core.ObjectIdentifier, {'optional': True}),
        ('odfPath', Path, {'optional': True}),
        ('tokenInfoPath', Path, {'implicit': 0, 'optional': True}),
        ('unusedPath', Path, {'implicit': 1, 'optional': True}),
        ('aid', core.OctetString, {'implicit': ('application', 15), 'optional': True}),
    ]


class RecordInfo(core.Sequence):
    _fields = [(name, core.Integer, {'implicit': n, 'optional': True}) for n, name in enumerate(
        ['oDFRecordLength', 'prKDFRecordLength', 'puKDFRecordLength', 'sKDFRecordLength', 'cDFRecordLength',
         'dODFRecordLength', 'aODFRecordLength'])]


# ---------------------------------------------------------------- EF(DIR) records


class DIRRecord(core.Sequence):
    class_ = 1
    tag = 1
    _fields = [
        ('aid', core.OctetString, {'implicit': ('application', 15)}),
        ('label', core.UTF8String, {'implicit': ('application', 16), 'optional': True}),
        ('path', core.OctetString, {'implicit': ('application', 17), 'optional': True}),
        ('ddo', DDO, {'implicit': ('application', 19), 'optional': True}),
    ]


class SigGDirRecord(core.Sequence):
    class_ = 1
    tag = 1
    _fields = [
        ('aid', core.OctetString, {'implicit': ('application', 15)}),
        ('label', core.UTF8String, {'implicit': ('application', 16), 'optional': True}),
        ('path', core.OctetString, {'implicit': ('application', 17)}),
        ('ddo', core.OctetString, {'implicit': ('application', 19), 'optional': True}),
    ]


# ---------------------------------------------------------------- PIN objects


class PinFlags(core.BitString):
    _map = {0: 'case-sensitive', 1: 'local', 2: 'change-disabled', 3: 'unblock-disabled', 4: 'initialized',
            5: 'needs-padding', 6: 'unblockingPin', 7: 'soPin', 8: 'disable-allowed', 9: 'integrity-protected',
            10: 'confidentiality-protected', 11: 'exchangeRefData'}


class PinType(core.Integer):
    # ENUMERATED, kept as its number
    tag = 10


class PinAttributes(core.Sequence):
    _fields = [
        ('pinFlags', PinFlags),
        ('pinType', PinType),
        ('minLength', core.Integer),
        ('storedLength', core.Integer),
        ('maxLength', core.Integer, {'optional': True}),
        ('pinReference', core.Integer, {'implicit': 0, 'optional': True}),
        ('padChar', core.OctetString, {'optional': True}),
        ('lastPinChange', core.GeneralizedTime, {'optional': True}),
        ('path', Path, {'optional': True}),
    ]


class CommonAuthenticationObjectAttributes(core.Sequence):
    _fields = [
        ('authId', Identifier, {'optional': True}),
        ('authReference', core.Integer, {'optional': True}),
        ('seIdentifier', core.Integer, {'implicit': 0, 'optional': True}),
    ]


# ---------------------------------------------------------------- TokenInfo


class TokenFlags(core.BitString):
    _map = {0: 'readonly', 1: 'loginRequired', 2: 'prnGeneration', 3: 'eidCompliant'}


class SecurityEnvironmentInfo(core.Sequence):
    _fields = [
        ('se', core.Integer),
        ('owner', core.ObjectIdentifier, {'optional': True}),
        ('aid', core.OctetString, {'optional': True}),
    ]


class SecurityEnvironments(core.SequenceOf):
    _child_spec = SecurityEnvironmentInfo


class AlgorithmInfo(core.Sequence):
    _fields = [
        ('reference', core.Integer),
        ('algorithm', core.Integer),
        ('parameters', core.Any),
        ('supportedOperations', Operations),
        ('algId', core.ObjectIdentifier, {'optional': True}),
        ('algRef', core.Integer, {'optional': True}),
    ]


class Algorithms(core.SequenceOf):
    _child_spec = AlgorithmInfo


class Extensions(core.SequenceOf):
    _child_spec = core.Any


class TokenInfo(core.Sequence):
    _fields = [
        ('version', core.Integer),
        ('serialNumber', core.OctetString, {'optional': True}),
        ('manufacturerID', Label, {'optional': True}),
        ('label', Label, {'implicit': 0, 'optional': True}),
        ('tokenflags', TokenFlags),
        ('seInfo', SecurityEnvironments, {'optional': True}),
        ('recordInfo', RecordInfo, {'implicit': 1, 'optional': True}),
        ('supportedAlgorithms', Algorithms, {'implicit': 2, 'optional': True}),
        ('issuerId', Label, {'implicit': 3, 'optional': True}),
        ('holderId', Label, {'implicit': 4, 'optional': True}),
        ('lastUpdate', core.GeneralizedTime, {'explicit': 5, 'optional': True}),
        ('preferredLanguage', core.PrintableString, {'optional': True}),
        ('extensionElements', Extensions, {'implicit': 6, 'optional': True}),
    ]


# A CHOICE builds its name map in its first instance; the JSON reader
# looks names up before that.
KeyInfo()
ObjectValue()

for _name, _spec in [
        ('CommonKeyAttributes', CommonKeyAttributes), ('KeyIdentifier', KeyIdentifier),
        ('KeyIdentifiers', KeyIdentifiers), ('KeyInfo', KeyInfo), ('ObjectValue', ObjectValue),
        ('CommonDataObjectAttributes', CommonDataObjectAttributes), ('DDO', DDO), ('RecordInfo', RecordInfo),
        ('DIRRecord', DIRRecord), ('SigGDirRecord', SigGDirRecord), ('PinAttributes', PinAttributes),
        ('CommonAuthenticationObjectAttributes', CommonAuthenticationObjectAttributes),
        ('TokenInfo', TokenInfo), ('AlgorithmInfo', AlgorithmInfo),
        ('DataObject', pkcs15_object(CommonDataObjectAttributes, core.Null, ObjectValue, 'DataObject')),
        ('AuthenticationObject', pkcs15_object(CommonAuthenticationObjectAttributes, core.Null, PinAttributes,
                                               'AuthenticationObject'))]:
    register(_name, _spec)
