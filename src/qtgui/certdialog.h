#pragma once

// The modal window of one certificate: a header, the certificate tree and
// the buttons that export the certificate (DER, ".crt") and close.

#include <QDialog>

class CertificateTreeWidget;
class QDialogButtonBox;
class QEvent;
class QLabel;
class SignedCertificate;

class CertDialog : public QDialog {
    Q_OBJECT

public:
    // `certificate` (may be null) must outlive the dialog.
    CertDialog(SignedCertificate *certificate, QWidget *parent);
    ~CertDialog() override;

    // The export once a file name is chosen: writes the DER to `chosen`
    // (".crt" appended when it does not end so), tells the outcome in a box
    // and accepts the dialog when the file was written.
    void exportTo(const QString &chosen);

private slots:
    void on_buttonBox_accepted();
    void on_buttonBox_rejected();

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Form;
    void buildForm();
    void retranslateForm();
    bool saveTo(const QString &chosen);

    SignedCertificate *certificate;
    Form *form;
};
