#include "src/qtgui/remotesession.h"

#include <algorithm>
#include <optional>

#include "src/qtgui/tokensession.h"

bool isUsableSecret(const QString &secret)
{
    return std::any_of(secret.begin(), secret.end(), [](QChar c) { return c != QChar(0); });
}

int remoteSessionKeepSeconds(const QDateTime &now, const QString &sessionEnd)
{
    const std::optional<long long> seconds =
        secondsUntilSessionEnd(sessionEnd.toStdString(), std::time_t(now.toSecsSinceEpoch()) + 10);
    return seconds && *seconds > 0 ? keepSecondsForSession(*seconds, 2) : 0;
}
