#include "src/qtgui/carddiagnostictoolbar.h"

#include <QAction>
#include <QIcon>

CardDiagnosticToolBar::CardDiagnosticToolBar(QWidget *parent) : QToolBar(parent)
{
    setIconSize(QSize(32, 32));
    setOrientation(Qt::Horizontal);
    setAttribute(Qt::WA_AlwaysShowToolTips);

    auto action = [this](QAction *&member, const char *icon, const QString &toolTip, void (CardDiagnosticToolBar::*slot)()) {
        member = new QAction(QIcon(QString::fromLatin1(icon)), QString(), this);
        member->setToolTip(toolTip);
        connect(member, &QAction::triggered, this, slot);
        addAction(member);
    };
    addSeparator();
    action(refreshAction, ":/images/images/reload-32.png", tr("Odśwież widok"), &CardDiagnosticToolBar::refreshViewSlot);
    addSeparator();
    action(registerAction, ":/images/images/cert-xp-42.png", tr("Zarejestruj certyfikat w systemie"),
           &CardDiagnosticToolBar::registerCertificateSlot);
    action(saveAction, ":/images/images/cert-save-42.png", tr("Zapisz certyfikat na dysku"),
           &CardDiagnosticToolBar::saveCertificateSlot);
    action(adminPinAction, ":/images/images/download.png", tr("Pobierz PIN Administratora"),
           &CardDiagnosticToolBar::downloadPinForThalesSlot);
    action(loggingAction, ":/images/images/show_doc.png", tr("Włącz logowanie"),
           &CardDiagnosticToolBar::setLoggingForKalvexSlot);
    loggingAction->setCheckable(true);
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
