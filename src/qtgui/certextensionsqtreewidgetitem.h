#pragma once

// The "extensions" branch of a certificate tree: one child per extension of
// the certificate, in its order, titled with the extension's name and
// criticality, with the decoded value beneath.

#include <QObject>
#include <QString>
#include <QTreeWidgetItem>

class QcStatement;
class SignedCertificate;

class CertExtensionsQTreeWidgetItem : public QObject, public QTreeWidgetItem {
    Q_OBJECT

public:
    // No certificate: an item without children.
    explicit CertExtensionsQTreeWidgetItem(SignedCertificate *certificate);
    ~CertExtensionsQTreeWidgetItem() override;

    // Replaces `out` by the statement's text; false (out untouched) for no
    // statement, an unknown one, or semantics information that cannot be read.
    static bool qcStatementText(QcStatement *statement, QString &out);
    // Appends the heading and one line per shown statement except
    // QcCompliance; true when a line was appended.
    static bool qcStatementsText(SignedCertificate *certificate, QString &out);
};
