// Token search and PKCS#11 key selection over two softhsm2 tokens reached
// through the shim module: the profiles' filters as one table, the token
// listing, the identity match and the private-key lookup.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "libutils/src/memfile.h"
#include "libx509/certificate.h"
#include "src/base/api/orvpin.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/keymgr_tokens.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofilekinds.h"
#include "src/engine/tests/buildchild.h"
#include "src/engine/tests/p11shim/p11shim_controls.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/softhsm.h"
#include "testsupport/tempdir.h"

using namespace orvalis::test;

namespace {

// Both tokens are initialised with this PIN, and the tests store it in the context or log in with
// it.
const std::string kPin = "1234";

// Self-signed certificates with the extensions the searches test.
const char kCertMaker[] = R"PY(
import sys, datetime
from cryptography import x509
from cryptography.x509.oid import NameOID
from cryptography.hazmat.primitives import hashes, serialization
key_path, out_path, cn, usages, email, years = sys.argv[1:7]
key = serialization.load_pem_private_key(open(key_path, 'rb').read(), None)
name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, cn)])
if years == 'expired':
    start, end = datetime.datetime(2001, 1, 1), datetime.datetime(2002, 1, 1)
else:
    start = datetime.datetime.utcnow() - datetime.timedelta(days=1)
    end = start + datetime.timedelta(days=365)
b = (x509.CertificateBuilder().subject_name(name).issuer_name(name).public_key(key.public_key())
     .serial_number(x509.random_serial_number()).not_valid_before(start).not_valid_after(end))
if usages != '-':
    u = set(usages.split(','))
    b = b.add_extension(x509.KeyUsage(
        digital_signature='ds' in u, content_commitment='nr' in u, key_encipherment='ke' in u,
        data_encipherment='de' in u, key_agreement='ka' in u, key_cert_sign=False, crl_sign=False,
        encipher_only=False, decipher_only=False), critical=True)
if email != '-':
    b = b.add_extension(x509.SubjectAlternativeName([x509.RFC822Name(email)]), critical=False)
open(out_path, 'wb').write(b.sign(key, hashes.SHA256()).public_bytes(serialization.Encoding.DER))
)PY";

// Two tokens. "alpha": 01 RSA signing (nonRepudiation, e-mail), 02 P-256
// key agreement, 03 RSA with an expired certificate, 04 P-384 without a
// certificate, 07 RSA for signing and encryption, and a self-signed CA
// certificate without a key. "beta": 05 the key of 01 without a
// certificate, 06 RSA with a certificate without keyUsage.
struct Tokens {
    TempDir dir;
    // DER bytes by fixture name. The same name serves as common name, file name and object label,
    // so a test can say "sign01" wherever it means that certificate.
    std::map<std::string, Bytes> certs;
    // Turns true only at the very end of the constructor. Until then `why` holds the reason that
    // SetUp gives for skipping.
    bool ready = false;
    std::string why;

    Tokens() {
        // The tools are looked for before anything is generated, so a machine without softhsm2 or
        // the Python package skips the token tests instead of failing them.
        why = SoftHsm::unavailable();
        if (why.empty() && !runCommand({"/usr/bin/python3", "-c", "import cryptography"}).ok())
            why = "python3-cryptography is not installed";
        if (!why.empty()) return;
        const SoftHsm hsm(dir.path());
        writeFile(dir.file("mkcert.py"), std::string(kCertMaker));
        for (const char *label : {"alpha", "beta"}) hsm.initToken(label, kPin);
        const auto rsa = [&](const char *name) {
            return opensslGenKey(dir.path(), name, {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
        };
        const auto ec = [&](const char *name, const char *curve) {
            return opensslGenKey(dir.path(), name, {"EC", "-pkeyopt", std::string("ec_paramgen_curve:") + curve});
        };
        // `shared` goes to both tokens below, as 01 on alpha and 05 on beta. That makes one key
        // present twice, which the case "one key on two tokens" needs.
        const auto shared = rsa("k01"), k02 = ec("k02", "P-256"), k03 = rsa("k03"), k04 = ec("k04", "P-384"),
                   k06 = rsa("k06"), k07 = rsa("k07");
        // "-" leaves out the keyUsage or the e-mail extension altogether. Of the validity values
        // only "expired" is special; with any other word the certificate is valid from yesterday
        // for 365 days.
        const auto cert = [&](const std::string &name, const std::filesystem::path &key, const char *usages,
                              const char *email, const char *years) {
            const auto out = dir.file(name + ".der");
            runChecked({"/usr/bin/python3", dir.file("mkcert.py").string(), key.string(), out.string(), name, usages,
                        email, years});
            certs[name] = readFileBytes(out);
        };
        cert("sign01", shared, "nr", "alice.smith@example.com", "valid");
        // A second certificate for the key of sign01. It is never written to a token and serves
        // only as a certificate named by a profile.
        cert("other01", shared, "ds", "-", "valid");
        cert("dec02", k02, "ka", "-", "valid");
        cert("expired03", k03, "ds", "-", "expired");
        cert("both07", k07, "ds,ke", "-", "valid");
        cert("noku06", k06, "-", "-", "valid");
        const OpensslCert ca = opensslSelfSigned(dir.path(), "ca", rsa("kca"), {});
        certs["ca"] = ca.der;
        // The CA comes from openssl and not from the `cert` helper, so its DER file is written
        // here under the name that `store` will look for.
        writeFile(dir.file("ca.der"), ca.der);
        const auto store = [&](const char *token, const std::string &name, const char *id) {
            hsm.writeCertificate(token, kPin, dir.file(name + ".der"), id, name);
        };
        // The first pair is spelled out because it gives the list its element type; the braces
        // after it are converted to that type.
        for (const auto &[key, keyId] : {std::pair{shared, "01"}, {k02, "02"}, {k03, "03"}, {k04, "04"}, {k07, "07"}})
            hsm.importKey("alpha", kPin, key, keyId);
        store("alpha", "sign01", "01");
        store("alpha", "dec02", "02");
        store("alpha", "expired03", "03");
        store("alpha", "both07", "07");
        // No key is imported under 10, so this certificate can be matched to none of alpha's keys
        // by its ID.
        store("alpha", "ca", "10");
        hsm.importKey("beta", kPin, shared, "05");
        hsm.importKey("beta", kPin, k06, "06");
        store("beta", "noku06", "06");
        ready = true;
    }

    // The name of the fixture certificate equal to `certificate`, "" for none.
    std::string nameOf(const std::shared_ptr<SignedCertificate> &certificate) const {
        // No certificate gives "", which is also how the tables write that none is expected.
        if (!certificate) return "";
        std::vector<std::uint8_t> der;
        certificate->encode(der);
        for (const auto &[name, bytes] : certs)
            if (Bytes(der.begin(), der.end()) == bytes) return name;
        // A certificate from outside the fixture gives "?", so it can never pass for "none" in a
        // comparison.
        return "?";
    }
};

// Built on first use and then kept for the whole process, as making the keys and filling the
// tokens takes many external commands. The tests must leave the tokens' content unchanged, since
// later ones count on it.
Tokens &tokens() {
    static Tokens made;
    return made;
}

using orvalis::test::Shim;

std::vector<std::uint8_t> bytes(const std::string &text) { return {text.begin(), text.end()}; }
// PKCS#11 keeps a token label as 32 characters padded with blanks and without a terminator:
// "alpha" becomes 5 letters and 27 blanks. A longer text would be cut to 32.
std::vector<std::uint8_t> blankLabel(const std::string &label) {
    std::string padded = label;
    padded.resize(32, ' ');
    return bytes(padded);
}
// Key IDs are single bytes here: id(1) is the ID imported as "01", and id(0x99) belongs to no key
// of the fixture.
std::vector<std::uint8_t> id(std::uint8_t value) { return {value}; }

// An engine context over a PKCS#11 profile with the shim module loaded.
struct Context {
    // The module is loaded through the device directly, so the key manager's own moduleInitialised
    // flag has to be set by hand afterwards. An ASSERT cannot be used in a constructor, hence the
    // EXPECTs.
    Context() {
        auto profile = std::make_unique<Pkcs11Profile>();
        profile->pkcs11Library = P11SHIM_MODULE;
        EXPECT_EQ(ctx.cfgManager.setProfile(std::move(profile)), 0);
        ctx.keyManager.setContext(&ctx);
        keys().device.report = &ctx.report;
        EXPECT_EQ(keys().device.initLib(P11SHIM_MODULE), E_P11D_OK);
        keys().moduleInitialised = true;
    }
    // The body of the destructor runs before ctx is destroyed, so the device still exists for this
    // call.
    ~Context() { keys().device.initLib(nullptr); }
    KeyManager &keys() { return ctx.keyManager; }
    // Relies on the profile set in the constructor. If a test put another kind of profile in its
    // place, the cast would give null and the dereference would be invalid.
    Pkcs11Profile &profile() { return *dynamic_cast<Pkcs11Profile *>(ctx.cfgManager.currentProfile()); }
    std::string report() {
        // Each Context has its own ctx, so the text holds only messages from the current one and
        // not from an earlier case.
        const std::int32_t size = ctx.reportBuffer.GetSize();
        return size > 0 ? std::string(reinterpret_cast<const char *>(ctx.reportBuffer.GetPointer(0)), size) : "";
    }
    ORVctx ctx;
};

// softhsm2's free slot holds an uninitialised token, on which a session
// cannot be opened: the searches see only the two fixture tokens.
class TokenSearchTest : public testing::Test {
protected:
    void SetUp() override {
        if (!tokens().ready) GTEST_SKIP() << tokens().why;
        // Tests that want the uninitialised token in the list set this back to 0 themselves.
        shim.set("initialised_only", 1);
    }
    Shim shim;
};

// A selector attribute of the profile: not set, any, or a value.
struct Selector {
    enum Kind { None, Any, Value } kind = None;
    std::vector<std::uint8_t> value;
};
Selector none() { return {}; }
Selector any() { return {Selector::Any, {}}; }
Selector value(std::vector<std::uint8_t> v) { return {Selector::Value, std::move(v)}; }

// A selector becomes two profile fields. Any gives true with no bytes, a value gives false with
// its bytes, and none gives false with no bytes. "Not set" and "any" thus differ in the flag
// alone, so both fields must always be written together.
void apply(const Selector &selector, bool &isDefault, std::vector<std::uint8_t> &target) {
    isDefault = selector.kind == Selector::Any;
    target = selector.kind == Selector::Value ? selector.value : std::vector<std::uint8_t>();
}

// Works on a hand-made CK_TOKEN_INFO and needs no token, so it is a plain TEST and also runs where
// the token fixture is skipped.
TEST(TokenIdentity, MatchesLabelAndSerialTrimmed) {
    CK_TOKEN_INFO info{};
    // The fields of CK_TOKEN_INFO are padded with blanks and have no terminator. Filling them
    // first and then copying 5 and 8 characters leaves the rest blank, as a token would answer.
    std::memset(info.label, ' ', sizeof info.label);
    std::memcpy(info.label, "alpha", 5);
    std::memset(info.serialNumber, ' ', sizeof info.serialNumber);
    std::memcpy(info.serialNumber, "1234abcd", 8);
    // Builds the stored form: 32 characters of label followed by 16 of serial number, 48 together.
    // An empty serial leaves only the 32 of the label.
    const auto identity = [](const std::string &label, const std::string &serial) {
        std::string text = label;
        text.resize(32, ' ');
        std::string tail = serial;
        tail.resize(16, ' ');
        return serial.empty() ? text : text + tail;
    };
    const struct {
        std::string identity;
        bool matches;
    } cases[] = {
        {identity("alpha", "1234abcd"), true},
        {identity("alpha", ""), true},                                     // 32 characters: label only
        {std::string("alpha") + std::string(27, '\0'), true},              // zero bytes trimmed
        {identity("alpha", "9999"), false},
        {identity("alphA", "1234abcd"), false},
        {"alpha", false},                                                  // shorter than 32
        {identity("alpha", "1234abcd").substr(0, 40), true},               // neither 32 nor 48: no serial part
    };
    // The identity is passed with its length because one case has zero bytes inside it, at which a
    // C string would end.
    for (const auto &c : cases)
        EXPECT_EQ(tokenIdentityMatches(c.identity.data(), c.identity.size(), info), c.matches) << c.identity;
    // A token without a serial number matches any serial part.
    std::memset(info.serialNumber, ' ', sizeof info.serialNumber);
    const std::string withSerial = identity("alpha", "77");
    EXPECT_TRUE(tokenIdentityMatches(withSerial.data(), withSerial.size(), info));
}

TEST_F(TokenSearchTest, EnumeratesTokensWithReaderFilter) {
    // Undoes the setting made in SetUp, so that the free slot is listed as well.
    shim.set("initialised_only", 0);
    Context c;
    TypedPointerList<PKCS11TokenItemManager> list;
    ASSERT_EQ(c.keys().enumerateTokens(list, ""), EKM_OK);
    // softhsm2 also lists its free slot's token, not yet initialised.
    ASSERT_EQ(list.GetCount(), 3);
    std::vector<std::string> labels;
    // GetNext moves the position on and returns the element, so the loop header has no step of its
    // own.
    for (ListPosition pos = list.GetHeadPosition(); pos;) {
        const PKCS11TokenItemManager *token = list.GetNext(pos);
        EXPECT_EQ(std::string(token->identity, 32), std::string(token->label, 32));
        labels.push_back(std::string(token->label, 32));
    }
    // The label is searched for anywhere in the list, so the test does not depend on the order in
    // which the module numbers its slots.
    const std::vector<std::uint8_t> alpha = blankLabel("alpha");
    EXPECT_NE(std::find(labels.begin(), labels.end(), std::string(alpha.begin(), alpha.end())), labels.end());
    EXPECT_NE(c.report().find("Ilość wykrytych tokenów PKCS#11, które pasują do profilu: 3"), std::string::npos);
    const PKCS11TokenItemManager *first = list.GetHead();

    // The reader name is blank-padded to 64 characters, a longer one cut to 64.
    const std::string description(first->slotDescription, 64);
    std::string shortName = description;
    while (!shortName.empty() && shortName.back() == ' ') shortName.pop_back();
    // Three spellings of one reader must lead to the same slot: without the trailing blanks, with
    // all 64 characters, and with 70, of which the last six are cut off.
    for (const std::string &name : {shortName, description, description + "EXTRA!"}) {
        TypedPointerList<PKCS11TokenItemManager> filtered;
        ASSERT_EQ(c.keys().enumerateTokens(filtered, name), EKM_OK);
        ASSERT_GE(filtered.GetCount(), 1) << name;
        EXPECT_EQ(filtered.GetHead()->slotIndex, first->slotIndex);
    }
    TypedPointerList<PKCS11TokenItemManager> none;
    // A filter that fits no reader is not an error: the result is EKM_OK with an empty list. Only
    // a module without slots gives EKM_CRD_NOTF, as the next test shows.
    ASSERT_EQ(c.keys().enumerateTokens(none, "No such reader"), EKM_OK);
    EXPECT_EQ(none.GetCount(), 0);
}

TEST_F(TokenSearchTest, TokenFailuresReported) {
    {
        // The block ends this Context before the second one is created, so the module is not in
        // use by two devices at a time.
        Context c;
        // Set only after the Context exists, so the module loads normally and the failure meets
        // the listing alone.
        shim.set("token_info_rv", CKR_DEVICE_ERROR);
        TypedPointerList<PKCS11TokenItemManager> list;
        // A token that cannot be read is left out and reported, and the listing goes on. Even when
        // this happens on every slot, the result stays EKM_OK.
        EXPECT_EQ(c.keys().enumerateTokens(list, ""), EKM_OK);
        EXPECT_EQ(list.GetCount(), 0);
        EXPECT_NE(c.report().find("Pominięto token, z powodu błędu zwróconego przez bibliotekę PKCS#11: "),
                  std::string::npos);
        // Takes back the device error, so the second half meets nothing but the missing slots.
        shim.reset();
    }
    Context c;
    shim.set("no_slots", 1);
    TypedPointerList<PKCS11TokenItemManager> list;
    EXPECT_EQ(c.keys().enumerateTokens(list, ""), EKM_CRD_NOTF);
    EXPECT_NE(c.report().find("Nie wykryto żadnego tokenu PKCS#11."), std::string::npos);
}

// One profile of the key-selection table and what it must give.
struct SelectionCase {
    const char *name;
    Selector sgnTok, sgnId, decTok, decId;
    // Goes into the profile's skeyUsage as it is; 0 is used by the cases that do not test it.
    std::uint32_t sgnUsage = 0;
    std::string filter;
    // Name of a fixture certificate whose DER goes into the profile, or null when the profile
    // names none.
    const char *profileCert = nullptr;
    std::int32_t acceptExpired = 0;
    // A result other than 0 ends the case there, so the fields below it are left empty in such
    // rows.
    int result = 0;
    std::string sgnCert, encCert;
    // Low four bits of the key manager's flags. As the rows show, 0x01 is a signing key and 0x04
    // its certificate, 0x02 a decryption key and 0x08 its certificate: 0x05 is signing with a
    // certificate, 0x0A decryption with one, 0x0F both.
    std::uint32_t keyFlags = 0;
    int roles = 0;  // key-usage bits 0 signing, 1 decryption, 2 one key
};

TEST_F(TokenSearchTest, KeySelectionByProfile) {
    const auto alpha = value(blankLabel("alpha"));
    const auto beta = value(blankLabel("beta"));
    // The two words are 0x20002 and 0x20000 and differ in bit 1 alone. For a certificate without
    // keyUsage that bit decides: with it noku06 is taken, without it the key is still found but
    // has no certificate.
    const std::uint32_t nrSet = (1u << 17) | (1u << 1), nrClear = 1u << 17;
    // Refusing a certificate does not refuse its key. A wrong e-mail, an expired date or a missing
    // certificate still gives result 0, with an empty sgnCert and flags 0x01. Result 37 is
    // EKM_KEY_NOT_FOUND, given when no key fits the selectors, and 41 is the answer when the same
    // key lies on both tokens.
    const SelectionCase cases[] = {
        {"no keys defined", none(), any(), none(), any(), 0, "", nullptr, 0, 37, "", ""},
        {"label and id", alpha, value(id(1)), none(), any(), 0, "", nullptr, 0, 0, "sign01", "", 0x05, 0b001},
        // The profile keeps "alpha" zero-padded: never the token's blank-padded label.
        {"zero-padded label", value(bytes("alpha")), value(id(1)), none(), any(), 0, "", nullptr, 0, 37, "", ""},
        {"e-mail prefix", any(), any(), none(), any(), 0, "alice.smith@exa", nullptr, 0, 0, "sign01", "", 0x05, 1},
        {"e-mail case differs", alpha, value(id(1)), none(), any(), 0, "Alice.smith@exa", nullptr, 0, 0, "", "",
         0x01, 1},
        {"no keyUsage: nonRepudiation set", beta, value(id(6)), none(), any(), nrSet, "", nullptr, 0, 0, "noku06",
         "", 0x05, 1},
        {"no keyUsage: nonRepudiation clear", beta, value(id(6)), none(), any(), nrClear, "", nullptr, 0, 0, "", "",
         0x01, 1},
        {"expired refused", alpha, value(id(3)), none(), any(), 0, "", nullptr, 0, 0, "", "", 0x01, 1},
        {"expired accepted", alpha, value(id(3)), none(), any(), 0, "", nullptr, 1, 0, "expired03", "", 0x05, 1},
        {"key without certificate", alpha, value(id(4)), none(), any(), 0, "", nullptr, 0, 0, "", "", 0x01, 1},
        // alpha's EC keys lack a modulus: they do not match, the search goes on.
        {"one key on two tokens", any(), any(), none(), any(), 0, "", "other01", 0, 41, "", ""},
        {"token CA named by the profile", alpha, any(), none(), any(), 0, "", "ca", 0, 0, "ca", "", 0x05, 1},
        {"one key for both", alpha, value(id(7)), alpha, value(id(7)), 0, "", nullptr, 0, 0, "both07", "both07",
         0x0F, 0b100},
        {"decryption only", none(), any(), alpha, value(id(2)), 0, "", nullptr, 0, 0, "", "dec02", 0x0A, 0b010},
        {"keys on two slots", alpha, value(id(1)), beta, value(id(6)), 0, "", nullptr, 0, 37, "", ""},
        {"decryption key missing", alpha, value(id(1)), alpha, value(id(0x99)), 0, "", nullptr, 0, 37, "", ""},
    };
    for (const SelectionCase &t : cases) {
        SCOPED_TRACE(t.name);
        // A new context for every case, so that keys, flags and certificates found by one row
        // cannot influence the next.
        Context c;
        Pkcs11Profile &p = c.profile();
        apply(t.sgnTok, p.skeyTokDefault, p.skeyTok);
        apply(t.sgnId, p.skeyIdDefault, p.skeyId);
        apply(t.decTok, p.dkeyTokDefault, p.dkeyTok);
        apply(t.decId, p.dkeyIdDefault, p.dkeyId);
        p.skeyUsage = static_cast<std::int32_t>(t.sgnUsage);
        // The filter and its field type belong together; rows without a filter leave both at the
        // profile's defaults.
        if (!t.filter.empty()) {
            p.certFilter = t.filter;
            p.certFilterFieldType = 101;
        }
        if (t.profileCert) {
            const Bytes &der = tokens().certs.at(t.profileCert);
            p.skeyCert.assign(der.begin(), der.end());
        }
        // Set in every case, also to 0, so the rows do not depend on the option's default. This 37
        // is an option number and has nothing to do with the result 37 in the table.
        c.ctx.cfgManager.setOption(37, t.acceptExpired, true);
        c.ctx.storePin(ORV_PIN_SIGN, kPin.data(), kPin.size());
        bool keyFound = false, sgnPin = false, decPin = false;
        // The three flags are outputs of the call. They start as false, so a true found below was
        // set by it.
        ASSERT_EQ(c.keys().initCardProfile(keyFound, sgnPin, decPin), t.result);
        if (t.result != 0) continue;
        EXPECT_TRUE(keyFound);
        EXPECT_EQ(tokens().nameOf(c.keys().sgnCert), t.sgnCert);
        EXPECT_EQ(tokens().nameOf(c.keys().encCert), t.encCert);
        // Only the low four bits are compared; other bits may be set without failing the case.
        EXPECT_EQ(c.keys().flags & 0x0F, t.keyFlags);
        // One key in both roles is marked by bit 2 alone: for both07 the expected 0b100 means that
        // bits 0 and 1 must be clear, not set along with it.
        for (int bit = 0; bit < 3; ++bit)
            EXPECT_EQ(c.keys().keyFile.keyUsage.getBit(bit) == 1, ((t.roles >> bit) & 1) != 0) << bit;
        // The signing output is true exactly when the profile has a signing selector, so
        // "decryption only" leaves it false. The decryption output stays false in every successful
        // row, even there.
        EXPECT_EQ(sgnPin, t.sgnTok.kind != Selector::None);
        EXPECT_FALSE(decPin);
    }
}

TEST_F(TokenSearchTest, UninitialisedTokenIsPassedOver) {
    // softhsm2's free slot first: its token refuses sessions with
    // CKR_TOKEN_NOT_RECOGNIZED, and the searches go on to the next slot.
    shim.set("initialised_only", 0);
    shim.set("slots_reversed", 1);
    const struct {
        const char *name;
        // The two rows take different ways through the search, one ending at a certificate and the
        // other at a bare public key, and each must get past the refused session by itself.
        Selector sgnId;
        std::string filter;
        std::string sgnCert;
        std::uint32_t keyFlags;
    } cases[] = {
        {"by certificate", any(), "alice.smith@example.com", "sign01", 0x05},
        // No certificate under 05: the search by public keys finds beta's key.
        {"by public key", value(id(5)), "", "", 0x01},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.name);
        Context c;
        TypedPointerList<PKCS11TokenItemManager> list;
        ASSERT_EQ(c.keys().enumerateTokens(list, ""), EKM_OK);
        ASSERT_EQ(list.GetCount(), 3);
        const std::vector<std::uint8_t> first(list.GetHead()->label, list.GetHead()->label + 32);
        // Makes sure that the first slot really holds neither fixture token. If the order were
        // different, the checks below could pass without any token having been passed over.
        ASSERT_TRUE(first != blankLabel("alpha") && first != blankLabel("beta"));
        // Any token is allowed, so no label rules out the first slot before the search tries it.
        apply(any(), c.profile().skeyTokDefault, c.profile().skeyTok);
        apply(t.sgnId, c.profile().skeyIdDefault, c.profile().skeyId);
        if (!t.filter.empty()) {
            c.profile().certFilter = t.filter;
            c.profile().certFilterFieldType = 101;
        }
        bool found = false, sgnPin = false, decPin = false;
        // No PIN is stored in this test, so the search has to manage with what the tokens show
        // without a login.
        ASSERT_EQ(c.keys().initCardProfile(found, sgnPin, decPin), EKM_OK);
        EXPECT_TRUE(found);
        EXPECT_EQ(tokens().nameOf(c.keys().sgnCert), t.sgnCert);
        EXPECT_EQ(c.keys().flags & 0x0F, t.keyFlags);
        // The slot that was chosen must not be the refused one at the head of the list.
        EXPECT_NE(c.keys().slotIndices[KeyManager::TOKEN_SIGNING], list.GetHead()->slotIndex);
    }
}

TEST_F(TokenSearchTest, KeysWithoutCertificatesAndCounts) {
    // Key 04 has no certificate: its type and length come from the token.
    {
        Context c;
        // The selectors name exactly one key, so each list checked below must hold that key and no
        // other.
        apply(value(blankLabel("alpha")), c.profile().skeyTokDefault, c.profile().skeyTok);
        apply(value(id(4)), c.profile().skeyIdDefault, c.profile().skeyId);
        bool found = false, sgnPin = false, decPin = false;
        ASSERT_EQ(c.keys().initCardProfile(found, sgnPin, decPin), EKM_OK);
        ASSERT_EQ(c.keys().keysWithoutCertsOnCard.size(), 1u);
        EXPECT_EQ(c.keys().keysWithoutCertsOnCard[0].keyId, id(4));
        // The length belongs to the curve, P-384, and type 2 is what the key manager gives for
        // this EC key, both in the list entry and in sgnKeyType.
        EXPECT_EQ(c.keys().keysWithoutCertsOnCard[0].bits, 384);
        EXPECT_EQ(c.keys().keysWithoutCertsOnCard[0].keyType, 2);
        EXPECT_EQ(c.keys().sgnKeyType, 2);
        EXPECT_EQ(c.keys().signingKeyIds, std::vector<std::vector<std::uint8_t>>{id(4)});
        EXPECT_EQ(c.keys().sgnCert, nullptr);
        // A key without a certificate is still chosen for signing; only sgnCert stays null.
        EXPECT_EQ(c.keys().chosenSigningKeyId, id(4));
    }
    // Any key on alpha: the certified key is chosen, the others are listed
    // without certificates; the token CA is trusted and not counted.
    Context c;
    // The ID is not restricted here, so all five keys on alpha take part and the e-mail filter
    // decides between them.
    apply(value(blankLabel("alpha")), c.profile().skeyTokDefault, c.profile().skeyTok);
    bool found = false, sgnPin = false, decPin = false;
    c.profile().certFilter = "alice.smith@example.com";
    c.profile().certFilterFieldType = 101;
    ASSERT_EQ(c.keys().initCardProfile(found, sgnPin, decPin), EKM_OK);
    EXPECT_EQ(tokens().nameOf(c.keys().sgnCert), "sign01");
    // Counts keys together with an accepted certificate, so of alpha's five keys only 01 is
    // counted.
    EXPECT_EQ(c.keys().sgnKeyAndCertsCount, 1);
    // The keys without certificates are listed first, then the certified one.
    EXPECT_EQ(c.keys().signingKeyIds.back(), id(1));
    EXPECT_EQ(c.keys().chosenSigningKeyId, id(1));
    std::vector<std::vector<std::uint8_t>> without;
    for (const KeyWithoutCertificate &k : c.keys().keysWithoutCertsOnCard) without.push_back(k.keyId);
    // Sorted before the comparison, because the order in which a token returns its objects is not
    // part of what is tested.
    std::sort(without.begin(), without.end());
    // Keys 02, 03 and 07 do have certificates on alpha, but none of those carries the e-mail
    // address of the filter. They are therefore listed as without a certificate, next to 04, which
    // really has none.
    EXPECT_EQ(without, (std::vector<std::vector<std::uint8_t>>{id(2), id(3), id(4), id(7)}));
    EXPECT_EQ(c.keys().certificateList.GetCount(), 1);
    EXPECT_EQ(c.keys().userCerts.GetCount(), 1);
    // Every certificate that passed the signing usage test is a candidate.
    EXPECT_GE(c.keys().signingCertificateCandidates.size(), 3u);
}

// The token's model name is what makes the key manager log in before it lists objects, so the shim
// only has to change that text; the token behind it stays the same.
TEST_F(TokenSearchTest, LunaLogsInBeforeListing) {
    shim.text("model", "Luna K7");
    // The second and third rows differ only in the cached PIN. The module would refuse the login
    // in both, so result 0 in the third proves that no login was tried.
    const struct {
        unsigned long loginRv;
        bool pinCached;
        int result;
    } cases[] = {
        {0x80000067, true, 13},        // the vendor's wrong-PIN code
        {CKR_GENERAL_ERROR, true, 25},  // the login's own code
        {CKR_GENERAL_ERROR, false, 0},  // no PIN cached: no login
        {0, true, 0},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.loginRv);
        // Written in each row, the last time as 0, so no code from one row stays in force for the
        // next.
        shim.set("login_rv", t.loginRv);
        Context c;
        apply(value(blankLabel("alpha")), c.profile().skeyTokDefault, c.profile().skeyTok);
        apply(value(id(1)), c.profile().skeyIdDefault, c.profile().skeyId);
        if (t.pinCached) c.ctx.storePin(ORV_PIN_SIGN, kPin.data(), kPin.size());
        bool found = false, sgnPin = false, decPin = false;
        // The login's failure comes back as the result of the whole profile search. With EXPECT
        // the remaining rows still run after a mismatch.
        EXPECT_EQ(c.keys().initCardProfile(found, sgnPin, decPin), t.result);
    }
}

TEST_F(TokenSearchTest, RemoteTokenAndPrivateKeyLookup) {
    // Set before the search, since the mark checked below is taken from the slot description while
    // the token is being chosen.
    shim.text("slot_description", "zVera remote signature");
    Context c;
    apply(value(blankLabel("alpha")), c.profile().skeyTokDefault, c.profile().skeyTok);
    apply(value(id(1)), c.profile().skeyIdDefault, c.profile().skeyId);
    bool found = false, sgnPin = false, decPin = false;
    ASSERT_EQ(c.keys().initCardProfile(found, sgnPin, decPin), EKM_OK);
    EXPECT_TRUE(c.keys().signTokenIsZVera);
    EXPECT_FALSE(c.keys().signTokenIsKLoma);

    KeyManager &keys = c.keys();
    // The search may leave a session open; isSession is -1 when there is none. It is closed so
    // that the next one is certain to be on the signing token's slot.
    if (keys.device.isSession != -1) keys.device.closeSession();
    ASSERT_EQ(keys.device.openSession(keys.slotIndices[KeyManager::TOKEN_SIGNING], true), E_P11D_OK);
    // PKCS#11 shows private objects only to a logged-in user, so without this step the lookups
    // below would find no private key.
    ASSERT_EQ(keys.device.login(reinterpret_cast<const std::uint8_t *>(kPin.data()), kPin.size(), false, false),
              E_P11D_OK);
    // Reads the ID back from the object, so the test checks which key was found and not merely
    // that some handle was returned.
    const auto keyIdOf = [&](CK_OBJECT_HANDLE handle) { return keys.device.getObjectAttribute(handle, CKA_ID); };
    CK_OBJECT_HANDLE byId = 0, byModulus = 0, missing = 0;
    ASSERT_EQ(keys.getPKCS11PrvKeyHandle(byId, keys.sgnCert.get(), id(1).data(), 1), EKM_OK);
    EXPECT_EQ(keyIdOf(byId), id(1));
    // Without an ID the key is found through the public key in the certificate. For sign01 that
    // must be the same object as the one found under 01.
    ASSERT_EQ(keys.getPKCS11PrvKeyHandle(byModulus, keys.sgnCert.get(), nullptr, 0), EKM_OK);
    EXPECT_EQ(byModulus, byId);
    // The key of noku06 lies on beta only: not found on alpha, 76 for a
    // zVera token, else 37.
    auto other = std::make_shared<SignedCertificate>();
    const Bytes &der = tokens().certs.at("noku06");
    ASSERT_GT(other->readFrom(der.data(), static_cast<int>(der.size()), 0), 0);
    EXPECT_EQ(keys.getPKCS11PrvKeyHandle(missing, other.get(), nullptr, 0), 76);
    // Changed by hand in the same session, so the second lookup differs from the first in this
    // mark alone and the result code is shown to depend on it.
    keys.signTokenIsZVera = false;
    EXPECT_EQ(keys.getPKCS11PrvKeyHandle(missing, other.get(), nullptr, 0), EKM_KEY_NOT_FOUND);
    keys.device.closeSession();
}

// The remote tokens of the card line's module: slot description and model
// both name the kind. The application build reads the slot description and
// knows both kinds; the module build reads the model and knows only the
// remote-signature token, so a remote-seal token answers as a card.
TEST_F(TokenSearchTest, RemoteTokenMarksAndLoginResultsByBuild) {
    ORV_IN_EACH_BUILD();
    using buildchild::pick;
    struct Marks {
        bool zVera, kLoma;
    };
    // Login answers in both builds' columns.
    struct Answers {
        // Only these three answers vary with the kind of token. Wrong, locked and otherwise
        // failing PIN logins give the same results in every row and stand as plain numbers in the
        // login table.
        int cancel, deviceError, keyNotFound;
    };
    // On a card a device error gives 13, the same as a wrong PIN, while in the application build a
    // remote token has the separate answer 80. The module build keeps 13 for it even with a
    // remote-signature token, hence the separate constant below.
    const Answers card{60, 13, EKM_KEY_NOT_FOUND}, remoteSignature{75, 80, 76}, remoteSeal{100, 80, 101};
    const Answers moduleRemoteSignature{75, 13, 76};
    const struct {
        const char *slotDescription, *model;
        Marks application, module;
        Answers applicationAnswers, moduleAnswers;
    } rows[] = {
        {"zVera", "zVera", {true, false}, {true, false}, remoteSignature, moduleRemoteSignature},
        {"kLoma", "kLoma", {false, true}, {false, false}, remoteSeal, card},
        // Each build reads its own field.
        {"Reader 1", "zVera", {false, false}, {true, false}, card, moduleRemoteSignature},
        {"zVera", "Card 7", {true, false}, {false, false}, remoteSignature, card},
        {"Reader 1", "Card 7", {false, false}, {false, false}, card, card},
    };
    // Read once for all rows: its key lies only on beta, so whatever kind of token alpha is made
    // to look like, it cannot hold it.
    auto other = std::make_shared<SignedCertificate>();
    const Bytes &otherDer = tokens().certs.at("noku06");
    ASSERT_GT(other->readFrom(otherDer.data(), static_cast<int>(otherDer.size()), 0), 0);
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(buildchild::buildName()) + ": " + row.slotDescription + " / " + row.model);
        // Both texts are replaced before the Context is made, so the search in this row sees them
        // and nothing remains of the row before.
        shim.text("slot_description", row.slotDescription);
        shim.text("model", row.model);
        Context c;
        apply(value(blankLabel("alpha")), c.profile().skeyTokDefault, c.profile().skeyTok);
        apply(value(id(1)), c.profile().skeyIdDefault, c.profile().skeyId);
        bool found = false, sgnPin = false, decPin = false;
        ASSERT_EQ(c.keys().initCardProfile(found, sgnPin, decPin), EKM_OK);
        KeyManager &keys = c.keys();
        // Takes the application's or the module's column, according to the build that is running,
        // so one table serves both.
        const Marks &marks = pick(row.application, row.module);
        EXPECT_EQ(keys.signTokenIsZVera, marks.zVera);
        EXPECT_EQ(keys.signTokenIsKLoma, marks.kLoma);

        const Answers &answers = pick(row.applicationAnswers, row.moduleAnswers);
        // Both cancel codes must give the same answer, and so must the three codes for a PIN that
        // is wrong, invalid or of a bad length.
        const struct {
            CK_RV rv;
            int result;
        } logins[] = {{CKR_CANCEL, answers.cancel},         {CKR_FUNCTION_CANCELED, answers.cancel},
                      {CKR_DEVICE_ERROR, answers.deviceError}, {CKR_PIN_INCORRECT, 13},
                      {CKR_PIN_INVALID, 13},                {CKR_PIN_LEN_RANGE, 13},
                      {CKR_PIN_LOCKED, 27},                 {CKR_GENERAL_ERROR, 25}};
        for (const auto &login : logins) {
            // Every login starts from a new session, so the outcome of the one before cannot
            // affect it.
            if (keys.device.isSession != -1) keys.device.closeSession();
            ASSERT_EQ(keys.openPKCS11TokenSession(keys.tokenIdentities[KeyManager::TOKEN_SIGNING], -1, false),
                      EKM_OK);
            // Set after the session is open, so the code can only come from the login itself.
            shim.set("login_rv", login.rv);
            EXPECT_EQ(keys.loginPKCS11Token(kPin, false), login.result) << "CK_RV " << login.rv;
        }
        // Lets logins succeed again, both for the lookup below and for the search at the start of
        // the next row.
        shim.set("login_rv", 0);
        // A key the signing token does not hold.
        if (keys.device.isSession != -1) keys.device.closeSession();
        // The session and the login go through the device directly, so the answer checked below is
        // that of the key lookup and not of the key manager's login.
        ASSERT_EQ(keys.device.openSession(keys.slotIndices[KeyManager::TOKEN_SIGNING], true), E_P11D_OK);
        ASSERT_EQ(keys.device.login(reinterpret_cast<const std::uint8_t *>(kPin.data()), kPin.size(), false, false),
                  E_P11D_OK);
        CK_OBJECT_HANDLE missing = 0;
        // No ID is given, so the search uses the certificate's public key. The missing key is
        // answered with 37 for a card, 76 for a remote-signature token and 101 for a remote-seal
        // token.
        EXPECT_EQ(keys.getPKCS11PrvKeyHandle(missing, other.get(), nullptr, 0), answers.keyNotFound);
        keys.device.closeSession();
    }
}

}  // namespace
