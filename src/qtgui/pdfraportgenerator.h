#pragma once

// The printable report of one verified file: every signature with its
// status, type, digest algorithm, signer, timestamps, verification date,
// archive timestamps and countersignatures, as rich text printed to PDF.
// The texts come from the engine again, through the message information of
// the file's task record.

#include <QObject>
#include <QString>

class QTreeWidgetItem;
class SigInfo;
struct GuiSignatureStatus;

class PdfRaportGenerator : public QObject {
    Q_OBJECT

public:
    enum DocumentType { SignatureReport = 0 };

    explicit PdfRaportGenerator(int documentType = SignatureReport);

    // Builds the report of the result tree's top-level item into `body` and
    // returns it; empty when the engine failed part way (the body keeps
    // what was finished).
    QString generateHtml(QTreeWidgetItem *item);
    // Prints the body under the logo and `title` to `fileName`; with `open`
    // the file is shown by the system's PDF viewer. False, told in a box,
    // when the file cannot be written (a FIFO or a device is not waited on).
    bool createPdf(const QString &fileName, bool open);

    static QString statusParagraph(const GuiSignatureStatus &status, bool counterSignature, int level);
    static QString timestampsHtml(SigInfo *signature, int &count, int &bestStatus, int level);
    static QString archiveTimestampsHtml(SigInfo *signature, int level);
    // Empty when an engine query failed.
    static QString countersignaturesHtml(SigInfo *signature, int &lowestStatus, bool &conditionalResult,
                                         int &signatureForm, int level);
    // The texts of the item's descendants, indented by tabs.
    static QString itemTreeText(QTreeWidgetItem *item, int depth);

    QString title;
    QString body;
    DocumentType documentType;
};
