// DSA-family key objects and the secret key object: kinds and their
// parameters, key values read from transparent files, card key files
// refused, deletion, and resets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libasn/asnint.h"
#include "libpkcs15/scpkcs15dsakeyobject.h"
#include "libpkcs15/scpkcs15secretkeyobject.h"
#include "libutils/src/memfile.h"
#include "libx509/dhparams.h"
#include "libx509/ecparams.h"
#include "pkcs15_key_card_fake.h"
#include "testsupport/hex.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::toHex;

// The length handed to SCPath counts file ids, not bytes: 3F00/5015/4410 has length 3.
SCPath pathOf(std::vector<std::uint16_t> ids)
{
    return SCPath(ids.data(), static_cast<std::uint16_t>(ids.size()));
}

// The objects have no card, which is enough here because nothing is loaded or deleted. The kind
// decides which class of domain parameters the key holds, and the casts check that class.
TEST(DsaKeyObject, KindsAndTheirParameters)
{
    SCPkcs15PrivateDsaKeyObject dsa(nullptr, SC_PKCS15_DSA_KIND_DSA, nullptr);
    EXPECT_EQ(dsa.GetKeyKind(), SC_PKCS15_DSA_KIND_DSA);
    EXPECT_NE(dynamic_cast<X942DomainParameters *>(dsa.GetDomainParameters()), nullptr);
    ASNinteger value;
    value.setUint64(0x1234);
    ASSERT_TRUE(dsa.SetKeyValue(&value));
    // The same kind again keeps everything.
    ASSERT_TRUE(dsa.SetKind(SC_PKCS15_DSA_KIND_DSA));
    ASNinteger out;
    ASSERT_TRUE(dsa.GetKeyValue(out));
    EXPECT_TRUE(out.equalsUint64(0x1234));
    // Another kind starts afresh, with an empty value INTEGER.
    ASSERT_TRUE(dsa.SetKind(SC_PKCS15_DSA_KIND_EC));
    EXPECT_NE(dynamic_cast<ECDomainParameters *>(dsa.GetDomainParameters()), nullptr);
    ASSERT_NE(dsa.GetKeyValueObject(), nullptr);
    // An unknown kind is reported with false but still stored, and the parameters of the previous
    // kind are gone. A caller cannot count on the old state after a failed SetKind.
    EXPECT_FALSE(dsa.SetKind(9));
    EXPECT_EQ(dsa.GetKeyKind(), 9);
    EXPECT_EQ(dsa.GetDomainParameters(), nullptr);

    MemFile file;
    // A null value is accepted and removes the stored one. With no value object, and kind 9 still
    // set, both Encode and Decode answer SC_E_BAD_USAGE.
    ASSERT_TRUE(dsa.SetKeyValue(nullptr));
    EXPECT_EQ(dsa.Encode(file), SC_E_BAD_USAGE);
    EXPECT_EQ(dsa.Decode(file, 0), SC_E_BAD_USAGE);
    dsa.SetKeyReference(4);
    // Reset(false) forgets the key reference but keeps the kind; Reset(true) clears the kind too.
    dsa.Reset(false);
    EXPECT_EQ(dsa.GetKeyReference(), SC_PKCS15_NO_KEY_REFERENCE);
    EXPECT_EQ(dsa.GetKeyKind(), 9);
    dsa.Reset(true);
    EXPECT_EQ(dsa.GetKeyKind(), SC_PKCS15_DSA_KIND_NONE);
}

TEST(DsaKeyObject, LoadsAValueFileAndRefusesCardKeyFiles)
{
    const struct {
        std::int32_t kind;
        Bytes fci;
        ScStatus result;
    } cases[] = {
        {SC_PKCS15_DSA_KIND_DSA, {}, SC_OK},
        {SC_PKCS15_DSA_KIND_DSA, fromHex("6F0382013F"), SC_E_INVALID_FILE_TYPE},
        {SC_PKCS15_DSA_KIND_DH, fromHex("6F0782013883025015"), SC_E_NOT_FILE},
    };
    for (const auto &c : cases) {
        pkcs15test::KeyCard card;
        // The content is a valid INTEGER in every case, so a refusal comes from the FCI and not
        // from the data. Its 00 byte keeps abcd positive, and Encode has to return it unchanged.
        card.card().content = fromHex("020300abcd");
        card.card().fci = c.fci;
        SCPkcs15PrivateDsaKeyObject key(&card.card(), c.kind, nullptr);
        key.SetPath(pathOf({0x3F00, 0x5015, 0x4410}), 0, 0);
        EXPECT_EQ(key.Load(false), c.result) << toHex(c.fci);
        if (c.result == SC_OK) {
            MemFile out;
            ASSERT_GT(key.Encode(out), 0);
            EXPECT_EQ(toHex(Bytes(out.GetPointer(0), out.GetPointer(0) + out.GetSize())), "020300abcd");
        }
    }
}

// Without the capability the parent directory is selected and the file deleted by its id, so no
// key reference is needed. With it, the key file itself is selected and the key deleted by
// reference.
TEST(DsaKeyObject, DeletedOnlyWithSomethingToDeleteBy)
{
    const struct {
        std::uint32_t ecCaps;
        std::uint8_t ref;
        ScStatus result;
        std::vector<std::string> log;
    } cases[] = {
        {0, 0xFF, SC_OK, {"select 3F00/5015", "delete 4410"}},
        {SC_PKCS15_CAP_KEY_AS_FILE, 2, SC_OK, {"select 3F00/5015/4410", "delkey 2"}},
        {SC_PKCS15_CAP_KEY_AS_FILE, 0xFF, SC_E_BAD_USAGE, {}},
    };
    for (const auto &c : cases) {
        pkcs15test::KeyCard card;
        card.card().ecCaps = c.ecCaps;
        SCPkcs15PrivateDsaKeyObject key(&card.card(), SC_PKCS15_DSA_KIND_DH, nullptr);
        key.SetPath(pathOf({0x3F00, 0x5015, 0x4410}), 0, 0);
        key.SetKeyReference(c.ref);
        EXPECT_EQ(key.DeleteFile(), c.result);
        // The whole log is compared, so the order of the commands counts. In the refused case it
        // must be empty: the missing reference is noticed before anything is sent to the card.
        EXPECT_EQ(card.card().log, c.log);
    }
}

TEST(SecretKeyObject, ValueAndReset)
{
    SCPkcs15SecretKeyObject key(nullptr);
    MemFile file;
    const Bytes encoded = fromHex("0410000102030405060708090a0b0c0d0e0f");
    file.Write(static_cast<std::int32_t>(encoded.size()), encoded.data());
    // Writing leaves the position at the end, so without this step Decode would find no bytes.
    file.Seek(0);
    // The result counts the whole element, 2 header bytes and 16 of content, while the length of
    // the value counts the content alone.
    ASSERT_EQ(key.Decode(file, static_cast<std::int32_t>(encoded.size())), 18);
    EXPECT_EQ(key.Value().length, 16);
    // Presence and length are set by hand, so that Reset has something to clear. The value itself
    // is emptied by a separate call, ClearContents.
    key.SetValuePresent(true);
    key.SetValueLength(16);
    MemFile out;
    ASSERT_EQ(key.Encode(out), 18);
    key.Reset(false);
    EXPECT_FALSE(key.IsValuePresent());
    EXPECT_EQ(key.GetValueLength(), 0u);
    key.ClearContents();
    EXPECT_EQ(key.Value().length, 0);
}

}  // namespace
