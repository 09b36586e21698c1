// Texts of signed attributes in the four languages: attributes built by
// python3-asn1crypto (well-formed, with wrong tags and undecodable values,
// values in the order a BER sender may give them) and the signed attributes
// of an `openssl cms -sign -cades` signature.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

#include "libcms/continfo.h"
#include "libcms/sgndata.h"
#include "libx509/attribut.h"
#include "src/messages/signedattrtext.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::runChecked;
using orvalis::test::TempDir;
using Texts = std::array<std::string, 4>;  // Polish, English, Ukrainian, Russian

// Prints "name hex" for every attribute (SET values in DER order unless
// made by raw(), which keeps the given order).
constexpr const char *kAttributesScript = R"PY(
import sys
from asn1crypto import core, algos, x509, cms, tsp

class AnySet(core.SetOf):
    _child_spec = core.Any

class Attr(core.Sequence):
    _fields = [('type', core.ObjectIdentifier), ('values', AnySet)]

def raw(name, oid, *values):
    # values kept in the given order, as a BER sender may put them
    body = b''.join(v if isinstance(v, bytes) else v.dump() for v in values)
    print(name, wrap(0x30, core.ObjectIdentifier(oid).dump() + wrap(0x31, body)).hex())

def wrap(tag, body):
    n = len(body)
    length = bytes([n]) if n < 0x80 else bytes([0x81, n]) if n < 0x100 else bytes([0x82, n >> 8, n & 0xff])
    return bytes([tag]) + length + body

def attr(name, oid, *values):
    vals = [core.Any.load(v if isinstance(v, bytes) else v.dump()) for v in values]
    print(name, Attr({'type': oid, 'values': vals}).dump().hex())

class PolicyQualifier(core.Sequence):
    _fields = [('id', core.ObjectIdentifier), ('q', core.Any)]
class PolicyQualifiers(core.SequenceOf):
    _child_spec = PolicyQualifier
class HashAlgValue(core.Sequence):
    _fields = [('hash_algorithm', algos.DigestAlgorithm), ('hash_value', core.OctetString)]
class PolicyId(core.Sequence):
    _fields = [('id', core.ObjectIdentifier), ('hash', HashAlgValue),
               ('qualifiers', PolicyQualifiers, {'optional': True})]

def policy(oid, digest, hashbytes, qualifiers=None):
    v = {'id': oid, 'hash': {'hash_algorithm': {'algorithm': digest}, 'hash_value': hashbytes}}
    if qualifiers is not None:
        v['qualifiers'] = [{'id': i, 'q': core.Any.load(q.dump())} for i, q in qualifiers]
    return PolicyId(v)

MD = '1.2.840.113549.1.9.4'
CT = '1.2.840.113549.1.9.3'
ST = '1.2.840.113549.1.9.5'
attr('md', MD, core.OctetString(bytes.fromhex('00a1b2c3d4e5f6ff')))
attr('md_int', MD, core.Integer(5))
attr('md_none', MD)
attr('ct_data', CT, core.ObjectIdentifier('1.2.840.113549.1.7.1'))
attr('ct_signed', CT, core.ObjectIdentifier('1.2.840.113549.1.7.2'))
attr('ct_encrypted', CT, core.ObjectIdentifier('1.2.840.113549.1.7.6'))
attr('ct_enveloped', CT, core.ObjectIdentifier('1.2.840.113549.1.7.3'))
attr('ct_digested', CT, core.ObjectIdentifier('1.2.840.113549.1.7.5'))
attr('ct_other', CT, core.ObjectIdentifier('1.2.840.113549.1.9.16.1.4'))
attr('ct_octets', CT, core.OctetString(b'\x2a\x03'))
attr('ct_broken', CT, bytes.fromhex('060180'))
attr('ct_nonminimal', CT, bytes.fromhex('0603802a03'))
attr('st_general', ST, core.GeneralizedTime.load(b'\x18\x0f' + b'20240131235959Z'))
attr('st_utc', ST, core.UTCTime.load(b'\x17\x0d' + b'991231080501Z'))
attr('st_octets', ST, core.OctetString(b'20240131235959Z'))
attr('st_broken', ST, b'\x17\x0d' + b'99123123xx01Z')
SC = '1.2.840.113549.1.9.16.2.12'
SC2 = '1.2.840.113549.1.9.16.2.47'
h20 = bytes(range(1, 21))
h48 = bytes(range(0xd0, 0x100))
attr('sc', SC, tsp.SigningCertificate({'certs': [{'cert_hash': h20}]}))
attr('sc2', SC2, tsp.SigningCertificateV2({'certs': [{'hash_algorithm': {'algorithm': 'sha384'}, 'cert_hash': h48}]}))
# hashAlgorithm left out: SHA-256 by default
attr('sc2_default', SC2, bytes.fromhex('3026302430220420') + bytes(range(0x40, 0x60)))
attr('sc_broken', SC, core.Integer(1))
SP = '1.2.840.113549.1.9.16.2.15'
uri = core.IA5String('https://example.test/polityka.pdf')
notice = core.Sequence.load(bytes.fromhex('3000'))
phash = bytes.fromhex('0f1e2d3c4b5a6978')
attr('sp', SP, policy('1.2.616.1.113527.2.4.1.1', 'sha256', phash,
                      [('1.2.840.113549.1.9.16.5.1', uri), ('1.2.840.113549.1.9.16.5.2', notice)]))
attr('sp_unknown_qualifier', SP, policy('1.3.6.1.4.1.32473.5', 'sha1', phash,
                                        [('1.3.6.1.4.1.32473.6', core.Null())]))
attr('sp_plain', SP, policy('1.3.6.1.4.1.32473.5', 'sha512', phash))
attr('sp_implied', SP, core.Null())
attr('sp_broken', SP, core.Integer(7))
raw('sp_implied_then_broken', SP, core.Null(), core.Integer(7))
raw('sp_two', SP, policy('1.3.6.1.4.1.32473.5', 'sha512', phash), policy('1.3.6.1.4.1.32473.7', 'sha256', phash))
raw('sp_then_broken', SP, policy('1.3.6.1.4.1.32473.5', 'sha512', phash), core.Integer(7))
NONCE = '1.2.840.113549.1.9.25.3'
SEQ = '1.2.840.113549.1.9.25.4'
attr('nonce', NONCE, core.OctetString(bytes.fromhex('deadbeef')))
attr('nonce_int', NONCE, core.Integer(3))
attr('seq', SEQ, core.Integer(0x1234))
attr('seq_octets', SEQ, core.OctetString(b'\x01'))
attr('seq_broken', SEQ, bytes.fromhex('0200'))
HINT = '1.2.840.113549.1.9.16.2.4'
class Hints(core.Sequence):
    _fields = [('d', core.UTF8String, {'optional': True}), ('t', core.ObjectIdentifier)]
attr('hint', HINT, Hints({'d': 'Umowa kupna-sprzedaży', 't': '1.2.840.113549.1.7.1'}))
attr('hint_bare', HINT, Hints({'t': '1.3.6.1.4.1.32473.9'}))
attr('hint_broken', HINT, core.OctetString(b'x'))
IAS = '1.2.840.113549.1.9.10'
name = x509.Name.build({'country_name': 'PL', 'organization_name': 'Orvalis', 'common_name': 'CA testowe'})
attr('ias', IAS, cms.IssuerAndSerialNumber({'issuer': name, 'serial_number': 0x0a0b0c}))
attr('ias_broken', IAS, core.Integer(1))
FN = '1.2.616.1.113615.20.10.10.10'
attr('fn', FN, core.OctetString('umowa końcowa.pdf'.encode()))
attr('fn_broken', FN, core.Integer(1))
CTI = '1.2.840.113549.1.9.16.2.16'
class Cti(core.Sequence):
    _fields = [('id', core.ObjectIdentifier), ('q', core.Any, {'optional': True})]
for i, n in enumerate(['origin', 'receipt', 'delivery', 'sender', 'approval', 'creation'], 1):
    attr('cti_' + n, CTI, Cti({'id': '1.2.840.113549.1.9.16.6.%d' % i}))
attr('cti_unknown', CTI, Cti({'id': '1.2.840.113549.1.9.16.6.9'}))
class CtiQ(core.Sequence):
    _fields = [('id', core.ObjectIdentifier), ('q', core.Any)]
class CtiQs(core.SequenceOf):
    _child_spec = CtiQ
class CtiWithQ(core.Sequence):
    _fields = [('id', core.ObjectIdentifier), ('q', CtiQs)]
attr('cti_qualified', CTI, CtiWithQ({'id': '1.2.840.113549.1.9.16.6.1',
                                     'q': [{'id': '1.3.6.1.4.1.32473.8', 'q': core.Any.load(core.UTF8String('x').dump())}]}))
attr('cti_broken', CTI, core.Integer(1))
OTHER = '1.3.6.1.4.1.32473.1'
attr('other', OTHER, core.OctetString(b'\xca\xfe'), core.Null())
attr('other_empty', OTHER, core.Null())
attr('other_none', OTHER)
# a type that decodes but has no dotted text (its first arc not minimal)
print('other_nonminimal', wrap(0x30, bytes.fromhex('0603802a03') + wrap(0x31, core.Null().dump())).hex())
)PY";

// The attributes of the script by name.
const std::map<std::string, Bytes> &attributes() {
    // The script runs on the first call and its result is kept for the life of the process, so
    // later lookups cost no Python start. If the run throws, the static stays uninitialised and
    // the next call tries again.
    static const std::map<std::string, Bytes> built = [] {
        // The folder need live only until the end of this lambda: the script's output is already
        // held in the stream when it goes.
        TempDir dir;
        orvalis::test::writeFile(dir.file("attributes.py"), std::string(kAttributesScript));
        std::istringstream lines(runChecked({"/usr/bin/python3", dir.file("attributes.py").string()}));
        std::map<std::string, Bytes> out;
        // Names and hex contain no blanks, so reading by whitespace gives one pair per attribute.
        // For "md" the pair starts "md 3017": 11 bytes of OID and 12 of SET make 23, or 0x17. A
        // name printed twice would keep its last encoding.
        for (std::string name, hex; lines >> name >> hex;) out[name] = orvalis::test::fromHex(hex);
        return out;
    }();
    return built;
}

struct Description {
    // No kind in the tables is negative, so a call that leaves the kind unset shows as a mismatch
    // instead of passing for kind 0.
    int kind = -1;
    std::string text;
};

// Goes between the tests and the function under test, turning its two output parameters into one
// value.
Description describe(Attribute &attribute, int language) {
    Description d;
    // Zero is expected for undecodable values too: their failure is told in the text, not in the
    // return code. An ASSERT would not compile here, because the function returns a value.
    EXPECT_EQ(describeSignedAttribute(attribute, d.kind, d.text, language), 0);
    return d;
}

// For texts that do not depend on the language, such as digests, OIDs and times.
Texts same(const std::string &text) { return {text, text, text, text}; }

// Joins language by language: index i is the same language in both arrays, so every Texts must
// keep the order Polish, English, Ukrainian, Russian.
Texts joined(const Texts &a, const Texts &b) {
    Texts out;
    for (int i = 0; i < 4; ++i) out[i] = a[i] + b[i];
    return out;
}

// This overload and the next one let a plain string stand on either side, so an expected text can
// be built from left to right out of translated and fixed pieces.
Texts joined(const Texts &a, const std::string &b) { return joined(a, same(b)); }

Texts joined(const std::string &a, const Texts &b) { return joined(same(a), b); }

// Prefix for a simple value that carries another tag than the attribute calls for; the attribute's
// symbolic name follows it. For "md_int" the English text is "Invalid attribute format:
// SIGATTR_PKCS9_MESSAGE_DIGEST".
const Texts kInvalid = {"Nieprawidłowy format atrybutu: ", "Invalid attribute format: ",
                        "Неправильний формат атрибута (Invalid attribute format): ",
                        "Недопустимый формат атрибута (Invalid attribute format): "};
// Prefix for a value that is absent or does not decode. Texts are compared byte for byte, so
// blanks count: the Russian prefix ends at the colon and the name follows at once, while the other
// three have a blank between.
const Texts kReading = {"Błąd odczytu atrybutu: ", "Attribute reading error: ",
                        "Помилка читання атрибута (Attribute reading error): ",
                        "Ошибка чтения атрибута (Attribute reading error):"};
const Texts kCertDigest = {"Skrót certyfikatu: ", "Certificate digest: ", "Хеш сертифіката (Certificate digest): ",
                           "Хэш сертификата (Certificate digest):"};
// Used by two kinds of attribute: the second version of the signing certificate, where it comes
// before the certificate's digest, and the signature policy, where it stands between the OID and
// the hash.
const Texts kDigestAlgorithm = {"Algorytm skrótu: ", "Digest algorithm: ", "Алгоритм хешування (Digest algorithm): ",
                                "Алгоритм хеширования (Digest algorithm):"};
// The OID is put directly after this text. English has a blank after the colon and the other three
// have none, so the literals can't be evened out without changing what is expected.
const Texts kPolicy = {"Identyfikator polityki:", "Policy Identifier: ", "Ідентифікатор політики (Policy Identifier):",
                       "Идентификатор политики (Policy Identifier):"};
const Texts kDigest = {"Skrót: ", "Digest: ", "Ярлик (Digest): ", "Ярлык (Digest): "};
const Texts kQualifiers = {"Kwalifikatory polityki: ", "Policy qualifiers: ",
                           "Кваліфікатори політики(Policy qualifiers): ", "Квалификаторы политики(Policy qualifiers):"};
const Texts kUnknownQualifier = {"Nieznany kwalifikator polityki", "Unknown policy qualifier",
                                 "Невідомий кваліфікатор політики (Unknown policy qualifier)",
                                 "Неизвестный квалификатор политики (Unknown policy qualifier)"};
// The whole description of a policy attribute whose value is NULL; no OID or digest follows.
const Texts kImplied = {"Domniemana ( implied).", "Implied ", "Мається на увазі( implied).",
                        "Подразумевается( implied)."};
// Stands for a NULL value in an attribute of unknown type, written after the attribute's OID or
// after the text of the value before it.
const Texts kEmpty = {"Pusty", "Empty", "Порожній (Empty)", "Пустой (Empty)"};
const Texts kUnknownId = {"Nieznany identyfikator. OID: ", "Unknown identifier. OID: ",
                          "Невідомий ідентифікатор (Unknown identifier). OID: ",
                          "Неизвестный идентификатор (Unknown identifier). OID: "};
const Texts kFileName = {"Nazwa podpisanego pliku: ", "The name of the signed file: ",
                         "Підписане ім'я файлу (The name of the signed file): ",
                         "Имя подписанного файла (The name of the signed file): "};

// The part shared by all explicit policies, without qualifiers. The hash is fixed because every
// policy in the script uses the same eight bytes. For 1.3.6.1.4.1.32473.5 and SHA-512 the English
// result is "Policy Identifier: 1.3.6.1.4.1.32473.5", a tab, then "Digest algorithm: SHA-512.
// Digest: 0F1E2D3C4B5A6978 (HEX)".
Texts policyText(const std::string &oid, const std::string &digest) {
    return joined(joined(joined(joined(kPolicy, oid + "\t"), kDigestAlgorithm), digest + ". "),
                  joined(kDigest, "0F1E2D3C4B5A6978 (HEX)"));
}

// One expectation: the attribute's name in the script, the kind reported for it, and its text in
// each language.
struct Row {
    const char *attribute;
    int kind;
    Texts texts;
};

// Fills the caller's object and returns a reference to it, so the object must outlive the use of
// the result.
Attribute &parsed(const std::string &name, Attribute &attribute) {
    const auto it = attributes().find(name);
    // A name that the script doesn't print is a mistake in a test's table; the exception ends the
    // test there, before an empty attribute could be described.
    if (it == attributes().end()) throw std::runtime_error("no attribute " + name);
    // The whole encoding must be consumed, for "md" 25 bytes. This holds for the attributes with
    // broken values as well: reading the attribute does not decode its values, so their errors
    // come up when it is described.
    EXPECT_EQ(attribute.readFrom(it->second, 0), static_cast<int>(it->second.size())) << name;
    return attribute;
}

// Checks one row in the four languages. Both test tables end here, so well-formed and broken
// attributes are held to the same rules.
void checkRow(const Row &row) {
    Attribute attribute;
    parsed(row.attribute, attribute);
    // The attribute is read once and described four times, so a description that changed the
    // attribute would spoil the languages after it.
    for (int language = 0; language < 4; ++language) {
        const Description d = describe(attribute, language);
        EXPECT_EQ(d.kind, row.kind) << row.attribute;
        EXPECT_EQ(d.text, row.texts[language]) << row.attribute << " in language " << language;
    }
}

// Where an attribute has several values, the rows show which of them counts. "sp_two" gets the
// text of its second policy, and "sp_implied_then_broken" keeps the implied text although an
// INTEGER follows the NULL. An attribute of unknown type shows all its values with nothing between
// them: CA FE and a NULL read "CAFE (HEX)Empty" in English.
TEST(SignedAttributeText, EveryKindInFourLanguages) {
    const std::string h20 = "0102030405060708090A0B0C0D0E0F1011121314";
    // The 48 bytes from D0 to FF, as long as a SHA-384 digest. The attribute carrying them names
    // that algorithm, so the text starts with it.
    const std::string h48 =
        "D0D1D2D3D4D5D6D7D8D9DADBDCDDDEDFE0E1E2E3E4E5E6E7E8E9EAEBECEDEEEFF0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF";
    // The 32 bytes from 40 to 5F. Their attribute carries no algorithm, yet the expected text
    // names SHA-256.
    const std::string h32 = "404142434445464748494A4B4C4D4E4F505152535455565758595A5B5C5D5E5F";
    // Some values change form on the way. The two-digit year of UTCTime 991231080501Z is read as
    // 1999, since years from 50 on belong to the twentieth century. The sequence number 0x1234 is
    // shown as its bytes, "1234 (HEX)", not as a decimal number, and the issuer's name is written
    // with CN first and C last.
    const Row rows[] = {
        {"md", 1, same("00A1B2C3D4E5F6FF")},
        {"ct_data", 2, {"Dane (data)", "Data", "Дані (Data)", "Данные(Data)"}},
        {"ct_signed",
         2,
         {"Podpisane dane ( signed data)", "Signed data", "Підписані дані ( signed data)",
          "Подписанные данные ( signed data)"}},
        {"ct_encrypted",
         2,
         {"Zaszyfrowane dane ( encrypted data)", "Encrypted data", "Зашифровані дані ( encrypted data)",
          "Зашифрованные данные ( encrypted data)"}},
        {"ct_enveloped", 2, same("Enveloped data")},
        {"ct_digested", 2, same("Digested Data")},
        {"ct_other", 2, same("1.2.840.113549.1.9.16.1.4")},
        {"st_general", 3, same("2024.01.31 23:59:59")},
        {"st_utc", 3, same("1999.12.31 08:05:01")},
        {"sc", 4, joined(kCertDigest, h20 + " (HEX)")},
        {"sc2", 4, joined(joined(kDigestAlgorithm, "SHA-384 "), joined(kCertDigest, h48 + " (HEX)"))},
        {"sc2_default", 4, joined(joined(kDigestAlgorithm, "SHA-256 "), joined(kCertDigest, h32 + " (HEX)"))},
        {"sp",
         5,
         joined(joined(policyText("1.2.616.1.113527.2.4.1.1", "SHA-256"), "\r\n\t"),
                joined(kQualifiers, "\t\tURI: https://example.test/polityka.pdf"))},
        {"sp_unknown_qualifier",
         5,
         joined(joined(joined(policyText("1.3.6.1.4.1.32473.5", "SHA-1"), "\r\n\t"), kQualifiers),
                joined("\t\t", kUnknownQualifier))},
        {"sp_plain", 5, policyText("1.3.6.1.4.1.32473.5", "SHA-512")},
        {"sp_implied", 5, kImplied},
        {"sp_implied_then_broken", 5, kImplied},
        {"sp_two", 5, policyText("1.3.6.1.4.1.32473.7", "SHA-256")},
        {"nonce", 6, same("DEADBEEF (HEX)")},
        {"seq", 7, same("1234 (HEX)")},
        {"hint", 10, same("OID 1.2.840.113549.1.7.1: Umowa kupna-sprzedaży")},
        {"hint_bare", 10, same("OID 1.3.6.1.4.1.32473.9")},
        {"ias", 11, same("DN: CN=CA testowe,O=Orvalis,C=PL. SN: 0A0B0C (HEX)")},
        {"fn", 12, joined(kFileName, "umowa końcowa.pdf")},
        {"cti_origin",
         13,
         {"Potwierdzenie pochodzenia (Proof of origin)", "Proof of origin", "Доказ походження (Proof of origin)",
          "Доказательство происхождения (Proof of origin)"}},
        {"cti_receipt",
         13,
         {"Potwierdzenie otrzymania (Proof of receipt)", "Proof of receipt", "Доказ отримання (Proof of receipt)",
          "Подтверждение получения (Proof of receipt)"}},
        {"cti_delivery",
         13,
         {"Potwierdzenie dostarczenia (Proof of delivery)", "Proof of delivery", "Доказ доставки (Proof of delivery)",
          "Подтверждение доставки (Proof of delivery)"}},
        {"cti_sender",
         13,
         {"Potwierdzenie wysłania/nadania (Proof of sender)", "Proof of sender", "Доказ відправки (Proof of sender)",
          "Подтверждение отправки (Proof of sender)"}},
        {"cti_approval",
         13,
         {"Formalne zatwierdzenie (Proof of aproval)", "Proof of aproval", "Доказ схвалення (Proof of aproval)",
          "Доказательство утверждения (Proof of aproval)"}},
        {"cti_creation",
         13,
         {"Potwierdzenie utworzenia (Proof of creation)", "Proof of creation", "Доказ створення (Proof of creation)",
          "Доказательство создания (Proof of creation)"}},
        {"cti_unknown", 13, joined(kUnknownId, "1.2.840.113549.1.9.16.6.9")},
        {"cti_qualified",
         13,
         {"Potwierdzenie pochodzenia (Proof of origin)", "Proof of origin", "Доказ походження (Proof of origin)",
          "Доказательство происхождения (Proof of origin)"}},
        {"other", 0, joined("OID 1.3.6.1.4.1.32473.1: CAFE (HEX)", kEmpty)},
        {"other_empty", 0, joined("OID 1.3.6.1.4.1.32473.1: ", kEmpty)},
        {"other_none", 0, same("OID 1.3.6.1.4.1.32473.1: ")},
    };
    for (const Row &row : rows) checkRow(row);
}

// The simple types tell a wrong tag from a damaged value: an INTEGER as digest has an invalid
// format, while no value at all is a reading error. The structured attributes and the file name
// give the reading error even for a plain wrong type, such as the INTEGER in "sc_broken".
TEST(SignedAttributeText, WrongTagsAndUndecodableValuesNameTheAttribute) {
    // Ways in which the values are damaged: 06 01 80 is an OID whose one byte announces another
    // that isn't there, 06 03 80 2A 03 starts with a padding byte that DER forbids, 02 00 is an
    // INTEGER without content, and 99123123xx01Z has letters for its minutes.
    const struct {
        const char *attribute;
        int kind;
        // A reference is enough, because it binds to the constants above, which outlive the table.
        const Texts &prefix;
        const char *name;
    } rows[] = {
        {"md_int", 1, kInvalid, "SIGATTR_PKCS9_MESSAGE_DIGEST"},
        {"md_none", 1, kReading, "SIGATTR_PKCS9_MESSAGE_DIGEST"},
        {"ct_octets", 2, kInvalid, "SIGATTR_PKCS9_CONTENT_TYPE"},
        {"ct_broken", 2, kReading, "SIGATTR_PKCS9_CONTENT_TYPE"},
        {"ct_nonminimal", 2, kReading, "SIGATTR_PKCS9_CONTENT_TYPE"},
        {"st_octets", 3, kInvalid, "SIGATTR_PKCS9_SIGNING_TIME"},
        {"st_broken", 3, kReading, "SIGATTR_PKCS9_SIGNING_TIME"},
        {"sc_broken", 4, kReading, "SIGATTR_PKCS9_SIGNING_CERTIFICATE"},
        {"sp_broken", 5, kReading, "SIGATTR_ETSI_SIG_POLICY_ID"},
        {"sp_then_broken", 5, kReading, "SIGATTR_ETSI_SIG_POLICY_ID"},
        {"nonce_int", 6, kInvalid, "SIGATTR_PKCS9_RANDOM_NONCE"},
        {"seq_octets", 7, kInvalid, "SIGATTR_PKCS9_SEQUENCE_NUMBER"},
        {"seq_broken", 7, kReading, "SIGATTR_PKCS9_SEQUENCE_NUMBER"},
        {"hint_broken", 10, kReading, "SIGATTR_PKCS9_CONTENT_HINT"},
        {"ias_broken", 11, kReading, "SIGATTR_PKCS9_ISSUER_AND_SERIAL_NUMBER"},
        {"fn_broken", 12, kReading, ""},
        {"cti_broken", 13, kReading, "SIGATTR_PKCS9_COMMITMENT_TYPE_INDICATION"},
        {"other_nonminimal", 0, kReading, ""},
    };
    // The symbolic name is the same in every language, so one string is joined to the four
    // prefixes.
    for (const auto &row : rows) checkRow({row.attribute, row.kind, joined(row.prefix, row.name)});
}

// Valid languages are 0 to 3. The values below the range, just past it and far past it must all
// act as language 0 and must not index outside the table of texts.
TEST(SignedAttributeText, LanguagesOutsideTheTableGetPolish) {
    Attribute attribute;
    parsed("ct_data", attribute);
    for (const int language : {-1, 4, 100}) EXPECT_EQ(describe(attribute, language).text, "Dane (data)") << language;
}

// ---- what openssl signs ----

std::string upper(std::string text) {
    // The parameter is unsigned because toupper is defined for the values of unsigned char and
    // EOF; a plain char above 0x7F could arrive negative.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// The SHA-256 of a file by `openssl dgst`, upper-case hexadecimal.
std::string opensslSha256(const std::filesystem::path &file) {
    // With -r openssl prints the digest first, then a blank and the file's name, so the text up to
    // the first blank is the digest.
    const std::string out = runChecked({"openssl", "dgst", "-sha256", "-r", file.string()});
    return upper(out.substr(0, out.find(' ')));
}

// Compares the texts with digests that openssl computes from the same files. Nothing expected here
// is copied from the signature itself, except the signing time, of which just the form is checked.
TEST(SignedAttributeText, TheAttributesOfAnOpensslCadesSignature) {
    TempDir dir;
    const auto key = orvalis::test::opensslGenKey(dir.path(), "signer", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
    const orvalis::test::OpensslCert cert = orvalis::test::opensslSelfSigned(dir.path(), "signer", key, {});
    orvalis::test::writeFile(dir.file("cert.der"), cert.der);
    orvalis::test::writeFile(dir.file("content.txt"), std::string("Umowa do podpisu\n"));
    // Each option matters to the checks below. -binary keeps the content as it is; without it the
    // line end would be changed to CR LF and the digest would differ from that of the file.
    // -nosmimecap leaves out an attribute that would be a fifth one, and -cades adds the signing
    // certificate.
    runChecked({"openssl", "cms", "-sign", "-cades", "-nosmimecap", "-binary", "-md", "sha256", "-in", dir.file("content.txt").string(),
                "-signer", cert.certPem.string(), "-inkey", key.string(), "-outform", "DER", "-out",
                dir.file("signed.der").string()});
    const Bytes signature = orvalis::test::readFileBytes(dir.file("signed.der"));
    ContentInfo<SignedData> info;
    // ASSERT, as nothing below makes sense on a structure that was read in part.
    ASSERT_EQ(info.readFrom(signature, 0), static_cast<int>(signature.size()));
    SignerInfo *signer = info.content.inner.signerInfos.GetHead();
    ASSERT_NE(signer, nullptr);

    // Keyed by kind, because the order of the attributes in the signature is not fixed here. Two
    // attributes of one kind would share an entry and fail the count below.
    std::map<int, Texts> byKind;
    // GetNext returns the element at pos and moves pos on; after the last element pos is null and
    // the loop ends.
    for (ListPosition pos = signer->signedAttrs.GetHeadPosition(); pos;) {
        Attribute *attribute = signer->signedAttrs.GetNext(pos);
        Texts texts;
        int kind = -1;
        for (int language = 0; language < 4; ++language) {
            const Description d = describe(*attribute, language);
            kind = d.kind;
            texts[language] = d.text;
        }
        byKind[kind] = texts;
    }
    // Checked before the lookups, since operator[] would quietly add an empty entry for a kind
    // that is absent.
    ASSERT_EQ(byKind.size(), 4u);  // content type, signing time, digest, signing certificate V2
    EXPECT_EQ(byKind[2], (Texts{"Dane (data)", "Data", "Дані (Data)", "Данные(Data)"}));
    // The message digest attribute holds the hash of the content, so it must equal the hash of the
    // file that was signed.
    EXPECT_EQ(byKind[1], same(opensslSha256(dir.file("content.txt"))));
    EXPECT_EQ(byKind[4],
              joined(joined(kDigestAlgorithm, "SHA-256 "), joined(kCertDigest, opensslSha256(dir.file("cert.der")) + " (HEX)")));
    // "YYYY.MM.DD hh:mm:ss", the same in every language.
    const std::string pattern = "dddd.dd.dd dd:dd:dd";
    // The reference stays good through the lookups that follow: inserting into a std::map does not
    // move its elements.
    const std::string &time = byKind[3][0];
    EXPECT_EQ(byKind[3], same(time));
    // The loop below indexes the time by the pattern's positions, so the lengths must agree first.
    ASSERT_EQ(time.size(), pattern.size()) << time;
    // The moment of signing isn't known in advance, so a 'd' accepts any digit and the other
    // characters must match exactly.
    for (std::size_t i = 0; i < pattern.size(); ++i)
        EXPECT_TRUE(pattern[i] == 'd' ? std::isdigit(static_cast<unsigned char>(time[i])) != 0 : time[i] == pattern[i])
            << time;
}

}  // namespace
