#pragma once

// The check of a whole initialisation template before anything is written
// to the card.

#include <cstdint>

#include "pkcs11.h"

class CfgSectionList;
class SCReaderInfo;

// The card's PIN and PUK length limits (CosmopolIC PUKs: 4 to 16).
struct CardPinLimits {
    unsigned long pinMin;
    unsigned long pinMax;
    unsigned long pukMin;
    unsigned long pukMax;
};
CardPinLimits CardPinLimitsOf(unsigned long pinMin, unsigned long pinMax, unsigned long family);

// Every token section's secrets, lengths and, with `checkOutput`, the output
// files; the first failure is recorded on the reader (CKR_ARGUMENTS_BAD).
CK_RV ValidateInitTemplate(SCReaderInfo *reader, const CfgSectionList &profile, bool checkOutput);
// The same checks for a card of these limits and family (SC_CARD_TYPE_*).
CK_RV ValidateTemplateSections(SCReaderInfo &reader, const CfgSectionList &profile, const CardPinLimits &limits,
                               std::uint32_t family, bool checkOutput);
