/*
 * Turns the end of a remote session into a PIN keep time.
 */
#include "src/qtgui/remotesession.h"

#include <algorithm>
#include <optional>

#include "src/qtgui/tokensession.h"

int remoteSessionKeepSeconds(const QDateTime &now, const QString &sessionEnd)
{
    const std::optional<long long> seconds =
        secondsUntilSessionEnd(sessionEnd.toStdString(), std::time_t(now.toSecsSinceEpoch()) + 10);
    // The optional is tested before it is read, as reading an empty one is undefined.
    return seconds && *seconds > 0 ? keepSecondsForSession(*seconds, 2) : 0;
}
