// The vendor operations of a card token on a SetCOS 4.4.1 card model: token
// data items, the qualified part's characteristics and the termination of
// the token's usage.

#include <algorithm>

#include "setcos_token_fixture.h"

namespace {

using namespace setcostoken;
using VendorSetCos = SetCosToken;

bool sentTerminate(const orvalis::test::SetCos441Card &model)
{
    return std::any_of(model.commands().begin(), model.commands().end(),
                       [](const Bytes &c) { return c.size() >= 2 && c[1] == 0xFE; });
}

CK_RV terminate(CPkcs15Token &token, const char *pin)
{
    return token.TerminateTokenUsage(reinterpret_cast<const CK_UTF8CHAR *>(pin), pin ? std::strlen(pin) : 0);
}

}  // namespace

TEST_F(VendorSetCos, TokenDataItems)
{
    insert(0x0011, {}, false);
    // A boolean without buffer: only the length, given as unavailable.
    CK_ULONG length = 7;
    EXPECT_EQ(token.GetTokenData(CKA_KALVEX_NOT_ACTIVATED, nullptr, &length), CKR_OK);
    EXPECT_EQ(length, CK_UNAVAILABLE_INFORMATION);
    CK_BYTE value = 0x55;
    length = 0;
    EXPECT_EQ(token.GetTokenData(CKA_KALVEX_NOT_ACTIVATED, &value, &length), CKR_BUFFER_TOO_SMALL);
    EXPECT_EQ(length, 1u);
    length = 1;
    EXPECT_EQ(token.GetTokenData(CKA_KALVEX_NOT_ACTIVATED, &value, &length), CKR_OK);
    EXPECT_EQ(value, CK_FALSE);
    EXPECT_EQ(token.GetTokenData(CKA_KALVEX_NOT_ACTIVATED, &value, nullptr), CKR_ARGUMENTS_BAD);

    const struct {
        CK_ULONG type;
        CK_RV expected;
        CK_BYTE value;
    } reads[] = {
        {CKA_KALVEX_SYSAUTH_KEY, CKR_ATTRIBUTE_SENSITIVE, 0x55},  // no agent session
        {CKA_KALVEX_SYSAUTH_KEY_DERIVATION_DATA, CKR_ATTRIBUTE_TYPE_INVALID, 0x55},
        {CKA_KALVEX_SYSAUTH_KEY_DERIVATION_TYPE, CKR_ATTRIBUTE_TYPE_INVALID, 0x55},
        {CKA_KALVEX_AGENT_AUTHENTICATED, CKR_OK, CK_FALSE},
        {CKA_KALVEX_QUENZEL_TOKEN, CKR_OK, CK_TRUE},
        {CKA_KALVEX_ACTIVATE_FOLLOWS_INITIALIZE, CKR_OK, CK_FALSE},
        {CKA_KALVEX_SECURE_MESSAGING_AVAILABLE, CKR_OK, CK_FALSE},
        {CKA_KALVEX_SECURE_MESSAGING_ENABLED, CKR_OK, CK_FALSE},
        {CKA_LABEL, CKR_ATTRIBUTE_TYPE_INVALID, 0x55},
    };
    for (const auto &r : reads) {
        SCOPED_TRACE(r.type);
        CK_BYTE out[64];
        out[0] = 0x55;
        length = sizeof out;
        EXPECT_EQ(token.GetTokenData(r.type, out, &length), r.expected);
        EXPECT_EQ(out[0], r.value);
    }

    const CK_BYTE zero[2] = {0, 0};
    const Bytes keys(32, 0x11);
    const struct {
        CK_ULONG type;
        const CK_BYTE *data;
        CK_ULONG length;
        CK_RV expected;
    } writes[] = {
        {CKA_KALVEX_NOT_ACTIVATED, zero, 2, CKR_ATTRIBUTE_VALUE_INVALID},
        // An activated card stays as it is.
        {CKA_KALVEX_NOT_ACTIVATED, zero, 1, CKR_ATTRIBUTE_READ_ONLY},
        // No GlobalPlatform card, whatever the length of the keys.
        {CKA_KALVEX_SYSAUTH_KEY, keys.data(), 32, CKR_KEY_FUNCTION_NOT_PERMITTED},
        {CKA_KALVEX_AGENT_AUTHENTICATED, zero, 1, CKR_ATTRIBUTE_READ_ONLY},
        {CKA_KALVEX_SECURE_MESSAGING_ENABLED, zero, 1, CKR_ATTRIBUTE_READ_ONLY},
        {CKA_LABEL, zero, 1, CKR_ATTRIBUTE_TYPE_INVALID},
    };
    for (const auto &w : writes) {
        SCOPED_TRACE(w.type);
        EXPECT_EQ(token.SetTokenData(w.type, w.data, w.length), w.expected);
    }
    EXPECT_EQ(token.SeedRandom(zero, 2), CKR_RANDOM_SEED_NOT_SUPPORTED);
    EXPECT_EQ(token.ActivateTokenQualifiedPart(1, 0), CKR_FUNCTION_NOT_SUPPORTED);
}

TEST_F(VendorSetCos, QualifiedPartCharacteristicsByKind)
{
    insert(0x0011, {}, false);
    CK_FLAGS flags = 0xFFFF;
    const std::size_t before = model->commands().size();
    EXPECT_EQ(token.GetQualifiedPartCharacteristics(3, &flags), CKR_FUNCTION_NOT_SUPPORTED);
    EXPECT_EQ(model->commands().size(), before);
    // Without a qualified PIN only the kind that always reports gives the file bits.
    EXPECT_EQ(token.GetQualifiedPartCharacteristics(1, &flags), CKR_OK);
    EXPECT_EQ(flags, CKF_KALVEX_QUAL_PART_ABSENT);
    EXPECT_EQ(token.GetQualifiedPartCharacteristics(2, &flags), CKR_OK);
    EXPECT_NE(flags & CKF_KALVEX_QUAL_SIGGDIR_PRESENT, 0u);
}

TEST_F(VendorSetCos, TerminationAfterThePinCheck)
{
    insert(0x0011, {}, false);
    // Without PIN only the checks run.
    EXPECT_EQ(terminate(token, nullptr), CKR_OK);
    EXPECT_FALSE(sentTerminate(*model));
    EXPECT_EQ(terminate(token, "9999"), CKR_PIN_INCORRECT);
    EXPECT_FALSE(sentTerminate(*model));
    EXPECT_EQ(terminate(token, kUserPin), CKR_OK);
    EXPECT_TRUE(model->terminated());
}

TEST_F(VendorSetCos, TerminationRefusedForOtherTokens)
{
    // The user PIN of this token is the local PIN of DF01.
    insert(0x0011);
    EXPECT_EQ(terminate(token, nullptr), CKR_TOKEN_WRITE_PROTECTED);
    // A token of another maker's profile.
    application->ClearStateBits(SC_PKCS15_APP_OWN_PROFILE);
    EXPECT_EQ(terminate(token, kUserPin), CKR_FUNCTION_NOT_SUPPORTED);
    EXPECT_FALSE(sentTerminate(*model));
}
