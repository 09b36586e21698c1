/*
 * Appends a leaf; the reference returned lasts until the next add.
 */
#include "src/qtgui/certtextnode.h"

CertTextNode &CertTextNode::add(const QString &childText)
{
    children.push_back(CertTextNode{childText, {}});
    return children.back();
}
