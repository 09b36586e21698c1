#pragma once

// The session of a remote signature or seal token as a PIN keep time.

#include <QDateTime>
#include <QString>

// The seconds from `now` + 10 s to the end of the session, `sessionEnd` being
// "yyyyMMddHHmmss" (UTC) followed by two more characters; 2 to 59 become 60.
// 0 when the session ends before `now` + 10 s or the text does not read.
int remoteSessionKeepSeconds(const QDateTime &now, const QString &sessionEnd);
