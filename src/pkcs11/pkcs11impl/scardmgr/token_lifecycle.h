#pragma once

// The card side of a token's life: the default token of a card without
// PKCS#15 structure, the removal of all tokens before a template run, and
// the irreversible termination of a SetCOS 4.4.1 token (the re-initialisation
// is the reader manager's STokenDesk::ReinitToken). Each takes the card lock
// for its card work and refreshes the reader's card state after a change.

#include "pkcs11.h"

class SCReaderInfo;

// A PIN length below 0: the PIN is NUL-terminated.

// One token with the card family's standard layout and the SO PIN (may be
// null); the label is made unique against the card's applications.
CK_RV CreateDefaultToken(SCReaderInfo &record, const char *label, const char *soPin, int soPinLength);

// Every token of the card; with an SO PIN the card's SO PIN is verified first.
CK_RV DeleteCardTokens(SCReaderInfo *record, const char *soPin, int soPinLength);

// The card's usage terminated after the user PIN (NUL-terminated) was
// verified; without PIN only the checks run.
CK_RV TerminateTokenUsage(SCReaderInfo *record, int applicationIndex, const char *pin);
