/*
 * Checks runCommand and runChecked with real programs. A program that ran and failed is a result
 * for runCommand but an exception for runChecked; a program that cannot start or runs too long
 * throws from runCommand as well.
 */
#include "testsupport/run_command.h"

#include <gtest/gtest.h>

#include "testsupport/random_data.h"

namespace orvalis::test {
namespace {

TEST(RunCommand, PassesLargeBinaryInputThroughAndCapturesBothStreams) {
    TestRandom rng;
    // 3 << 20 is 3 MiB. cat writes while it still reads, so sending all input before reading any
    // output would block both sides.
    const Bytes data = rng.bytes(3 << 20);  // far beyond a pipe buffer in both directions
    const std::string input(data.begin(), data.end());
    const CommandResult cat = runCommand({"cat"}, input);
    EXPECT_TRUE(cat.ok());
    // Compared as a bool, so a failure does not print megabytes.
    EXPECT_TRUE(cat.out == input);
    EXPECT_TRUE(cat.err.empty());

    const CommandResult ls = runCommand({"ls", "/nonexistent-orvalis-path"});
    EXPECT_FALSE(ls.ok());
    EXPECT_GT(ls.exitCode, 0);
    EXPECT_TRUE(ls.out.empty());
    EXPECT_NE(ls.err.find("nonexistent-orvalis-path"), std::string::npos);
}

TEST(RunCommand, ArgumentsReachTheProgramUnchanged) {
    // printf repeats its format for each argument, so the bars show where each one ends and that
    // no shell expanded or split them.
    const std::vector<std::string> args = {"printf", "%s|", "two words", "$HOME", "a;b", "'q'"};
    EXPECT_EQ(runChecked(args), "two words|$HOME|a;b|'q'|");
}

TEST(RunCommand, OpensslCliAsOracle) {
    EXPECT_NE(runChecked({"openssl", "dgst", "-sha256", "-r"}, "abc")
                  .find("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"),
              std::string::npos);
}

TEST(RunCommand, FailuresAreReported) {
    EXPECT_THROW(runCommand({"orvalis-no-such-program"}), std::runtime_error);
    EXPECT_THROW(runCommand({}), std::invalid_argument);
    EXPECT_THROW(runCommand({"sleep", "30"}, {}, std::chrono::milliseconds(200)), std::runtime_error);
    try {
        runChecked({"ls", "/nonexistent-orvalis-path"});
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find("exit code"), std::string::npos) << e.what();
    }
    const CommandResult killed = runCommand({"python3", "-c", "import os, signal; os.kill(os.getpid(), signal.SIGABRT)"});
    // Death by a signal is no exception here: exitCode is -1 and termSignal tells the signal.
    EXPECT_EQ(killed.exitCode, -1);
    EXPECT_EQ(killed.termSignal, SIGABRT);
}

}  // namespace
}  // namespace orvalis::test
