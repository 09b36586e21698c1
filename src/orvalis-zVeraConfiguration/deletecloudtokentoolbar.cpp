/*
 * Builds two icon-only actions, refresh and delete, and turns their triggers into the toolbar's
 * own signals through two small slots. No token is touched here: the work is left to whatever is
 * connected to those signals.
 */
#include "src/orvalis-zVeraConfiguration/deletecloudtokentoolbar.h"

#include <QAction>
#include <QEvent>
#include <QMainWindow>

DeleteCloudTokenToolBar::DeleteCloudTokenToolBar(QMainWindow *parent) : QToolBar(parent) {
    setIconSize(QSize(32, 32));
    setOrientation(Qt::Horizontal);
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setStyleSheet(QStringLiteral("QToolButton { min-width: 20px; min-height: 20px; padding: 8px; }"));
    addSeparator();
    // The action gets no text, so the tooltip set by retranslate() is its only wording; the
    // toolbar is its parent and deletes it.
    refreshAction = new QAction(QIcon(QStringLiteral(":/images/images/reload-32.png")), QString(), this);
    refreshAction->setObjectName(QStringLiteral("refreshAction"));
    connect(refreshAction, &QAction::triggered, this, &DeleteCloudTokenToolBar::refreshViewSlot);
    addAction(refreshAction);
    addSeparator();
    deleteAction = new QAction(QIcon(QStringLiteral(":/images/images/delete-30.png")), QString(), this);
    deleteAction->setObjectName(QStringLiteral("deleteAction"));
    connect(deleteAction, &QAction::triggered, this, &DeleteCloudTokenToolBar::zVeraDeleteTokenSlot);
    addAction(deleteAction);
    // Must come after both actions are created, since retranslate() dereferences both pointers.
    retranslate();
}

void DeleteCloudTokenToolBar::retranslate() {
    refreshAction->setToolTip(tr("Odśwież widok"));
    deleteAction->setToolTip(tr("Skasuj token"));
}

void DeleteCloudTokenToolBar::changeEvent(QEvent *event) {
    // Tooltips are stored as already translated strings, so a language switch must set them again.
    if (event->type() == QEvent::LanguageChange) retranslate();
    QToolBar::changeEvent(event);
}

DeleteCloudTokenToolBar::~DeleteCloudTokenToolBar() = default;

void DeleteCloudTokenToolBar::refreshViewSlot() { emit viewRefresh(); }

void DeleteCloudTokenToolBar::zVeraDeleteTokenSlot() { emit zVeraDeleteToken(); }
