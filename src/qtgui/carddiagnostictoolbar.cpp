#include "src/qtgui/carddiagnostictoolbar.h"

#include <QAction>
#include <QEvent>
#include <QIcon>

CardDiagnosticToolBar::CardDiagnosticToolBar(QWidget *parent) : QToolBar(parent)
{
    setIconSize(QSize(32, 32));
    setOrientation(Qt::Horizontal);
    setAttribute(Qt::WA_AlwaysShowToolTips);

    auto action = [this](QAction *&member, const char *icon, void (CardDiagnosticToolBar::*slot)()) {
        member = new QAction(QIcon(QString::fromLatin1(icon)), QString(), this);
        connect(member, &QAction::triggered, this, slot);
        addAction(member);
    };
    addSeparator();
    action(refreshAction, ":/images/images/reload-32.png", &CardDiagnosticToolBar::refreshViewSlot);
    addSeparator();
    action(registerAction, ":/images/images/cert-xp-42.png", &CardDiagnosticToolBar::registerCertificateSlot);
    action(saveAction, ":/images/images/cert-save-42.png", &CardDiagnosticToolBar::saveCertificateSlot);
    action(adminPinAction, ":/images/images/download.png", &CardDiagnosticToolBar::downloadPinForThalesSlot);
    action(loggingAction, ":/images/images/show_doc.png", &CardDiagnosticToolBar::setLoggingForKalvexSlot);
    loggingAction->setCheckable(true);
    retranslateActions();
}

void CardDiagnosticToolBar::retranslateActions()
{
    refreshAction->setToolTip(tr("Odśwież widok"));
    registerAction->setToolTip(tr("Zarejestruj certyfikat w systemie"));
    saveAction->setToolTip(tr("Zapisz certyfikat na dysku"));
    adminPinAction->setToolTip(tr("Pobierz PIN Administratora"));
    loggingAction->setToolTip(tr("Włącz logowanie"));
}

void CardDiagnosticToolBar::changeEvent(QEvent *event)
{
    QToolBar::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && loggingAction)
        retranslateActions();
}

void CardDiagnosticToolBar::refreshViewSlot()
{
    emit viewRefresh();
}

void CardDiagnosticToolBar::registerCertificateSlot()
{
    emit selectedCertificateRegister();
}

void CardDiagnosticToolBar::saveCertificateSlot()
{
    emit selectedCertificateSave();
}

void CardDiagnosticToolBar::downloadPinForThalesSlot()
{
    emit downloadPinForCurrentToken();
}

void CardDiagnosticToolBar::setLoggingForKalvexSlot()
{
    emit setLoggingForKalvex();
}
