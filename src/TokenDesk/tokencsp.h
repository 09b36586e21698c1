#pragma once

// Filling one container of the CSP data object's record from a key and a
// certificate node of the token.

#include "src/TokenDesk/certificateobj.h"
#include "src/TokenDesk/cspdataobj.h"
#include "src/TokenDesk/keynodes.h"

// The name from the key (else the certificate) when it differs; the key
// type of the key, else of the certificate (0 counts as both); [1]/[3] for
// AT_SIGNATURE and [2]/[4] for AT_KEYEXCHANGE from the CKA_ID and the
// certificate's SHA-1 hash, the roles outside the key type removed with
// `clearAbsentRoles`. 1 changed, 0 unchanged, -1 no CKA_ID or no hash.
// std::bad_alloc when memory fails.
int FillContainerRecord(CSPContainerObj_v11 &container, PrvKey *key, CertificateObj *certificate, int isDefault,
                        bool clearAbsentRoles);
