#pragma once

// Facts of one application's token layout that the qualified-part checks
// read; the card-level services of a reader record are STokenDesk's
// (app/tokendesk.h), defined with the card state.

#include <cstdint>

class SCPkcs15App;

// The user PIN reference of the application's layout, 0xFF for none.
std::uint8_t GetAppPinReference(SCPkcs15App *application);
// The directory reference of the application's layout (the system key that
// guards its directory), 0xFF for none.
std::uint8_t GetAppKeyReference(SCPkcs15App *application);
