#pragma once

// The card-selection dialog's tree as the dialog tests read it.

#include <QTreeWidget>

#include <string>

// The card item under the reader of `token` in the card-selection tree, else null.
inline QTreeWidgetItem *cardItem(QWidget *dialog, const std::string &token) {
    auto *tree = dialog->findChild<QTreeWidget *>("1022");
    if (tree == nullptr) return nullptr;
    for (int r = 0; r < tree->topLevelItemCount(); ++r)
        for (int c = 0; c < tree->topLevelItem(r)->childCount(); ++c)
            if (tree->topLevelItem(r)->child(c)->text(0) == QString::fromStdString(token))
                return tree->topLevelItem(r)->child(c);
    return nullptr;
}
