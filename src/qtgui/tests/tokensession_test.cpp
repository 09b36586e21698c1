/*
 * Checks the session-end arithmetic behind token sessions: formatting a time as text, parsing an
 * end time into the seconds left, and turning those seconds into a keep time. The table test
 * chains the last two, so a value from secondsUntilSessionEnd goes straight into
 * keepSecondsForSession. Fixed clock values are passed in, so the results don't depend on when the
 * tests run.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "src/qtgui/tokensession.h"

namespace {

// 2026-12-31 11:59:30 UTC.
constexpr std::time_t kNoonLess30 = 1798718370;

TEST(SignerTokenSession, TimeText)
{
    EXPECT_EQ(sessionTimeText(kNoonLess30), "20261231115930");
    EXPECT_EQ(sessionTimeText(0), "19700101000000");
}

TEST(SignerTokenSession, SecondsLeftAndKeepTime)
{
    // The margin is added to `now` before the call, so `seconds` counts from the later moment T.
    // Where `seconds` is nullopt, keepLow2 is never compared and its 0 is only a filler.
    struct Case {
        const char *end;
        std::time_t now;
        int margin;
        std::optional<long long> seconds;
        int keepLow2;
    };
    const Case cases[] = {
        // Ends at noon, now 11:59:30: T = 11:59:40, 20 s left, kept 60 s.
        {"20261231120000Z0", kNoonLess30, 10, 20, 60},
        // Now 11:50:00: 590 s left.
        {"20261231120000Z0", kNoonLess30 - 570, 10, 590, 590},
        // The next day counts the whole difference.
        {"20270101120000..", kNoonLess30, 10, 86400 + 20, 86400 + 20},
        // A leap day.
        {"20280229000000..", 1835395200 - 3600, 0, 3600, 3600},
        // Ended, or ending exactly at T.
        {"20261231115930Z0", kNoonLess30, 10, std::nullopt, 0},
        {"20261231115940Z0", kNoonLess30, 10, 0, 0},
        {"", kNoonLess30, 10, std::nullopt, 0},
    };
    for (const Case &c : cases) {
        const std::optional<long long> seconds = secondsUntilSessionEnd(c.end, c.now + c.margin);
        EXPECT_EQ(seconds, c.seconds) << c.end;
        // Zero seconds left is still a value: the row ending exactly at T gets here and must be
        // kept 0 s, not raised to 60.
        if (seconds) {
            EXPECT_EQ(keepSecondsForSession(*seconds, 2), c.keepLow2) << c.end;
        }
    }
}

TEST(SignerTokenSession, MalformedEndsCountAsNoSession)
{
    // In order: too short, too long, a letter among the digits, month 13, day 32, 29 February in a
    // common year, hour 24, minute 60, second 60, and a punctuated date.
    for (const char *end : {"20261231120000", "2026123112000000x", "2026123112000Z00", "99991331120000Z0",
                            "20261232120000Z0", "20270229120000Z0", "20261231240000Z0", "20261231126000Z0",
                            "20261231120060Z0", "2026-12-31T12:0"}) {
        EXPECT_EQ(secondsUntilSessionEnd(end, kNoonLess30), std::nullopt) << end;
    }
}

TEST(SignerTokenSession, KeepTimeThresholds)
{
    // The prompt keeps short remainders from 2 s, the cache check from 6 s.
    EXPECT_EQ(keepSecondsForSession(1, 2), 1);
    EXPECT_EQ(keepSecondsForSession(2, 2), 60);
    // Below the low limit the remainder comes back unchanged. From the limit up to 59 it is raised
    // to 60, and from 60 on it is kept as it is.
    EXPECT_EQ(keepSecondsForSession(4, 6), 4);
    EXPECT_EQ(keepSecondsForSession(6, 6), 60);
    EXPECT_EQ(keepSecondsForSession(59, 6), 60);
    EXPECT_EQ(keepSecondsForSession(60, 6), 60);
    EXPECT_EQ(keepSecondsForSession(61, 6), 61);
}

}  // namespace
