#pragma once

// One token (PKCS#15 application) created on a card from one section of an
// initialisation template: its label, references, PINs and PUKs, and the
// values decided written back into the template as run-time keys.

#include <cstddef>
#include <cstdint>

#include "pkcs11.h"

class CfgSectionList;
class SCCardProfile;
class SCPkcs15App;
class SCPkcs15Card;
class SCReaderInfo;

// Layout positions of a token's PUK, unblocking and directory references.
inline constexpr int kLayoutSoPukRef = 3;
inline constexpr int kLayoutUserPukRef = 4;
inline constexpr int kLayoutDirectoryRef = 7;
inline constexpr int kLayoutUserUnblockRef = 19;
inline constexpr int kLayoutSoUnblockRef = 20;

// `soPinLength` below 0: the SO PIN is NUL-terminated; 0 with a PIN: none.
CK_RV AddTokenFromProfile(SCReaderInfo *reader, int tokenIndex, CfgSectionList &profile, const char *soPin,
                          int soPinLength);
// The structure of an empty IAS-ECC card is not laid out by the module:
// CKR_TOKEN_WRITE_PROTECTED once the card is there.
CK_RV InitIasCardStructure(SCReaderInfo *reader, CfgSectionList &profile, SCCardProfile &layout, const char *soPin,
                           int soPinLength);
// Whether an application of the card other than `skip` has exactly this label.
bool IsAppLabelUsed(SCPkcs15Card &card, const char *label, const SCPkcs15App *skip);
// Moves a PIN reference in the layout's IAS security-data templates (the
// further list for a local old reference), binding the changed template
// to the application identifier when one is given.
bool RemapLocalPinReference(SCCardProfile &layout, std::uint8_t newReference, std::uint8_t oldReference,
                            const std::uint8_t *aid, std::size_t aidLength);
