#pragma once

// The list of certificate cards of the selection dialog: one row per
// certificate, its card in a frame that turns blue while the row is
// selected. Each row keeps its certificate (not owned) as item data of role
// certificatePointerRole; a click into a card's details selects its row.

#include <QLinkedList>
#include <QListWidget>

#include "src/qtgui/certificatepointer.h"

class CertificateDetailsWidget;

class CertificateListWidget : public QListWidget {
public:
    explicit CertificateListWidget(QWidget *parent);
    ~CertificateListWidget() override;

    // Replaces all rows by one row per certificate, in list order; the
    // caller keeps the certificates alive while the rows exist.
    void setCertificates(QLinkedList<SignedCertificate *> certs);

private:
    void selectRowOf(CertificateDetailsWidget *card);
    void markSelectedFrames();
};
