// The container list on softhsm2 tokens: containers found from certificates
// and public keys, the "MY" store naming a container, an empty and an
// invalid CSP data object, and the list written, read back by pkcs11-tool
// and openssl asn1parse, read again and deleted.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "certstore/usercertstore.h"
#include "csp/device/cardcontainers.h"
#include "csp/device/csptrace.h"
#include "csp_token.h"
#include "testsupport/run_command.h"

namespace {

using namespace csptest;
using csp::CspContainerInfo;
using csp::CspContainerInfoList;
using csp::PKCS11Device;
using orvalis::test::runChecked;
using orvalis::test::runCommand;

std::vector<std::uint8_t> readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The name a discovered container gets: token label, ":" and the GUID of
// the key identifier openssl wrote into the certificate.
std::string expectedName(const std::string &token, const std::string &key) {
    const std::string text = runChecked({"openssl", "x509", "-inform", "DER", "-in", tokens().file(key + ".der"),
                                         "-noout", "-ext", "subjectKeyIdentifier"});
    std::string hex;
    for (char c : text.substr(text.find('\n')))
        if (std::isxdigit(static_cast<unsigned char>(c))) hex += static_cast<char>(std::toupper(c));
    hex = hex.substr(0, 32);
    return token + ":" + hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
           hex.substr(16, 4) + "-" + hex.substr(20, 12);
}

// The key identifier of the public key P (no certificate): SHA-1 of the
// subjectPublicKey bit string after its first byte, by openssl.
std::string expectedPublicKeyName(const std::string &token) {
    runChecked({"openssl", "pkey", "-pubin", "-in", tokens().file("P.pub"), "-outform", "DER", "-out",
                tokens().file("P.pub.der")});
    const std::string parsed = runChecked({"openssl", "asn1parse", "-inform", "DER", "-in", tokens().file("P.pub.der")});
    // The BIT STRING's offset and header length.
    const std::size_t line = parsed.find("BIT STRING");
    const std::size_t start = parsed.rfind('\n', line) + 1;
    const int offset = std::stoi(parsed.substr(start));
    const std::size_t hl = parsed.find("hl=", start);
    const int header = std::stoi(parsed.substr(hl + 3));
    const std::vector<std::uint8_t> der = readFile(tokens().file("P.pub.der"));
    std::uint8_t id[20];
    csp::sha1Of(der.data() + offset + header + 1, der.size() - offset - header - 1, id);
    std::string guid;
    csp::formatGuid(id, guid);
    return token + ":" + guid;
}

// The logon certificate's container first, the others in the module's
// order (which softhsm2 does not keep from run to run).
void expectNames(std::vector<std::string> found, const std::string &front, std::vector<std::string> rest) {
    ASSERT_EQ(found.size(), rest.size() + 1);
    EXPECT_EQ(found[0], front);
    std::sort(found.begin() + 1, found.end());
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ(std::vector<std::string>(found.begin() + 1, found.end()), rest);
}

std::vector<std::string> names(const CspContainerInfoList &list) {
    std::vector<std::string> out;
    for (const auto &c : list) out.push_back(c->getName() != nullptr ? c->getName() : "<none>");
    return out;
}

class ContainersTest : public CspDeviceTest {
protected:
    void SetUp() override {
        CspDeviceTest::SetUp();
        if (IsSkipped()) return;
        ::setenv("ORVALIS_CERTSTORE_MY", store.path().c_str(), 1);
        csp::setTraceTarget(trace.file("csp.log").string(), csp::kLogDebug);
    }
    void TearDown() override {
        csp::setTraceTarget("", 0);
        ::unsetenv("ORVALIS_CERTSTORE_MY");
    }
    std::string traceText() {
        std::ifstream in(trace.file("csp.log"));
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    std::string tool(const std::string &token, std::vector<std::string> args) {
        args.insert(args.begin(),
                    {"pkcs11-tool", "--module", kSoftHsm, "--token-label", token, "--login", "--pin", kPin});
        return runChecked(args);
    }
    orvalis::test::TempDir store;
    orvalis::test::TempDir trace;
};

TEST_F(ContainersTest, WithoutDataObjectFromCertificatesAndPublicKeys) {
    const int slot = open("csp");
    session(slot, true);
    ASSERT_EQ(device.loadContainerList(slot), csp::kP11Ok);
    std::uint32_t state = 0;
    CspContainerInfoList *list = device.getContainerList(slot, &state);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(state, 1u);
    // The logon certificate first; the key pairs of S, X, L give the same
    // names as their certificates; P has only its public key.
    expectNames(names(*list), expectedName("csp", "L"),
                {expectedName("csp", "S"), expectedName("csp", "X"), expectedPublicKeyName("csp")});
    // The public key's container after the certificates'.
    EXPECT_EQ(names(*list).back(), expectedPublicKeyName("csp"));
    for (const auto &c : *list) {
        EXPECT_EQ(c->getOrigin(), csp::kOriginTokenDefault);
        EXPECT_FALSE(c->hasFirstEntry() || c->hasSecondEntry());
        EXPECT_EQ(c->getSlotIndex(), slot);
        EXPECT_STREQ(c->getTokenLabel(), "csp");
    }
    EXPECT_NE(traceText().find("CSP data object not found for slot"), std::string::npos);

    // The entries of a discovered container completed from the card.
    CspContainerInfo c;
    c.assign(**std::next(list->begin()));
    c.firstEntry.setKind(csp::kEntrySignature);
    const std::vector<std::uint8_t> der = readFile(tokens().file("S.der"));
    ASSERT_TRUE(c.firstEntry.setCertificateDer(der.data(), der.size()));
    c.flags |= csp::kContainerHasFirstEntry;
    ASSERT_EQ(device.completePrivateKeyEntry(slot, c, csp::kEntrySignature), csp::kP11Ok);
    EXPECT_NE(c.firstEntry.getPrivateKeyHandle(), 0u);
    EXPECT_EQ(c.firstEntry.keyId, "\x01");
    EXPECT_EQ(c.firstEntry.label, "keyS");
    ASSERT_EQ(device.completePublicKeyEntry(slot, c, csp::kEntrySignature), csp::kP11Ok);
    EXPECT_NE(c.firstEntry.getPublicKeyHandle(), 0u);
    // Another slot's container is refused.
    EXPECT_EQ(device.completeCertificateEntry(slot + 1, c, csp::kEntrySignature), csp::kP11BadParams);
    EXPECT_EQ(device.completeCertificateEntry(slot, c, 0), csp::kP11BadParams);
}

TEST_F(ContainersTest, TheUserStoreNamesARegisteredCertificate) {
    orvalis::platform::WritableCertStore my;
    ASSERT_EQ(orvalis::platform::WritableCertStore::open("MY", my), 0);
    orvalis::platform::CertKeyLink link;
    link.containerName = "Podpis S";
    link.providerName = "KALVEX CSP 1.1";
    link.providerType = 1;
    ASSERT_EQ(my.add(readFile(tokens().file("S.der")), &link, false), 0);
    const int slot = open("csp");
    session(slot, false);
    CspContainerInfoList list;
    ASSERT_EQ(device.readCspContainerList(slot, list), csp::kP11Ok);
    // The key pair of S is no longer named like its certificate, and the
    // certificate's container has no entries to cover it: a container of
    // its own.
    expectNames(names(list), expectedName("csp", "L"),
                {"Podpis S", expectedName("csp", "X"), expectedName("csp", "S"), expectedPublicKeyName("csp")});
    EXPECT_NE(list.findContainer("Podpis S"), nullptr);
    EXPECT_NE(traceText().find("certificate not registred.("), std::string::npos);
}

TEST_F(ContainersTest, EmptyDataObjectListsNothing) {
    const int slot = open("empty");
    session(slot, true);
    const std::uint8_t emptySequence[] = {0x30, 0x00};
    CK_OBJECT_HANDLE h = 0;
    ASSERT_EQ(device.createDataObject(slot, h, csp::kCspDataLabel, true, false, csp::kCspDataApplication,
                                      emptySequence, sizeof emptySequence, nullptr, 0),
              csp::kP11Ok);
    CspContainerInfoList list;
    ASSERT_EQ(device.readCspContainerList(slot, list), csp::kP11Ok);
    EXPECT_TRUE(list.empty());
    EXPECT_NE(traceText().find("CSP data object was read and is empty - no containers"), std::string::npos);
}

TEST_F(ContainersTest, InvalidDataObjectIsReplaced) {
    const int slot = open("bad");
    session(slot, true);
    const std::uint8_t garbage[] = {0x30, 0x05, 0x01, 0x02};
    CK_OBJECT_HANDLE h = 0;
    ASSERT_EQ(device.createDataObject(slot, h, csp::kCspDataLabel, true, false, csp::kCspDataApplication, garbage,
                                      sizeof garbage, nullptr, 0),
              csp::kP11Ok);
    EXPECT_EQ(device.readKalvexCspDataObject_v11(slot, nullptr), csp::kP11NotFound);
    EXPECT_NE(traceText().find("Invalid format of CSP data object for slot"), std::string::npos);
    ASSERT_EQ(device.loadContainerList(slot), csp::kP11Ok);
    CspContainerInfoList *list = device.getContainerList(slot, nullptr);
    EXPECT_TRUE(list->empty());

    CspContainerInfo *c = list->addNew();
    c->setName("nowy");
    c->setOrigin(csp::kOriginNew, false);
    // The save updates the unreadable object; softhsm2 keeps the value of a
    // data object read-only, so the list goes into a new object and the
    // unreadable one is deleted: one object, readable again.
    EXPECT_EQ(device.saveContainerList(slot), csp::kP11Ok);
    EXPECT_NE(traceText().find("Updating existing CSP 1.1 data object, 1 containers"), std::string::npos);
    EXPECT_NE(traceText().find("CSP 1.1 data object is read-only, replacing it"), std::string::npos);
    const std::string objects = tool("bad", {"--list-objects", "--type", "data"});
    std::size_t count = 0;
    for (std::size_t at = objects.find("KALVEX CSP 1.1 data"); at != std::string::npos;
         at = objects.find("KALVEX CSP 1.1 data", at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << objects;
    std::uint32_t state = 9;
    device.getContainerList(slot, &state);
    EXPECT_EQ(state, 1u);
    CspContainerInfoList back;
    ASSERT_EQ(device.readCspContainerList(slot, back), csp::kP11Ok);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_STREQ(back.last()->getName(), "nowy");
    // The token as it was.
    CK_OBJECT_HANDLE data = 0;
    ASSERT_EQ(device.findCspDataObject(slot, data), csp::kP11Ok);
    EXPECT_EQ(device.destroyObject(slot, data), csp::kP11Ok);
}

TEST_F(ContainersTest, WrittenListReadByOtherToolsAndBack) {
    const int slot = open("blank");
    session(slot, true);
    const std::uint8_t exponent[] = {1, 0, 1};
    const std::uint8_t id[] = {0x5A, 0x5B, 0x5C};
    CK_OBJECT_HANDLE privateKey = 0, publicKey = 0;
    ASSERT_EQ(device.generateKeyPair(slot, privateKey, publicKey, 1024, exponent, 3, 1, 1, "Kontener Łódź", id, 3,
                                     nullptr, 0, 1, 0, 1, 1, nullptr, nullptr, false),
              csp::kP11Ok);
    ASSERT_EQ(device.loadContainerList(slot), csp::kP11Ok);
    CspContainerInfoList *list = device.getContainerList(slot, nullptr);
    ASSERT_EQ(list->size(), 1u);  // the public key, found on the token
    CspContainerInfo found;
    found.assign(*list->begin()->get());
    EXPECT_EQ(found.getOrigin(), csp::kOriginTokenDefault);

    CspContainerInfo *c = list->addNew();
    c->setName("Kontener Łódź");
    ASSERT_EQ(device.setContainerTokenInfo(slot, *c), csp::kP11Ok);
    c->firstEntry.setKind(csp::kEntrySignature);
    c->firstEntry.setKeyId(std::string(reinterpret_cast<const char *>(id), 3));
    c->firstEntry.setCertificateState(csp::kCertNone);
    c->flags |= csp::kContainerHasFirstEntry;
    c->setOrigin(csp::kOriginNew, false);
    ASSERT_EQ(device.saveContainerList(slot), csp::kP11Ok);
    EXPECT_EQ(c->getOrigin(), csp::kOriginNew | csp::kOriginDataObject);
    EXPECT_NE(traceText().find("Creating new CSP 1.1 data object, 1 containers"), std::string::npos);

    // Another client's view of the object.
    const std::string objects = tool("blank", {"--list-objects", "--type", "data"});
    EXPECT_NE(objects.find("'KALVEX CSP 1.1 data'"), std::string::npos) << objects;
    EXPECT_NE(objects.find("'KALVEX CSP 1.1'"), std::string::npos) << objects;
    EXPECT_NE(objects.find("modifiable"), std::string::npos) << objects;
    tool("blank", {"--read-object", "--type", "data", "--label", "KALVEX CSP 1.1 data", "--output-file",
                   tokens().file("cspdata.der")});
    const std::string parsed =
        runChecked({"openssl", "asn1parse", "-inform", "DER", "-in", tokens().file("cspdata.der")});
    EXPECT_NE(parsed.find("BOOLEAN"), std::string::npos) << parsed;
    EXPECT_NE(parsed.find("cont [ 0 ]"), std::string::npos) << parsed;
    EXPECT_NE(parsed.find("cont [ 1 ]"), std::string::npos) << parsed;
    EXPECT_EQ(parsed.find("cont [ 2 ]"), std::string::npos) << parsed;
    // The name in the ANSI code page (Windows-1250): "Ł" is A3, "ó" F3, "ź" 9F.
    const std::vector<std::uint8_t> value = readFile(tokens().file("cspdata.der"));
    const std::string text(value.begin(), value.end());
    EXPECT_NE(text.find("Kontener \xA3\xF3\x64\x9F"), std::string::npos) << parsed;

    // Read back afresh: the registered container (with its key) and no
    // second container for the covered public key.
    PKCS11Device &fresh = device;
    fresh.unloadLibrary();
    ASSERT_EQ(open("blank"), slot);
    session(slot, true);
    CspContainerInfoList again;
    ASSERT_EQ(fresh.readCspContainerList(slot, again), csp::kP11Ok);
    ASSERT_EQ(names(again), (std::vector<std::string>{"Kontener Łódź"}));
    CspContainerInfo *read = again.begin()->get();
    EXPECT_EQ(read->getOrigin(), csp::kOriginDataObject);
    EXPECT_EQ(read->firstEntry.getKind(), csp::kEntrySignature);
    EXPECT_EQ(read->firstEntry.keyId, std::string(reinterpret_cast<const char *>(id), 3));
    EXPECT_EQ(read->secondEntry.getKind(), csp::kEntryUnassigned);
    ASSERT_EQ(fresh.completePrivateKeyEntry(slot, *read, csp::kEntrySignature), csp::kP11Ok);
    EXPECT_NE(read->firstEntry.getPrivateKeyHandle(), 0u);
    EXPECT_EQ(read->firstEntry.label, "Kontener Łódź");

    // Only containers found on the token: the data object is deleted.
    CspContainerInfoList onlyFound;
    CspContainerInfo *f = onlyFound.addNew();
    f->assign(found);
    ASSERT_EQ(device.writeCspContainerList(slot, onlyFound), csp::kP11Ok);
    EXPECT_NE(traceText().find("Deleting existing CSP 1.1 data object, no containers"), std::string::npos);
    const std::string after = tool("blank", {"--list-objects", "--type", "data"});
    EXPECT_EQ(after.find("KALVEX CSP 1.1 data"), std::string::npos) << after;
    EXPECT_EQ(device.getContainerList(slot, nullptr)->size(), 1u);
}

}  // namespace
