// The signing set-up itself: the token profile is loaded and the engine signs
// on it with the cached PIN, and a worker task runs to its events.

#include <gtest/gtest.h>

#include <filesystem>

#include "src/api/tests/verifypki.h"
#include "src/base/api/orvapi.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/tests/signingsetup.h"
#include "testsupport/run_command.h"

namespace {

using signingsetup::SigningSetup;

TEST(SigningSetup, TheTokenSignsWithoutAWindow)
{
    if (!signingsetup::unavailable().empty())
        GTEST_SKIP() << signingsetup::unavailable();
    SigningSetup setup;
    OrvGuiCtx &ctx = setup.context();
    ASSERT_NE(ctx.coreCtx, nullptr);
    EXPECT_EQ(ctx.profileKind, 5);
    const std::filesystem::path input = setup.write("umowa.txt", "Umowa do podpisu.\n");
    const std::filesystem::path output = setup.folder() / "umowa.txt.p7m";
    ASSERT_EQ(orvSetOption(ctx.coreCtx, 7, 1), 0);  // CMS, not S/MIME
    // The second round signs on the same context, with the token session and PIN already used
    // once.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Without this, the second check could pass on the file left by the first round.
        std::filesystem::remove(output);
        ASSERT_LE(orvProtectMessageFile(ctx.coreCtx, nullptr, input.c_str(), output.c_str(), MSG_SIGN), 10);
        // An outside program verifies the signature against the PKI's chain, so the engine is not
        // judged by its own reading.
        orvalis::test::runChecked({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", output.string(),
                                   "-CAfile", signingsetup::chainFile().string(), "-purpose", "any", "-out", (setup.folder() / "content").string()});
    }
}

// Follows a record from preparation through the thread pool to the collected outcome.
TEST(SigningSetup, ATaskRecordIsPreparedAndRunToItsEvents)
{
    if (!signingsetup::unavailable().empty())
        GTEST_SKIP() << signingsetup::unavailable();
    SigningSetup setup;
    const auto task = setup.signTask(setup.write("a.txt", "x"), 1, 1);
    EXPECT_EQ(task->action, 0);
    // Preparation alone has to choose the temporary output, before any worker runs.
    EXPECT_FALSE(task->temporaryOutputPath.isEmpty());
    const signingsetup::TaskOutcome outcome = setup.sign(task);
    EXPECT_TRUE(outcome.finished);
    ASSERT_FALSE(outcome.results.isEmpty());
    // The window takes the code from entry 0, so the two must agree.
    EXPECT_EQ(outcome.code, outcome.results.front().code);
    // No PIN, overwrite, rename or message request was posted, so the cached PIN was enough and
    // nothing had to be answered.
    EXPECT_TRUE(outcome.requests.isEmpty());
}

}  // namespace
