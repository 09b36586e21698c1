"""The CAdES attribute values as python3-asn1crypto classes: an independent
writer and reader for the tests of libcms's CAdES types.

    cades_asn1.py samples    prints "TYPE NAME HEX" lines: well-formed values
                             ("good") and refused ones ("bad-...")
    cades_asn1.py check      reads "TYPE HEX" lines from stdin and prints per
                             line "der JSON" (decoded, DER re-encodes to the
                             same octets), "notder" or "error TEXT"
"""

import datetime
import json
import sys

from asn1crypto import algos, cms, core, ocsp, tsp, x509

# ---------------------------------------------------------------- RFC 5126 / 3370 types


# ANY values are shown as the hex of their DER.
core.Any.native = property(lambda self: self.dump().hex())


class OtherHashAlgAndValue(core.Sequence):
    _fields = [('hash_algorithm', algos.DigestAlgorithm), ('hash_value', core.OctetString)]


class OtherHash(core.Choice):
    _alternatives = [('sha1_hash', core.OctetString), ('other_hash', OtherHashAlgAndValue)]


class OtherCertID(core.Sequence):
    _fields = [('other_cert_hash', OtherHash), ('issuer_serial', cms.IssuerSerial, {'optional': True})]


class SigPolicyQualifierInfo(core.Sequence):
    _fields = [('sig_policy_qualifier_id', core.ObjectIdentifier), ('sig_qualifier', core.Any)]


class SigPolicyQualifierInfos(core.SequenceOf):
    _child_spec = SigPolicyQualifierInfo


class SignaturePolicyId(core.Sequence):
    _fields = [
        ('sig_policy_id', core.ObjectIdentifier),
        ('sig_policy_hash', OtherHashAlgAndValue),
        ('sig_policy_qualifiers', SigPolicyQualifierInfos, {'optional': True}),
    ]


class CommitmentTypeQualifier(core.Sequence):
    _fields = [('commitment_type_identifier', core.ObjectIdentifier), ('qualifier', core.Any)]


class CommitmentTypeQualifiers(core.SequenceOf):
    _child_spec = CommitmentTypeQualifier


class CommitmentTypeIndication(core.Sequence):
    _fields = [
        ('commitment_type_id', core.ObjectIdentifier),
        ('commitment_type_qualifier', CommitmentTypeQualifiers, {'optional': True}),
    ]


class RC2CBCParameter(core.Sequence):
    _fields = [('rc2_parameter_version', core.Integer), ('iv', core.OctetString)]


class ContentHints(core.Sequence):
    _fields = [
        ('content_description', core.UTF8String, {'optional': True}),
        ('content_type', core.ObjectIdentifier),
    ]


class CrlIdentifier(core.Sequence):
    _fields = [
        ('crlissuer', x509.Name),
        ('crl_issued_time', core.UTCTime),
        ('crl_number', core.Integer, {'optional': True}),
    ]


class CrlValidatedID(core.Sequence):
    _fields = [('crl_hash', OtherHash), ('crl_identifier', CrlIdentifier, {'optional': True})]


class CrlValidatedIDs(core.SequenceOf):
    _child_spec = CrlValidatedID


class CRLListID(core.Sequence):
    _fields = [('crls', CrlValidatedIDs)]


class OcspIdentifier(core.Sequence):
    _fields = [('ocsp_responder_id', ocsp.ResponderId), ('produced_at', core.GeneralizedTime)]


class OcspResponsesID(core.Sequence):
    _fields = [('ocsp_identifier', OcspIdentifier), ('ocsp_rep_hash', OtherHash, {'optional': True})]


class OcspResponsesIDs(core.SequenceOf):
    _child_spec = OcspResponsesID


class OcspListID(core.Sequence):
    _fields = [('ocsp_responses', OcspResponsesIDs)]


class OtherRevRefs(core.Sequence):
    _fields = [('other_rev_ref_type', core.ObjectIdentifier), ('other_rev_refs', core.Any)]


class CrlOcspRef(core.Sequence):
    _fields = [
        ('crlids', CRLListID, {'explicit': 0, 'optional': True}),
        ('ocspids', OcspListID, {'explicit': 1, 'optional': True}),
        ('other_rev', OtherRevRefs, {'explicit': 2, 'optional': True}),
    ]


class CompleteRevocationRefs(core.SequenceOf):
    _child_spec = CrlOcspRef


class CompleteCertificateRefs(core.SequenceOf):
    _child_spec = OtherCertID


TYPES = {
    name: globals()[name]
    for name in (
        'OtherHashAlgAndValue', 'OtherCertID', 'SigPolicyQualifierInfo', 'SignaturePolicyId',
        'CommitmentTypeQualifier', 'CommitmentTypeIndication', 'RC2CBCParameter', 'ContentHints',
        'CrlIdentifier', 'CrlValidatedID', 'CRLListID', 'OcspIdentifier', 'OcspResponsesID', 'OcspListID',
        'CrlOcspRef', 'CompleteRevocationRefs', 'CompleteCertificateRefs')
}
TYPES['ESSCertIDV2'] = tsp.ESSCertIDv2
TYPES['SigningCertificateV2'] = tsp.SigningCertificateV2

# ---------------------------------------------------------------- samples

UTC = datetime.timezone.utc
NAME = x509.Name.build({'country_name': 'PL', 'common_name': 'Orvalis CRL CA'})
SHA1 = bytes(range(20))
SHA256 = bytes(range(32, 64))
ISSUER_SERIAL = cms.IssuerSerial({'issuer': [x509.GeneralName(name='directory_name', value=NAME)],
                                  'serial': 0x1234567890})


def other_hash_value(algorithm, value, with_null=False):
    algo = {'algorithm': algorithm}
    if with_null:
        algo['parameters'] = core.Null()
    return OtherHashAlgAndValue({'hash_algorithm': algo, 'hash_value': value})


def crl_identifier(number=None):
    value = {'crlissuer': NAME, 'crl_issued_time': datetime.datetime(2026, 3, 4, 5, 6, 7, tzinfo=UTC)}
    if number is not None:
        value['crl_number'] = number
    return CrlIdentifier(value)


def ocsp_identifier(by_key):
    responder = (ocsp.ResponderId(name='by_key', value=SHA1) if by_key else
                 ocsp.ResponderId(name='by_name', value=NAME))
    return OcspIdentifier({'ocsp_responder_id': responder,
                           'produced_at': datetime.datetime(2026, 12, 27, 23, 59, 58, tzinfo=UTC)})


def crl_validated(alternative, identifier=None):
    value = {'crl_hash': OtherHash(name='sha1_hash', value=SHA1) if alternative == 0 else
             OtherHash(name='other_hash', value=other_hash_value('sha256', SHA256))}
    if identifier is not None:
        value['crl_identifier'] = identifier
    return CrlValidatedID(value)


def ocsp_responses(by_key, rep_hash=None):
    value = {'ocsp_identifier': ocsp_identifier(by_key)}
    if rep_hash is not None:
        value['ocsp_rep_hash'] = rep_hash
    return OcspResponsesID(value)


def samples():
    spuri = core.IA5String('https://example.test/policy.der')
    user_notice = core.Sequence.load(bytes.fromhex('300a0c08506f6c6974796b61'))  # explicitText "Polityka"
    good = [
        ('OtherHashAlgAndValue', 'ohav-sha256', other_hash_value('sha256', SHA256)),
        ('OtherHashAlgAndValue', 'ohav-null-params', other_hash_value('sha512', bytes(64), with_null=True)),
        ('OtherCertID', 'ocid-sha1', OtherCertID({'other_cert_hash': OtherHash(name='sha1_hash', value=SHA1)})),
        ('OtherCertID', 'ocid-other-serial', OtherCertID({
            'other_cert_hash': OtherHash(name='other_hash', value=other_hash_value('sha256', SHA256)),
            'issuer_serial': ISSUER_SERIAL})),
        ('SigPolicyQualifierInfo', 'spqi-uri', SigPolicyQualifierInfo({
            'sig_policy_qualifier_id': '1.2.840.113549.1.9.16.5.1', 'sig_qualifier': spuri})),
        ('SignaturePolicyId', 'spid-plain', SignaturePolicyId({
            'sig_policy_id': '1.2.616.1.113527.2.4.1.1', 'sig_policy_hash': other_hash_value('sha256', SHA256)})),
        ('SignaturePolicyId', 'spid-qualifiers', SignaturePolicyId({
            'sig_policy_id': '1.2.616.1.113527.2.4.1.1', 'sig_policy_hash': other_hash_value('sha1', SHA1),
            'sig_policy_qualifiers': [
                {'sig_policy_qualifier_id': '1.2.840.113549.1.9.16.5.1', 'sig_qualifier': spuri},
                {'sig_policy_qualifier_id': '1.2.840.113549.1.9.16.5.2', 'sig_qualifier': user_notice}]})),
        ('CommitmentTypeQualifier', 'ctq', CommitmentTypeQualifier({
            'commitment_type_identifier': '1.2.3.4', 'qualifier': core.UTF8String('zażółć')})),
        ('CommitmentTypeIndication', 'cti-plain', CommitmentTypeIndication({
            'commitment_type_id': '1.2.840.113549.1.9.16.6.1'})),
        ('CommitmentTypeIndication', 'cti-qualifiers', CommitmentTypeIndication({
            'commitment_type_id': '1.2.840.113549.1.9.16.6.6',
            'commitment_type_qualifier': [
                {'commitment_type_identifier': '1.2.3.4', 'qualifier': core.Integer(7)},
                {'commitment_type_identifier': '1.2.3.5', 'qualifier': NAME}]})),
        ('RC2CBCParameter', 'rc2', RC2CBCParameter({'rc2_parameter_version': 58, 'iv': bytes(range(8))})),
        ('ContentHints', 'hints-description', ContentHints({
            'content_description': 'Umowa', 'content_type': '1.2.840.113549.1.7.1'})),
        ('CrlIdentifier', 'crlid-plain', crl_identifier()),
        ('CrlIdentifier', 'crlid-number', crl_identifier(0x0102030405060708090A)),
        ('CrlValidatedID', 'crlv-sha1', crl_validated(0)),
        ('CrlValidatedID', 'crlv-other-id', crl_validated(1, crl_identifier(5))),
        ('CRLListID', 'crllist-empty', CRLListID({'crls': []})),
        ('CRLListID', 'crllist-two', CRLListID({'crls': [crl_validated(0, crl_identifier()), crl_validated(1)]})),
        ('OcspIdentifier', 'ocspid-name', ocsp_identifier(False)),
        ('OcspIdentifier', 'ocspid-key', ocsp_identifier(True)),
        ('OcspResponsesID', 'ocspr-nohash', ocsp_responses(True)),
        ('OcspResponsesID', 'ocspr-sha1', ocsp_responses(False, OtherHash(name='sha1_hash', value=SHA1))),
        ('OcspResponsesID', 'ocspr-other', ocsp_responses(
            True, OtherHash(name='other_hash', value=other_hash_value('sha384', bytes(48))))),
        ('OcspListID', 'ocsplist-two', OcspListID({'ocsp_responses': [ocsp_responses(True), ocsp_responses(
            False, OtherHash(name='sha1_hash', value=SHA1))]})),
        ('CrlOcspRef', 'ref-both', CrlOcspRef({
            'crlids': CRLListID({'crls': [crl_validated(1, crl_identifier(9))]}),
            'ocspids': OcspListID({'ocsp_responses': [ocsp_responses(True)]})})),
        ('CrlOcspRef', 'ref-ocsp-only', CrlOcspRef({
            'ocspids': OcspListID({'ocsp_responses': [ocsp_responses(False)]})})),
        ('CrlOcspRef', 'ref-empty', CrlOcspRef.load(b'\x30\x00')),
        ('CrlOcspRef', 'ref-empty-crls', CrlOcspRef({'crlids': CRLListID({'crls': []})})),
        ('CompleteRevocationRefs', 'refs', CompleteRevocationRefs([
            {'crlids': CRLListID({'crls': [crl_validated(0)]})},
            {'ocspids': OcspListID({'ocsp_responses': [ocsp_responses(True, OtherHash(
                name='sha1_hash', value=SHA1))]})}])),
        ('CompleteCertificateRefs', 'certrefs', CompleteCertificateRefs([
            {'other_cert_hash': OtherHash(name='sha1_hash', value=SHA1)},
            {'other_cert_hash': OtherHash(name='other_hash', value=other_hash_value('sha256', SHA256)),
             'issuer_serial': ISSUER_SERIAL}])),
    ]
    for type_name, name, value in good:
        yield type_name, name, value.dump()

    def seq(*parts):
        return core.Sequence.load(b'\x30' + der_length(sum(len(p) for p in parts)) + b''.join(parts)).dump()

    oid = core.ObjectIdentifier('1.2.3.4').dump()
    integer = core.Integer(5).dump()
    ohav = other_hash_value('sha256', SHA256).dump()
    ident = ocsp_identifier(True)
    ocsp_list = OcspListID({'ocsp_responses': [ocsp_responses(True)]}).dump()
    bad = [
        ('RC2CBCParameter', 'bad-rc2-no-iv', seq(integer)),
        ('RC2CBCParameter', 'bad-rc2-no-version', seq(core.OctetString(bytes(8)).dump())),
        ('SigPolicyQualifierInfo', 'bad-spqi-id-only', seq(oid)),
        ('SignaturePolicyId', 'bad-spid-no-hash', seq(oid)),
        ('SignaturePolicyId', 'bad-spid-integer-qualifiers', seq(oid, ohav, integer)),
        ('CommitmentTypeIndication', 'bad-cti-trailing', seq(oid, seq(), integer)),
        ('CommitmentTypeIndication', 'bad-cti-integer', seq(oid, integer)),
        ('OtherCertID', 'bad-ocid-integer-hash', seq(integer)),
        ('OtherCertID', 'bad-ocid-trailing', seq(core.OctetString(SHA1).dump(), ISSUER_SERIAL.dump(), integer)),
        ('CrlValidatedID', 'bad-crlv-integer-after', seq(ohav, integer)),
        ('CrlValidatedID', 'bad-crlv-boolean-hash', seq(core.Boolean(True).dump())),
        ('CrlValidatedID', 'bad-crlv-context-hash', seq(b'\x80\x14' + SHA1)),
        ('OtherCertID', 'bad-ocid-context-hash', seq(b'\xa0' + der_length(len(ohav)) + ohav)),
        ('OcspResponsesID', 'bad-ocspr-context-hash', seq(ident.dump(), b'\x84\x14' + SHA1)),
        ('CrlIdentifier', 'bad-crlid-no-time', seq(NAME.dump())),
        ('CrlIdentifier', 'bad-crlid-oid-number', seq(NAME.dump(), core.UTCTime(
            datetime.datetime(2026, 1, 1, tzinfo=UTC)).dump(), oid)),
        ('OcspIdentifier', 'bad-ocspid-no-time', seq(ident['ocsp_responder_id'].dump())),
        ('OcspIdentifier', 'bad-ocspid-unknown-responder', seq(b'\xa3\x02\x04\x00', ident['produced_at'].dump())),
        ('OcspResponsesID', 'bad-ocspr-integer-hash', seq(ident.dump(), integer)),
        ('CrlOcspRef', 'bad-ref-other-rev', seq(b'\xa2' + der_length(len(oid) + 4) + seq(oid, b'\x05\x00'))),
        ('CrlOcspRef', 'bad-ref-universal', seq(seq())),
        ('CrlOcspRef', 'bad-ref-primitive-0', seq(b'\x80\x00')),
        ('CrlOcspRef', 'bad-ref-four', seq(*([b'\xa1' + der_length(len(ocsp_list)) + ocsp_list] * 4))),
        ('CrlOcspRef', 'bad-ref-crlids-not-list', seq(b'\xa0' + der_length(len(integer)) + integer)),
    ]
    for type_name, name, der in bad:
        yield type_name, name, der


def der_length(n):
    if n < 0x80:
        return bytes([n])
    octets = n.to_bytes((n.bit_length() + 7) // 8, 'big')
    return bytes([0x80 | len(octets)]) + octets


# ---------------------------------------------------------------- checking


def plain(value):
    if isinstance(value, bytes):
        return value.hex()
    if isinstance(value, dict):
        return {k: plain(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, datetime.datetime):
        return value.strftime('%Y%m%d%H%M%SZ')
    if isinstance(value, (str, int, bool)) or value is None:
        return value
    return str(value)


def check(type_name, der):
    value = TYPES[type_name].load(der, strict=True)
    native = plain(value.native)
    if value.dump(force=True) != der:
        return 'notder'
    return 'der ' + json.dumps(native, sort_keys=True, ensure_ascii=False)


def main():
    if sys.argv[1:] == ['samples']:
        for type_name, name, der in samples():
            print(type_name, name, der.hex())
        return
    if sys.argv[1:] == ['check']:
        for line in sys.stdin:
            type_name, hex_der = line.split()
            try:
                print(check(type_name, bytes.fromhex(hex_der)))
            except Exception as error:  # noqa: BLE001 - reported to the test
                print('error', type(error).__name__, str(error).replace('\n', ' '))
        return
    sys.exit(__doc__)


if __name__ == '__main__':
    main()
