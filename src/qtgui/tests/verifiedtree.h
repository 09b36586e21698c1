#pragma once

// A file verified by the GUI context and its result tree, with readable
// views of the tree for the checks.

#include <QIcon>
#include <QImage>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QTreeWidgetItem>

#include <memory>
#include <ostream>

#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovevents.h"
#include "src/qtgui/ovtaskparam.h"

QT_BEGIN_NAMESPACE
// Texts in the messages of failed checks.
inline std::ostream &operator<<(std::ostream &out, const QString &text) { return out << text.toStdString(); }
QT_END_NAMESPACE

namespace verifiedtree {

// `ctx` working on `engine`, with one signature mapping for every file:
// detached signatures of `format` (0 XAdES, 1 CAdES).
inline void useEngine(OrvGuiCtx &ctx, ORVctx *engine, int format)
{
    ctx.coreCtx = engine;
    ctx.guiConfig = std::make_unique<GuiConfig>();
    SignatureFileExtProfile any;
    any.pattern = "*.*";
    any.sgnFormat = format;
    any.signatureType = 2;
    ctx.guiConfig->signatureMappings = {any};
}

struct Verified {
    int code = -20;
    // The root the result event received (owned here, as the window owns it).
    std::unique_ptr<QTreeWidgetItem> root;
    QSharedPointer<OVTaskParam> record;
};

inline Verified verify(OrvGuiCtx &ctx, const QSharedPointer<OVTaskParam> &record)
{
    OVResultEvent event;
    event.taskParam = record;
    Verified verified;
    verified.record = record;
    verified.code = ctx.verifySignature(record, &event);
    verified.root.reset(event.resultItem);
    return verified;
}

inline QStringList childTexts(const QTreeWidgetItem *item)
{
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i)
        texts << item->child(i)->text(0);
    return texts;
}

inline QList<int> childTypes(const QTreeWidgetItem *item)
{
    QList<int> types;
    for (int i = 0; i < item->childCount(); ++i)
        types << item->child(i)->type();
    return types;
}

// "type: text" of the item and its descendants, indented by level.
inline QString dump(const QTreeWidgetItem *item, int level = 0)
{
    if (!item)
        return QStringLiteral("<no item>");
    QString text = QString(level * 2, QLatin1Char(' ')) + QString::number(item->type()) + QStringLiteral(": ") +
                   item->text(0) + QLatin1Char('\n');
    for (int i = 0; i < item->childCount(); ++i)
        text += dump(item->child(i), level + 1);
    return text;
}

// Whether the item or one of its descendants has column-0 text `text`. A
// walk of its own: the item of a result event belongs to no tree widget,
// which QTreeWidgetItemIterator needs.
inline bool containsText(const QTreeWidgetItem *item, const QString &text)
{
    if (!item)
        return false;
    if (item->text(0) == text)
        return true;
    for (int i = 0; i < item->childCount(); ++i)
        if (containsText(item->child(i), text))
            return true;
    return false;
}

// The item shows the image of `path` (the empty icon for an empty path).
inline bool iconIs(const QTreeWidgetItem *item, const QString &path)
{
    const QIcon shown = item->icon(0);
    if (path.isEmpty())
        return shown.isNull();
    return !shown.isNull() && shown.pixmap(16, 16).toImage() == QIcon(path).pixmap(16, 16).toImage();
}

}  // namespace verifiedtree
