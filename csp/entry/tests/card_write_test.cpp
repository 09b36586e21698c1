// Keys and certificates that quenzelcsp-x64 writes to a softhsm2 token:
// key pairs generated on the card or in software and imported, private keys
// imported from a key blob, key certificates written, replaced and removed;
// the objects seen by pkcs11-tool, the identifiers by openssl, the container
// list read back from the card after each step.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "csp/device/cardcontainers.h"
#include "csp/entry/cspcardkey.h"
#include "csp/entry/cspcontext.h"
#include "csp/entry/cspframe.h"
#include "csp/entry/cspkey.h"
#include "csp/entry/cspkeyparams.h"
#include "csp/entry/tests/csp_entry_fixture.h"
#include "src/TokenDesk/cspdataobj.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/run_command.h"

namespace {

using namespace orvalis::platform;
using orvalis::test::readFileBytes;
using orvalis::test::runChecked;
using orvalis::test::runCommand;

// Parameter numbers: kCertificate goes to CPSetKeyParam and CPGetKeyParam, kSignaturePin to
// CPSetProvParam. CPSetKeyParam takes no data length, so the provider has to learn the size of a
// certificate from its DER header. The tests therefore hand over whole DER files, or a made-up
// header where a refusal for size is wanted.
constexpr DWORD kCertificate = 26, kSignaturePin = 33;
// The label picks the slot in slotOf() and is also given to pkcs11-tool as --token-label, so the
// provider's device and the outside tool look at the same token.
constexpr const char *kToken = "blank";

// One object of the pkcs11-tool listing. The type is the first word of its heading line
// ("Private", "Public", "Certificate"); label and id stay empty when the listing has no such line
// for the object.
struct CardObject {
    std::string type, label, id;
};

// Lower case, because the result is compared as text with the identifiers of certify() and the
// digests of sha1Hex(). Byte 0xA7 gives digits[10] and digits[7], so "a7". The loop variable is
// unsigned: a negative char would shift to a negative index.
std::string hexOf(const std::string &bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The record of a container as the card's list holds it.
struct Record {
    // Tells a container that is not in the list from one that is listed without keys, since the
    // fields below are empty in both cases.
    bool found = false;
    // Hexadecimal text of the list's fields, an empty string for a field the container does not
    // have.
    std::string signatureId, exchangeId, signatureCert, exchangeCert;
};

// The card is changed from one side and looked at from others. Changes go through the provider's
// entry points, after makeContainer() has put the container into the token's list, because open()
// acquires with no flags and expects it to exist. The result is then checked with objects()
// (pkcs11-tool), certify() (openssl's identifier for the key) and record() (the list read again).
// The fixture does not empty the token between tests, so the tests use container names of their
// own, and objects() filters by label.
class CardWriteTest : public csptest::CspEntryTest {
protected:
    void SetUp() override {
        CspEntryTest::SetUp();
        // A skip or a fatal failure in the base SetUp() only returns from that function. Without
        // this check the lines below would go on with a fixture that is not set up.
        if (IsSkipped() || HasFatalFailure()) return;
        genKey = entry<CPGenKeyFn>("CPGenKey");
        setKeyParam = entry<CPSetKeyParamFn>("CPSetKeyParam");
        getKeyParam = entry<CPGetKeyParamFn>("CPGetKeyParam");
        getUserKey = entry<CPGetUserKeyFn>("CPGetUserKey");
        setProvParam = entry<CPSetProvParamFn>("CPSetProvParam");
        // The pointers are looked up by name; a null one would crash the first test that calls it,
        // so the set-up stops here instead.
        ASSERT_TRUE(genKey && setKeyParam && getKeyParam && getUserKey && setProvParam);
        // Loads the module into the provider's device.
        HCRYPTPROV verify = 0;
        ASSERT_TRUE(acquire(&verify, nullptr, CRYPT_VERIFYCONTEXT, nullptr)) << std::hex << GetLastError();
        release(verify, 0);
        // Has to follow the acquire above: slotOf() asks the provider's device for its slots, and
        // that device has its module only after a context was made.
        slot = slotOf(kToken);
        ASSERT_GE(slot, 0);
        const auto &t = csptest::tokens();
        // ca and caKey are static, so the first test that gets here fills them and later ones
        // reuse the paths.
        if (ca.empty()) {
            ca = t.file("ca.crt");
            caKey = t.file("ca.pem");
        }
    }
    void TearDown() override {
        // Covers the contexts of open() and the silent one a test adds by hand. They are released
        // while the base fixture is still up, and also when a test left early through an ASSERT.
        for (HCRYPTPROV p : opened) release(p, 0);
        CspEntryTest::TearDown();
    }

    // Slot index of the token with that label, -1 when there is none; SetUp() turns -1 into a
    // failure. A slot whose token information cannot be read is passed over, so an empty slot does
    // not end the search. The label is a fixed-width, blank-padded field without a terminator,
    // hence the trimming before the comparison.
    static int slotOf(const std::string &label) {
        csp::PKCS11Device &d = csp::getPkcs11Device();
        for (std::uint32_t i = 0; i < d.getSlotCount(); ++i) {
            CK_TOKEN_INFO info{};
            if (d.getTokenInfo(i, &info, false) != csp::kP11Ok) continue;
            if (csp::trimmedFixedField(info.label, sizeof info.label) == label) return static_cast<int>(i);
        }
        return -1;
    }
    // A new container of that name in the token's list (no keys yet); with
    // `sharedFrom`, its one entry serves both key types and is the key and
    // certificate of that other container's signature entry.
    void makeContainer(const std::string &name) {
        csp::PKCS11Device &d = csp::getPkcs11Device();
        const auto i = static_cast<std::uint32_t>(slot);
        // The list is read and written over this session. A failing ASSERT here leaves only this
        // helper, so callers ask HasFatalFailure() before they go on.
        ASSERT_NE(d.ensureSession(i, true), 0);
        csp::CspContainerInfoList list;
        // Read, add, write back: the new entry joins the list just read, so the containers already
        // on the token are carried along in what is written.
        ASSERT_EQ(d.readCspContainerList(i, list), csp::kP11Ok);
        csp::CspContainerInfo *c = list.addNew();
        c->setName(name.c_str());
        c->setOrigin(csp::kOriginNew, false);
        ASSERT_EQ(d.writeCspContainerList(i, list), csp::kP11Ok);
    }
    // A container whose one key (the given id and certificate hash) serves
    // both key types.
    void makeSharedContainer(const std::string &name, const std::string &id, const std::string &certHash) {
        // The id and the hash are raw bytes, not hexadecimal. No session is opened here, in
        // contrast to makeContainer(): the caller has already been through openNew() on this slot.
        csp::PKCS11Device &d = csp::getPkcs11Device();
        const auto i = static_cast<std::uint32_t>(slot);
        csp::CspContainerInfoList list;
        ASSERT_EQ(d.readCspContainerList(i, list), csp::kP11Ok);
        csp::CspContainerInfo *c = list.addNew();
        c->setName(name.c_str());
        c->setOrigin(csp::kOriginNew, false);
        // One entry for both key types is what makes record() report the same id as signature and
        // as exchange key, the starting point that SharedEntrySplit needs.
        c->firstEntry.setKind(csp::kEntryBoth);
        c->firstEntry.setKeyId(id);
        c->firstEntry.setCertificateState(csp::kCertPresent);
        c->firstEntry.setCertHash(certHash);
        // Or-ed in, so that flags already set on the new container stay.
        c->flags |= csp::kContainerHasFirstEntry;
        ASSERT_EQ(d.writeCspContainerList(i, list), csp::kP11Ok);
    }
    Record record(const std::string &name) {
        Record r;
        csp::PKCS11Device &d = csp::getPkcs11Device();
        const auto i = static_cast<std::uint32_t>(slot);
        // Clears the slot's mark that the data object was read, so that the next call goes to the
        // token. Otherwise the record could come from what the device remembers instead of what
        // was written.
        if (csp::SlotRecord *s = d.getSlotRecord(i)) s->dataObjectRead = 0;
        CSPDataObj_v11 object;
        EXPECT_EQ(d.readKalvexCspDataObject_v11(i, &object), csp::kP11Ok);
        using F = CSPContainerObj_v11;
        // The loop does not stop at a match, so the last container of that name decides the
        // result.
        for (int k = 0; k < object.GetContainerCount(); ++k) {
            CSPContainerObj_v11 *c = object.GetContainer(k);
            const std::vector<std::uint8_t> n = c->GetNameBytes();
            if (std::string(n.begin(), n.end()) != name) continue;
            r.found = true;
            auto field = [&](F::Field f) {
                // An absent field becomes an empty string, which lets the tests write "no
                // certificate" or "no exchange key" as a comparison with "".
                if (!c->HasField(f)) return std::string();
                const std::vector<std::uint8_t> v = c->GetField(f);
                return hexOf(std::string(v.begin(), v.end()));
            };
            r.signatureId = field(F::SignatureKeyId);
            r.exchangeId = field(F::ExchangeKeyId);
            r.signatureCert = field(F::SignatureCertHash);
            r.exchangeCert = field(F::ExchangeCertHash);
        }
        return r;
    }
    // A context on the container with the PIN cached.
    HCRYPTPROV open(const std::string &name) {
        HCRYPTPROV prov = 0;
        EXPECT_TRUE(acquire(&prov, name.c_str(), 0, nullptr)) << name << " " << std::hex << GetLastError();
        // The failure is already recorded, but EXPECT does not leave the function. Callers have to
        // check for 0 before using the handle.
        if (prov == 0) return 0;
        // Noted before the PIN is set, so TearDown() releases the context even when the PIN is
        // refused.
        opened.push_back(prov);
        // The call has no length argument; the PIN is passed as a zero-terminated string.
        EXPECT_TRUE(setProvParam(prov, kSignaturePin, reinterpret_cast<const BYTE *>(csptest::kPin.c_str()), 0));
        return prov;
    }
    // A new container, opened as open() does: 0 when either step fails.
    HCRYPTPROV openNew(const std::string &name) {
        makeContainer(name);
        // An ASSERT that fails in makeContainer() returns to this line, not out of the test.
        // Asking here keeps open() from running on a container that was never listed.
        return HasFatalFailure() ? 0 : open(name);
    }
    // A 1024-bit pair of the key type generated in the context's container:
    // its handle, 0 on failure.
    HCRYPTKEY cardKey(HCRYPTPROV prov, DWORD keyType) {
        HCRYPTKEY key = 0;
        // The upper 16 bits of the flags carry the key size: 1024 is 0x400, so the flags are
        // 0x04000000 and the lower half, with the option bits, is 0.
        if (genKey(prov, keyType, 1024u << 16, &key)) return key;
        // ADD_FAILURE instead of ASSERT, because a fatal assertion cannot be used in a function
        // that returns a value. The trace's error lines tell which step refused.
        ADD_FAILURE() << std::hex << GetLastError() << errors();
        return 0;
    }
    // Runs the tool with a login, since private objects are not listed without one. The text is
    // parsed into objects first and filtered by label afterwards, because an object's label
    // follows its heading line.
    std::vector<CardObject> objects(const std::string &label) {
        const std::string out = runChecked({"pkcs11-tool", "--module", csptest::kSoftHsm, "--token-label", kToken,
                                            "--login", "--pin", csptest::kPin, "-O"});
        std::vector<CardObject> all;
        std::istringstream in(out);
        std::string line;
        while (std::getline(in, line)) {
            // A line without indentation opens a new object, and its first word is the type: a
            // heading that begins "Private Key" gives "Private".
            if (!line.empty() && line[0] != ' ') {
                all.push_back({line.substr(0, line.find(' ')), "", ""});
                continue;
            }
            // Indented text before the first heading belongs to no object; back() on the empty
            // vector would be undefined.
            if (all.empty()) continue;
            const auto colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::string key = line.substr(0, colon), value = line.substr(colon + 1);
            // Only leading blanks are cut: "  label:      gen" becomes the key "label" and the
            // value "gen". Text that is blank throughout becomes empty, as erase() then runs to
            // the end.
            key.erase(0, key.find_first_not_of(' '));
            value.erase(0, value.find_first_not_of(' '));
            if (key == "label") all.back().label = value;
            if (key == "ID") all.back().id = value;
        }
        std::vector<CardObject> mine;
        for (const CardObject &o : all)
            if (o.label == label) mine.push_back(o);
        return mine;
    }
    // An empty id matches any object of the type. A test that counts by an identifier it has read
    // must therefore know that the identifier is not empty, or the count says nothing about it.
    static std::size_t count(const std::vector<CardObject> &list, const std::string &type, const std::string &id = "") {
        std::size_t n = 0;
        for (const CardObject &o : list)
            if (o.type == type && (id.empty() || o.id == id)) ++n;
        return n;
    }
    // The public key of the container's objects (pkcs11-tool), and a
    // certificate for it issued by the test CA with openssl's key
    // identifier; the identifier in lower-case hex. With `keyId` the public
    // key is the one of that CKA_ID (a kept old key shares the label).
    std::string certify(const std::string &label, const std::string &file, const std::string &extra = "",
                        const std::string &keyId = "") {
        const std::string pub = setup.folder() + "/" + file + ".pub.der";
        // Only the public key leaves the card. The label is enough while one key carries it; with
        // an id, that CKA_ID alone selects the key.
        runChecked({"pkcs11-tool", "--module", csptest::kSoftHsm, "--token-label", kToken, "--read-object", "--type",
                    "pubkey", keyId.empty() ? "--label" : "--id", keyId.empty() ? label : keyId, "-o", pub});
        const std::string pem = setup.folder() + "/" + file + ".pub.pem";
        runChecked({"openssl", "pkey", "-pubin", "-inform", "DER", "-in", pub, "-out", pem});
        const std::string ext = setup.folder() + "/" + file + ".ext";
        // The stream is a temporary, closed at the end of the statement, so the extension file is
        // complete on disk when openssl opens it below.
        std::ofstream(ext) << "subjectKeyIdentifier=hash\n" << extra;
        // -force_pubkey puts the card's public key into the certificate without a request signed
        // by the private key. The CN is the file name, so two certificates for one key differ and
        // have different hashes. DER is the form setKeyParam takes.
        runChecked({"openssl", "x509", "-new", "-subj", "/CN=" + file, "-force_pubkey", pem, "-CA", ca, "-CAkey", caKey,
                    "-days", "30", "-extfile", ext, "-outform", "DER", "-out", setup.folder() + "/" + file + ".der"});
        const std::string text = runChecked({"openssl", "x509", "-inform", "DER", "-in",
                                             setup.folder() + "/" + file + ".der", "-noout", "-ext",
                                             "subjectKeyIdentifier"});
        std::string id;
        // The first line is the extension's title, whose letters would partly pass as hex digits,
        // so reading starts after it. From the rest the digits are kept and lowered: "A1:B2" gives
        // "a1b2". The hash form of the identifier is a SHA-1 value, 20 bytes or 40 digits.
        for (char ch : text.substr(text.find('\n') + 1))
            if (std::isxdigit(static_cast<unsigned char>(ch))) id += static_cast<char>(std::tolower(ch));
        return id;
    }
    std::string sha1Hex(const std::string &file) {
        // With -r the digest comes first and the file name after it, so the leading 40 characters
        // are the 20 bytes of SHA-1.
        const std::string out = runChecked({"openssl", "dgst", "-sha1", "-r", file});
        return out.substr(0, 40);
    }
    // The trace's error lines, for failure messages.
    std::string errors() const {
        std::istringstream in(traceText());
        std::string line, out;
        while (std::getline(in, line))
            if (line.find("ERROR") != std::string::npos || line.find("WARN") != std::string::npos ||
                line.find("FATAL") != std::string::npos)
                out += line + "\n";
        return out;
    }
    // Asks for the length, then for the data. An empty vector stands for any refusal of the first
    // call, so a test that wants the error code, as for a removed certificate, calls getKeyParam
    // itself.
    std::vector<BYTE> certificateOf(HCRYPTPROV prov, HCRYPTKEY key) {
        DWORD n = 0;
        if (!getKeyParam(prov, key, kCertificate, nullptr, &n, 0)) return {};
        std::vector<BYTE> out(n);
        EXPECT_TRUE(getKeyParam(prov, key, kCertificate, out.data(), &n, 0));
        return out;
    }

    CPGenKeyFn genKey = nullptr;
    CPSetKeyParamFn setKeyParam = nullptr;
    CPGetKeyParamFn getKeyParam = nullptr;
    CPGetUserKeyFn getUserKey = nullptr;
    CPSetProvParamFn setProvParam = nullptr;
    int slot = -1;
    // Handles that TearDown() releases; a test that acquires a context without open() has to add
    // it here.
    std::vector<HCRYPTPROV> opened;
    // Set by the first half of ImportedPrivateKey for the checks of its second half.
    std::string importedId, importedPem;
    static inline std::string ca, caKey;
};

// A signature key pair generated on the card, then its certificate written,
// replaced, written again unchanged, and removed.
TEST_F(CardWriteTest, GeneratedKeyAndItsCertificates) {
    // makeContainer() and open() are called apart here, not through openNew(), so that the list
    // can be looked at while the container has no keys.
    makeContainer("gen");
    if (HasFatalFailure()) return;
    EXPECT_TRUE(record("gen").found);
    const HCRYPTPROV prov = open("gen");
    ASSERT_NE(prov, 0u);
    HCRYPTKEY key = cardKey(prov, AT_SIGNATURE);
    ASSERT_NE(key, 0u);

    std::vector<CardObject> objs = objects("gen");
    EXPECT_EQ(count(objs, "Private"), 1u);
    EXPECT_EQ(count(objs, "Public"), 1u);
    const std::string id = certify("gen", "gen1");
    // Fatal, because with an empty id the counts below would match any object and prove nothing.
    ASSERT_EQ(id.size(), 40u);
    EXPECT_EQ(count(objs, "Private", id), 1u) << "CKA_ID is not the key identifier";
    EXPECT_EQ(count(objs, "Public", id), 1u);
    Record r = record("gen");
    // Three independent sources agree at this point: the CKA_ID on the token, openssl's identifier
    // and the id in the container list.
    EXPECT_EQ(r.signatureId, id);
    EXPECT_EQ(r.exchangeId, "");
    EXPECT_EQ(r.signatureCert, "");

    // The certificate: a new object of the key, named in the list.
    const std::vector<BYTE> first = readFileBytes(setup.folder() + "/gen1.der");
    ASSERT_TRUE(setKeyParam(prov, key, kCertificate, first.data(), 0)) << std::hex << GetLastError();
    objs = objects("gen");
    EXPECT_EQ(count(objs, "Certificate", id), 1u);
    r = record("gen");
    EXPECT_EQ(r.signatureCert, sha1Hex(setup.folder() + "/gen1.der"));
    // Byte for byte the DER that went in. This context wrote it, which is why a second context,
    // with no knowledge of the write, repeats the check below.
    EXPECT_EQ(certificateOf(prov, key), first);
    // Another context reads it from the card.
    const HCRYPTPROV other = open("gen");
    HCRYPTKEY again = 0;
    ASSERT_TRUE(getUserKey(other, AT_SIGNATURE, &again));
    EXPECT_EQ(certificateOf(other, again), first);

    // The same certificate again: nothing new on the card.
    ASSERT_TRUE(setKeyParam(prov, key, kCertificate, first.data(), 0));
    EXPECT_EQ(count(objects("gen"), "Certificate"), 1u);

    // A new one replaces it (the old object goes by default).
    certify("gen", "gen2");
    // gen2 certifies the same key, so its objects have the same id as before; only the hash in the
    // list tells the two certificates apart.
    const std::vector<BYTE> second = readFileBytes(setup.folder() + "/gen2.der");
    ASSERT_TRUE(setKeyParam(prov, key, kCertificate, second.data(), 0)) << std::hex << GetLastError();
    EXPECT_EQ(count(objects("gen"), "Certificate"), 1u);
    EXPECT_EQ(record("gen").signatureCert, sha1Hex(setup.folder() + "/gen2.der"));
    EXPECT_EQ(certificateOf(prov, key), second);

    // With ImportCertBehaviour 0x20 the old object stays.
    setSetting("ImportCertBehaviour", registryDword(0x20));
    // The card holds gen2 and the list names it. Writing gen1 with 0x20 adds its object and leaves
    // gen2 there, which makes two certificates for one id.
    ASSERT_TRUE(setKeyParam(prov, key, kCertificate, first.data(), 0));
    EXPECT_EQ(count(objects("gen"), "Certificate"), 2u);
    // Back to replacing before the removal, so what follows is the plain case. The removal takes
    // the certificate the list names, and the one kept by 0x20 is the single object left.
    setSetting("ImportCertBehaviour", registryDword(0x10));

    // No data: the certificate goes from the card and from the list.
    ASSERT_TRUE(setKeyParam(prov, key, kCertificate, nullptr, 0)) << std::hex << GetLastError();
    EXPECT_EQ(count(objects("gen"), "Certificate", id), 1u) << "the object kept by 0x20 stays";
    r = record("gen");
    EXPECT_EQ(r.signatureId, id);
    EXPECT_EQ(r.signatureCert, "");
    DWORD n = 0;
    // With the certificate gone even the length query fails, and with a smart-card error code
    // rather than an empty result.
    EXPECT_FALSE(getKeyParam(prov, key, kCertificate, nullptr, &n, 0));
    EXPECT_EQ(GetLastError(), csp::kScardNoSuchCertificate);
    // The PIN never reaches a trace text.
    std::istringstream lines(traceText());
    for (std::string line; std::getline(lines, line);) {
        const auto text = line.find("(): ");
        if (text != std::string::npos) {
            // The search starts at the marker, so digits in the part of the line before it cannot
            // match the PIN by chance.
            EXPECT_EQ(line.find(csptest::kPin, text), std::string::npos) << line;
        }
    }
}

TEST_F(CardWriteTest, CertificateRefusalsAndDefaultContainer) {
    const HCRYPTPROV prov = openNew("logon");
    ASSERT_NE(prov, 0u);
    HCRYPTKEY key = cardKey(prov, AT_KEYEXCHANGE);
    ASSERT_NE(key, 0u);
    // The later comparison of exchangeCert is meaningful only if the key was listed as an exchange
    // key, not as a signature key.
    EXPECT_NE(record("logon").exchangeId, "");
    // Not a certificate, or one over 32 KiB: refused before anything else.
    std::vector<BYTE> notDer(100, 0x31), huge(40000, 0);
    // A DER sequence with a two-byte length: 0x9C3C is 39996, and with the 4 header bytes that
    // makes exactly 40000, the size of the vector. The header is consistent with the data, so the
    // refusal can only be for size (the limit is 32768) or for the content behind it.
    huge[0] = 0x30;
    huge[1] = 0x82;
    huge[2] = 0x9C;
    huge[3] = 0x3C;
    for (const auto &data : {notDer, huge}) {
        EXPECT_FALSE(setKeyParam(prov, key, kCertificate, data.data(), 0));
        EXPECT_EQ(GetLastError(), NTE_BAD_DATA);
    }
    // The smart-card logon usage makes the container the default one;
    // without it the flag is cleared; low bits 1 leave it.
    auto *context = reinterpret_cast<csp::CSPcontext *>(prov);
    certify("logon", "logon1", "extendedKeyUsage=1.3.6.1.4.1.311.20.2.2,clientAuth\n");
    certify("logon", "plain1");
    const std::vector<BYTE> logon = readFileBytes(setup.folder() + "/logon1.der");
    const std::vector<BYTE> plain = readFileBytes(setup.folder() + "/plain1.der");
    ASSERT_TRUE(setKeyParam(prov, key, kCertificate, logon.data(), 0)) << std::hex << GetLastError();
    EXPECT_TRUE(context->getContainer().isDefault());
    // 0x11 is 0x10 (replace) with the low bit set: plain1 replaces logon1 on the card, but the
    // default flag that logon1 brought stays.
    setSetting("ImportCertBehaviour", registryDword(0x11));
    ASSERT_TRUE(setKeyParam(prov, key, kCertificate, plain.data(), 0));
    EXPECT_TRUE(context->getContainer().isDefault());
    setSetting("ImportCertBehaviour", registryDword(0x10));
    // logon1 goes on again first, so that the following write is a change from a logon certificate
    // to a plain one with the low bits at 0, the case that clears the flag.
    ASSERT_TRUE(setKeyParam(prov, key, kCertificate, logon.data(), 0));
    ASSERT_TRUE(setKeyParam(prov, key, kCertificate, plain.data(), 0));
    EXPECT_FALSE(context->getContainer().isDefault());
    // Five writes in all, and replacing left one object, the last one written.
    EXPECT_EQ(count(objects("logon"), "Certificate"), 1u);
    EXPECT_EQ(record("logon").exchangeCert, sha1Hex(setup.folder() + "/plain1.der"));
}

// CreateKeyBehaviour against an existing key of the same type.
TEST_F(CardWriteTest, OldKeyPolicies) {
    const HCRYPTPROV prov = openNew("policy");
    ASSERT_NE(prov, 0u);
    HCRYPTKEY key = cardKey(prov, AT_SIGNATURE);
    ASSERT_NE(key, 0u);
    const std::string firstId = record("policy").signatureId;
    certify("policy", "policy1");
    const std::vector<BYTE> cert = readFileBytes(setup.folder() + "/policy1.der");
    // The first key gets a certificate so that the keep policy below has three objects to
    // preserve, not only the pair.
    ASSERT_TRUE(setKeyParam(prov, key, kCertificate, cert.data(), 0)) << std::hex << GetLastError();

    setSetting("CreateKeyBehaviour", registryDword(0x40));
    EXPECT_FALSE(genKey(prov, AT_SIGNATURE, 1024u << 16, &key));
    // Refused before anything is touched: the checks after it find the same single private key and
    // the same id in the list.
    EXPECT_EQ(GetLastError(), NTE_EXISTS);
    EXPECT_EQ(count(objects("policy"), "Private"), 1u);
    EXPECT_EQ(record("policy").signatureId, firstId);

    // Keep: the old objects stay, the list names the new key.
    setSetting("CreateKeyBehaviour", registryDword(0x20));
    ASSERT_TRUE(genKey(prov, AT_SIGNATURE, 1024u << 16, &key)) << std::hex << GetLastError() << errors();
    std::vector<CardObject> objs = objects("policy");
    EXPECT_EQ(count(objs, "Private"), 2u);
    // This is the first key's certificate. It stays on the card although the list no longer names
    // it.
    EXPECT_EQ(count(objs, "Certificate"), 1u);
    Record r = record("policy");
    EXPECT_NE(r.signatureId, firstId);
    EXPECT_EQ(r.signatureCert, "") << "the new key has no certificate";
    EXPECT_EQ(count(objs, "Private", r.signatureId), 1u);

    // Replace (0x10, and 0x70 takes its first bit): the old key's objects go.
    setSetting("CreateKeyBehaviour", registryDword(0x70));
    // The id of the second key, the one listed now. The next generation replaces that key; the
    // first one, kept by 0x20 and no longer listed, is out of its reach. So the card goes from
    // keys one and two to keys one and three, and the count of private keys stays 2.
    const std::string keptId = r.signatureId;
    ASSERT_TRUE(genKey(prov, AT_SIGNATURE, 1024u << 16, &key)) << std::hex << GetLastError() << errors();
    objs = objects("policy");
    r = record("policy");
    EXPECT_EQ(count(objs, "Private"), 2u) << "the key kept by 0x20 and the new one";
    EXPECT_EQ(count(objs, "Private", keptId), 0u);
    EXPECT_EQ(count(objs, "Public", keptId), 0u);
    EXPECT_EQ(count(objs, "Private", r.signatureId), 1u);
    EXPECT_EQ(count(objs, "Public", r.signatureId), 1u);
    setSetting("CreateKeyBehaviour", registryDword(0x10));

    // A replaced key's certificate goes with it. The key kept by 0x20 has
    // the same label: the certificate is made for the current key's id.
    const std::string certifiedId = certify("policy", "policy2", "", r.signatureId);
    // Without this match the certificate would belong to the first key, and its later
    // disappearance would not show that it went with the replaced one.
    ASSERT_EQ(certifiedId, r.signatureId);
    const std::vector<BYTE> second = readFileBytes(setup.folder() + "/policy2.der");
    ASSERT_TRUE(setKeyParam(prov, key, kCertificate, second.data(), 0)) << std::hex << GetLastError();
    EXPECT_EQ(count(objects("policy"), "Certificate", certifiedId), 1u);
    ASSERT_TRUE(genKey(prov, AT_SIGNATURE, 1024u << 16, &key)) << std::hex << GetLastError() << errors();
    objs = objects("policy");
    EXPECT_EQ(count(objs, "Certificate", certifiedId), 0u);
    EXPECT_EQ(count(objs, "Private", certifiedId), 0u);
    EXPECT_EQ(record("policy").signatureCert, "");
}

// CRYPT_ARCHIVABLE: the pair is generated in software and imported; the
// settings decide on CRYPT_EXPORTABLE.
TEST_F(CardWriteTest, ArchivableAndExportable) {
    const HCRYPTPROV prov = openNew("archive");
    ASSERT_NE(prov, 0u);
    HCRYPTKEY key = 0;
    setSetting("ExportableFlagBehaviour", registryDword(1));
    // With the setting at 1 the exportable flag is an error. The failing call leaves the container
    // without a key, so the next generation meets no old one.
    EXPECT_FALSE(genKey(prov, AT_KEYEXCHANGE, (1024u << 16) | CRYPT_EXPORTABLE, &key));
    EXPECT_EQ(GetLastError(), NTE_BAD_FLAGS);
    setSetting("ExportableFlagBehaviour", registryDword(0));
    // The flags come to 0x04004001: 1024 bits in the upper half, 0x4000 and the exportable bit in
    // the lower. With the setting at 0 the exportable bit is dropped without an error while the
    // other one takes effect.
    ASSERT_TRUE(genKey(prov, AT_KEYEXCHANGE, (1024u << 16) | 0x4000 | CRYPT_EXPORTABLE, &key))
        << std::hex << GetLastError();
    auto *k = reinterpret_cast<csp::CSPkey *>(key);
    EXPECT_TRUE(k->hasPrivateKey()) << "the software copy";
    EXPECT_FALSE(k->isExportable()) << "dropped by ExportableFlagBehaviour 0";
    EXPECT_TRUE(k->isArchivable());
    // The objects on the card look the same whichever way the pair was made. Only the trace shows
    // that it took the path through software.
    EXPECT_NE(traceText().find("key successfully generated and imported"), std::string::npos);
    const std::string id = certify("archive", "archive1");
    const std::vector<CardObject> objs = objects("archive");
    EXPECT_EQ(count(objs, "Private", id), 1u);
    EXPECT_EQ(count(objs, "Public", id), 1u);
    EXPECT_EQ(record("archive").exchangeId, id);
    // Size rules of the card: the token's limits, steps of 64 bits.
    EXPECT_FALSE(genKey(prov, AT_KEYEXCHANGE, 1000u << 16, &key));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// A key serving both types keeps serving the type not replaced.
TEST_F(CardWriteTest, SharedEntrySplit) {
    HCRYPTPROV prov = openNew("both");
    ASSERT_NE(prov, 0u);
    HCRYPTKEY key = cardKey(prov, AT_SIGNATURE);
    ASSERT_NE(key, 0u);
    const std::string id = certify("both", "both1");
    const std::vector<BYTE> cert = readFileBytes(setup.folder() + "/both1.der");
    ASSERT_TRUE(setKeyParam(prov, key, kCertificate, cert.data(), 0));
    std::string idBytes;
    // The list stores raw bytes, so two digits at a time are turned back: "a7" is 167 and becomes
    // the byte 0xA7. The same is done with the certificate's hash.
    for (std::size_t i = 0; i < id.size(); i += 2) idBytes += static_cast<char>(std::stoi(id.substr(i, 2), nullptr, 16));
    const std::string hash = sha1Hex(setup.folder() + "/both1.der");
    std::string hashBytes;
    for (std::size_t i = 0; i < hash.size(); i += 2)
        hashBytes += static_cast<char>(std::stoi(hash.substr(i, 2), nullptr, 16));
    makeSharedContainer("shared", idBytes, hashBytes);
    if (HasFatalFailure()) return;
    Record r = record("shared");
    EXPECT_EQ(r.signatureId, id);
    EXPECT_EQ(r.exchangeId, id);

    const HCRYPTPROV sharedProv = open("shared");
    ASSERT_NE(sharedProv, 0u);
    HCRYPTKEY exchange = 0;
    // The container has one entry for both types, so the new exchange key cannot simply take its
    // place: the entry has to be split, and the old key, still needed for signing, must not be
    // destroyed under the default replace policy.
    ASSERT_TRUE(genKey(sharedProv, AT_KEYEXCHANGE, 1024u << 16, &exchange)) << std::hex << GetLastError() << errors();
    r = record("shared");
    EXPECT_EQ(r.signatureId, id) << "the old key keeps signing";
    EXPECT_EQ(r.signatureCert, hash);
    EXPECT_NE(r.exchangeId, id);
    EXPECT_EQ(r.exchangeId.size(), 40u);
    EXPECT_EQ(r.exchangeCert, "");
    // Asked under "both", because the key's objects carry the label of the container in which it
    // was generated; "shared" only refers to them by id.
    EXPECT_EQ(count(objects("both"), "Private", id), 1u) << "the shared key is not destroyed";
}

// A private key of a PRIVATEKEYBLOB written to the card by the card stage
// of key import.
TEST_F(CardWriteTest, ImportedPrivateKey) {
    const HCRYPTPROV prov = openNew("imported");
    ASSERT_NE(prov, 0u);
    auto *context = reinterpret_cast<csp::CSPcontext *>(prov);
    // A size and the error expected for it, 0 for success. 1008 lies between 15 * 64 and 16 * 64
    // and is refused for its length; 1024 is accepted. The refused row runs first, while the
    // container is still empty, so that "nothing written" can be counted as 0 objects.
    struct Row {
        unsigned bits;
        DWORD error;
    } rows[] = {{1008, NTE_BAD_LEN}, {1024, 0}};
    for (const Row &row : rows) {
        const std::string pem = setup.folder() + "/imp" + std::to_string(row.bits) + ".pem";
        const std::string blob = setup.folder() + "/imp" + std::to_string(row.bits) + ".blob";
        runChecked({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:" + std::to_string(row.bits),
                    "-out", pem});
        runChecked({"openssl", "rsa", "-in", pem, "-outform", "MSBLOB", "-out", blob});
        const std::vector<BYTE> bytes = readFileBytes(blob);
        auto *key = new csp::CSPkey(context, csp::kCalgRsaKeyx);
        ASSERT_GT(key->importPrivateKeyBlob(bytes.data(), bytes.size()), 0);
        // The card stage is called directly, so the test supplies the frame with the name of the
        // entry point that would have made it.
        csp::CspFrame frame("CPImportKey");
        const bool ok = csp::importPrivateKeyToCard(frame, *context, *key, row.bits, true);
        EXPECT_EQ(ok, row.error == 0) << row.bits << errors();
        if (!ok) {
            // The error code is read before the delete, which could change it. The test frees the
            // key object only after a refusal.
            EXPECT_EQ(GetLastError(), row.error);
            delete key;
            EXPECT_EQ(count(objects("imported"), "Private"), 0u) << "nothing written";
            continue;
        }
        EXPECT_NE(key->cardKeyHandle, 0u);
        EXPECT_FALSE(key->isExportable());
        // openssl's key identifier of the imported key names the objects.
        const std::string pub = setup.folder() + "/imp.pub";
        runChecked({"openssl", "pkey", "-in", pem, "-pubout", "-out", pub});
        // The extension file is read from standard input, the second argument of runChecked. This
        // certificate never goes to the card; it only makes openssl compute the key identifier.
        runChecked({"openssl", "x509", "-new", "-subj", "/CN=imp", "-force_pubkey", pub, "-CA", ca, "-CAkey", caKey,
                    "-days", "30", "-extfile", "/dev/stdin", "-out", setup.folder() + "/imp.crt"},
                   "subjectKeyIdentifier=hash\n");
        std::string text = runChecked({"openssl", "x509", "-in", setup.folder() + "/imp.crt", "-noout", "-ext",
                                       "subjectKeyIdentifier"});
        std::string id;
        for (char ch : text.substr(text.find('\n') + 1))
            if (std::isxdigit(static_cast<unsigned char>(ch))) id += static_cast<char>(std::tolower(ch));
        const std::vector<CardObject> objs = objects("imported");
        EXPECT_EQ(count(objs, "Private", id), 1u);
        EXPECT_EQ(count(objs, "Public", id), 1u) << "public-key object";
        EXPECT_EQ(record("imported").exchangeId, id);
        importedId = id;
        importedPem = pem;
    }
    // The card signs with the imported key: openssl checks it with the key's
    // public half.
    auto createHash = entry<CPCreateHashFn>("CPCreateHash");
    auto hashData = entry<CPHashDataFn>("CPHashData");
    auto signHash = entry<CPSignHashFn>("CPSignHash");
    ASSERT_TRUE(createHash && hashData && signHash);
    const std::string data = "podpis kluczem zaimportowanym";
    HCRYPTHASH hash = 0;
    ASSERT_TRUE(createHash(prov, 0x800C, 0, 0, &hash));
    ASSERT_TRUE(hashData(prov, hash, reinterpret_cast<const BYTE *>(data.data()), static_cast<DWORD>(data.size()), 0));
    std::vector<BYTE> signature(512);
    // In: the room in the buffer. Out: the length of the signature, to which the vector is then
    // cut.
    DWORD n = static_cast<DWORD>(signature.size());
    ASSERT_TRUE(signHash(prov, hash, AT_KEYEXCHANGE, nullptr, 0, signature.data(), &n)) << std::hex << GetLastError();
    signature.resize(n);
    // CryptoAPI returns an RSA signature with the lowest byte first, while openssl expects the
    // highest first. Without the reversal a correct signature would not verify.
    std::reverse(signature.begin(), signature.end());
    const std::string sigFile = setup.folder() + "/imp.sig", dataFile = setup.folder() + "/imp.data";
    std::ofstream(sigFile, std::ios::binary).write(reinterpret_cast<const char *>(signature.data()), signature.size());
    std::ofstream(dataFile, std::ios::binary) << data;
    // runCommand and not runChecked, because here the exit status is the result under test.
    EXPECT_TRUE(runCommand({"openssl", "dgst", "-sha256", "-verify", setup.folder() + "/imp.pub", "-signature", sigFile,
                            dataFile})
                    .ok());

    // A second key of the same type: refused by 0x40, replacing by default.
    const std::string pem = setup.folder() + "/imp2.pem", blob = setup.folder() + "/imp2.blob";
    runChecked({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:1024", "-out", pem});
    runChecked({"openssl", "rsa", "-in", pem, "-outform", "MSBLOB", "-out", blob});
    const std::vector<BYTE> bytes = readFileBytes(blob);
    // The order matters: 0x40 must meet the first imported key and leave it in place, so that 0x10
    // then has a key to replace. Both rounds use the same blob, and both end with one private key
    // on the card.
    for (DWORD policy : {0x40u, 0x10u}) {
        setSetting("CreateKeyBehaviour", registryDword(policy));
        auto *key = new csp::CSPkey(context, csp::kCalgRsaKeyx);
        ASSERT_GT(key->importPrivateKeyBlob(bytes.data(), bytes.size()), 0);
        csp::CspFrame frame("CPImportKey");
        const bool ok = csp::importPrivateKeyToCard(frame, *context, *key, 1024, false);
        EXPECT_EQ(ok, policy == 0x10) << std::hex << policy << errors();
        const std::vector<CardObject> objs = objects("imported");
        if (!ok) {
            EXPECT_EQ(GetLastError(), NTE_EXISTS);
            delete key;
            EXPECT_EQ(count(objs, "Private"), 1u);
            EXPECT_EQ(record("imported").exchangeId, importedId);
        } else {
            EXPECT_EQ(count(objs, "Private"), 1u);
            EXPECT_EQ(count(objs, "Private", importedId), 0u) << "the old key goes";
            EXPECT_EQ(count(objs, "Public", importedId), 0u);
            EXPECT_NE(record("imported").exchangeId, importedId);
        }
    }
    setSetting("CreateKeyBehaviour", registryDword(0x10));
}

}  // namespace

namespace {

// CALG_RSA_* is a card key when RsaCalgsKeysAreSessionKeys is off; a
// protected key cannot be made silently.
TEST_F(CardWriteTest, RsaAlgorithmsAndSilentContexts) {
    const HCRYPTPROV prov = openNew("calg");
    ASSERT_NE(prov, 0u);
    HCRYPTKEY key = 0;
    // No size in the flags, so the provider's default applies. With the setting as the test finds
    // it, the key is a session pair in memory and the container gets no objects.
    ASSERT_TRUE(genKey(prov, csp::kCalgRsaSign, 0, &key)) << std::hex << GetLastError() << errors();
    EXPECT_EQ(reinterpret_cast<csp::CSPkey *>(key)->cardKeyHandle, 0u);
    EXPECT_TRUE(objects("calg").empty()) << "a session pair on the card";
    setSetting("RsaCalgsKeysAreSessionKeys", registryDword(0));
    ASSERT_TRUE(genKey(prov, csp::kCalgRsaSign, 0, &key)) << std::hex << GetLastError() << errors();
    // Put back before the checks, so that a failing one does not leave the setting changed for the
    // rest of the test.
    setSetting("RsaCalgsKeysAreSessionKeys", registryDword(1));
    auto &k = *reinterpret_cast<csp::CSPkey *>(key);
    EXPECT_NE(k.cardKeyHandle, 0u);
    EXPECT_FALSE(k.isSoftwareKey());
    EXPECT_EQ(k.getKeyBits(), 1024u) << "the default lies within the token's range";
    EXPECT_EQ(count(objects("calg"), "Private"), 1u);
    // kCalgRsaSign made a signature key, so the id is looked for in the signature field.
    EXPECT_EQ(record("calg").signatureId.size(), 40u);

    HCRYPTPROV silent = 0;
    // Not through open(), which passes no flags. The context is noted by hand for TearDown().
    ASSERT_TRUE(acquire(&silent, "calg", CRYPT_SILENT, nullptr)) << std::hex << GetLastError();
    opened.push_back(silent);
    EXPECT_FALSE(genKey(silent, AT_KEYEXCHANGE, 0x2, &key));
    EXPECT_EQ(GetLastError(), NTE_SILENT_CONTEXT);
}

}  // namespace
