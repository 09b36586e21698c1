// The provider over our PKCS#11 module on an IAS-ECC card model behind a
// real pcscd: a key pair made on the card by pkcs11-tool, the PIN handed
// over by PP_SIGNATURE_PIN, the signature checked by openssl; a wrong PIN;
// the card pulled, exchanged for another and returned.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>

#include "card_models.h"
#include "csp/entry/cspapp.h"
#include "csp/entry/tests/csp_card_fixture.h"
#include "csp/entry/tests/csp_provider_calls.h"
#include "token_clients.h"

namespace {

using namespace orvalis::platform;

constexpr DWORD kRemovedCard = 0x80100069;
const std::string kData = "Zażółć gęślą jaźń: podpis kartą\n";

class CspCardTest : public csptest::CardProviderTest {
protected:
    void pullAndWait() {
        removeCard(0);
        std::unique_ptr<SCReader> reader = openReader(0);
        ASSERT_NE(reader, nullptr);
        ASSERT_EQ(reader->WaitForCardAbsent(cardtest::kPcscdWaitMs), SC_OK);
    }
    // Whether openssl verifies the little-endian SHA-256 signature of kData
    // with the card's public key.
    bool verifiedByOpenssl(const std::vector<BYTE> &littleEndian) {
        const std::vector<BYTE> bigEndian(littleEndian.rbegin(), littleEndian.rend());
        writeFile(dir.file("csp.sig"), std::string(bigEndian.begin(), bigEndian.end()));
        writeFile(dir.file("csp.msg"), kData);
        const auto r = orvalis::test::runCommand({"openssl", "dgst", "-sha256", "-keyform", "DER", "-verify",
                                                  file("pub.der"), "-signature", file("csp.sig"), file("csp.msg")});
        return r.ok();
    }

};

TEST_F(CspCardTest, SignsAndNoticesTheCardLeaving) {
    csptest::ProviderCalls csp(setup, CARD_MODULE);
    ASSERT_TRUE(csp.loaded());
    const std::string container = csp.firstContainer();
    ASSERT_FALSE(container.empty()) << csp.trace();

    // A wrong PIN first: the card refuses it (one try of three).
    HCRYPTPROV prov = csp.open(container.c_str(), CRYPT_SILENT, "9999");
    ASSERT_NE(prov, 0u) << std::hex << GetLastError();
    DWORD error = 0;
    EXPECT_TRUE(csp.signSha256(prov, kData, error).empty());
    EXPECT_EQ(error, SCARD_E_INVALID_CHV) << std::hex << error;
    csp.close(prov);

    prov = csp.open(container.c_str(), CRYPT_SILENT, tokentest::kUserPin);
    ASSERT_NE(prov, 0u);
    auto signature = csp.signSha256(prov, kData, error);
    ASSERT_EQ(signature.size(), 256u) << std::hex << error << "\n" << csp.trace();
    EXPECT_TRUE(verifiedByOpenssl(signature));

    // Pulled: the context refuses to go on.
    ASSERT_NO_FATAL_FAILURE(pullAndWait());
    EXPECT_TRUE(csp.signSha256(prov, kData, error).empty());
    EXPECT_EQ(error, kRemovedCard) << std::hex << error;
    // Another card with the same label in the reader.
    cardmodels::IasWithApplication other("Karta IAS", {}, {{"serialNumber", "0f0e0d0c"}});
    ASSERT_NO_FATAL_FAILURE(insertAndWait(other.model));
    EXPECT_TRUE(csp.signSha256(prov, kData, error).empty());
    EXPECT_EQ(error, kRemovedCard) << std::hex << error;
    EXPECT_NE(csp.trace().find("SCARD_W_REMOVED_CARD: getTokeInfo() differs from previous state"), std::string::npos);
    // The first card back: with its PIN given again the context signs.
    ASSERT_NO_FATAL_FAILURE(pullAndWait());
    ASSERT_NO_FATAL_FAILURE(insertAndWait(card.model));
    ASSERT_TRUE(csp.setProvParam(prov, PP_SIGNATURE_PIN, reinterpret_cast<const BYTE *>(tokentest::kUserPin), 0))
        << std::hex << GetLastError();
    signature = csp.signSha256(prov, kData, error);
    ASSERT_EQ(signature.size(), 256u) << std::hex << error << "\n" << csp.trace();
    EXPECT_TRUE(verifiedByOpenssl(signature));
}

}  // namespace
