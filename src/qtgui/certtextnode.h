#pragma once

// A plain tree of texts: what the certificate views show, built without
// widgets so that it can be checked and fuzzed on its own; the tree items
// only wrap it.

#include <QString>

#include <vector>

class QTreeWidgetItem;

struct CertTextNode {
    QString text;
    std::vector<CertTextNode> children;

    // A new last child with `childText`.
    CertTextNode &add(const QString &childText);
};

// One plain child item of `parent` per child of `node`, recursively.
void addTextNodeItems(QTreeWidgetItem *parent, const CertTextNode &node);
