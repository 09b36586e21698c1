#pragma once

// The file list's own item types and data roles, and how it finds an item by
// its path. The result tree's types and roles are in resulttree.h.

#include <QString>
#include <QTreeWidgetItem>

#include <Qt>

class QTreeWidget;

namespace SelectedFiles {

enum ItemType {
    // A result line or a dropped text.
    PlainItem = 0,
    // A file to be signed, protected or sealed.
    SigningFileItem = 1001,
    // A file of any other file action.
    SignedFileItem = 1002,
};

enum Role {
    // int: the first result code of the file's task.
    roleResultCode = Qt::UserRole + 4,
    // QSharedPointer<QString>: the joined texts of the task's results (the
    // processing report).
    roleResultTexts = Qt::UserRole + 6,
    // quint64: the examination whose answer a signing entry still waits for.
    roleExamination = Qt::UserRole + 20,
};

// The item's column-0 text in native separators; empty for no path.
QString itemPath(const QTreeWidgetItem *item);
// The first item in tree order whose path is `path`; null for an empty path.
QTreeWidgetItem *findItem(QTreeWidget *tree, const QString &path);

}  // namespace SelectedFiles
