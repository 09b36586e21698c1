#pragma once

// Shows the renewal application (a PDF from the renewal service) and lets
// the user save it and open it in the system's PDF viewer. Review mode has a
// "Dalej" button; save-signed mode closes by itself once the application has
// been saved (or shown). exec() is 0 when closed from the title bar or with
// Escape.

#include <QByteArray>
#include <QDialog>
#include <QString>

class RecertificationContractDialog : public QDialog {
    Q_OBJECT
public:
    RecertificationContractDialog(const QByteArray &application, bool saveSignedMode, QWidget *parent);

    // The path the application was last saved under; empty until a
    // successful save and after a failed one.
    QString fileName() const { return fileName_; }

private slots:
    void on_showContractButton_clicked();
    void on_saveContractButton_clicked();
    void on_nextButton_clicked();

private:
    void buildForm();
    QString askFileName();
    // Writes the application to fileName_; on failure the critical box, and
    // fileName_ is cleared.
    bool saveApplication();

    QByteArray application_;
    QString fileName_;
    bool saveSignedMode_;
};
