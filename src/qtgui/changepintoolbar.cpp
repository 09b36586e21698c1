/*
 * Turns clicks on two actions into the signals viewRefresh() and changePin(). The actions are
 * created without text; retranslate() supplies it, at the end of the constructor and again on each
 * language change.
 */
#include "src/qtgui/changepintoolbar.h"

#include <QAction>
#include <QEvent>
#include <QMainWindow>

ChangePinToolBar::ChangePinToolBar(QMainWindow *parent) : QToolBar(parent)
{
    setIconSize(QSize(32, 32));
    setOrientation(Qt::Horizontal);
    setAttribute(Qt::WA_AlwaysShowToolTips);
    addSeparator();
    refreshAction_ = addAction(QIcon(":/images/images/reload-32.png"), QString());
    refreshAction_->setObjectName("refreshAction");
    connect(refreshAction_, &QAction::triggered, this, &ChangePinToolBar::refreshViewSlot);
    addSeparator();
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    changePinAction_ = addAction(QIcon(":/images/images/card-blue.png"), QString());
    changePinAction_->setObjectName("changePinAction");
    connect(changePinAction_, &QAction::triggered, this, &ChangePinToolBar::changePinSlot);
    // Both actions must exist by now, as retranslate() uses their pointers unchecked.
    retranslate();
}

void ChangePinToolBar::retranslate()
{
    refreshAction_->setText(tr("Odśwież"));
    refreshAction_->setToolTip(tr("Odśwież widok"));
    changePinAction_->setText(tr("Zmień PIN"));
    changePinAction_->setToolTip(tr("Zmień PIN"));
}

void ChangePinToolBar::refreshViewSlot()
{
    emit viewRefresh();
}

void ChangePinToolBar::changePinSlot()
{
    emit changePin();
}

void ChangePinToolBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    // The base class still has to see the event, whatever its type, for its own handling.
    QToolBar::changeEvent(event);
}
