// Attributes of private-key records: the public parts looked for in the
// record's key identifiers, the matching public-key record and the
// matching certificate; the card key's values and access flags; writes of
// the key identifiers and the subject; classes of new records.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "libasn/asnany.h"
#include "libpkcs15/scpkcs15status.h"
#include "pkcs15_app_fake.h"
#include "pkcs15_prkey_fixture.h"
#include "pkcs15_rsa_openssl.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::toHex;
using pkcs15test::PrivateKeyFixture;

// A list of one record answering the attributes it was given, keeping the ids it was asked.
class RelatedList : public SCPkcs15PathObjectInfo {
public:
    // The list points at its own member, so the destructor takes the pointer out again before
    // m_records is destroyed.
    RelatedList() : SCPkcs15PathObjectInfo(nullptr) { m_records.AddTail(&record); }
    ~RelatedList() override { m_records.RemoveAll(); }
    TypedPointerList<ASNobject> *GetRecordList() override { return &m_records; }
    // Ignores which record is meant and answers from values by attribute id. The id is noted
    // before the lookup, so asked also shows questions that ended in not found.
    ScStatus GetAttribute(const ASNobject *, SCPkcs15ObjectAttribute *attribute) override
    {
        const auto id = static_cast<std::uint32_t>(attribute->GetType());
        asked.push_back(id);
        auto it = values.find(id);
        if (it == values.end())
            return SC_E_PKCS15_ATTR_NOT_FOUND;
        return attribute->SetValue(it->second.data(), static_cast<std::uint32_t>(it->second.size())) ? SC_OK
                                                                                                   : SC_E_NO_MEMORY;
    }
    ASNany record;
    std::map<std::uint32_t, Bytes> values;
    std::vector<std::uint32_t> asked;

private:
    TypedPointerList<ASNobject> m_records{0};
};

// value stays empty unless the status is SC_OK, so a test that compares only value still fails
// when a non-empty value was expected and the read went wrong.
struct Read {
    ScStatus status;
    Bytes value;
};

// Takes the id unsigned, since ids such as 0xFF000016 do not fit a positive int32, and casts it
// for the attribute's constructor. The bytes are copied out while the local attribute still
// exists.
Read readAttribute(SCPkcs15PathObjectInfo &list, ASNobject *record, std::uint32_t id)
{
    SCPkcs15ObjectAttribute attribute(static_cast<std::int32_t>(id));
    Read r{list.GetAttribute(record, &attribute), {}};
    std::uint32_t length = 0;
    const std::uint8_t *bytes = attribute.GetData(length);
    if (r.status == SC_OK && bytes != nullptr)
        r.value.assign(bytes, bytes + length);
    return r;
}

// Uses an attribute of type 0 merely as an encoder: SetAsn takes the RSAPublicKey and GetData
// hands back its DER bytes. They are copied into the result because the attribute ends with this
// function.
Bytes rsaPublicKeyDer(const Bytes &n, const Bytes &e)
{
    RSAPublicKey key;
    key.setModulus(n.data(), static_cast<int>(n.size()));
    key.setPublicExponent(e.data(), static_cast<int>(e.size()));
    SCPkcs15ObjectAttribute der(0);
    der.SetAsn(key);
    std::uint32_t length = 0;
    const std::uint8_t *bytes = der.GetData(length);
    return Bytes(bytes, bytes + length);
}

// Reads the first four of eight bytes as a big-endian number, so a value starting 00 00 00 1D
// gives 29. Any other length, including the empty value of a failed read, gives 0xFFFFFFFF, which
// matches none of the flags expected here.
std::uint32_t flagsOf(const Bytes &value)
{
    return value.size() == 8 ? (std::uint32_t(value[0]) << 24 | std::uint32_t(value[1]) << 16 |
                                std::uint32_t(value[2]) << 8 | value[3])
                             : 0xFFFFFFFFu;
}

}  // namespace

// A card key whose value cannot be read (the key file is an empty
// transparent file): the modulus, the public key and the key hash come
// from the type-9999 identifier, else from the matching public-key record,
// else from the matching certificate; with none of them: not found.
TEST(PrivateKeyAttributes, PublicPartsFallBackInOrder)
{
    const auto &key = pkcs15test::sharedRsaKey(1024);
    pkcs15test::OpensslRsa openssl(key.n, key.e);
    // The expected key hash is SHA-1 over the bare modulus bytes, not over the DER public key.
    const Bytes hash = openssl.digest("sha1", std::string(key.n.begin(), key.n.end()));
    const Bytes publicDer = rsaPublicKeyDer(key.n, key.e);
    // Each row fills exactly one of these sources, so a successful read can only have come from
    // that one.
    enum Source { identifier, publicKeyRecord, certificate, none };
    const struct {
        const char *name;
        Source source;
    } rows[] = {{"type-9999 identifier", identifier},
                {"public-key record", publicKeyRecord},
                {"certificate", certificate},
                {"nothing", none}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        PrivateKeyFixture k(1024);
        pkcs15test::FakeApp app(&k.card.card());
        RelatedList publicKeys, certificates;
        // Both lists are registered in every row, also when their record has no values. A match
        // still needs publicKeyForKey or certificateForKey to be set below.
        app.lists[SC_PKCS15_LIST_PUBLIC_KEYS] = {&publicKeys};
        app.lists[SC_PKCS15_LIST_CERTIFICATES] = {&certificates};
        k.list.SetPkcs15App(&app);
        if (r.source == identifier)
            k.addPublicKey();
        if (r.source == publicKeyRecord) {
            // The public-key record answers each question under its own id: modulus, exponent, key
            // hash and complete DER key.
            publicKeys.values = {{0x01020103, key.n}, {0x01020104, key.e}, {0x20180, hash}, {0x20104, publicDer}};
            app.publicKeyForKey = &publicKeys.record;
        }
        if (r.source == certificate) {
            // The certificate offers no separate modulus or exponent. Both have to be taken out of
            // the DER key under 0x282.
            certificates.values = {{0x282, publicDer}, {0x280, hash}};
            app.certificateForKey = &certificates.record;
        }
        // Keep these four reads in this order, because the asked lists compared at the end of the
        // loop record it.
        const Read modulus = readAttribute(k.list, k.record, SC_PKCS15_ATTR_RSA_MODULUS);
        const Read exponent = readAttribute(k.list, k.record, 0xFF000016);
        const Read publicKey = readAttribute(k.list, k.record, SC_PKCS15_ATTR_PRKEY_PUBLIC_KEY);
        const Read keyHash = readAttribute(k.list, k.record, SC_PKCS15_ATTR_PRKEY_HASH);
        if (r.source == none) {
            for (const Read &read : {modulus, exponent, publicKey, keyHash})
                EXPECT_EQ(read.status, SC_E_PKCS15_ATTR_NOT_FOUND);
            // Not found must come after both lookups were made: the values kept by the fake app
            // show that the search went on past the identifiers to the public-key record and the
            // certificate.
            EXPECT_EQ(app.publicKeyMethods, 10u);
            EXPECT_EQ(app.certificateMethods, 14u);
            continue;
        }
        ASSERT_EQ(modulus.status, SC_OK);
        EXPECT_EQ(modulus.value, key.n);
        ASSERT_EQ(exponent.status, SC_OK);
        EXPECT_EQ(exponent.value, key.e);
        ASSERT_EQ(publicKey.status, SC_OK);
        EXPECT_EQ(toHex(publicKey.value), toHex(publicDer));
        ASSERT_EQ(keyHash.status, SC_OK);
        EXPECT_EQ(toHex(keyHash.value), toHex(hash));
        if (r.source == publicKeyRecord) {
            // One question for each read, in the order of the reads above: modulus, exponent,
            // public key, hash.
            EXPECT_EQ(publicKeys.asked, (std::vector<std::uint32_t>{0x01020103, 0x01020104, 0x20104, 0x20180}));
        }
        if (r.source == certificate) {
            // Modulus, exponent and public key each ask for 0x282 again, as nothing is kept from
            // one read to the next. Only the hash has its own id.
            EXPECT_EQ(certificates.asked, (std::vector<std::uint32_t>{0x282, 0x282, 0x282, 0x280}));
        }
    }
}

// A card key read from the card: its public values, access flags by how
// the key came there, a private exponent never given out.
TEST(PrivateKeyAttributes, CardKeyValuesAndAccessFlags)
{
    // 29 is 16 + 8 + 4 + 1 and 13 is 8 + 4 + 1, so the two rows differ only in bit 0x10, which in
    // the PKCS#15 access flags marks a key made on the card itself.
    const struct {
        const char *name;
        int keyState;
        std::uint32_t flags;
    } rows[] = {{"generated on the card", 1, 29}, {"imported", 0, 13}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        PrivateKeyFixture k(1024);
        k.card.card().fci = fromHex("6F0782013883025015");
        // The card model answers with the public values itself. No app is set and no identifier is
        // added here, so the modulus read below has no other source.
        k.card.card().cardModulus = k.card.card().key.n;
        k.card.card().cardExponent = k.card.card().key.e;
        k.card.card().keyState = r.keyState;
        ASNPkcs15CommonKeyAttributes &common = k.record->getCommonKeyAttributes();
        // An optional field counts as present only when its was... flag is set as well, so value
        // and flag are changed together.
        common.keyReference.setUint64(3);
        common.wasKeyReference = true;
        const Read access = readAttribute(k.list, k.record, SC_PKCS15_ATTR_KEY_ACCESS_FLAGS);
        ASSERT_EQ(access.status, SC_OK);
        EXPECT_EQ(flagsOf(access.value), r.flags);
        const Read modulus = readAttribute(k.list, k.record, SC_PKCS15_ATTR_RSA_MODULUS);
        ASSERT_EQ(modulus.status, SC_OK);
        EXPECT_EQ(modulus.value, k.card.card().key.n);
        // Unextractable is a different answer from not found: the key has these parts, but they
        // stay in the card. The software key below shows the other case.
        EXPECT_EQ(readAttribute(k.list, k.record, SC_PKCS15_ATTR_RSA_PRIVATE_EXPONENT).status,
                  SC_E_PKCS15_ATTR_UNEXTRACTABLE);
        EXPECT_EQ(readAttribute(k.list, k.record, SC_PKCS15_ATTR_RSA_COEFFICIENT).status,
                  SC_E_PKCS15_ATTR_UNEXTRACTABLE);
        // The record's own accessFlags are the answer when it has them.
        common.accessFlags.setFromUint(0x1D);
        // For the imported key this turns the answer from 13 into 29, which proves that the stored
        // flags win over the computed ones. For the generated key both give 29.
        common.wasAccessFlags = true;
        EXPECT_EQ(flagsOf(readAttribute(k.list, k.record, SC_PKCS15_ATTR_KEY_ACCESS_FLAGS).value), 0x1Du);
    }

    // A software key in the record: extractable, every member readable.
    PrivateKeyFixture k(1024);
    // Choice 1 means that the key value is held in the record itself and not reached through a
    // path.
    k.record->setValueChoice(1);
    const auto &parts = k.card.card().key;
    // Only n, e and d are given. The prime and CRT parts stay null, which is why the coefficient
    // is reported as not found below.
    k.record->getRSAPrivateKeyObject()->set(parts.n.data(), static_cast<int>(parts.n.size()), parts.e.data(),
                                             static_cast<int>(parts.e.size()), parts.d.data(),
                                             static_cast<int>(parts.d.size()), nullptr, 0, nullptr, 0, nullptr, 0,
                                             nullptr, 0, nullptr, 0);
    EXPECT_EQ(flagsOf(readAttribute(k.list, k.record, SC_PKCS15_ATTR_KEY_ACCESS_FLAGS).value), 2u);
    EXPECT_EQ(readAttribute(k.list, k.record, SC_PKCS15_ATTR_RSA_PRIVATE_EXPONENT).value, parts.d);
    EXPECT_EQ(readAttribute(k.list, k.record, SC_PKCS15_ATTR_RSA_COEFFICIENT).status, SC_E_PKCS15_ATTR_NOT_FOUND);
    // All answers for the software key came from the record, without a single card command.
    EXPECT_TRUE(k.card.card().log.empty());
}

// Writes go through SetAttribute and are read back through GetAttribute, so both directions are
// checked together. The steps build on one record and depend on their order.
TEST(PrivateKeyAttributes, KeyIdentifierAndSubjectWrites)
{
    PrivateKeyFixture k(1024);
    // The second hash differs from the first, so reading it back, with a count of one identifier
    // afterwards, shows that a write replaces the old hash and does not add another.
    const struct {
        Bytes value;
        ScStatus result;
    } writes[] = {{Bytes(20, 0x11), SC_OK}, {Bytes(20, 0x22), SC_OK}};
    for (const auto &w : writes) {
        SCPkcs15ObjectAttribute hash(static_cast<std::int32_t>(SC_PKCS15_ATTR_PRKEY_HASH));
        hash.SetValue(w.value.data(), 20);
        EXPECT_EQ(k.list.SetAttribute(&hash, k.record), w.result);
        EXPECT_EQ(readAttribute(k.list, k.record, SC_PKCS15_ATTR_PRKEY_HASH).value, w.value);
    }
    ASNPkcs15CommonPrivateKeyAttributes &sub = k.record->getCommonPrivateKeyAttributes();
    EXPECT_EQ(sub.keyIdentifiers.GetCount(), 1);
    EXPECT_TRUE(k.record->hasSubClassAttributes());
    // An attribute without a value removes the identifier. As it was the last one, the optional
    // list is marked absent and the record has no subclass attributes left.
    SCPkcs15ObjectAttribute empty(static_cast<std::int32_t>(SC_PKCS15_ATTR_PRKEY_HASH));
    EXPECT_EQ(k.list.SetAttribute(&empty, k.record), SC_OK);
    EXPECT_FALSE(sub.wasKeyIdentifiers);
    EXPECT_FALSE(k.record->hasSubClassAttributes());

    // The maker's identifier must be an RSAPublicKey.
    SCPkcs15ObjectAttribute maker(static_cast<std::int32_t>(SC_PKCS15_ATTR_PRKEY_MAKER_ID));
    // These bytes are well-formed DER, an OCTET STRING of one byte, so the refusal is due to the
    // wrong type and not to a broken encoding.
    maker.SetValue(fromHex("0401aa").data(), 3);
    EXPECT_EQ(k.list.SetAttribute(&maker, k.record), SC_E_PKCS15_INVALID_ATTR_VALUE);
    const Bytes publicDer = rsaPublicKeyDer(k.card.card().key.n, k.card.card().key.e);
    maker.SetValue(publicDer.data(), static_cast<std::uint32_t>(publicDer.size()));
    EXPECT_EQ(k.list.SetAttribute(&maker, k.record), SC_OK);
    EXPECT_EQ(toHex(readAttribute(k.list, k.record, SC_PKCS15_ATTR_PRKEY_MAKER_ID).value), toHex(publicDer));

    // The subject: a Name, or refused and absent.
    const Bytes name = fromHex("3011310f300d06035504030c064b6f77616c73");
    // Written under 0xFF000006 and read back under SC_PKCS15_ATTR_PRKEY_SUBJECT: both ids lead to
    // the same field.
    SCPkcs15ObjectAttribute subject(static_cast<std::int32_t>(0xFF000006));
    subject.SetValue(name.data(), static_cast<std::uint32_t>(name.size()));
    EXPECT_EQ(k.list.SetAttribute(&subject, k.record), SC_OK);
    EXPECT_EQ(toHex(readAttribute(k.list, k.record, SC_PKCS15_ATTR_PRKEY_SUBJECT).value), toHex(name));
    // A SEQUENCE header that announces five bytes with none following. The refused write also
    // drops the name stored before, so a caller cannot count on the old subject after an error.
    subject.SetValue(fromHex("3005").data(), 2);
    EXPECT_EQ(k.list.SetAttribute(&subject, k.record), SC_E_PKCS15_INVALID_ATTR_VALUE);
    EXPECT_EQ(readAttribute(k.list, k.record, SC_PKCS15_ATTR_PRKEY_SUBJECT).status, SC_E_PKCS15_ATTR_NOT_FOUND);

    // The modulus can be read but not written, while an id the list does not know is refused with
    // another status, both for writing and for reading.
    SCPkcs15ObjectAttribute modulus(static_cast<std::int32_t>(SC_PKCS15_ATTR_RSA_MODULUS));
    EXPECT_EQ(k.list.SetAttribute(&modulus, k.record), SC_E_PKCS15_ATTRIBUTE_READ_ONLY);
    SCPkcs15ObjectAttribute unknown(static_cast<std::int32_t>(0xFF0000FF));
    EXPECT_EQ(k.list.SetAttribute(&unknown, k.record), SC_E_PKCS15_INVALID_ATTR);
    EXPECT_EQ(readAttribute(k.list, k.record, 0xFF0000FF).status, SC_E_PKCS15_INVALID_ATTR);
}

TEST(PrivateKeyAttributes, RecordClassesAndFlags)
{
    PrivateKeyFixture k(1024);
    // Class 0 and 0x00010100, whose top byte is zero, both yield an RSA record of type 0x01010100.
    // The other accepted classes come back unchanged as the object type.
    const struct {
        std::uint32_t objectClass;
        ScStatus result;
        ScStatus type;
    } classes[] = {
        {0, SC_OK, 0x01010100},
        {0x00010100, SC_OK, 0x01010100},
        {0x04010100, SC_OK, 0x04010100},
        {0x02010100, SC_OK, 0x02010100},
        {0x03010100, SC_OK, 0x03010100},
        {0x05010100, SC_OK, 0x05010100},
        {0x00020100, SC_E_PKCS15_UNSUPPORTED_TYPE, 0},
        {0x06010100, SC_E_PKCS15_UNSUPPORTED_TYPE, 0},
    };
    for (const auto &c : classes) {
        ASNobject *created = nullptr;
        // The class is printed in hex on failure, since the rows carry no name.
        EXPECT_EQ(k.list.NewRecord(&created, c.objectClass), c.result) << std::hex << c.objectClass;
        if (c.result == SC_OK) {
            EXPECT_EQ(k.list.GetObjectType(created), c.type);
            EXPECT_EQ(k.list.IsPrivate(created), 1);
        }
    }
    // The template's common attributes and the aliases.
    EXPECT_EQ(readAttribute(k.list, k.record, SC_PKCS15_ATTR_CLASS).status, SC_OK);
    // The length is given in bits as two big-endian bytes: 0x0400 is 1024. The id 0xFF000003 on
    // the next line is an alias for it.
    EXPECT_EQ(readAttribute(k.list, k.record, SC_PKCS15_ATTR_RSA_MODULUS_LENGTH).value, fromHex("0400"));
    EXPECT_EQ(readAttribute(k.list, k.record, 0xFF000003).value, fromHex("0400"));
    // A valid record of another list is still refused: the list accepts only records that it holds
    // itself.
    PrivateKeyFixture other(1024);
    EXPECT_EQ(readAttribute(k.list, other.record, SC_PKCS15_ATTR_CLASS).status, SC_E_PKCS15_INVALID_HANDLE);
}
