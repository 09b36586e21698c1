#pragma once

// The verification result tree: the status values its items carry, their
// item types and data roles, and the words and icons of a status.

#include <QMetaType>
#include <QString>

#include <Qt>

// A signature's or countersignature's outcome, under roleSignatureStatus.
struct GuiSignatureStatus {
    // 1 cannot be verified, 2 invalid, 3 not fully verified, 4 verified;
    // after the revocation-date rule.
    qint32 status = 0;
    // Bits 0-1: 3 qualified, 1 advanced with a qualified certificate, 0 or 2
    // not qualified; bit 2: an electronic seal.
    qint32 qualification = 0;
    // The engine's verification reason.
    qint32 reason = 0;
    // Seconds since 1970 UTC before which the signature must have been made
    // for the result to hold; 0 without such a condition.
    qint32 proofTime = 0;
};
Q_DECLARE_METATYPE(GuiSignatureStatus)

// A timestamp's outcome, under roleTimeStampStatus.
struct TimeStampStatus {
    // The engine's flag of the timestamp object, passed on.
    qint32 flag = 0;
    // The status values of GuiSignatureStatus.
    qint32 status = 1;
    // 1 for a qualified timestamp.
    qint32 qualified = 0;
    qint32 reason = 21;
};
Q_DECLARE_METATYPE(TimeStampStatus)

// Register the types with Qt's meta-type system on first use; the type id.
int registerGuiSignatureStatusType();
int registerTimeStampStatusType();

namespace ResultTree {

// Item types (QTreeWidgetItem::type()).
enum ItemType {
    // Plain lines: "Brak podpisów", "Brak certyfikatu wysyłającego", a missing
    // timestamp issuer.
    TextItem = 0,
    RootItem = 1001,
    VerificationDateItem = 1002,
    // A signature, a countersignature, and the groups of timestamps,
    // archive timestamps and countersignatures.
    SignatureItem = 1003,
    TimeStampItem = 1004,
    // The distinguished-name item's own type.
    NameItem = 1005,
    // Attachments, added by the file list.
    AttachmentsItem = 1006,
    DetailsItem = 1007,
    SignatureCountItem = 1008,
};

// Data roles, all in column 0.
enum Role {
    // Root: QSharedPointer<OVTaskParam> of the file's task.
    roleTaskParam = Qt::UserRole + 1,         // 257
    // Signature, countersignature: OrvalisObject of kind Signature.
    roleSignature = Qt::UserRole + 2,         // 258
    // Signature: OrvalisObject of kind Name (the signer); timestamp: the
    // authority's name. A null handle when it could not be read.
    roleName = Qt::UserRole + 3,              // 259
    // Timestamp: its time as a QDateTime.
    roleTimeStampTime = Qt::UserRole + 10,    // 266
    // Timestamp: TimeStampStatus.
    roleTimeStampStatus = Qt::UserRole + 11,  // 267
    // Signature, countersignature: GuiSignatureStatus.
    roleSignatureStatus = Qt::UserRole + 12,  // 268
    // Signature, countersignature: its form as an int (4 BES ... 12 A).
    roleSignatureForm = Qt::UserRole + 13,    // 269
    // Timestamp: OrvalisObject of kind Certificate (the authority).
    roleTimeStampCertificate = Qt::UserRole + 14,  // 270
};

// "poprawnie zweryfikowany" ...; the feminine form for a countersignature;
// empty for a value without meaning.
QString signatureStatusWord(int status, bool countersignature);
// " nieweryfikowalny" ... with its leading blank; empty for 4 and unknown.
QString timeStampStatusWord(int status);
// Resource paths of the icons; empty for a value without meaning.
QString signatureStatusIcon(int status);
QString timeStampStatusIcon(int status);
// "Rodzaj podpisu: ..." or, with bit 2 set, "Rodzaj pieczęci: ...".
QString qualificationLine(int qualification);
// Countersignatures: bit 0 decides whether the certificate is qualified.
QString countersignatureCertificateLine(int qualification);

// The task record's signatureFormat for the engine's message format: MIME
// 2, CMS 1, XML 0, PDF 3, ASiC 4, any other -1.
int signatureFormatOfMessage(int messageFormat);

}  // namespace ResultTree
