#pragma once

// The list of certificate cards, one row per certificate; each row keeps its
// certificate (not owned) as item data of role certificatePointerRole.

#include <QLinkedList>
#include <QListWidget>

#include "src/qtgui/certificatepointer.h"

class CertificateListWidget : public QListWidget {
public:
    explicit CertificateListWidget(QWidget *parent);
    ~CertificateListWidget() override;

    // Replaces all rows by one row per certificate, in list order.
    void setCertificates(QLinkedList<SignedCertificate *> certs);
};
