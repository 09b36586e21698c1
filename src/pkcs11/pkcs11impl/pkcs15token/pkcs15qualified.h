#pragma once

// The qualified-signature PIN of a token: the PIN of the signature
// directory 3F00 DF01, or a PIN labelled as the qualified one.

#include "libsmartcard/sc_status.h"

class ASNobject;
class SCPkcs15App;

// An ordinary PIN (neither unblocking nor SO PIN) whose path is 3F00 DF01
// with a local reference, or, on cards other than SetCOS 4.4.1, whose label
// contains "kwalifikowan" or "qualified" (letter case ignored). Objects of
// another class and failed reads give false.
bool IsQualifiedPin(SCPkcs15App &application, const ASNobject *pin);

// The first ordinary PIN of the application whose path is 3F00 DF01; on
// CosmopolIC cards without one, the first PIN IsQualifiedPin accepts.
// SC_E_PKCS15_PIN_NOT_FOUND when there is none.
ScStatus FindQualifiedPin(SCPkcs15App &application, ASNobject **pin);
