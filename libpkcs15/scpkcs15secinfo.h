#pragma once

// The security references of an application read from EF(TokenInfo) and,
// on IAS-ECC cards, from the card's security data objects.

#include <cstdint>

#include "libsmartcard/sc_profile.h"

class ASNPkcs15SecEnvInfo;
class ASNPkcs15TokenInfo;
class SCCard_IAS;
class SCFileHeader;
class SCPkcs15App;

// The entry's se set to `number`; false without memory.
bool SetSeNumber(ASNPkcs15SecEnvInfo &entry, std::uint8_t number);

// The SE numbers of seInfo and the Diffie-Hellman parameters of
// supportedAlgorithms into `refs`; on a ClassIC card (`classic`) the
// derived reference fills the slots .2.9.4.9 and .2.9.4.8 left unset.
bool ReadSecurityInfoFromTokenInfo(SCCardProfile &refs, ASNPkcs15TokenInfo &tokenInfo, bool classic);

// The IAS-ECC security environments and secret-key headers named by seInfo
// (or the card type's default environments) read from the card into the
// two header lists of `refs`; true when every one could be read, and on
// cards of other types.
bool ReadIasSecurityInfo(SCPkcs15App &app, SCCardProfile &refs, ASNPkcs15TokenInfo *tokenInfo);

// The 24-bit SDO reference a header stands for (0 for none).
std::uint32_t iasSdoReferenceOf(const SCFileHeader &header);

// The IAS-ECC applet's life-cycle value (1 no applet to 4 operational),
// asked of the card when not yet known; 0 when it cannot be told.
std::int32_t iasLifeCycleValue(SCCard_IAS &card);
