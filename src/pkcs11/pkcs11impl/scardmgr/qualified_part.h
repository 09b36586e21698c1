#pragma once

// The qualified part of a card token: the PIN, private key and certificate
// of qualified signatures that a card issuer lays out once (on SetCOS 4.4.1
// cards in the fixed directory 3F00 DF01, on CosmopolIC cards by label and
// user consent). Ordinary PKCS#11 calls ask here before they create,
// delete or change an object, so that the qualified part is not damaged.

#include <cstdint>

#include "libsmartcard/sc_status.h"
#include "pkcs11.h"

class ASNobject;
class SCCard;
class SCPkcs15App;
class SCPkcs15ObjectAttributeList;

// The answer of the checks below for an object outside the qualified part:
// the caller goes on the ordinary way.
constexpr CK_RV CKR_QUALIFIED_NOT_CONCERNED = 8;

// What ClassifyQualifiedObject answers.
constexpr int QUALIFIED_NONE = 0;
constexpr int QUALIFIED_KEY = 1;
constexpr int QUALIFIED_CERTIFICATE = 2;

// Bits of GetQualifiedAccessFlags.
constexpr std::uint32_t QUALIFIED_UPDATE_BY_KEY = 0x0001;
constexpr std::uint32_t QUALIFIED_DELETE_BY_KEY = 0x0002;
constexpr std::uint32_t QUALIFIED_CREATE_BY_KEY = 0x0004;
constexpr std::uint32_t QUALIFIED_UPDATE_BY_PIN = 0x0010;
constexpr std::uint32_t QUALIFIED_DELETE_BY_PIN = 0x0020;
constexpr std::uint32_t QUALIFIED_CREATE_BY_PIN = 0x0040;
constexpr std::uint32_t QUALIFIED_NO_CERTIFICATE_FILE = 0x2000;
constexpr std::uint32_t QUALIFIED_FILE_IN_INITIALISATION = 0x4000;
constexpr std::uint32_t QUALIFIED_DIR_IN_INITIALISATION = 0x8000;

// Modes of GetQualifiedPartCharacteristics.
enum class QualifiedReport {
    WithPinOnly,  // a token without qualified PIN reports 0
    Always,
};

// An ordinary PIN (neither unblocking nor SO PIN) whose path is 3F00 DF01
// with a local reference, or, on cards other than SetCOS 4.4.1, whose label
// contains "kwalifikowan" or "qualified" (letter case ignored). Objects of
// another class and failed reads give false.
bool IsQualifiedPin(SCPkcs15App &application, const ASNobject *pin);

// The first ordinary PIN of the application whose path is 3F00 DF01; on
// CosmopolIC cards without one, the first PIN IsQualifiedPin accepts.
// SC_E_PKCS15_PIN_NOT_FOUND when there is none.
ScStatus FindQualifiedPin(SCPkcs15App &application, ASNobject **pin);

bool IsQualifiedKey(SCPkcs15App &application, const ASNobject *object);
bool IsQualifiedCertificate(SCPkcs15App &application, const ASNobject *object);
// QUALIFIED_KEY, QUALIFIED_CERTIFICATE or QUALIFIED_NONE.
int ClassifyQualifiedObject(SCPkcs15App &application, const ASNobject *object);

// 1 when 3F00 DF01 C000 holds data (a byte of its first 32 other than 00,
// FF and the card's erased byte), 0 when it is empty or absent, else a
// negative card status.
ScStatus HasQualifiedCertificateData(SCCard &card);

// The access bits of the qualified certificate file (SetCOS 4.4.1), or a
// negative card status.
ScStatus GetQualifiedAccessFlags(SCPkcs15App &application);

// The CKF_KALVEX_QUAL_* word of the token's qualified part.
CK_RV GetQualifiedPartCharacteristics(SCPkcs15App &application, CK_FLAGS *flags, QualifiedReport mode);

// C_CreateObject of a certificate: the qualified certificate is written into
// 3F00 DF01 C000; CKR_QUALIFIED_NOT_CONCERNED for any other certificate.
CK_RV CreateQualifiedCertificate(SCPkcs15App &application, const SCPkcs15ObjectAttributeList &templ,
                                 ASNobject **created);
CK_RV WriteQualifiedCertificate(SCPkcs15App &application, const SCPkcs15ObjectAttributeList &templ,
                                ASNobject **created, std::uint32_t accessFlags);

// C_DestroyObject and C_SetAttributeValue: CKR_OK when done here,
// CKR_QUALIFIED_NOT_CONCERNED for the ordinary handling, else a refusal.
CK_RV CheckQualifiedDelete(SCPkcs15App &application, ASNobject *object);
CK_RV CheckQualifiedSetAttributes(SCPkcs15App &application, ASNobject *object,
                                  const SCPkcs15ObjectAttributeList &attributes);
