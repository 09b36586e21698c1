// The container records: names, identifiers, comparisons, merging, the
// selectors of findContainer and the conversions to and from the CSP data
// object's records; certificates and keys made by openssl.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "csp/device/cardcontainers.h"
#include "csp/device/cspcontainerinfo.h"
#include "csp_token.h"
#include "src/TokenDesk/cspdataobj.h"
#include "testsupport/hex.h"
#include "testsupport/run_command.h"

namespace {

using namespace csp;
using csptest::tokens;

std::vector<std::uint8_t> readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

// The subject key identifier openssl put into a certificate (SHA-1 of the
// key's bit string), as bytes.
std::string opensslKeyId(const std::string &der) {
    const std::string text = orvalis::test::runChecked(
        {"openssl", "x509", "-inform", "DER", "-in", der, "-noout", "-ext", "subjectKeyIdentifier"});
    std::string hex;
    for (char c : text.substr(text.find('\n')))
        if (std::isxdigit(static_cast<unsigned char>(c))) hex += c;
    std::string out;
    for (std::size_t k = 0; k + 1 < hex.size(); k += 2) out += static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16));
    return out;
}

class RecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tokens().why.empty()) GTEST_SKIP() << tokens().why;
    }
    // An entry holding the certificate of `key`.
    void withCertificate(CspKeyEntry &entry, const std::string &key) {
        const std::vector<std::uint8_t> der = readFile(tokens().file(key + ".der"));
        ASSERT_TRUE(entry.setCertificateDer(der.data(), der.size()));
    }
};

TEST(Guid, FormatAndHash) {
    std::uint8_t b[16];
    for (int k = 0; k < 16; ++k) b[k] = static_cast<std::uint8_t>(k + 1);
    std::string text;
    formatGuid(b, text);
    EXPECT_EQ(text, "01020304-0506-0708-090A-0B0C0D0E0F10");
    hashToGuid(bytes({0xAB, 0xCD}), text);
    EXPECT_EQ(text, "ABCD0000-0000-0000-0000-000000000000");
    EXPECT_EQ(trimmedFixedField("karta   \0\0", 10), "karta");
    EXPECT_EQ(trimmedFixedField("                ", 16), "");
}

TEST(HashMatch, Table) {
    std::string stored;
    for (int k = 0; k < 20; ++k) stored += static_cast<char>(0x10 + k);
    struct Case {
        std::string probe;
        std::size_t minLen;
        bool expected;
    } cases[] = {
        {stored.substr(0, 10), 8, true},     // the first 10 bytes
        {stored.substr(10), 8, true},        // the last 10 bytes
        {stored.substr(5, 10), 8, false},    // from the middle
        {stored.substr(0, 10), 0, false},    // minLen 0: the whole value
        {stored.substr(0, 7), 8, false},     // shorter than minLen
        {stored, 0, true},
        {stored + "x", 0, false},            // longer than the value
    };
    for (const Case &c : cases) EXPECT_EQ(hashMatch(c.probe, stored, c.minLen), c.expected) << c.probe.size();
}

TEST(ContainerNames, SplitAndHex) {
    struct Split {
        const char *name, *reader, *container;
    } splits[] = {
        {"", "", ""},
        {"\\\\.\\Czytnik 1\\Moj kontener", "Czytnik 1", "Moj kontener"},
        {"\\\\.\\Czytnik 1\\", "Czytnik 1", ""},
        {"\\\\.\\Czytnik bez kontenera", "", "\\\\.\\Czytnik bez kontenera"},
        {"zwykla nazwa", "", "zwykla nazwa"},
    };
    for (const Split &s : splits) {
        std::string reader, container;
        splitContainerName(s.name, reader, container);
        EXPECT_EQ(reader, s.reader) << s.name;
        EXPECT_EQ(container, s.container) << s.name;
    }
    struct Hex {
        const char *text;
        bool uniform;
        bool ok;
        std::string out;
    } hexes[] = {
        {"0A1B", false, true, bytes({0x0A, 0x1B})},
        {"0a:1b-2C", false, true, bytes({0x0A, 0x1B, 0x2C})},
        {"A 1B C", false, true, bytes({0x0A, 0x1B, 0x0C})},
        {"ABC", false, true, bytes({0xAB, 0x0C})},
        {"0A:1B-2C", true, false, ""},
        {"0G", false, false, ""},
        {"", false, true, ""},
    };
    for (const Hex &h : hexes) {
        std::string out = "unchanged";
        EXPECT_EQ(decodeHexString(h.text, -1, " :-", h.uniform, out), h.ok) << h.text;
        EXPECT_EQ(out, h.ok ? h.out : std::string("unchanged")) << h.text;
    }
}

TEST(EntryNames, IdsLabelsAndFallbacks) {
    CspKeyEntry entry;
    std::string name;
    EXPECT_FALSE(entry.displayName(name));
    entry.setKeyId(bytes({0x0A, 0x1B}));
    EXPECT_TRUE(entry.keyIdName(name));
    EXPECT_EQ(name, "keyid:0A1B");
    entry.setCertId(bytes({0x0C, 0x2D}));
    EXPECT_TRUE(entry.certIdName(name));
    EXPECT_EQ(name, "certid:0C2D");

    CspContainerInfo c;
    c.secondEntry.setLabel("etykieta");
    c.secondEntry.setCertLabel("certyfikat");
    c.flags |= kContainerHasFirstEntry | kContainerHasSecondEntry;
    ASSERT_NE(c.getName(), nullptr);
    EXPECT_STREQ(c.getName(), "etykieta");  // the first entry has no name: the second
    c.secondEntry.flags &= ~kEntryHasLabel;
    EXPECT_STREQ(c.getName(), "certyfikat");
    c.secondEntry.flags = 0;
    EXPECT_EQ(c.getName(), nullptr);
    c.addAlias("alias");
    EXPECT_FALSE(c.addAlias("alias"));
    EXPECT_STREQ(c.getName(), "alias");
    c.setName("nazwa");
    c.setOrigin(2, false);
    c.setOrigin(0x8000, true);
    EXPECT_EQ(c.getOrigin(), 0x8002u);
    const std::uint32_t before = c.flags;
    c.setName("");
    EXPECT_EQ(c.flags, before & ~kContainerHasName);
    EXPECT_STREQ(c.getName(), "alias");
}

TEST(ContainerEntries, FindEntryAndUsage) {
    CspContainerInfo c;
    EXPECT_EQ(c.findEntry(0), &c.firstEntry);
    EXPECT_EQ(c.findEntry(1), nullptr);
    EXPECT_EQ(c.usageBits(), 0);
    c.firstEntry.setKind(kEntryExchange);
    c.flags |= kContainerHasFirstEntry;
    EXPECT_EQ(c.findEntry(0), &c.secondEntry);
    EXPECT_EQ(c.findEntry(1), &c.firstEntry);
    EXPECT_EQ(c.usageBits(), 4);
    EXPECT_EQ(c.findEntry(kEntryExchange), &c.firstEntry);
    c.secondEntry.setKind(kEntrySignature);
    c.flags |= kContainerHasSecondEntry;
    EXPECT_EQ(c.findEntry(0), nullptr);
    EXPECT_EQ(c.findEntry(1), nullptr);
    EXPECT_EQ(c.usageBits(), 6);
    EXPECT_EQ(c.findEntry(kEntrySignature), &c.secondEntry);
    EXPECT_EQ(c.findEntry(4, true), &c.secondEntry);
    EXPECT_EQ(c.findEntry(kEntryBoth), nullptr);
}

TEST_F(RecordsTest, KeyIdentifiersAgreeWithOpenssl) {
    CspKeyEntry entry;
    withCertificate(entry, "S");
    const std::string ski = opensslKeyId(tokens().file("S.der"));
    ASSERT_EQ(ski.size(), 20u);
    EXPECT_EQ(entry.keyHash, ski);
    std::string guid, expected;
    ASSERT_TRUE(entry.guidName(guid));
    formatGuid(reinterpret_cast<const std::uint8_t *>(ski.data()), expected);
    EXPECT_EQ(guid, expected);
    // The public key of the certificate gives the same identifier.
    CspKeyEntry key;
    SubPubKeyInfo &spki = entry.certificate.tbsCertificate.subjectPublicKeyInfo;
    ASSERT_TRUE(key.setRsaPublicKey(spki.rsaKey.modulus.data, spki.rsaKey.modulus.length,
                                    spki.rsaKey.publicExponent.data, spki.rsaKey.publicExponent.length));
    EXPECT_EQ(key.keyHash, ski);
    EXPECT_EQ(CspKeyEntry::matchesPublicKey(entry, key), 1);
    // A hash of at least 8 bytes matches the start or the end.
    EXPECT_EQ(key.matchesKeyHash(reinterpret_cast<const std::uint8_t *>(ski.data()), 8, 8), 1);
    EXPECT_EQ(key.matchesKeyHash(reinterpret_cast<const std::uint8_t *>(ski.data()) + 12, 8, 8), 1);
    EXPECT_EQ(key.matchesKeyHash(reinterpret_cast<const std::uint8_t *>(ski.data()) + 6, 8, 8), 0);
    CspKeyEntry nothing;
    EXPECT_EQ(nothing.matchesKeyHash(reinterpret_cast<const std::uint8_t *>(ski.data()), 20, 0), -1);
}

TEST_F(RecordsTest, CertificateUsagesDecideTheKind) {
    struct Case {
        const char *key;
        std::uint32_t kind;
    } cases[] = {{"S", kEntrySignature}, {"X", kEntryExchange}, {"L", kEntryExchange}, {"B", kEntryBoth}};
    for (const Case &c : cases) {
        std::vector<std::uint8_t> der = readFile(tokens().file(std::string(c.key) + ".der"));
        const CK_OBJECT_CLASS cls = CKO_CERTIFICATE;
        const CK_CERTIFICATE_TYPE type = CKC_X_509;
        CK_ATTRIBUTE t[4] = {{CKA_CLASS, const_cast<CK_OBJECT_CLASS *>(&cls), sizeof cls},
                             {CKA_CERTIFICATE_TYPE, const_cast<CK_CERTIFICATE_TYPE *>(&type), sizeof type},
                             {CKA_LABEL, const_cast<char *>("cert"), 4},
                             {CKA_VALUE, der.data(), static_cast<CK_ULONG>(der.size())}};
        CspContainerInfo container;
        ASSERT_TRUE(fillKeyEntry(t, 4, container, kEntryUnassigned, CKO_CERTIFICATE, -1)) << c.key;
        CspKeyEntry *entry = container.findEntry(1);
        ASSERT_NE(entry, nullptr) << c.key;
        EXPECT_EQ(entry->getKind(), c.kind) << c.key;
        EXPECT_EQ(entry == &container.secondEntry, c.kind == kEntryExchange) << c.key;
        EXPECT_EQ(entry->certLabel, "cert");
        EXPECT_EQ(container.getOrigin(), kOriginCertificate);
        EXPECT_EQ(entry->certHash.size(), 20u);
    }
    // A class other than the one asked for is refused.
    const CK_OBJECT_CLASS wrong = CKO_DATA;
    CK_ATTRIBUTE t[1] = {{CKA_CLASS, const_cast<CK_OBJECT_CLASS *>(&wrong), sizeof wrong}};
    CspContainerInfo container;
    EXPECT_FALSE(fillKeyEntry(t, 1, container, kEntryUnassigned, CKO_CERTIFICATE, -1));
}

TEST_F(RecordsTest, MergeAndConflicts) {
    // The context's container: the signature certificate S only.
    CspContainerInfo held;
    held.setSlotIndex(0);
    withCertificate(held.firstEntry, "S");
    held.firstEntry.setKind(kEntrySignature);
    held.flags |= kContainerHasFirstEntry;
    // Read again: key S with its handle and label, and key X.
    CspContainerInfo read;
    read.setSlotIndex(0);
    withCertificate(read.firstEntry, "S");
    read.firstEntry.setKind(kEntrySignature);
    read.firstEntry.setPrivateKeyHandle(42);
    read.firstEntry.setKeyId("\x01");
    withCertificate(read.secondEntry, "X");
    read.secondEntry.setKind(kEntryExchange);
    read.flags |= kContainerHasFirstEntry;
    read.setOrigin(kOriginCertificate, false);
    ASSERT_TRUE(held.merge(read));
    EXPECT_EQ(held.firstEntry.getPrivateKeyHandle(), 42u);
    EXPECT_EQ(held.firstEntry.keyId, "\x01");
    EXPECT_EQ(held.getOrigin(), kOriginCertificate);
    EXPECT_TRUE(held.merge(held));

    // Another slot: refused.
    CspContainerInfo elsewhere;
    elsewhere.assign(read);
    elsewhere.setSlotIndex(1);
    EXPECT_FALSE(held.merge(elsewhere));

    // One entry against two different certificates: conflicts with both.
    CspContainerInfo other;
    other.setSlotIndex(0);
    withCertificate(other.firstEntry, "X");
    other.firstEntry.setKind(kEntryExchange);
    withCertificate(other.secondEntry, "L");
    other.secondEntry.setKind(kEntryExchange);
    other.flags |= kContainerHasFirstEntry | kContainerHasSecondEntry;
    EXPECT_FALSE(held.merge(other));
    // ... or matches both.
    CspContainerInfo twice;
    twice.setSlotIndex(0);
    withCertificate(twice.firstEntry, "S");
    twice.firstEntry.setKind(kEntrySignature);
    withCertificate(twice.secondEntry, "S");
    twice.secondEntry.setKind(kEntryBoth);
    twice.flags |= kContainerHasFirstEntry | kContainerHasSecondEntry;
    EXPECT_FALSE(held.merge(twice));

    // A container without entry kinds takes the entries in their places.
    CspContainerInfo blank;
    blank.setSlotIndex(0);
    ASSERT_TRUE(blank.merge(read));
    EXPECT_TRUE(blank.hasFirstEntry());
    EXPECT_EQ(blank.firstEntry.getKind(), kEntrySignature);
    EXPECT_EQ(blank.firstEntry.getPrivateKeyHandle(), 42u);
    EXPECT_FALSE(blank.hasSecondEntry());

    // Only an exchange key against only a signature key: not the same container.
    CspContainerInfo exchangeOnly;
    exchangeOnly.setSlotIndex(0);
    exchangeOnly.firstEntry.setKind(kEntryExchange);
    exchangeOnly.firstEntry.setKeyId("\x02");
    exchangeOnly.flags |= kContainerHasFirstEntry;
    CspContainerInfo signatureOnly;
    signatureOnly.setSlotIndex(0);
    signatureOnly.firstEntry.setKind(kEntrySignature);
    signatureOnly.firstEntry.setKeyId("\x01");
    signatureOnly.flags |= kContainerHasFirstEntry;
    EXPECT_FALSE(exchangeOnly.merge(signatureOnly));
    // With the exchange key in the second place, the free first place
    // takes the other's signature key.
    CspContainerInfo exchangeSecond;
    exchangeSecond.setSlotIndex(0);
    exchangeSecond.secondEntry.setKind(kEntryExchange);
    exchangeSecond.secondEntry.setKeyId("\x02");
    exchangeSecond.flags |= kContainerHasSecondEntry;
    ASSERT_TRUE(exchangeSecond.merge(signatureOnly));
    EXPECT_EQ(exchangeSecond.usageBits(), 6);

    // Unequal labels alone never mean a different key.
    CspKeyEntry a, b;
    a.setLabel("jeden");
    b.setLabel("dwa");
    EXPECT_EQ(a.matches(b, 0), -1);
    a.setKeyId("id");
    b.setKeyId("id");
    EXPECT_EQ(a.matches(b, 0), 1);
}

TEST_F(RecordsTest, FindContainerSelectors) {
    CspContainerInfoList list;
    CspContainerInfo *first = list.addNew();
    first->setName("pierwszy");
    first->setSlotIndex(0);
    CspContainerInfo *keyed = list.addNew();
    keyed->setName("z kluczem");
    keyed->setSlotIndex(0);
    withCertificate(keyed->firstEntry, "S");
    keyed->firstEntry.setKind(kEntrySignature);
    keyed->firstEntry.setKeyId(bytes({0x0A, 0x1B}));
    keyed->firstEntry.setLabel("etykieta S");
    keyed->flags |= kContainerHasFirstEntry;
    keyed->setDefault(true);
    CspContainerInfo *raw = list.addNew();
    raw->setName("surowy");
    raw->secondEntry.setKind(kEntryExchange);
    raw->secondEntry.setKeyId("xyz");
    raw->flags |= kContainerHasSecondEntry;
    raw->addAlias("inna nazwa");

    std::string hex;
    bytesToHexText(keyed->firstEntry.keyHash.data(), 8, hex, nullptr);
    std::string tail;
    bytesToHexText(keyed->firstEntry.keyHash.data() + 12, 8, tail, ":");
    std::string short3;
    bytesToHexText(keyed->firstEntry.keyHash.data(), 3, short3, "-");
    struct Case {
        std::string selector;
        CspContainerInfo *expected;
    } cases[] = {
        {"pierwszy", first},
        {"keyhash:" + hex, keyed},
        {"KEYHASH:" + tail, keyed},
        {hex, keyed},
        {"hash:" + short3, nullptr},
        {"KeyID:xyz", raw},
        {"id:0A1B", keyed},
        {"0a 1b", keyed},
        {"inna nazwa", raw},
        {"etykieta S", keyed},
        {"nieznany", nullptr},
        {"", keyed},  // the default container
    };
    for (const Case &c : cases) EXPECT_EQ(list.findContainer(c.selector.c_str()), c.expected) << c.selector;
}

TEST(DefaultContainer, TheDefaultOfTheSlotWins) {
    CspContainerInfoList list;
    EXPECT_EQ(list.findDefaultContainer(nullptr, -1), nullptr);
    CspContainerInfo *a = list.addNew();
    a->setSlotIndex(0);
    a->setSlotDescription("czytnik A");
    CspContainerInfo *b = list.addNew();
    b->setSlotIndex(1);
    b->setDefault(true);
    CspContainerInfo *c = list.addNew();
    c->setSlotIndex(0);
    c->setSlotDescription("czytnik A");
    c->setDefault(true);
    EXPECT_EQ(list.findDefaultContainer(nullptr, 0), c);
    EXPECT_EQ(list.findDefaultContainer(nullptr, -1), b);
    EXPECT_EQ(list.findDefaultContainer("czytnik A", -1), c);
    EXPECT_EQ(list.findDefaultContainer("czytnik B", -1), nullptr);
    EXPECT_EQ(list.findDefaultContainer("", 5), nullptr);

    CspContainerInfoList copy;
    ASSERT_TRUE(CspContainerInfoList::copyContainerList(copy, list, true));
    EXPECT_EQ(copy.size(), 3u);
    EXPECT_TRUE(CspContainerInfoList::copyContainerList(list, list, true));
    list.moveLastToFront();
    EXPECT_EQ(*list.begin()->get()->getSlotDescription(), 'c');
}

TEST(DataObjectRecords, SharedKeyAndTokenLabelName) {
    CSPContainerObj_v11 record;
    const std::string id = "\x11\x22", hash(20, '\x33');
    ASSERT_TRUE(record.SetNameBytes(reinterpret_cast<const std::uint8_t *>("karta"), 5));
    for (auto f : {CSPContainerObj_v11::SignatureKeyId, CSPContainerObj_v11::ExchangeKeyId})
        ASSERT_TRUE(record.SetField(f, reinterpret_cast<const std::uint8_t *>(id.data()), id.size()));
    for (auto f : {CSPContainerObj_v11::SignatureCertHash, CSPContainerObj_v11::ExchangeCertHash})
        ASSERT_TRUE(record.SetField(f, reinterpret_cast<const std::uint8_t *>(hash.data()), hash.size()));
    CspContainerInfo c;
    c.setTokenLabel("karta");
    c.setTokenSerial("0001");
    containerFromRecord(record, c);
    EXPECT_EQ(c.name, "karta:0001");
    ASSERT_EQ(c.aliases.size(), 1u);
    EXPECT_EQ(c.aliases[0], "karta");
    EXPECT_EQ(c.firstEntry.getKind(), kEntryBoth);
    EXPECT_EQ(c.secondEntry.getKind(), kEntryUnassigned);
    EXPECT_EQ(c.firstEntry.certHash, hash);
    EXPECT_EQ(c.getOrigin(), kOriginDataObject);

    CSPContainerObj_v11 written;
    ASSERT_TRUE(c.containerToRecord(written));
    EXPECT_EQ(written.GetField(CSPContainerObj_v11::ExchangeKeyId), written.GetField(CSPContainerObj_v11::SignatureKeyId));
    EXPECT_EQ(written.GetField(CSPContainerObj_v11::ExchangeCertHash),
              written.GetField(CSPContainerObj_v11::SignatureCertHash));
    EXPECT_FALSE(written.IsDefault());

    // Without a token serial the name goes; the label stays as alias.
    CspContainerInfo unnamed;
    unnamed.setTokenLabel("karta");
    containerFromRecord(record, unnamed);
    EXPECT_FALSE(unnamed.flags & kContainerHasName);
    EXPECT_STREQ(unnamed.getName(), "keyid:1122");

    // A present entry without CKA_ID cannot be written.
    CspContainerInfo broken;
    broken.setName("bez id");
    broken.firstEntry.setKind(kEntrySignature);
    broken.flags |= kContainerHasFirstEntry;
    CSPContainerObj_v11 refused;
    EXPECT_FALSE(broken.containerToRecord(refused));
    CspContainerInfo empty;
    EXPECT_FALSE(empty.containerToRecord(refused));
}

}  // namespace
