#pragma once

// Free functions of the signing program's windows and GUI context used by
// the task records and the signature information.

#include <QList>
#include <QPair>
#include <QString>

class OVTaskParam;

namespace OVGuiUtils {

// "name\n\tvalue\n" per pair, both trimmed, appended to `out`.
bool attributeListText(const QList<QPair<QString, QString>> &pairs, QString &out);
// The protection type's format name; `out` left empty for an unknown type.
void signatureFormatName(int protectionType, QString &out);
bool formLevelDescription(int formLevel, QString &out);
bool signatureTypeName(int type, QString &out);

// 0 copied, 1 target kept, 2 no source, 3 an empty path, 5 copy failed.
int copyFile(const QString &source, const QString &target, bool keepExisting);
// The Windows file attributes of `path`; -1 when unreadable.
int fileAttributes(const QString &path);
// The input's three times into the record, marked valid; 0, or 56.
int readFileTimes(OVTaskParam &task);
// The output's access and write times set to now when the record's times are
// valid; 0, or 57.
int touchOutputFile(OVTaskParam &task);

}  // namespace OVGuiUtils
