#pragma once

// The scrollable list of certificate cards of the certificate selection
// dialog; a double click on a row acts as the dialog's OK.

#include <QLinkedList>
#include <QWidget>

class CertificateListWidget;
class SignedCertificate;

class SelectUserCertificateWidget : public QWidget {
    Q_OBJECT
public:
    // `parent` is the dialog: its on_buttonbox_accepted() slot takes double clicks.
    explicit SelectUserCertificateWidget(QWidget *parent);

    void setCertificates(QLinkedList<SignedCertificate *> certs);
    // The certificate of the first selected row; null without a selection.
    SignedCertificate *selectedCertificate();

    CertificateListWidget *listWidget = nullptr;
};
