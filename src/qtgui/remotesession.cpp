#include "src/qtgui/remotesession.h"

#include <algorithm>

int remoteSessionKeepSeconds(const QDateTime &now, const QString &sessionEnd)
{
    const QString format = QStringLiteral("yyyyMMddHHmmss");
    const QDateTime start = now.toUTC().addSecs(10);
    if (!(start.toString(format) < sessionEnd))
        return 0;
    QDateTime end = QDateTime::fromString(sessionEnd.left(sessionEnd.size() - 2), format);
    if (!end.isValid())
        return 0;
    end.setTimeSpec(Qt::UTC);
    const qint64 seconds = start.secsTo(end);
    if (seconds <= 0)
        return 0;
    if (seconds >= 2 && seconds <= 59)
        return 60;
    return static_cast<int>(std::min<qint64>(seconds, 0x7fffffff));
}
