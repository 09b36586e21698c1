"""The PKCS#15 key and certificate entries as python3-asn1crypto classes:
private keys (PrKDF), public keys (PuKDF, with this system's domain
parameters and key octets in the common public key attributes), secret
keys (SKDF) and X.509 certificates (CDF). Imported by the driver of
pkcs15_asn1.py, which registers the types below."""

from asn1crypto import core, keys, x509

import pkcs15_asn1 as base
from pkcs15_asn1_keys import CommonKeyAttributes, KeyIdentifier, KeyIdentifiers, Operations

# ---------------------------------------------------------------- key information


class Reference(core.Integer):
    pass


class X942DomainParameters(core.Sequence):
    _fields = [
        ('p', core.Integer),
        ('g', core.Integer),
        ('q', core.Integer),
        ('j', core.Integer, {'optional': True}),
        ('validationParms', core.Any, {'optional': True}),
    ]


def object_value(name, direct_spec, direct_tagging):
    """ObjectValue {T}: a path, the value in place ([0], implicit or
    explicit), or a protected path ([1])."""
    return type(name, (core.Choice,), {'_alternatives': [
        ('indirect', base.Path),
        ('direct', direct_spec, {direct_tagging: 0}),
        ('indirectProtected', base.Path, {'implicit': 1}),
    ]})


def key_info(name, parameters_spec):
    """KeyInfo {Parameters, Operations}: a reference or the parameters in place."""
    params_and_ops = type(name + 'ParamsAndOps', (core.Sequence,), {'_fields': [
        ('parameters', parameters_spec),
        ('supportedOperations', Operations, {'optional': True}),
    ]})
    return type(name, (core.Choice,), {'_alternatives': [
        ('reference', Reference),
        ('paramsAndOps', params_and_ops),
    ]})


NullKeyInfo = key_info('NullKeyInfo', core.Null)
ECKeyInfo = key_info('ECKeyInfo', keys.ECDomainParameters)
X942KeyInfo = key_info('X942KeyInfo', X942DomainParameters)

# ---------------------------------------------------------------- private keys


class CommonPrivateKeyAttributes(core.Sequence):
    _fields = [
        ('subjectName', x509.Name, {'optional': True}),
        ('keyIdentifiers', KeyIdentifiers, {'implicit': 0, 'optional': True}),
    ]


class RSAPrivateKeyObject(core.Sequence):
    _fields = [(name, core.Integer, {'implicit': tag, 'optional': True}) for tag, name in enumerate(
        ['modulus', 'publicExponent', 'privateExponent', 'prime1', 'prime2', 'exponent1', 'exponent2',
         'coefficient'])]


class PrivateRSAKeyAttributes(core.Sequence):
    _fields = [
        ('value', object_value('RSAPrivateKeyValue', RSAPrivateKeyObject, 'implicit')),
        ('modulusLength', core.Integer),
        ('keyInfo', NullKeyInfo, {'optional': True}),
    ]


def private_value_attributes(name, key_info_spec):
    return type(name, (core.Sequence,), {'_fields': [
        ('value', object_value(name + 'Value', core.Integer, 'implicit')),
        ('keyInfo', key_info_spec, {'optional': True}),
    ]})


PrivateECKeyAttributes = private_value_attributes('PrivateECKeyAttributes', ECKeyInfo)
PrivateDHKeyAttributes = private_value_attributes('PrivateDHKeyAttributes', X942KeyInfo)
PrivateDSAKeyAttributes = private_value_attributes('PrivateDSAKeyAttributes', X942KeyInfo)
PrivateKEAKeyAttributes = private_value_attributes('PrivateKEAKeyAttributes', X942KeyInfo)


def private_key_object(type_attributes):
    return base.pkcs15_object(CommonKeyAttributes, CommonPrivateKeyAttributes, type_attributes)


class PrivateKeyType(core.Choice):
    _alternatives = [
        ('privateRSAKey', private_key_object(PrivateRSAKeyAttributes)),
        ('privateECKey', private_key_object(PrivateECKeyAttributes), {'implicit': 0}),
        ('privateDHKey', private_key_object(PrivateDHKeyAttributes), {'implicit': 1}),
        ('privateDSAKey', private_key_object(PrivateDSAKeyAttributes), {'implicit': 2}),
        ('privateKEAKey', private_key_object(PrivateKEAKeyAttributes), {'implicit': 3}),
    ]

# ---------------------------------------------------------------- public keys


class KeyPurposes(core.SequenceOf):
    _child_spec = core.ObjectIdentifier


class Usage(core.Sequence):
    _fields = [
        ('keyUsage', x509.KeyUsage, {'optional': True}),
        ('extKeyUsage', KeyPurposes, {'optional': True}),
    ]


class CommonPublicKeyAttributes(core.Sequence):
    # domainParameters and publicKeyData are this system's fields.
    _fields = [
        ('subjectName', x509.Name, {'optional': True}),
        ('trustedUsage', Usage, {'implicit': 0, 'optional': True}),
        ('domainParameters', keys.ECDomainParameters, {'optional': True}),
        ('publicKeyData', core.OctetString, {'optional': True}),
    ]


class RSAPublicKeyChoice(core.Choice):
    _alternatives = [
        ('raw', keys.RSAPublicKey),
        ('spki', keys.PublicKeyInfo, {'implicit': 1}),
    ]


class ECPublicKeyChoice(core.Choice):
    _alternatives = [
        ('raw', core.OctetString),
        ('spki', keys.PublicKeyInfo),
    ]


class PublicRSAKeyAttributes(core.Sequence):
    _fields = [
        ('value', object_value('RSAPublicKeyValue', RSAPublicKeyChoice, 'explicit')),
        ('modulusLength', core.Integer),
        ('keyInfo', NullKeyInfo, {'optional': True}),
    ]


class PublicECKeyAttributes(core.Sequence):
    _fields = [
        ('value', object_value('ECPublicKeyValue', ECPublicKeyChoice, 'explicit')),
        ('keyInfo', ECKeyInfo, {'optional': True}),
    ]


def public_key_object(type_attributes):
    return base.pkcs15_object(CommonKeyAttributes, CommonPublicKeyAttributes, type_attributes)


class PublicKeyType(core.Choice):
    _alternatives = [
        ('publicRSAKey', public_key_object(PublicRSAKeyAttributes)),
        ('publicECKey', public_key_object(PublicECKeyAttributes), {'implicit': 0}),
    ]

# ---------------------------------------------------------------- certificates


class OOBCertHash(core.Sequence):
    _fields = [
        ('hashAlg', core.Any, {'optional': True}),
        ('certId', core.Any, {'optional': True}),
        ('hashVal', core.BitString),
    ]


class CommonCertificateAttributes(core.Sequence):
    _fields = [
        ('iD', base.Identifier),
        ('authority', core.Boolean, {'optional': True}),
        ('identifier', KeyIdentifier, {'optional': True}),
        ('certHash', OOBCertHash, {'implicit': 0, 'optional': True}),
        ('trustedUsage', Usage, {'implicit': 1, 'optional': True}),
        ('identifiers', KeyIdentifiers, {'implicit': 2, 'optional': True}),
        ('implicitTrust', core.Boolean, {'implicit': 3, 'optional': True}),
    ]


class X509CertificateAttributes(core.Sequence):
    _fields = [
        ('value', object_value('CertificateValue', x509.Certificate, 'implicit')),
        ('subject', x509.Name, {'optional': True}),
        ('issuer', x509.Name, {'implicit': 0, 'optional': True}),
        ('serialNumber', core.Integer, {'optional': True}),
    ]


X509CertificateObject = base.pkcs15_object(CommonCertificateAttributes, core.Null, X509CertificateAttributes,
                                           'X509CertificateObject')

# ---------------------------------------------------------------- secret keys


class CommonSecretKeyAttributes(core.Sequence):
    _fields = [
        ('keyLen', core.Integer, {'optional': True}),
    ]


class GenericSecretKeyAttributes(core.Sequence):
    _fields = [
        ('value', object_value('SecretKeyValue', core.OctetString, 'implicit')),
    ]


class GenericKeyAttributes(core.Sequence):
    _fields = [
        ('keyType', core.ObjectIdentifier),
        ('keyAttr', object_value('GenericKeyValue', core.OctetString, 'implicit')),
    ]


SecretKeyObject = base.pkcs15_object(CommonKeyAttributes, CommonSecretKeyAttributes, GenericSecretKeyAttributes,
                                     'SecretKeyObject')
GenericKeyObject = base.pkcs15_object(CommonKeyAttributes, CommonSecretKeyAttributes, GenericKeyAttributes,
                                      'GenericKeyObject')


class OtherKey(core.Sequence):
    _fields = [
        ('keyType', core.ObjectIdentifier),
        ('keyAttr', SecretKeyObject),
    ]


_ALGORITHM_KEYS = ['rc2key', 'rc4key', 'desKey', 'des2Key', 'des3Key', 'castKey', 'cast3Key', 'cast128Key',
                   'rc5Key', 'ideaKey', 'skipjackKey', 'batonKey', 'juniperKey', 'rc6Key']


class SecretKeyType(core.Choice):
    _alternatives = [('genericSecretKey', SecretKeyObject)] + [
        (name, SecretKeyObject, {'implicit': tag}) for tag, name in enumerate(_ALGORITHM_KEYS)] + [
        ('otherKey', OtherKey, {'implicit': 14}),
        ('genericKey', GenericKeyObject, {'implicit': 15}),
    ]


def _prepare_choices(asn1_type, seen):
    """Builds the name maps of every CHOICE reachable from `asn1_type`, which the
    JSON writer looks up before a value of the CHOICE exists."""
    if asn1_type in seen or not isinstance(asn1_type, type):
        return
    seen.add(asn1_type)
    if issubclass(asn1_type, core.Choice):
        if asn1_type._name_map is None:
            asn1_type()._setup()
        children = [alternative[1] for alternative in asn1_type._alternatives]
    elif issubclass(asn1_type, (core.Sequence, core.Set)):
        children = [field[1] for field in asn1_type._fields]
    elif issubclass(asn1_type, (core.SequenceOf, core.SetOf)):
        children = [asn1_type._child_spec]
    else:
        children = []
    for child in children:
        _prepare_choices(child, seen)


for _name, _spec in [('CommonPrivateKeyAttributes', CommonPrivateKeyAttributes),
                     ('PrivateKeyType', PrivateKeyType),
                     ('CommonPublicKeyAttributes', CommonPublicKeyAttributes),
                     ('PublicKeyType', PublicKeyType),
                     ('CommonCertificateAttributes', CommonCertificateAttributes),
                     ('X509CertificateObject', X509CertificateObject),
                     ('SecretKeyType', SecretKeyType)]:
    _prepare_choices(_spec, set())
    base.register(_name, _spec)
