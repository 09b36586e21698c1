#include "libsmartcard/sc_profile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

constexpr std::uint8_t U = SC_PD_UNUSED;

// A profile with the given (position, reference) pairs set.
SCCardProfile profileWith(std::initializer_list<std::pair<int, std::uint8_t>> refs)
{
    SCCardProfile profile;
    for (const auto &[position, reference] : refs)
        profile.SetRef(position, reference);
    return profile;
}

TEST(ScCardProfile, ConstructionDefaults)
{
    SCCardProfile profile;
    for (int position = 0; position < SC_PD_REF_COUNT; ++position)
        EXPECT_EQ(profile.GetRef(position), U) << position;
    EXPECT_EQ(profile.GetSoOrSysKeyRef(), U);
    EXPECT_EQ(profile.GetModeValue(), 0u);
    EXPECT_EQ(profile.GetFirstFlag(), 1);
    EXPECT_EQ(profile.GetSecondFlag(), 0);
    EXPECT_FALSE(profile.HasUserPin());
    EXPECT_TRUE(profile.SecurityEnvironments().IsOwning());
    EXPECT_TRUE(profile.FurtherHeaders().IsOwning());

    SCCardProfile pins(0x81, 0x01, 0x82);
    EXPECT_EQ(pins.GetUserPinRef(), 0x81);
    EXPECT_EQ(pins.GetSoPinRef(), 0x01);
    EXPECT_EQ(pins.GetOtPinRef(), 0x82);
    EXPECT_TRUE(pins.HasUserPin());
    EXPECT_EQ(pins.GetSysKeyRef(), U);
}

TEST(ScCardProfile, CombinedReferences)
{
    using Getter = std::uint8_t (SCCardProfile::*)() const;
    struct Case {
        const char *name;
        Getter get;
        std::initializer_list<std::pair<int, std::uint8_t>> refs;
        std::uint8_t expected;
    } cases[] = {
        {"so+sys", &SCCardProfile::GetSoOrSysKeyRef, {{0, 0x01}, {7, 0x10}}, 0x01},
        {"so+sys with 13", &SCCardProfile::GetSoOrSysKeyRef, {{0, 0x01}, {7, 0x10}, {13, 0x1F}}, 0x1F},
        {"sys only, 13 set", &SCCardProfile::GetSoOrSysKeyRef, {{7, 0x10}, {13, 0x1F}}, 0x10},
        {"so+user with 15", &SCCardProfile::GetSoOrUserRef, {{0, 0x01}, {1, 0x81}, {15, 0x0F}}, 0x0F},
        {"user only", &SCCardProfile::GetSoOrUserRef, {{1, 0x81}, {15, 0x0F}}, 0x81},
        {"sys+user with 16", &SCCardProfile::GetSysKeyOrUserRef, {{7, 0x10}, {1, 0x81}, {16, 0x16}}, 0x16},
        {"sys+user", &SCCardProfile::GetSysKeyOrUserRef, {{7, 0x10}, {1, 0x81}}, 0x10},
        {"so+pin4 with 17", &SCCardProfile::GetSoOrPin4Ref, {{0, 0x01}, {4, 0x04}, {17, 0x17}}, 0x17},
        {"pin4 only", &SCCardProfile::GetSoOrPin4Ref, {{4, 0x04}}, 0x04},
        {"pin3 with 20", &SCCardProfile::GetPin3OrSoRef, {{0, 0x01}, {3, 0x03}, {20, 0x20}}, 0x20},
        {"20 without pin3", &SCCardProfile::GetPin3OrSoRef, {{0, 0x01}, {20, 0x20}}, 0x01},
        {"pin4 with 19", &SCCardProfile::GetPin4OrUserRef, {{1, 0x81}, {4, 0x04}, {19, 0x19}}, 0x19},
        {"19 without pin4", &SCCardProfile::GetPin4OrUserRef, {{1, 0x81}, {19, 0x19}}, 0x81},
        {"ot alternative set", &SCCardProfile::GetOtAlternativeRef, {{1, 0x81}, {18, 0x18}}, 0x18},
        {"ot pin only", &SCCardProfile::GetOtAlternativeRef, {{1, 0x81}, {2, 0x82}}, U},
        {"neither ot", &SCCardProfile::GetOtAlternativeRef, {{1, 0x81}}, 0x81},
    };
    for (const Case &c : cases)
        EXPECT_EQ((profileWith(c.refs).*c.get)(), c.expected) << c.name;
}

TEST(ScCardProfile, SoSysKeyOrUserRef)
{
    struct Case {
        const char *name;
        std::initializer_list<std::pair<int, std::uint8_t>> refs;
        std::uint8_t expected;
    } cases[] = {
        {"nothing", {}, U},
        {"user only", {{1, 0x81}}, 0x81},
        {"sys only", {{7, 0x10}}, 0x10},
        {"16, no sys", {{16, 0x16}, {1, 0x81}}, 0x81},
        {"16 and sys, no user", {{16, 0x16}, {7, 0x10}}, 0x10},
        {"16, sys and user", {{16, 0x16}, {7, 0x10}, {1, 0x81}}, 0x16},
        {"so, no sys", {{0, 0x01}, {1, 0x81}}, 0x01},
        {"so, no sys, 15", {{0, 0x01}, {1, 0x81}, {15, 0x0F}}, 0x0F},
        {"so, no sys, 15 without user", {{0, 0x01}, {15, 0x0F}}, 0x01},
        {"so and sys", {{0, 0x01}, {7, 0x10}, {1, 0x81}}, 0x01},
        {"so and sys, 13", {{0, 0x01}, {7, 0x10}, {13, 0x1F}, {1, 0x81}}, 0x1F},
        {"so and sys, 13 and 14", {{0, 0x01}, {7, 0x10}, {13, 0x1F}, {14, 0x1E}, {1, 0x81}}, 0x1E},
        {"so and sys, 14 without user", {{0, 0x01}, {7, 0x10}, {13, 0x1F}, {14, 0x1E}}, 0x1F},
    };
    for (const Case &c : cases)
        EXPECT_EQ(profileWith(c.refs).GetSoSysKeyOrUserRef(), c.expected) << c.name;
}

TEST(ScCardProfile, ByteStrings)
{
    const std::uint8_t a[] = {1, 2, 3}, b[] = {4}, c[] = {5, 6};
    SCCardProfile profile;
    EXPECT_FALSE(profile.SetByteStrings(a, 3, nullptr, 0, c, 2)) << "second never set";
    EXPECT_EQ(profile.GetByteString(0).Length(), 3u);
    EXPECT_TRUE(profile.SetByteStrings(nullptr, 0, b, 1, nullptr, 0)) << "the others stay";
    EXPECT_EQ(profile.GetByteString(1).Data()[0], 4);
    EXPECT_FALSE(profile.SetByteStrings(a, 0, nullptr, 0, nullptr, 0)) << "first emptied";
}

TEST(ScCardProfile, CopyAndReset)
{
    const std::uint8_t a[] = {1, 2, 3}, b[] = {4}, c[] = {5, 6};
    SCCardProfile profile(0x81, 0x01, 0x82);
    profile.SetRef(SC_PD_SYS_KEY, 0x10);
    profile.SetFlag21(0x21);
    profile.SetModeValue(7);
    profile.SetFirstFlag(0);
    profile.SetSecondFlag(1);
    ASSERT_TRUE(profile.SetByteStrings(a, 3, b, 1, c, 2));
    auto *env = SCFileHeader::Create(false);
    ASSERT_TRUE(env->SetFileId(0x1234));
    profile.SecurityEnvironments().AddTail(env);
    profile.FurtherHeaders().AddTail(SCFileHeader::Create(true));

    SCCardProfile copy;
    copy = profile;
    EXPECT_EQ(copy.GetSysKeyRef(), 0x10);
    EXPECT_EQ(copy.GetFlag21(), 0x21);
    EXPECT_EQ(copy.GetModeValue(), 7u);
    EXPECT_EQ(copy.GetFirstFlag(), 0);
    EXPECT_EQ(copy.GetSecondFlag(), 1);
    EXPECT_TRUE(copy.SetByteStrings(nullptr, 0, nullptr, 0, nullptr, 0));
    ASSERT_EQ(copy.SecurityEnvironments().GetCount(), 1);
    EXPECT_NE(copy.SecurityEnvironments().GetHead(), env) << "headers are cloned";
    EXPECT_EQ(copy.SecurityEnvironments().GetHead()->GetFileId(), 0x1234);
    EXPECT_EQ(copy.FurtherHeaders().GetCount(), 1);
    const SCCardProfile constructed(profile);
    EXPECT_EQ(constructed.GetUserPinRef(), 0x81);
    EXPECT_EQ(constructed.SecurityEnvironments().GetCount(), 1);

    profile.Reset();
    EXPECT_EQ(profile.SecurityEnvironments().GetCount(), 0);
    EXPECT_EQ(profile.FurtherHeaders().GetCount(), 1) << "the further headers stay";
    for (int position = 0; position < SC_PD_REF_COUNT; ++position)
        EXPECT_EQ(profile.GetRef(position), U) << position;
    EXPECT_EQ(profile.GetModeValue(), 0u);
    EXPECT_EQ(profile.GetFirstFlag(), 0) << "the flags stay";
    EXPECT_EQ(profile.GetSecondFlag(), 1);
    EXPECT_FALSE(profile.SetByteStrings(nullptr, 0, nullptr, 0, nullptr, 0));
    EXPECT_EQ(copy.GetSoPinRef(), 0x01) << "the copy is independent";
}

} // namespace
