/*
 * Looks up an entry of the file tree, nested items included, by the path in its first column.
 */
#include "src/qtgui/qtguiselectedfilesitems.h"

#include <QDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace SelectedFiles {

QString itemPath(const QTreeWidgetItem *item)
{
    return item ? QDir::toNativeSeparators(item->text(0)) : QString();
}

QTreeWidgetItem *findItem(QTreeWidget *tree, const QString &path)
{
    if (path.isEmpty())
        return nullptr;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        // Exact, case-sensitive comparison, so `path` must already use native separators.
        if (itemPath(*it) == path)
            return *it;
    }
    return nullptr;
}

}  // namespace SelectedFiles
