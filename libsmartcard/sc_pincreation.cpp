// The default PIN creation record.
#include "libsmartcard/sc_pincreation.h"

namespace {

SCPinLimits unsetLimits(std::uint32_t flags)
{
    return {SC_PIN_NOT_GIVEN, SC_PIN_NOT_GIVEN, SC_PIN_NOT_GIVEN, SC_PIN_NOT_GIVEN, SC_PIN_NOT_GIVEN, flags};
}

}  // namespace

SCPinCreation scDefaultPinCreation()
{
    SCPinCreation record{};
    record.pin = unsetLimits(0);
    record.reserved1 = {nullptr, SC_PIN_NOT_GIVEN};
    record.unblockReference = SC_PIN_CARD_DEFAULT;
    record.unblockValue = nullptr;
    record.unblockValueLength = 0;
    record.unblock = unsetLimits(SC_PIN_NO_FIRST_ACCESS_REF);
    record.reserved2 = {nullptr, SC_PIN_NOT_GIVEN};
    for (std::int32_t &reference : record.accessReferences)
        reference = SC_PIN_CARD_DEFAULT;
    return record;
}
