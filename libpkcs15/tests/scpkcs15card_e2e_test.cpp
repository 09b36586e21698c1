// A new PKCS#15 application written through a real pcscd and the vpcd
// virtual reader onto the ClassIC card model, then read by a fresh
// process: this test program run again with only the reader test, which
// finds the application through EF(DIR), loads it and verifies its PIN.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "libpkcs15/scpkcs15card.h"
#include "libpkcs15/scpkcs15status.h"
#include "libsmartcard/sc_card_classic.h"
#include "libsmartcard/tests/classic_card_support.h"
#include "libsmartcard/tests/pcscd_fixture.h"
#include "pkcs15_model_structure.h"
#include "testsupport/run_command.h"

namespace {

constexpr const char *kReaderVariable = "ORVALIS_PKCS15_READER";

class Pkcs15CardE2E : public cardtest::PcscdTest {};

SCCardProfile structureRefs()
{
    SCCardProfile profile;
    profile.SetRef(SC_PD_SO_PIN, classictest::kSoPinRef);
    profile.SetRef(SC_PD_USER_PIN, classictest::kUserPinRef);
    return profile;
}

}  // namespace

TEST_F(Pkcs15CardE2E, StructureWrittenByOneProcessIsReadByAnother)
{
    classictest::InstalledCard installed;
    {
        auto c = connectCard(installed.model);
        ASSERT_EQ(c.status, SC_OK);
        auto *card = dynamic_cast<SCCard_ClassIC *>(c.card);
        ASSERT_NE(card, nullptr);
        SCPkcs15Card p15(card);
        SCPkcs15App *app = nullptr;
        ASSERT_EQ(p15.AddApplication(&app, structureRefs(), "Nowa"), SC_OK);
        classictest::authenticate(*card);
        SCPkcs15PinPolicy user;
        SCPkcs15PinPolicy so;
        ASSERT_EQ(p15.CommitApplication(app, "1234", &user, "87654321", &so), SC_OK);
        const auto dir = pkcs15test::cardFile(*card, {0x3F00, 0x2F00});
        ASSERT_TRUE(dir.has_value());
        EXPECT_TRUE(pkcs15test::opensslParses(*dir));
    }
    // The reader is released; the card stays in the slot for the other process.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const orvalis::test::CommandResult reader = orvalis::test::runCommand(
        {"env", std::string(kReaderVariable) + "=1", self, "--gtest_also_run_disabled_tests",
         "--gtest_filter=Pkcs15CardReader.*"});
    EXPECT_TRUE(reader.ok()) << reader.out << reader.err;
    EXPECT_NE(reader.out.find("[  PASSED  ] 1 test"), std::string::npos) << reader.out;
}

// Run only by the test above, in a process of its own, against the pcscd it started.
TEST(Pkcs15CardReader, DISABLED_FindsTheNewApplication)
{
    ASSERT_NE(std::getenv(kReaderVariable), nullptr) << "run by Pkcs15CardE2E in a process of its own";
    std::unique_ptr<SCReader> reader;
    ASSERT_EQ(createReaderByName(cardtest::kVpcdReaderNames[0], reader, SC_CONNECT_SCOPE_USER), SC_OK);
    ASSERT_EQ(reader->Init(SC_CONNECT_SCOPE_USER), SC_OK);
    ASSERT_EQ(reader->WaitForCardPresent(cardtest::kPcscdWaitMs), SC_OK);
    ASSERT_EQ(reader->Connect(SC_CONNECT_ALLOW_GENERIC), SC_OK);
    auto *card = dynamic_cast<SCCard *>(reader->GetCard());
    ASSERT_NE(card, nullptr);

    SCPkcs15Card p15(card);
    ASSERT_EQ(p15.Refresh(), SC_OK);
    ASSERT_EQ(p15.GetApplicationCount(), 1);
    SCPkcs15App *app = p15.GetHead();
    ASSERT_EQ(app->Refresh(true), SC_OK);
    std::uint8_t label[16];
    ASSERT_EQ(app->GetLabel(label, sizeof label), 4);
    EXPECT_EQ(std::string(label, label + 4), "Nowa");
    ASNobject *user = nullptr;
    ASNobject *so = nullptr;
    ASSERT_EQ(app->GetAuthObjectInfo(SC_PKCS15_USER_PIN, &user), SC_OK);
    ASSERT_EQ(app->GetAuthObjectInfo(SC_PKCS15_SO_PIN, &so), SC_OK);
    EXPECT_EQ(app->GetPinReference(user), classictest::kUserPinRef);
    EXPECT_EQ(app->GetPinReference(so), classictest::kSoPinRef);
    EXPECT_EQ(app->VerifyPin(user, "1234", true, nullptr), SC_OK);
    EXPECT_EQ(app->VerifyPin(so, "87654321", true, nullptr), SC_OK);
}
