#pragma once

// The new certificate was issued but becomes valid later: tells the date and
// lets the user save the certificate (DER) to a ".crt" file any number of
// times; "Zakończ" closes it.

#include <QByteArray>
#include <QDialog>

#include <vector>

class RecertificationSaveCertificateDialog : public QDialog {
    Q_OBJECT
public:
    // Throws RecertificationException when the bytes are not a certificate
    // (no dialog with an empty date is shown).
    RecertificationSaveCertificateDialog(const std::vector<unsigned char> &certificate, QWidget *parent);

private slots:
    void on_saveCertButton_clicked();
    void on_nextButton_clicked();

private:
    void buildForm();

    QByteArray certificate_;
};
