#pragma once

// One token as the token windows see it, the roles under which the token
// model and the token lists keep their data, and the meta types those
// values travel in (list items, queued signals).

#include <QMetaType>
#include <QSharedPointer>
#include <QString>

#include "libx509/certificate.h"
#include "pkcs11.h"

struct TokenDescription {
    // CK_TOKEN_INFO label, serialNumber, model, manufacturerID and the
    // CK_SLOT_INFO slotDescription (the reader), UTF-8, trimmed.
    QString label;
    QString serialNumber;
    QString model;
    QString manufacturer;
    QString slotDescription;
    // The module the token was found with.
    QString libraryPath;
    // The card flags, or their substitutes for another vendor's token.
    bool notActivated = false;
    bool agentAuthenticated = false;
    bool quenzelToken = false;
    // Index of the token's slot among the module's slots with a token.
    int slotIndex = 0;
};

// Item roles of the token model and of the token lists.
namespace TokenModelRole {
// QSharedPointer<SignedCertificate>: a certificate row.
inline constexpr int Certificate = Qt::UserRole + 7;
// QSharedPointer<CK_SLOT_INFO>: a reader row.
inline constexpr int Slot = Qt::UserRole + 8;
// QSharedPointer<CK_TOKEN_INFO>: a token row.
inline constexpr int Token = Qt::UserRole + 9;
// TokenDescription: a row of a token list.
inline constexpr int Description = Qt::UserRole + 19;
// int, on the model's first reader row: the module's slots, and its slots
// with a token, of the latest scan.
inline constexpr int SlotCount = Qt::UserRole + 30;
inline constexpr int TokenSlotCount = Qt::UserRole + 31;
}  // namespace TokenModelRole

Q_DECLARE_METATYPE(TokenDescription)
Q_DECLARE_METATYPE(QSharedPointer<CK_SLOT_INFO>)
Q_DECLARE_METATYPE(QSharedPointer<CK_TOKEN_INFO>)
Q_DECLARE_METATYPE(QSharedPointer<SignedCertificate>)

// Registers the four types above under their own names ("TokenDescription",
// "QSharedPointer<CK_SLOT_INFO>", ...); once per process, from any thread.
void registerTokenMetaTypes();
