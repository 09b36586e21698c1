// Diffie-Hellman key agreement of SCCard_IAS: the domain parameters of a DH
// parameter SDO, the host's public key in the key-agreement template and the
// card's public key.
#include "libsmartcard/sc_card_ias.h"

#include "libsmartcard/sc_card_ias_support.h"
#include "libsmartcard/sc_filehdr_ias.h"
#include "libsmartcard/sc_tlv.h"

#include "libutils/src/vidid.h"

#include <cstring>

namespace {

// Key reference that stands for no key; ReadDhParametersRaw refuses it before any exchange with
// the card.
constexpr std::uint8_t kNone = 0xFF;
constexpr std::uint8_t kAgreementTemplate = 0xA6;
constexpr std::uint8_t kKdfSha1 = 0x1B;
constexpr std::uint8_t kKdfSha256 = 0x9B;
constexpr std::uint32_t kAlgorithm = 0x80;
constexpr std::uint32_t kPublicValue = 0x91;
constexpr std::size_t kWorkArea = 1024;

}  // namespace

// Each wanted component costs its own ReadSdoData call. A component whose buffer or length pointer
// is null is skipped, so a caller can ask for P alone.
ScStatus SCCard_IAS::ReadDhParametersRaw(std::uint8_t *first, std::uint32_t *firstLength, std::uint8_t *second,
                                         std::uint32_t *secondLength, std::uint8_t *third, std::uint32_t *thirdLength,
                                         std::uint8_t keyReference, int *type)
{
    if (keyReference == kNone)
        return SC_E_BAD_PARAMS;
    // 98 (P), 99 (Q), 97 (G), then the algorithm 80 when the type is asked for.
    std::uint8_t algorithm[16] = {0};
    // Starts as the room in algorithm and ends as the length found, which the choice of type below
    // relies on.
    std::uint32_t algorithmLength = sizeof algorithm;
    const struct {
        std::uint8_t tag;
        std::uint8_t *out;
        std::uint32_t *length;
    } components[4] = {{0x97, third, thirdLength},
                       {0x98, first, firstLength},
                       {0x99, second, secondLength},
                       {0x80, type != nullptr ? algorithm : nullptr, type != nullptr ? &algorithmLength : nullptr}};
    const std::uint32_t sdoTag = scIasSdoTag(SC_IAS_SDO_DH_PARAMETERS, keyReference);
    // One transaction spans up to four reads, so the components come from the same card state.
    SCCardTransaction transaction(*this, true);
    ScStatus result = SC_OK;
    bool algorithmRead = false;
    for (const auto &component : components) {
        // The lengths nest: 0A counts the ten bytes after it, 08 the eight after it and 04 the
        // last four. All three stay fixed because only the reference and the tag vary, one byte
        // each.
        if (component.out == nullptr || component.length == nullptr)
            continue;
        // 4D 0A 70 08 BF A1 ref 04 A3 02 tag 00
        const std::uint8_t list[12] = {0x4D, 0x0A, 0x70, 0x08, 0xBF, 0xA1, static_cast<std::uint8_t>(sdoTag), 0x04,
                                       0xA3, 0x02, component.tag, 0x00};
        SCFileHeader_IAS answer;
        const ScStatus rv = ReadSdoData(list, sizeof list, &answer);
        if (rv != SC_OK)
            return rv;
        std::uint16_t length = 0;
        const std::uint8_t *value = answer.FindTag(component.tag, &length);
        if (component.tag == kAlgorithm)
            algorithmRead = true;
        // A component the card leaves out is no error: its length becomes 0 and the loop goes on.
        // For the algorithm this leaves algorithmLength at 0, so the type becomes 0.
        if (value == nullptr || length == 0) {
            *component.length = 0;
            continue;
        }
        // A failed delivery is remembered but does not stop the loop, so the other components
        // still reach the caller. With two failures the later status is returned.
        const ScStatus delivered = scIasDeliver(value, length, component.out, component.length);
        if (delivered != SC_OK)
            result = delivered;
    }
    // An early return above leaves *type as the caller had it. A single byte 1B gives 1 and a
    // single 9B gives 3.
    if (type != nullptr && algorithmRead)
        *type = algorithmLength == 1 && algorithm[0] == kKdfSha1     ? 1
                : algorithmLength == 1 && algorithm[0] == kKdfSha256 ? 3
                                                                     : 0;
    return result;
}

ScStatus SCCard_IAS::ImportDhPublicKeyRaw(const std::uint8_t *value, std::uint32_t length, std::uint8_t keyReference,
                                          int type)
{
    std::uint8_t algorithm = 0;
    // Takes the numbers that ReadDhParametersRaw reports, with -1 treated like 1. The 0 reported
    // for another algorithm is refused here.
    if (type == 1 || type == -1)
        algorithm = kKdfSha1;
    else if (type == 3)
        algorithm = kKdfSha256;
    else
        return SC_E_UNSUPPORTED_HASH_ALGO;
    // 80 01 algorithm 83 01 key reference 91 L value
    std::uint8_t data[kWorkArea];
    const std::uint8_t head[6] = {0x80, 0x01, algorithm, 0x83, 0x01, keyReference};
    std::memcpy(data, head, sizeof head);
    // Checked before encoding, as 1018 bytes remain after the head. A value of 256 bytes needs 91
    // 82 01 00 and the value, 260 bytes, for a total of 266. Null with length 0 passes and gives
    // an empty 91.
    if ((value == nullptr && length != 0) || berTlvSize(kPublicValue, length) > sizeof data - sizeof head)
        return SC_E_BAD_PARAMS;
    const std::size_t total =
        sizeof head + berEncodeTlv(kPublicValue, value, length, data + sizeof head, sizeof data - sizeof head);
    return ManageSecurityEnvironment(0x41, kAgreementTemplate, data, static_cast<std::uint16_t>(total));
}

// The request names only template A6 and tag 91, with no key reference. Unlike the parameters
// above, an absent or empty value is an error here.
ScStatus SCCard_IAS::ReadDhPublicKeyRaw(std::uint8_t *buffer, std::uint32_t *length)
{
    VIDID_ASSERT_TEXT(length != nullptr, "buflen");
    static const std::uint8_t kList[6] = {0x4D, 0x04, 0xA6, 0x02, 0x91, 0x00};
    SCFileHeader_IAS answer;
    const ScStatus rv = ReadSdoData(kList, sizeof kList, &answer);
    if (rv != SC_OK)
        return rv;
    std::uint16_t valueLength = 0;
    const std::uint8_t *value = answer.FindTag(kPublicValue, &valueLength);
    if (value == nullptr || valueLength == 0)
        return SC_E_KEY_CONTAINS_NO_DATA;
    return scIasDeliver(value, valueLength, buffer, length);
}
