// File path and key reference lookups over an application's lists, the
// free key reference, and the card profile presets per card type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libpkcs15/scpkcs15cardprofile.h"
#include "libpkcs15/scpkcs15status.h"
#include "libsmartcard/sc_filehdr.h"
#include "libsmartcard/tests/card_test_reader.h"
#include "libsmartcard/tests/classic_card_support.h"
#include "pkcs15_app_fake.h"

namespace {

using cardtest::AttachedCard;
using cardtest::FunctionCard;
using orvalis::test::Bytes;
using pkcs15test::FakeApp;
using pkcs15test::FakeDirFile;

using Ids = std::vector<std::uint16_t>;

// The fixture application: a private key file 4401 with two keys, a
// certificate directory file, TokenInfo and ODF.
struct Fixture {
    Fixture()
        : prkdf({0x3F00, 0x5015, 0x4402}), cdf({0x3F00, 0x5015, 0x4404}), tokenInfo(nullptr), odf(nullptr)
    {
        keyWithRef1 = prkdf.add(0x01010100, {0x3F00, 0x5015, 0x4401});
        ecKeyWithRef3 = prkdf.add(0x04010100, {0x3F00, 0x5015, 0x4403});
        certificate = cdf.add(0x01040100, {0x3F00, 0x5015, 0x4410});
        app.keyRefs[keyWithRef1] = 1;
        app.keyRefs[ecKeyWithRef3] = 3;
        app.lists[SC_PKCS15_LIST_PRIVATE_KEYS] = {&prkdf};
        app.lists[SC_PKCS15_LIST_CERTIFICATES] = {&cdf};
        tokenInfo.SetPath(SCPath(Ids{0x3F00, 0x5015, 0x5032}.data(), 3), 0, 0);
        odf.SetPath(SCPath(Ids{0x3F00, 0x5015, 0x5031}.data(), 3), 0, 0);
        app.tokenInfo = &tokenInfo;
        app.odf = &odf;
    }
    FakeDirFile prkdf;
    FakeDirFile cdf;
    SCPkcs15PathObjectInfo tokenInfo;
    SCPkcs15PathObjectInfo odf;
    ASNobject *keyWithRef1;
    ASNobject *ecKeyWithRef3;
    ASNobject *certificate;
    FakeApp app;
};

TEST(Lookup, IsPathUsedOverTheSelectedLists)
{
    Fixture f;
    struct Case {
        Ids path;
        std::uint32_t mask;
        bool used;
    };
    const Case cases[] = {
        {{0x3F00, 0x5015, 0x4402}, SC_PKCS15_LIST_ALL, true},                  // a directory file itself
        {{0x3F00, 0x5015, 0x4401}, SC_PKCS15_LIST_ALL, true},                  // a value file
        {{0x3F00, 0x5015, 0x4401}, SC_PKCS15_LIST_CERTIFICATES, false},        // list not selected
        {{0x3F00, 0x5015, 0x4410}, SC_PKCS15_LIST_CERTIFICATES, true},
        {{0x3F00, 0x5015, 0x5032}, SC_PKCS15_LIST_TOKENINFO, true},
        {{0x3F00, 0x5015, 0x5032}, 0x01FF, false},
        {{0x3F00, 0x5015, 0x5031}, SC_PKCS15_LIST_ODF, true},
        {{0x3F00, 0x5015, 0x4499}, SC_PKCS15_LIST_ALL, false},
        {{0x3F00, 0x4401}, SC_PKCS15_LIST_ALL, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(f.app.IsPathUsed(c.path.data(), static_cast<std::uint16_t>(c.path.size()), c.mask, nullptr), c.used)
            << std::hex << c.path.back() << " mask " << c.mask;

    // The walk of a directory file ends at the stop record.
    const Ids second{0x3F00, 0x5015, 0x4403};
    EXPECT_TRUE(f.app.IsPathUsed(second.data(), 3, SC_PKCS15_LIST_ALL, nullptr));
    EXPECT_FALSE(f.app.IsPathUsed(second.data(), 3, SC_PKCS15_LIST_ALL, f.keyWithRef1));

    const Ids mfOnly{0x3F00};
    const Ids relative{0x5015, 0x4401};
    EXPECT_THROW(f.app.IsPathUsed(mfOnly.data(), 1, SC_PKCS15_LIST_ALL, nullptr), VididException);
    EXPECT_THROW(f.app.IsPathUsed(relative.data(), 2, SC_PKCS15_LIST_ALL, nullptr), VididException);
    EXPECT_THROW(f.app.IsKeyPathUsed(1, relative.data(), 2, 0x0F, nullptr), VididException);
}

TEST(Lookup, IsKeyPathUsedByReference)
{
    Fixture f;
    const Ids keyFile{0x3F00, 0x5015, 0x4401};
    const Ids certFile{0x3F00, 0x5015, 0x4410};
    const Ids tokenInfo{0x3F00, 0x5015, 0x5032};
    struct Case {
        std::uint8_t ref;
        const Ids *path;
        std::uint32_t mask;
        bool used;
    };
    const Case cases[] = {
        {1, &keyFile, 0x0F, true},     {2, &keyFile, 0x0F, false},  {0, &tokenInfo, 0x0F, true},
        {0xFF, &certFile, 0x01, true}, {2, &certFile, 0x0F, false}, {2, &certFile, 0x1F, true},
        {2, &tokenInfo, 0x100F, true}, {1, &keyFile, 0x0E, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(f.app.IsKeyPathUsed(c.ref, c.path->data(), 3, c.mask, nullptr), c.used)
            << int{c.ref} << " " << std::hex << c.path->back() << " mask " << c.mask;

    // A key in the file without a key reference takes every reference.
    f.app.keyRefs.erase(f.keyWithRef1);
    EXPECT_TRUE(f.app.IsKeyPathUsed(2, keyFile.data(), 3, 0x0F, nullptr));
    // A record that is no private key does not count.
    FakeDirFile pukdf({0x3F00, 0x5015, 0x4405});
    pukdf.add(0x01020100, {0x3F00, 0x5015, 0x4420});
    f.app.lists[SC_PKCS15_LIST_PUBLIC_KEYS] = {&pukdf};
    const Ids publicFile{0x3F00, 0x5015, 0x4420};
    EXPECT_FALSE(f.app.IsKeyPathUsed(2, publicFile.data(), 3, 0x0F, nullptr));
}

// A driver reporting a card type and capability words.
class InfoCard : public SCCard {
public:
    ScStatus GetCardInfo(SCCardInfo *out) override
    {
        *out = info;
        return SC_OK;
    }
    SCCardInfo info{};
};

TEST(CardProfile, FreeReferencesByCardType)
{
    FunctionCard model(SCSIM_PROTOCOL_T1, [](const Bytes &) { return Bytes{0x90, 0x00}; });
    AttachedCard<InfoCard> attached(model);
    ASSERT_TRUE(attached.attached);
    Fixture f;
    f.app.card = &attached.card;
    const Ids keyFile{0x3F00, 0x5015, 0x4401};
    const Ids freeFile{0x3F00, 0x5015, 0x4450};
    const Ids certFile{0x3F00, 0x5015, 0x4410};

    struct Case {
        std::uint32_t type;
        const Ids *path;
        int lowest;
        ScStatus result;
    };
    const Case cases[] = {
        {SC_CARD_TYPE_SETCOS441, &freeFile, 0, 0},
        {SC_CARD_TYPE_SETCOS441, &freeFile, 40, SC_E_BAD_PARAMS},
        {SC_CARD_TYPE_CLASSIC, &keyFile, 0, 2},
        {SC_CARD_TYPE_CLASSIC, &keyFile, 31, 31},
        {SC_CARD_TYPE_COSMOPOLIC, &keyFile, 31, SC_E_BAD_PARAMS},
        {SC_CARD_TYPE_IAS_ECC, &freeFile, 0, 129},
        {SC_CARD_TYPE_IAS_ECC, &freeFile, 150, 150},
        {SC_CARD_TYPE_CLASSIC, &certFile, 0, SC_E_INVALID_FILE_TYPE},
    };
    for (const Case &c : cases) {
        attached.card.info.cardType = c.type;
        EXPECT_EQ(f.app.FindFreeReference(c.path->data(), 3, false, c.lowest, nullptr), c.result)
            << "type " << c.type << " lowest " << c.lowest;
    }

    // Other applications are asked only for references free here.
    attached.card.info.cardType = SC_CARD_TYPE_CLASSIC;
    std::vector<int> asked;
    f.app.freeElsewhere = [&asked](int ref) {
        asked.push_back(ref);
        return ref > 3;
    };
    EXPECT_EQ(f.app.FindFreeReference(keyFile.data(), 3, true, 1, nullptr), 4);
    EXPECT_EQ(asked, std::vector<int>({2, 3, 4}));
    f.app.freeElsewhere = [](int) { return false; };
    EXPECT_EQ(f.app.FindFreeReference(keyFile.data(), 3, true, 1, nullptr), SC_E_NO_REFERENCED_DATA);
}

TEST(CardProfile, DefaultKeyTypesFromTheCapabilities)
{
    FunctionCard model(SCSIM_PROTOCOL_T1, [](const Bytes &) { return Bytes{0x90, 0x00}; });
    AttachedCard<InfoCard> attached(model);
    FakeApp app(&attached.card);
    struct Case {
        std::uint32_t rsa;
        std::uint32_t ec;
        std::uint32_t secret;
        std::uint32_t objectClass;
        std::uint32_t type;
    };
    const Case cases[] = {
        {0x0803005F, 0, 0, 0x010100, 0x01010100}, {0, 0x15, 0, 0x010100, 0x04010100},
        {0, 0, 0, 0x010100, 0x01010100},          {0x10, 0x29, 0, 0x020100, 0x04020100},
        {0xA9, 0x29, 0, 0x01020100, 0x01020100},  {0, 0, 0x32, 0x030100, 0x05030100},
        {0, 0, 0x0100, 0x030100, 0x0F030100},     {0, 0, 0, 0x030100, 0x05030100},
        {0x5F, 0, 0, 0x040100, 0},
    };
    for (const Case &c : cases) {
        attached.card.info.algorithms = c.rsa;
        attached.card.info.curveAlgorithms = c.ec;
        attached.card.info.thirdAlgorithms = c.secret;
        EXPECT_EQ(app.GetDefaultKeyType(c.objectClass), c.type) << std::hex << c.objectClass;
    }
    FakeApp noCard;
    EXPECT_EQ(noCard.GetDefaultKeyType(0x010100), 0u);
}

std::vector<int> refsOf(const SCCardProfile &refs)
{
    std::vector<int> values;
    for (int i = 0; i < SC_PD_REF_COUNT; ++i)
        values.push_back(refs.GetRef(i));
    return values;
}

// The 23 references from a list of (position, value); others 0xFF.
std::vector<int> expected(std::initializer_list<std::pair<int, int>> set)
{
    std::vector<int> values(SC_PD_REF_COUNT, 0xFF);
    for (const auto &[position, value] : set)
        values[position] = value;
    return values;
}

TEST(CardProfile, SecurityReferencePresetsPerCardType)
{
    const std::initializer_list<std::pair<int, int>> classicBase = {{0, 0x01}, {3, 0x11},  {7, 0x10},
                                                                    {8, 0x10}, {9, 0x0F},  {10, 0x0F},
                                                                    {11, 0x10}, {12, 0x11}, {13, 0x1F}};
    struct Case {
        std::uint32_t type;
        int index;
        bool result;
        std::vector<int> refs;
        int environments;
    };
    auto classic = [&classicBase](std::initializer_list<std::pair<int, int>> more) {
        std::vector<int> values = expected(classicBase);
        for (const auto &[position, value] : more)
            values[position] = value;
        return values;
    };
    const std::initializer_list<std::pair<int, int>> mainValues = {
        {1, 0x02}, {2, 0x03}, {4, 0x12}, {5, 0x13}, {14, 0x1E}, {15, 0x1D},
        {16, 0x0E}, {17, 0x0C}, {18, 0x0D}, {19, 0x1C}, {20, 0x0B}, {21, 0x00}};
    std::vector<int> iasBase = expected({{0, 0x01}, {3, 0x11}, {7, 0x01}, {8, 0x01}, {13, 0x12}});
    auto ias = [&iasBase](std::initializer_list<std::pair<int, int>> more) {
        std::vector<int> values = iasBase;
        for (const auto &[position, value] : more)
            values[position] = value;
        return values;
    };
    const Case cases[] = {
        {SC_CARD_TYPE_SETCOS441, 3, true, expected({{0, 0x02}, {1, 0x81}, {7, 0x01}, {8, 0x02}, {9, 0x03}, {10, 0x04}}), 0},
        {SC_CARD_TYPE_COSMOPOLIC, -1, true, expected({{0, 0x04}, {1, 0x01}, {2, 0x82}, {5, 0x82}}), 0},
        {SC_CARD_TYPE_COSMOPOLIC, 0, false, expected({{0, 0x04}, {1, 0x01}, {2, 0x82}, {5, 0x82}}), 0},
        {SC_CARD_TYPE_CLASSIC, -1, true, classic(mainValues), 0},
        {SC_CARD_TYPE_CLASSIC, 0, true,
         classic({{20, 0x0B}, {1, 0x02}, {4, 0x12}, {14, 0x1E}, {15, 0x1E}, {16, 0x1E}, {19, 0x1C}, {21, 0}}), 0},
        {SC_CARD_TYPE_CLASSIC, 1, true,
         classic({{20, 0x0B}, {1, 0x04}, {4, 0x14}, {14, 0x15}, {15, 0x15}, {16, 0x15}, {19, 0x05}, {21, 0}}), 0},
        {SC_CARD_TYPE_CLASSIC, 4, true,
         classic({{20, 0x0B}, {1, 0x0A}, {4, 0x1A}, {14, 0x1B}, {15, 0x1B}, {16, 0x1B}, {19, 0x0B}, {21, 0}}), 0},
        {SC_CARD_TYPE_CLASSIC, 5, false, classic({}), 0},
        {SC_CARD_TYPE_IAS_ECC, -1, true, ias(mainValues), 7},
        {SC_CARD_TYPE_IAS_ECC, 0, true,
         ias({{20, 0x0B}, {1, 0x02}, {4, 0x12}, {14, 0x1E}, {15, 0x1E}, {16, 0x1E}, {19, 0x1C}, {21, 0}}), 7},
        {SC_CARD_TYPE_IAS_ECC, 2, true,
         ias({{20, 0x0B}, {1, 0x06}, {4, 0x16}, {14, 0x16}, {15, 0x16}, {16, 0x16}, {19, 0x07}, {21, 0}}), 7},
        {SC_CARD_TYPE_IAS_ECC, 5, false, iasBase, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " index " << c.index);
        SCCardProfile refs;
        refs.SetRef(22, 0x42);
        EXPECT_EQ(SetSecurityReferencesForCardType(c.type, refs, c.index), c.result);
        EXPECT_EQ(refsOf(refs), c.refs);
        EXPECT_EQ(refs.SecurityEnvironments().GetCount(), c.environments);
    }

    // The IAS-ECC environments: SE 2 to 8, each naming its PIN in the last byte.
    SCCardProfile refs;
    ASSERT_TRUE(SetSecurityReferencesForCardType(SC_CARD_TYPE_IAS_ECC, refs, 0));
    const std::uint8_t pins[] = {0x01, 0x02, 0x12, 0x04, 0x14, 0x06, 0x16};
    int i = 0;
    for (ListPosition position = refs.SecurityEnvironments().GetHeadPosition(); position != nullptr; ++i) {
        const SCFileHeader *header = refs.SecurityEnvironments().GetNext(position);
        std::uint32_t length = 0;
        const std::uint8_t *content = header->GetContent(&length);
        ASSERT_EQ(length, 30u);
        EXPECT_EQ(header->GetTemplateTag(), SC_TEMPLATE_FCI);
        EXPECT_EQ(content[2], 2 + i);
        EXPECT_EQ(content[29], pins[i]);
    }

    // Unsupported card types leave the record as it is.
    for (const std::uint32_t type : {SC_CARD_TYPE_SETCOS43, SC_CARD_TYPE_QVX, SC_CARD_TYPE_GLOBALPLATFORM}) {
        SCCardProfile untouched;
        untouched.SetRef(1, 0x33);
        EXPECT_FALSE(SetSecurityReferencesForCardType(type, untouched, -1));
        EXPECT_EQ(untouched.GetRef(1), 0x33);
    }
}

TEST(CardProfile, SetupFollowsTheCardAndTheApplicationIndex)
{
    FunctionCard model(SCSIM_PROTOCOL_T1, [](const Bytes &) { return Bytes{0x90, 0x00}; });
    AttachedCard<InfoCard> attached(model);
    FakeApp app(&attached.card);
    SCCardProfile refs;
    refs.SetRef(1, 0x33);
    attached.card.info.cardType = SC_CARD_TYPE_GLOBALPLATFORM;
    app.SetupCardProfile(refs);
    EXPECT_EQ(refs.GetRef(1), 0x33);

    attached.card.info.cardType = SC_CARD_TYPE_CLASSIC;
    app.appIndex = 1;
    app.SetupCardProfile(refs);
    EXPECT_EQ(refs.GetRef(1), 0x04);
    EXPECT_EQ(refs.GetRef(4), 0x14);

    FakeApp noCard;
    EXPECT_THROW(noCard.SetupCardProfile(refs), VididException);

    // The ClassIC driver on its card model: the main application's presets.
    classictest::InstalledCard installed;
    classictest::ClassicConnection connection(installed.model);
    ASSERT_NE(connection.card, nullptr);
    FakeApp classic(connection.card);
    SCCardProfile classicRefs;
    classic.SetupCardProfile(classicRefs);
    EXPECT_EQ(classicRefs.GetUserPinRef(), 0x02);
    EXPECT_EQ(classicRefs.GetRef(4), 0x12);
    EXPECT_EQ(classicRefs.GetRef(13), 0x1F);
}

TEST(CardProfile, ProfileOidsAndPinPolicyFlags)
{
    EXPECT_STREQ(GetApplicationProfileOid(SC_CARD_TYPE_SETCOS441, 0), "1.3.6.1.4.1.32473.2.7.1");
    EXPECT_STREQ(GetApplicationProfileOid(SC_CARD_TYPE_COSMOPOLIC, 0), "1.3.6.1.4.1.32473.2.7.2");
    EXPECT_STREQ(GetApplicationProfileOid(SC_CARD_TYPE_CLASSIC, 0), "1.3.6.1.4.1.32473.2.7.3.1");
    EXPECT_STREQ(GetApplicationProfileOid(SC_CARD_TYPE_IAS_ECC, 1), "1.3.6.1.4.1.32473.2.7.5");
    EXPECT_STREQ(GetApplicationProfileOid(SC_CARD_TYPE_IAS_ECC, 0), "1.3.6.1.4.1.32473.2.7.4");
    EXPECT_EQ(GetApplicationProfileOid(SC_CARD_TYPE_QVX, 0), nullptr);

    struct Case {
        std::uint32_t pinFlags;
        std::uint32_t before;
        std::uint32_t after;
        bool changed;
    };
    const Case cases[] = {
        {0x0001, 0x0000, 0x0000, false},           // case-sensitive: option 0x0004 clear
        {0x0000, 0x0000, 0x0004, true},
        {0x08ED, 0xF0000, 0xF130B, true},          // every bit, other option bits kept
        {0x0021, 0x130F, 0x0008, true},
    };
    for (const Case &c : cases) {
        std::uint32_t options = c.before;
        EXPECT_EQ(ApplyPinPolicyFlags(c.pinFlags, &options), c.changed) << std::hex << c.pinFlags;
        EXPECT_EQ(options, c.after) << std::hex << c.pinFlags;
    }
}

}  // namespace
