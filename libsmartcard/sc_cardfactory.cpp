// The card factory: which driver serves the card on a connected reader.
#include "libsmartcard/sc_cardfactory.h"

#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_card_classic.h"
#include "libsmartcard/sc_card_cosmopolic.h"
#include "libsmartcard/sc_card_globalplatform.h"
#include "libsmartcard/sc_card_ias.h"
#include "libsmartcard/sc_card_qvx.h"
#include "libsmartcard/sc_card_setcos43.h"
#include "libsmartcard/sc_card_setcos441.h"
#include "libsmartcard/sc_reader.h"

#include "libutils/src/vidid.h"

#include <array>
#include <new>

namespace {

// The drivers in the order they are asked: SetCOS 4.4.1, SetCOS 4.3,
// IAS-ECC, ClassIC, CosmopolIC, QVX, GlobalPlatform.
constexpr std::array kDrivers{
    SCCardDriver{"SetCOS 4.4.1", DetectSetCos441Card},
    SCCardDriver{"SetCOS 4.3", DetectSetCOS43Card},
    SCCardDriver{"IAS-ECC", SCCard_IAS::DetectIasCard},
    SCCardDriver{"ClassIC", DetectClassIcCard},
    SCCardDriver{"CosmopolIC", DetectCosmopolicCard},
    SCCardDriver{"QVX", DetectQvxCard},
    SCCardDriver{"GlobalPlatform", DetectGlobalPlatformCard},
};

// Both kinds of result mean that the driver does not know the card, so the next one may be asked.
// Anything else, such as a reader failure, ends the search.
bool declines(ScStatus rv)
{
    return rv == SC_E_CARD_UNSUPPORTED || scCarriesCardSw(rv);
}

}  // namespace

ScStatus scDetectionAtr(SCReader &reader, std::uint8_t *atr, std::uint32_t *length)
{
    const ScStatus rv = reader.GetAtr(atr, length);
    // The changed code counts as a refusal in declines(), so an overlong ATR moves the search on
    // instead of stopping it.
    return rv == SC_E_INSUFFICIENT_BUFFER ? SC_E_CARD_UNSUPPORTED : rv;
}

// The order of the drivers decides: the first one that leaves a card object wins and later ones
// are not asked.
ScStatus createCardWithDrivers(SCReader *reader, SCCard **pNewCard, bool allowGeneric,
                               const SCCardDriver *drivers, std::size_t count)
{
    VIDID_ASSERT(reader && pNewCard);
    *pNewCard = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        const ScStatus rv = drivers[i].detect(*reader, pNewCard);
        if (declines(rv)) {
            // A card object left behind by a declining driver is taken.
            if (*pNewCard != nullptr)
                break;
            continue;
        }
        if (rv != SC_OK) {
            // A driver may fail after creating its object; it is deleted here so that the caller
            // gets null with the error. The generic card is not tried in this case.
            delete *pNewCard;
            *pNewCard = nullptr;
            return rv;
        }
        // Claiming the card without supplying an object breaks the detect contract.
        if (*pNewCard == nullptr)
            return SC_E_BAD_USAGE;
        break;
    }
    // Still null only when each driver declined or the table was empty.
    if (*pNewCard == nullptr) {
        if (!allowGeneric)
            return SC_E_CARD_UNSUPPORTED;
        *pNewCard = new (std::nothrow) SCCard();
        if (*pNewCard == nullptr)
            return SC_E_NO_MEMORY;
    }
    // The result is that of attaching. The pointer stays set even if attaching fails, so the
    // caller must look after the object in both cases.
    return (*pNewCard)->AttachReader(reader, true);
}

ScStatus createCardForReader(SCReader *reader, SCCard **pNewCard, bool allowGeneric)
{
    return createCardWithDrivers(reader, pNewCard, allowGeneric, kDrivers.data(), kDrivers.size());
}

ScStatus createConnectionCard(SCReader &reader, SCReaderCard **card, bool allowGeneric)
{
    // The local is needed because an SCReaderCard** cannot receive an SCCard* directly; the
    // assignment below converts it.
    SCCard *created = nullptr;
    const ScStatus rv = createCardForReader(&reader, &created, allowGeneric);
    *card = created;
    return rv;
}

// Asks no driver, and returns null only when there is no memory.
SCReaderCard *createGenericConnectionCard(SCReader &reader)
{
    SCCard *card = new (std::nothrow) SCCard();
    if (card != nullptr)
        card->AttachReader(&reader, true);
    return card;
}
