// The module over card models in vpcd's readers of a real pcscd, driven by
// opensc's pkcs11-tool and gnutls' p11tool.
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "card_models.h"
#include "client_run.h"
#include "libsmartcard/tests/pcscd_fixture.h"

namespace {

using orvalis::test::CommandResult;

class CardClients : public cardtest::PcscdTest {
protected:
    void SetUp() override
    {
        cardtest::PcscdTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!onPath("pkcs11-tool")) GTEST_SKIP() << "pkcs11-tool is not installed";
        run.environment = {"KALVEX_PKCS11_ENABLE_LOGGING=1", "KALVEX_PKCS11_PKCS15_FLAGS=0x1600",
                           "KALVEX_PKCS11_LOG_FILE_NAME=" + logFile()};
    }
    void TearDown() override
    {
        if (HasFailure()) std::cerr << "module log:\n" << readFile(logFile()) << "\n";
        cardtest::PcscdTest::TearDown();
    }
    // The card in the slot once pcscd shows it.
    void insertAndWait(ScSimCard &model, int slot = 0)
    {
        ASSERT_NE(insertCard(model, slot), nullptr);
        std::unique_ptr<SCReader> reader = openReader(slot);
        ASSERT_NE(reader, nullptr);
        ASSERT_EQ(reader->WaitForCardPresent(cardtest::kPcscdWaitMs), SC_OK);
    }
    std::string logFile() const { return (run.home.path() / "module.log").string(); }
    CommandResult tool(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"pkcs11-tool", "--module", CARD_MODULE});
        return run(args);
    }
    ClientRun run;
};

TEST_F(CardClients, IasEccApplicationListedByPkcs11Tool)
{
    cardmodels::IasWithApplication card;
    insertAndWait(card.model);
    const CommandResult listed = tool({"-L"});
    ASSERT_EQ(listed.exitCode, 0) << listed.out << listed.err;
    EXPECT_NE(listed.out.find("Virtual PCD 00 00"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("Karta IAS"), std::string::npos) << listed.out;
    const CommandResult info = tool({"-T"});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    const CommandResult objects = tool({"-O"});
    EXPECT_EQ(objects.exitCode, 0) << objects.err;
    EXPECT_NE(objects.out.find("Notatka"), std::string::npos) << objects.out << objects.err;
}

}  // namespace
