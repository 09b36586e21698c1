#pragma once

// The list of certificate cards, one row per certificate; each row keeps its
// certificate (not owned) as item data of role kCertificateRole.

#include <QLinkedList>
#include <QListWidget>
#include <QMetaType>

#include "libx509/certificate.h"

Q_DECLARE_METATYPE(SignedCertificate *)

// Item data role of the certificate pointer in item views (column 0).
inline constexpr int kCertificateRole = Qt::UserRole + 15;

class CertificateListWidget : public QListWidget {
public:
    explicit CertificateListWidget(QWidget *parent);
    ~CertificateListWidget() override;

    // Replaces all rows by one row per certificate, in list order.
    void setCertificates(QLinkedList<SignedCertificate *> certs);
};
