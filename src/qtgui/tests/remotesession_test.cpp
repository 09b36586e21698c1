#include <gtest/gtest.h>

#include "src/qtgui/remotesession.h"
#include "src/qtgui/secretwipe.h"

namespace {

TEST(RemoteSession, KeepSecondsUntilTheSessionEnds)
{
    const QDateTime now(QDate(2026, 6, 19), QTime(12, 0, 0), Qt::UTC);
    const struct {
        const char *end;
        int seconds;
    } cases[] = {
        {"2026061912004000", 60},     // 30 s left after the 10 s margin: raised to 60
        {"2026061912001200", 60},     // 2 s
        {"2026061912001100", 1},      // 1 s stays
        {"2026061912001000", 0},      // ends exactly at the margin
        {"2026061911590000", 0},      // already over
        {"2026061912101000", 600},    // ten minutes
        {"2026062012001000", 86400},  // a day; the trailing two characters are ignored
        {"20260619120040", 0},        // without the two extra characters: does not read
        {"", 0},
        {"99999999999999xx", 0},      // sorts after, does not read
    };
    for (const auto &c : cases)
        EXPECT_EQ(remoteSessionKeepSeconds(now, QString::fromLatin1(c.end)), c.seconds) << c.end;
    // Local time of the caller does not matter.
    EXPECT_EQ(remoteSessionKeepSeconds(now.toOffsetFromUtc(7200), QStringLiteral("2026061912101000")), 600);
}

TEST(RemoteSession, WipedSecretsAreNotUsable)
{
    EXPECT_TRUE(isUsableSecret(QStringLiteral("1234")));
    EXPECT_FALSE(isUsableSecret(QString()));
    EXPECT_FALSE(isUsableSecret(QString(4, QChar(0))));
    QString partly(4, QChar(0));
    partly[3] = QLatin1Char('9');
    EXPECT_TRUE(isUsableSecret(partly));
}

}  // namespace
