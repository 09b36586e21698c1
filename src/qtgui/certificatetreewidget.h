#pragma once

// One or several certificates as a tree: issuer, subject, validity, public
// key, version, serial number and extensions; several under numbered
// headings with the default one marked.

#include <QLinkedList>
#include <QString>
#include <QTreeWidget>

#include <list>
#include <string>
#include <vector>

#include "src/qtgui/certificatedesc.h"

class CertificateTreeWidget : public QTreeWidget {
    Q_OBJECT

public:
    explicit CertificateTreeWidget(QWidget *parent = nullptr);
    ~CertificateTreeWidget() override;

    void initLayout();
    // Shows `cert` (kept alive by the caller) at top level; null: an empty tree.
    void setCertificate(SignedCertificate *cert);
    // Each record under "Certyfikat nr N"; the one whose subject key
    // identifier equals `defaultId` is marked.
    void loadCertificates(QLinkedList<CertificateDesc> descs, std::string defaultId);
    // The manufacturer id (32 characters) of the record behind heading `index`.
    std::string tokenManufacturer(int index) const;

    // The same facts as plain text, appended to `out`; nothing for null.
    static void certificateSummary(SignedCertificate *cert, QString &out);

private:
    void addCertificateItems(SignedCertificate *cert, QTreeWidgetItem *parent);
    void addCertificates(QLinkedList<SignedCertificate *> certs);
    void storeDescriptions(QLinkedList<CertificateDesc> descs);
    void deleteOwnedCertificates();

    std::vector<CertificateDesc> descriptions;
    std::list<CertificateDesc> descriptionList;
    std::list<SignedCertificate *> ownedCertificates;
    std::string defaultCertificateId;
};
