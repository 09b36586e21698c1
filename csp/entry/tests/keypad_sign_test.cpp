// CPSignHash with a key that demands its PIN before every signature on a
// reader with a keypad (the fault shim's): the key's own login takes the PIN
// from the keypad, without a dialog.

#include <gtest/gtest.h>

#include "csp/entry/tests/csp_sign_fixture.h"
#include "src/engine/tests/p11shim/p11shim_controls.h"

namespace {

using namespace orvalis::platform;

const std::string kData = "Orvalis: podpis z PIN-em z klawiatury czytnika\n";

// A token "padalways" with a key pair that demands its PIN for each use, its
// public key written as PA.pub; made before the module is loaded.
bool makeKeypadToken() {
    static const bool made = [] {
        if (!csptest::tokens().why.empty()) return false;
        const orvalis::test::SoftHsm hsm(csptest::tokens().dir.path());
        hsm.initToken("padalways", csptest::kPin);
        const std::string module = orvalis::test::kSoftHsmModule;
        orvalis::test::runChecked({"pkcs11-tool", "--module", module, "--token-label", "padalways", "--login", "--pin",
                                   csptest::kPin, "--keypairgen", "--key-type", "rsa:2048", "--id", "0a", "--label",
                                   "keyPA", "--always-auth"});
        orvalis::test::runChecked({"pkcs11-tool", "--module", module, "--token-label", "padalways", "--read-object",
                                   "--type", "pubkey", "--id", "0a", "-o", csptest::tokens().file("PA.der")});
        orvalis::test::runChecked({"openssl", "pkey", "-pubin", "-inform", "DER", "-in",
                                   csptest::tokens().file("PA.der"), "-out", csptest::tokens().file("PA.pub")});
        return true;
    }();
    return made;
}

class KeypadSignTest : public csptest::CspSignTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(makeKeypadToken());
        CspSignTest::SetUp();  // no display: a PIN dialog would fail
        if (IsSkipped() || HasFatalFailure()) return;
        setSetting("Pkcs11Library", registryString(P11SHIM_MODULE));
        shim = std::make_unique<orvalis::test::Shim>();
        static const std::string name = firstContainer("padalways");
        container = name;
        ASSERT_FALSE(container.empty());
        shim->set("protected_path", 1);
        shim->text("pinpad_pin", csptest::kPin.c_str());
    }
    void TearDown() override {
        CspSignTest::TearDown();
        shim.reset();
    }
    bool verifiedWithKeyPA(const std::vector<BYTE> &littleEndian) {
        const std::vector<BYTE> bigEndian(littleEndian.rbegin(), littleEndian.rend());
        const std::string sig = setup.folder() + "/pa.sig", in = setup.folder() + "/pa.in";
        writeFile(sig, bytes(bigEndian));
        writeFile(in, kData);
        return orvalis::test::runCommand({"openssl", "dgst", "-sha256", "-verify", csptest::tokens().file("PA.pub"),
                                          "-signature", sig, in})
            .ok();
    }
    std::unique_ptr<orvalis::test::Shim> shim;
    std::string container;
};

// Each signature logs in on the keypad once more; a PIN the keypad gives
// wrong is the card's refusal; a silent context may not ask.
TEST_F(KeypadSignTest, EverySignatureTakesThePinFromTheKeypad) {
    const HCRYPTPROV prov = open(container, 0);
    DWORD error = 0;
    auto signature = sign(prov, hashOf(prov, CALG_SHA_256, kData), AT_SIGNATURE, 0, &error);
    ASSERT_EQ(signature.size(), 256u) << std::hex << error << traceText();
    EXPECT_TRUE(verifiedWithKeyPA(signature));
    EXPECT_NE(traceText().find("PIN of the key from the reader's keypad"), std::string::npos);

    const unsigned long logins = shim->count("C_Login");
    signature = sign(prov, hashOf(prov, CALG_SHA_256, kData), AT_SIGNATURE, 0, &error);
    ASSERT_EQ(signature.size(), 256u) << std::hex << error;
    EXPECT_TRUE(verifiedWithKeyPA(signature));
    EXPECT_EQ(shim->count("C_Login"), logins + 1);

    shim->text("pinpad_pin", "0000");
    EXPECT_TRUE(sign(prov, hashOf(prov, CALG_SHA_256, kData), AT_SIGNATURE, 0, &error).empty());
    EXPECT_EQ(error, SCARD_E_INVALID_CHV) << std::hex << error;
    close(prov);

    shim->text("pinpad_pin", csptest::kPin.c_str());
    const HCRYPTPROV silent = open(container, CRYPT_SILENT, csptest::kPin);
    EXPECT_TRUE(sign(silent, hashOf(silent, CALG_SHA_256, kData), AT_SIGNATURE, 0, &error).empty());
    EXPECT_EQ(error, static_cast<DWORD>(NTE_SILENT_CONTEXT)) << std::hex << error;
}

}  // namespace
