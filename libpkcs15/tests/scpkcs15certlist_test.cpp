// The certificate list on a card: attributes from the record or from the
// certificate (checked against openssl's view of certificates it made),
// certificate files that hold no DER, trust, changes written back, new
// certificate files.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "libpkcs15/scpkcs15certlist.h"
#include "pkcs15_list_card.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using nlohmann::json;
using orvalis::test::runChecked;
using pkcs15test::Bytes;
using pkcs15test::cat;
using pkcs15test::fromHex;
using pkcs15test::ListCard;
using pkcs15test::odfRecord;
using pkcs15test::readAttribute;
using pkcs15test::toHex;

// The file id is the last pair of the path in the ODF record: 3f0050154404 ends in 4404. The
// constant and the path string passed to odfRecord have to change together.
constexpr std::uint16_t kCdf = 0x4404;
constexpr std::uint16_t kTrustedCdf = 0x4405;

// Built from the byte range and not from a C string, so zero bytes inside a modulus survive on the
// way to a command's input.
std::string text(const Bytes &bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// What openssl says of a certificate it made.
struct OpensslView {
    // The members serial, issuer and subject are whole DER elements with tag and length, as the
    // list returns them. In contrast, keyHash and subjectKeyId are bare bytes without any header.
    Bytes der, serial, issuer, subject, keyHash, rsaPublicKey, subjectKeyId;
};

// Collects the expected values by running openssl on the PEM file, so that they do not depend on
// the library under test. It works for an RSA certificate only: the modulus and the PKCS#1 key are
// requested without a check of the key type, and the certificate must carry a subjectKeyIdentifier
// extension.
OpensslView opensslView(const orvalis::test::OpensslCert &cert)
{
    OpensslView view;
    const std::string pem = cert.certPem.string();
    const std::string derText = runChecked({"openssl", "x509", "-in", pem, "-outform", "DER"});
    view.der = Bytes(derText.begin(), derText.end());
    // The TBSCertificate's members at depth 2: version, serial, algorithm, issuer, validity, subject.
    const std::string parsed = runChecked({"openssl", "asn1parse", "-inform", "DER"}, derText);
    // Depth 0 is the Certificate and depth 1 its three parts. The members of the signature
    // algorithm are at depth 2 as well, but they follow the whole TBSCertificate, so the indexes
    // used below are not shifted by them.
    std::vector<Bytes> members;
    std::istringstream lines(parsed);
    for (std::string l; std::getline(lines, l);) {
        unsigned long at = 0, depth = 0, header = 0, length = 0;
        // A line such as "8:d=2 hl=2 l=3" gives offset 8, a header of 2 bytes and 3 bytes of
        // content, so bytes 8 to 12 are copied, header included. Lines that do not yield all four
        // numbers are skipped.
        if (std::sscanf(l.c_str(), " %lu:d=%lu hl=%lu l=%lu", &at, &depth, &header, &length) == 4 && depth == 2)
            members.emplace_back(view.der.begin() + at, view.der.begin() + at + header + length);
    }
    // This check does not stop the function; it puts the parsed text in the report. With too few
    // members the at() calls below throw instead of reading past the end. The indexes count the
    // version as member 0, so the certificate has to state its version explicitly.
    EXPECT_GE(members.size(), 6u) << parsed;
    view.serial = members.at(1);
    view.issuer = members.at(3);
    view.subject = members.at(5);
    const std::string modulus = runChecked({"openssl", "x509", "-in", pem, "-noout", "-modulus"});
    // The output has the form "Modulus=AB12" and a line end. There equals is 7 and the last
    // character that is no line end is at 11, so 11 - 7 = 4 hex digits are taken.
    const std::size_t equals = modulus.find('=');
    const Bytes n = fromHex(modulus.substr(equals + 1, modulus.find_last_not_of("\r\n") - equals));
    // The hash covers the bare modulus bytes, without the 00 that a DER INTEGER puts before a
    // number whose top bit is set. Hashing the INTEGER's content instead would give a different
    // key hash.
    const std::string hash = runChecked({"openssl", "dgst", "-sha1", "-binary"}, text(n));
    view.keyHash = Bytes(hash.begin(), hash.end());
    // The PEM text printed here wraps the key in a SubjectPublicKeyInfo. The next command strips
    // that wrapper and leaves the PKCS#1 SEQUENCE of modulus and exponent, which is the form
    // expected of the public key attribute.
    const std::string spki = runChecked({"openssl", "x509", "-in", pem, "-noout", "-pubkey"});
    const std::string pkcs1 =
        runChecked({"openssl", "rsa", "-pubin", "-RSAPublicKey_out", "-outform", "DER"}, spki);
    view.rsaPublicKey = Bytes(pkcs1.begin(), pkcs1.end());
    const std::string ski = runChecked({"openssl", "x509", "-in", pem, "-noout", "-ext", "subjectKeyIdentifier"});
    // The first line of the output is a heading whose letters include hex digits such as d and e,
    // so collecting starts after the first line end. On the rest, colons and spaces fall away and
    // only the digits of the identifier remain.
    std::string hex;
    for (char c : ski.substr(ski.find('\n') + 1))
        if (std::isxdigit(static_cast<unsigned char>(c)))
            hex += c;
    view.subjectKeyId = fromHex(hex);
    return view;
}

// Key generation is slow, so one RSA and one EC certificate are made together and shared. The
// files are generated in dir, which is kept as a member so that the directory object lives as long
// as the paths that refer to it.
struct Certificates {
    Certificates()
    {
        rsaKey = orvalis::test::opensslGenKey(dir.path(), "rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
        rsa = orvalis::test::opensslSelfSigned(dir.path(), "rsa", rsaKey, {});
        const auto ecKey =
            orvalis::test::opensslGenKey(dir.path(), "ec", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        ec = orvalis::test::opensslSelfSigned(dir.path(), "ec", ecKey, {});
    }
    orvalis::test::TempDir dir;
    std::filesystem::path rsaKey;
    orvalis::test::OpensslCert rsa, ec;
};

// The static is built on the first call and reused by later ones in the same process. It is const
// because the tests share it: a change made by one would reach the others.
const Certificates &certificates()
{
    static const Certificates made;
    return made;
}

// A certificate record: its value in the file `path`, or (`direct`) the certificate itself.
std::unique_ptr<ASNPkcs15X509CertificateObject> certRecord(const std::string &label, const std::string &path,
                                                           const Bytes *direct = nullptr)
{
    // The encoder is always given a path, so a record for a direct certificate starts out with
    // 3f00 as a filler. That path disappears when the other form is chosen below.
    json value = {{"indirect", {{"path", path.empty() ? "3f00" : path}}}};
    const Bytes der = pkcs15test::pyEncode(
        "X509CertificateObject", {{"commonObjectAttributes", {{"label", label}, {"authId", "01"}}},
                                  {"classAttributes", {{"iD", "45"}}},
                                  {"typeAttributes", {{"value", value}}}});
    // Encoding first and then reading back gives a record in the state of one read from a card,
    // with its presence flags set by the decoder. Members that a test adds afterwards need their
    // flag set by hand.
    auto record = std::make_unique<ASNPkcs15X509CertificateObject>();
    EXPECT_GT(pkcs15test::readAll(*record, der), 0);
    if (direct != nullptr) {
        ASNany certificate(TAG_SEQUENCE);
        // The certificate is parsed only to separate its header from its content. The direct form
        // receives the content octets without the SEQUENCE tag and length, yet a later read of the
        // value has to return the complete certificate DER.
        EXPECT_GT(certificate.readFrom(direct->data(), static_cast<int>(direct->size()), 0), 0);
        ASNPkcs15ObjectValue<ASNany> &value = record->typeAttributes.value;
        value.setChosen(&value.direct);
        EXPECT_EQ(value.direct.setContent(certificate.contentData(), certificate.contentLen), 1);
    }
    return record;
}

Bytes der(ASNobject &object)
{
    return asntest::encoded(object);
}

// Two records point to the same certificate file. One has no subject, the other has a subject that
// is present but empty (3000). Both have to fall back to the certificate, so each goes through the
// same table of expected values.
TEST(CertificateList, AttributesTakenFromTheCertificateMatchOpenssl)
{
    const OpensslView view = opensslView(certificates().rsa);
    auto placeholder = certRecord("Zastępczy podmiot", "3f0050154501");
    ASSERT_GT(pkcs15test::readAll(placeholder->typeAttributes.subject, fromHex("3000")), 0);
    // The optional member is written by the encoder only with its flag set. Without this line the
    // second record would be the same case as the first, apart from its label.
    placeholder->typeAttributes.wasSubject = true;
    auto plain = certRecord("Podpis", "3f0050154501");
    ListCard card;
    card.put(0x4501, view.der);
    card.put(kCdf, cat({der(*plain), der(*placeholder)}));
    card.load(odfRecord("certificates", "3f0050154404"));
    // In the ODF the tag [4], byte A4, marks an entry for certificates. The list is looked up by
    // that tag and not by the directory's file id.
    auto &list = card.list<SCPkcs15CertificateList>(0xA4);

    for (int index : {0, 1}) {
        SCOPED_TRACE(index == 0 ? "no subject in the record" : "empty subject in the record");
        ASNobject *record = card.record(list, index);
        // Two of the ids, 0xFF000006 and 0xFF000080, are other ways to ask for the subject and the
        // key hash, so they share the expected values of the named constants.
        struct Case {
            std::uint32_t id;
            Bytes expected;
        } cases[] = {
            {SC_PKCS15_ATTR_CERT_VALUE, view.der},     {SC_PKCS15_ATTR_CERT_SUBJECT, view.subject},
            {0xFF000006, view.subject},                {SC_PKCS15_ATTR_CERT_ISSUER, view.issuer},
            {SC_PKCS15_ATTR_CERT_SERIAL, view.serial}, {SC_PKCS15_ATTR_CERT_KEY_HASH, view.keyHash},
            {0xFF000080, view.keyHash},                {SC_PKCS15_ATTR_CERT_PUBLIC_KEY, view.rsaPublicKey},
            {SC_PKCS15_ATTR_CERT_SUBJECT_KEY_ID, view.subjectKeyId},
        };
        for (const Case &c : cases) {
            Bytes got;
            EXPECT_EQ(readAttribute(list, record, c.id, got), SC_OK) << std::hex << c.id;
            EXPECT_EQ(toHex(got), toHex(c.expected)) << std::hex << c.id;
        }
        Bytes got;
        EXPECT_EQ(readAttribute(list, record, 1, got), SC_OK);
        EXPECT_EQ(toHex(got), "01000200");
        // Three refusals are told apart from here on: an attribute that is known but has no value
        // here, an id the list does not support, and an id that is invalid. The certificate's hash
        // belongs to the first kind: it is not computed from the file, though the key hash is.
        EXPECT_EQ(readAttribute(list, record, SC_PKCS15_ATTR_CERT_HASH, got), SC_E_PKCS15_ATTR_NOT_FOUND);
        EXPECT_EQ(readAttribute(list, record, SC_PKCS15_ATTR_CERT_IDENTIFIERS, got), SC_E_PKCS15_ATTR_NOT_FOUND);
        EXPECT_EQ(readAttribute(list, record, 0x207, got), SC_E_PKCS15_UNSUPPORTED_ATTR);
        EXPECT_EQ(readAttribute(list, record, 0x01000205, got), SC_E_PKCS15_UNSUPPORTED_ATTR);
        EXPECT_EQ(readAttribute(list, record, 0xFF000003, got), SC_E_PKCS15_INVALID_ATTR);
        // The certificate file's object: the record's path below the list's
        // directory, the list's card and application, the PIN that guards the list.
        SCPkcs15PathObjectInfo *object = nullptr;
        ASSERT_EQ(list.GetValueObject(record, &object, false), SC_OK);
        ASSERT_NE(object, nullptr);
        const std::uint16_t file[] = {0x3F00, 0x5015, 0x4501};
        EXPECT_TRUE(object->GetPath().IsEqual(file, 3));
        // The application path is the first two ids of the same array, 3F00/5015, without the
        // certificate file itself.
        EXPECT_TRUE(object->GetAppPath().IsEqual(file, 2));
        EXPECT_EQ(object->GetCard(), list.GetCard());
        EXPECT_EQ(object->GetPkcs15App(), list.GetPkcs15App());
        // Checked before the comparison, because two null pointers would be equal and the next
        // line would pass without any PIN object.
        EXPECT_NE(object->GetAuthObject(), nullptr);
        EXPECT_EQ(object->GetAuthObject(), list.GetAuthObject());
    }
}

// Four records share one directory: members set in the record, a certificate held in the record, a
// path to a missing file, and a file with other bytes. Their order in the cat call below fixes the
// indexes 0 to 3 used in the checks.
TEST(CertificateList, RecordMembersWinAndTheCertificateValueHasItsForms)
{
    const Certificates &made = certificates();
    const OpensslView rsa = opensslView(made.rsa);
    auto named = certRecord("Inny podmiot", "3f0050154501");
    ASSERT_GT(pkcs15test::readAll(named->typeAttributes.subject, rsa.issuer), 0);
    named->typeAttributes.wasSubject = true;
    // The certificate has its own serial number, so a result of 7 can only come from the record.
    // As a DER INTEGER it is 02 01 07: tag, length 1, value 7.
    named->typeAttributes.serialNumber.setUint64(7);
    named->typeAttributes.wasSerialNumber = true;
    auto direct = certRecord("W rekordzie", "", &made.ec.der);
    // No file is put at 4599, which makes this the record whose certificate cannot be read.
    auto missing = certRecord("Bez pliku", "3f0050154599");
    auto raw = certRecord("Nie DER", "3f0050154502");
    const Bytes notDer = fromHex("0102030405ff");
    ListCard card;
    card.put(0x4501, rsa.der);
    card.put(0x4502, notDer);
    card.put(kCdf, cat({der(*named), der(*direct), der(*missing), der(*raw)}));
    card.load(odfRecord("certificates", "3f0050154404"));
    auto &list = card.list<SCPkcs15CertificateList>(0xA4);

    Bytes got;
    ASSERT_EQ(readAttribute(list, card.record(list, 0), SC_PKCS15_ATTR_CERT_SUBJECT, got), SC_OK);
    EXPECT_EQ(toHex(got), toHex(rsa.issuer));
    ASSERT_EQ(readAttribute(list, card.record(list, 0), SC_PKCS15_ATTR_CERT_SERIAL, got), SC_OK);
    EXPECT_EQ(toHex(got), "020107");

    // A certificate held in the record: its DER; an EC key has no key hash (empty, found).
    SCPkcs15ObjectAttribute value(0xFF000002);
    // Called directly and not through readAttribute because the type of the answer matters too:
    // asked for as 0xFF000002, the value comes back under SC_PKCS15_ATTR_CERT_VALUE.
    ASSERT_EQ(list.GetAttribute(card.record(list, 1), &value), SC_OK);
    EXPECT_EQ(value.GetType(), static_cast<std::int32_t>(SC_PKCS15_ATTR_CERT_VALUE));
    EXPECT_EQ(toHex(pkcs15test::valueOf(value)), toHex(made.ec.der));
    ASSERT_EQ(readAttribute(list, card.record(list, 1), SC_PKCS15_ATTR_CERT_KEY_HASH, got), SC_OK);
    EXPECT_TRUE(got.empty());

    // A missing file: an empty value; nothing to take a subject from.
    ASSERT_EQ(readAttribute(list, card.record(list, 2), SC_PKCS15_ATTR_CERT_VALUE, got), SC_OK);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(readAttribute(list, card.record(list, 2), SC_PKCS15_ATTR_CERT_SUBJECT, got),
              SC_E_PKCS15_ATTR_NOT_FOUND);

    // Bytes that are no DER element are answered and written back as they are.
    ASSERT_EQ(readAttribute(list, card.record(list, 3), SC_PKCS15_ATTR_CERT_VALUE, got), SC_OK);
    EXPECT_EQ(toHex(got), toHex(notDer));
    SCPkcs15PathObjectInfo *object = nullptr;
    ASSERT_EQ(list.GetValueObject(card.record(list, 3), &object, false), SC_OK);
    ASSERT_NE(object, nullptr);
    // The cast relies on this list using SCPkcs15X509CertificateObject for its value objects.
    // Unparsed content is a normal state of that object: Encode still returns the 6 bytes of the
    // file.
    EXPECT_FALSE(static_cast<SCPkcs15X509CertificateObject *>(object)->IsParsed());
    MemFile encoded;
    EXPECT_EQ(object->Encode(encoded), static_cast<ScStatus>(notDer.size()));
    EXPECT_EQ(toHex(Bytes(encoded.GetPointer(0), encoded.GetPointer(0) + encoded.GetSize())), toHex(notDer));
    EXPECT_EQ(readAttribute(list, card.record(list, 3), SC_PKCS15_ATTR_CERT_SUBJECT, got),
              SC_E_PKCS15_ATTR_NOT_FOUND);
}

// Trust has two sources: the flag in the record, or membership in the trusted directory. The same
// record without a flag answers 00 in the A4 list and ff in the A5 list. No certificate file is
// put on the card, so the answers do not depend on one.
TEST(CertificateList, TrustFromTheRecordOrTheTrustedDirectory)
{
    auto plain = certRecord("CA", "3f0050154501");
    auto trusting = certRecord("Zaufany", "3f0050154501");
    // Both the value and its presence flag are set; the flag is what makes the encoder write the
    // optional member.
    trusting->classAttributes.implicitTrust.set(true);
    trusting->classAttributes.wasImplicitTrust = true;
    ListCard card;
    card.put(kCdf, cat({der(*plain), der(*trusting)}));
    card.put(kTrustedCdf, der(*plain));
    card.load(cat({odfRecord("certificates", "3f0050154404"), odfRecord("trustedCertificates", "3f0050154405")}));
    auto &list = card.list<SCPkcs15CertificateList>(0xA4);
    auto &trusted = card.list<SCPkcs15CertificateList>(0xA5);
    struct Case {
        SCPkcs15CertificateList &list;
        int index;
        const char *expected;
    } cases[] = {{list, 0, "00"}, {list, 1, "ff"}, {trusted, 0, "ff"}};
    for (const Case &c : cases) {
        Bytes got;
        ASSERT_EQ(readAttribute(c.list, card.record(c.list, c.index), SC_PKCS15_ATTR_CERT_IMPLICIT_TRUST, got),
                  SC_OK);
        EXPECT_EQ(toHex(got), c.expected);
        // Authority stays 00 in all three cases: neither kind of trust turns a certificate into an
        // authority, and neither does the label CA.
        ASSERT_EQ(readAttribute(c.list, card.record(c.list, c.index), SC_PKCS15_ATTR_CERT_AUTHORITY, got), SC_OK);
        EXPECT_EQ(toHex(got), "00");
    }
}

TEST(CertificateList, ChangesReachTheCardAndANewCertificateGetsAFreeFile)
{
    const Certificates &made = certificates();
    const OpensslView rsa = opensslView(made.rsa);
    ListCard card;
    // With 9000 and 9001 taken, the new certificate has to land in 9002, which the checks after
    // the save rely on.
    card.put(0x9000, {0x30, 0x00});
    card.put(0x9001, {0x30, 0x00});
    card.put(kCdf, der(*certRecord("Stary", "3f0050154501")));
    card.load(odfRecord("certificates", "3f0050154404"));
    auto &list = card.list<SCPkcs15CertificateList>(0xA4);

    ASNobject *created = nullptr;
    // An unknown class is refused with its own status. The same pointer is then used for the call
    // that succeeds.
    EXPECT_EQ(list.NewRecord(&created, 0x00010100), SC_E_PKCS15_UNSUPPORTED_TYPE);
    ASSERT_EQ(list.NewRecord(&created, SC_PKCS15_CLASS_X509_CERTIFICATE), SC_OK);
    // The file is chosen before any attribute is set. Its content arrives with the certificate
    // value and reaches the card in SaveObject.
    ASSERT_EQ(list.PrepareNewFile(created, 0, 0x0011, card.app->GetSecurityReferences()), SC_OK);
    SCPkcs15ObjectAttribute value(SC_PKCS15_ATTR_CERT_VALUE);
    ASSERT_TRUE(value.SetValue(made.ec.der.data(), static_cast<std::uint32_t>(made.ec.der.size())));
    ASSERT_EQ(list.SetAttribute(&value, created), SC_OK);
    // An issuer is stored as [0] and read back as a Name.
    SCPkcs15ObjectAttribute issuer(SC_PKCS15_ATTR_CERT_ISSUER);
    ASSERT_TRUE(issuer.SetValue(rsa.issuer.data(), static_cast<std::uint32_t>(rsa.issuer.size())));
    ASSERT_EQ(list.SetAttribute(&issuer, created), SC_OK);
    SCPkcs15ObjectAttribute notAName(SC_PKCS15_ATTR_CERT_ISSUER);
    // A serial number is well-formed DER but an INTEGER, not the SEQUENCE that a Name is, so it is
    // refused. The issuer set before must survive the refusal, as the last read of this test
    // shows.
    ASSERT_TRUE(notAName.SetValue(rsa.serial.data(), static_cast<std::uint32_t>(rsa.serial.size())));
    EXPECT_EQ(list.SetAttribute(&notAName, created), SC_E_PKCS15_INVALID_ATTR_VALUE);
    SCPkcs15ObjectAttribute authority(SC_PKCS15_ATTR_CERT_AUTHORITY);
    ASSERT_TRUE(authority.SetBool(true));
    ASSERT_EQ(list.SetAttribute(&authority, created), SC_OK);
    SCPkcs15ObjectAttribute label(SC_PKCS15_ATTR_LABEL);
    ASSERT_TRUE(label.SetValue("Nowy", 4));
    ASSERT_EQ(list.SetAttribute(&label, created), SC_OK);
    ASSERT_EQ(list.SaveObject(created), SC_OK);

    // One SaveObject call has two effects, the certificate in its own file and the record in the
    // directory. The directory is checked next.
    EXPECT_EQ(toHex(card.get(0x9002)), toHex(made.ec.der));
    const Bytes cdf = card.get(kCdf);
    ASNPkcs15X509CertificateObject first;
    ASSERT_GT(first.readFrom(cdf.data(), static_cast<int>(cdf.size()), 0), 0);
    ASNPkcs15X509CertificateObject saved;
    // The old record stays in front and the new one follows directly. The encoded length of the
    // first is therefore the offset at which the second begins.
    const std::size_t rest = static_cast<std::size_t>(first.encodedLength());
    ASSERT_GT(pkcs15test::readAll(saved, Bytes(cdf.begin() + static_cast<std::ptrdiff_t>(rest), cdf.end())), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(saved.commonObjectAttributes.label.valueData()),
                          static_cast<std::size_t>(saved.commonObjectAttributes.label.length)),
              "Nowy");
    EXPECT_TRUE(saved.classAttributes.wasAuthority);
    const std::uint16_t newFile[] = {0x3F00, 0x5015, 0x9002};
    ASNPkcs15Path expectedPath;
    ASSERT_TRUE(expectedPath.set(newFile, 3, 0, 0));
    EXPECT_TRUE(SCPkcs15PathObjectInfo::SamePath(saved.typeAttributes.value.indirect, expectedPath));
    // The issuer is written as [0] around the Name.
    Bytes tagged = cat({{0xA0, static_cast<std::uint8_t>(rsa.issuer.size())}, rsa.issuer});
    // The tagged bytes use a single length byte, which is correct DER only for a Name shorter than
    // 128 bytes. A longer issuer would need the long length form in this test.
    EXPECT_NE(toHex(cdf).find(toHex(tagged)), std::string::npos);
    Bytes got;
    ASSERT_EQ(readAttribute(list, created, SC_PKCS15_ATTR_CERT_ISSUER, got), SC_OK);
    EXPECT_EQ(toHex(got), toHex(rsa.issuer));
}

}  // namespace
