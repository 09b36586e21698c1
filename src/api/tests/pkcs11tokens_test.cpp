// The PKCS#11 token iterator over three softhsm2 tokens (through the shim
// module), and the argument checks of the card-matching check.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "libx509/certificate.h"
#include "pkcs11.h"
#include "src/api/apiint.h"
#include "src/api/pkcs11tokeniterator.h"
#include "src/base/lasterrortext.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofilekinds.h"
#include "src/engine/orvrelease.h"
#include "src/engine/tests/p11shim/p11shim_controls.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/softhsm.h"
#include "testsupport/tempdir.h"

using namespace orvalis::test;

namespace {

const std::string kPin = "1234";

// "t1": two certificates (one without CKA_ID), "t2" and "t3": one each.
struct Tokens {
    TempDir dir;
    std::map<std::string, Bytes> certs;  // by token label
    std::string why = SoftHsm::unavailable();

    Tokens() {
        if (!why.empty()) return;
        const SoftHsm hsm(dir.path());
        int n = 0;
        for (const auto &[token, ids] : {std::pair<std::string, std::vector<std::string>>{"t1", {"01", ""}},
                                         {"t2", {"02"}},
                                         {"t3", {"03"}}}) {
            hsm.initToken(token, kPin);
            for (const std::string &id : ids) {
                const std::string name = "c" + std::to_string(++n);
                const auto key = opensslGenKey(dir.path(), name, {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
                const OpensslCert cert = opensslSelfSigned(dir.path(), name, key, {});
                writeFile(dir.file(name + ".der"), cert.der);
                hsm.writeCertificate(token, kPin, dir.file(name + ".der"), id, name);
                if (!id.empty()) hsm.importKey(token, kPin, key, id);
                certs[token + "/" + id] = cert.der;
            }
        }
    }
};

Tokens &tokens() {
    static Tokens made;
    return made;
}

using orvalis::test::Shim;

std::string lastError() {
    std::string text;
    LastErrorText::instance().get(text);
    return text;
}

struct Context {
    explicit Context(const std::string &libraries) {
        auto profile = std::make_unique<Pkcs11Profile>();
        profile->pkcs11LibraryList = libraries;
        EXPECT_EQ(ctx.cfgManager.setProfile(std::move(profile)), 0);
    }
    ORVctx ctx;
};

// One handed-out entry, its buffers released.
struct Entry {
    char slot[64], manufacturer[32], label[32], model[16], serial[16];
    std::string keyId, path, certificate;
    bool end = false;

    int next(Pkcs11TokenIterator *it) {
        std::memset(label, 'x', sizeof label);
        std::uint8_t *id = nullptr, *library = nullptr;
        unsigned idLength = 99, libraryLength = 99;
        SignedCertificate *cert = nullptr;
        const int result = orvPkcs11GetTokenInfoAPI(it, slot, manufacturer, label, &id, &idLength, &cert, &library,
                                                    &libraryLength, model, serial);
        end = label[0] == 0;
        EXPECT_EQ(end, cert == nullptr);
        if (end) {
            EXPECT_EQ(id, nullptr);
            EXPECT_EQ(library, nullptr);
            EXPECT_EQ(idLength + libraryLength, 0u);
            return result;
        }
        EXPECT_NE(id, nullptr);
        keyId.assign(reinterpret_cast<char *>(id), idLength);
        path.assign(reinterpret_cast<char *>(library), libraryLength);
        std::vector<std::uint8_t> der;
        cert->encode(der);
        certificate.assign(der.begin(), der.end());
        orvDeleteBufferAPI(id, static_cast<int>(idLength));
        orvDeleteBufferAPI(library, static_cast<int>(libraryLength));
        orvDeleteObjectAPI(cert);
        return result;
    }
    std::string token() const {
        std::string text(label, 32);
        return text.substr(0, text.find(' '));
    }
};

class TokenIteratorTest : public testing::Test {
protected:
    void SetUp() override {
        if (!tokens().why.empty()) GTEST_SKIP() << tokens().why;
    }
    // Every entry of a new iterator over `libraries`, the iterator kept in `it`.
    std::vector<Entry> walk(const std::string &libraries) {
        Context c(libraries);
        EXPECT_EQ(orvPkcs11GetTokenIteratorAPI(&c.ctx, &it), 0);
        std::vector<Entry> entries;
        for (;;) {
            Entry entry;
            EXPECT_EQ(entry.next(it), 0);
            if (entry.end) break;
            entries.push_back(entry);
        }
        return entries;
    }
    void TearDown() override { delete it; }
    Shim shim;
    Pkcs11TokenIterator *it = nullptr;
};

TEST_F(TokenIteratorTest, ListsCertificatesOfEveryLibrary) {
    // The first library does not load: two devices, entries of the second only.
    const std::string shimPath = P11SHIM_MODULE;
    const std::vector<Entry> entries = walk("/nonexistent/libnone.so;" + shimPath);
    EXPECT_EQ(it->devices.size(), 2u);
    ASSERT_EQ(entries.size(), 4u);
    std::map<std::string, std::string> seen;
    for (const Entry &entry : entries) {
        EXPECT_EQ(entry.path, shimPath + std::string(1, '\0'));
        seen[entry.token() + "/" + (entry.keyId.empty() ? "" : "0" + std::to_string(entry.keyId[0]))] =
            entry.certificate;
    }
    ASSERT_EQ(seen.size(), 4u);
    for (const auto &[key, der] : tokens().certs) EXPECT_EQ(seen[key], std::string(der.begin(), der.end())) << key;
    // The end repeats with cleared outputs.
    Entry after;
    EXPECT_EQ(after.next(it), 0);
    EXPECT_TRUE(after.end);
}

TEST_F(TokenIteratorTest, RepeatsAndCapsEntries) {
    const std::string shimPath = P11SHIM_MODULE;
    EXPECT_EQ(walk(shimPath + ";" + shimPath).size(), 8u);
    delete it;
    it = nullptr;
    std::string many = shimPath;
    for (int i = 0; i < 70; ++i) many += ";" + shimPath;
    EXPECT_EQ(walk(many).size(), 255u);
    EXPECT_EQ(it->count, Pkcs11TokenIterator::kMaxEntries);
}

TEST_F(TokenIteratorTest, EmptyListAndUndecodableValues) {
    EXPECT_TRUE(walk("").empty());
    EXPECT_EQ(it->devices.size(), 1u);
    delete it;
    it = nullptr;
    // Values one byte short do not decode: skipped.
    shim.set("attr_short", CKA_VALUE + 1);
    EXPECT_TRUE(walk(P11SHIM_MODULE).empty());
}

TEST(TokenIteratorApi, ArgumentFailures) {
    Pkcs11TokenIterator *it = nullptr;
    EXPECT_EQ(orvPkcs11GetTokenIteratorAPI(nullptr, &it), EORV_INTERNAL_ERROR);
    EXPECT_EQ(lastError(), "orvCtx == NULL");
    Context c("");
    EXPECT_EQ(orvPkcs11GetTokenIteratorAPI(&c.ctx, nullptr), EORV_INTERNAL_ERROR);
    EXPECT_EQ(lastError(), "it == NULL");
    char label[32];
    EXPECT_EQ(orvPkcs11GetTokenInfoAPI(nullptr, nullptr, nullptr, label, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr),
              EORV_UNKNOWN_EXCEPTION);
}

// A profile that wants the signing key 02 on token "t2", with its PIN cached.
struct MatchContext : Context {
    MatchContext(const std::string &libraries, const std::string &pin) : Context(libraries) {
        auto *profile = dynamic_cast<Pkcs11Profile *>(ctx.cfgManager.currentProfile());
        std::string label = "t2";
        label.resize(32, ' ');
        profile->skeyTokDefault = false;
        profile->skeyTok.assign(label.begin(), label.end());
        profile->skeyIdDefault = false;
        profile->skeyId = {0x02};
        ctx.cfgManager.setContext(&ctx);
        ctx.keyManager.bind(&ctx);
        ctx.storePin(1, pin.data(), pin.size());
    }
};

class CardMatchTest : public testing::Test {
protected:
    void SetUp() override {
        if (!tokens().why.empty()) GTEST_SKIP() << tokens().why;
        // A second copy of the shim: the same tokens through another module file.
        copy = tokens().dir.file("libp11copy.so").string();
        // Made once: the process keeps a loaded module mapped.
        if (!std::filesystem::exists(copy)) std::filesystem::copy_file(P11SHIM_MODULE, copy);
        other = std::make_unique<Shim>(copy.c_str());
    }
    std::string copy;
    Shim shim;
    std::unique_ptr<Shim> other;
};

TEST_F(CardMatchTest, FirstMatchingLibraryWins) {
    // The copy shows the tokens under another label: no key there (37), the
    // shim itself matches and stays the current library.
    other->text("label", "elsewhere");
    MatchContext c(copy + ";" + P11SHIM_MODULE, kPin);
    EXPECT_EQ(orvCheckIfCardMatchesProfileAPI(&c.ctx), 0);
    EXPECT_EQ(c.ctx.cfgManager.pkcs11Library(), P11SHIM_MODULE);
    std::uint8_t flag = 7;
    EXPECT_EQ(orvSignTokenIsZVeraAPI(&c.ctx, &flag), 0);
    EXPECT_EQ(flag, 0);
}

TEST_F(CardMatchTest, LastFailureIsTheResult) {
    // A wrong PIN through the copy (the PIN cache is cleared), then no token
    // through the shim: card not found.
    shim.set("no_slots", 1);
    MatchContext c(copy + ";" + P11SHIM_MODULE, "9999");
    EXPECT_EQ(orvCheckIfCardMatchesProfileAPI(&c.ctx), EORV_CRD_NOT_FOUND);
    EXPECT_EQ(c.ctx.pinPresent[0], 0);
    // No library loads: 130, nothing else tried.
    MatchContext none("/nonexistent/libnone.so", kPin);
    EXPECT_EQ(orvCheckIfCardMatchesProfileAPI(&none.ctx), EORV_PKCS_NOT_INIT);
}

TEST(CardMatchApi, ArgumentsAndFlags) {
    EXPECT_EQ(orvCheckIfCardMatchesProfileAPI(nullptr), EORV_UNKNOWN_EXCEPTION);
    ORVctx csp;
    ASSERT_EQ(csp.cfgManager.setProfile(createProfile(ORVPROFILE_CSP)), 0);
    EXPECT_EQ(orvCheckIfCardMatchesProfileAPI(&csp), EORV_UNKNOWN_EXCEPTION);
    std::uint8_t flag = 7;
    EXPECT_EQ(orvSignTokenIsZVeraAPI(&csp, &flag), 0);
    EXPECT_EQ(flag, 0);
    flag = 7;
    csp.keyManager.signTokenIsKLoma = true;
    EXPECT_EQ(orvSignTokenIsKLomaAPI(&csp, &flag), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(orvSignTokenIsZVeraAPI(&csp, nullptr), EORV_UNKNOWN_EXCEPTION);
    EXPECT_EQ(orvSignTokenIsKLomaAPI(nullptr, &flag), EORV_UNKNOWN_EXCEPTION);
}

}  // namespace
