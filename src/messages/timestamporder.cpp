#include "src/messages/timestamporder.h"

#include <cstring>

#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"

namespace {

// The octets of a magnitude without its leading zero octets.
std::pair<const std::uint8_t *, int> significant(ASNinteger &value) {
    const std::uint8_t *octets = value.valueData();
    int length = octets ? value.length : 0;
    while (length > 0 && *octets == 0) ++octets, --length;
    return {octets, length};
}

}  // namespace

int compareSerialNumbers(ASNinteger &a, ASNinteger &b) {
    const auto [aOctets, aLength] = significant(a);
    const auto [bOctets, bLength] = significant(b);
    if (aLength != bLength) return aLength < bLength ? -1 : 1;
    return aLength == 0 ? 0 : std::memcmp(aOctets, bOctets, static_cast<std::size_t>(aLength));
}

bool compareTimeStampTokens(TimeStampToken &a, TimeStampToken &b) {
    if (!a.info.genTime.equals(b.info.genTime)) return b.info.genTime.lessThan(a.info.genTime);
    const int serial = compareSerialNumbers(a.info.serialNumber, b.info.serialNumber);
    if (serial == 0) throw OrvApiException(EORV_INV_ORV_MSG);
    return serial < 0;
}

bool sameTimeStampToken(TimeStampInfo &a, TimeStampInfo &b) {
    return a.policy == b.policy && a.imprint == b.imprint && compareSerialNumbers(a.serialNumber, b.serialNumber) == 0 &&
           a.genTime.equals(b.genTime);
}
