#pragma once

// The card diagnostics window's tool bar: refresh, then register and save
// the shown certificate, download the administrator PIN, switch the card
// line module's logging. Each action only emits the bar's signal.

#include <QToolBar>

class QAction;
class QEvent;

class CardDiagnosticToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit CardDiagnosticToolBar(QWidget *parent = nullptr);

    QAction *refreshAction = nullptr;
    QAction *registerAction = nullptr;
    QAction *saveAction = nullptr;
    QAction *adminPinAction = nullptr;
    QAction *loggingAction = nullptr;

signals:
    void selectedCertificateRegister();
    void selectedCertificateSave();
    void viewRefresh();
    void downloadPinForCurrentToken();
    void setLoggingForKalvex();

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void refreshViewSlot();
    void registerCertificateSlot();
    void saveCertificateSlot();
    void downloadPinForThalesSlot();
    void setLoggingForKalvexSlot();

private:
    void retranslateActions();
};
