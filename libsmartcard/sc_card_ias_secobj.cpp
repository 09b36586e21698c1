// The security objects SCCard_IAS writes when the master file or a
// directory is created: the security environments of the access-rule set
// with the two reference tables derived from them, the PINs and the
// key-agreement (DH) parameters.
//
// The access-rule set is the card profile: its security-environment headers,
// the first PIN (soPinRef) and the second PIN (userPinRef), the key
// reference of the DH parameters (position 9) with the algorithm in the
// mode value, the DH domain in the three byte strings, and the contact and
// contactless flags (first and second flag).
#include "libsmartcard/sc_card_ias.h"

#include "libsmartcard/sc_card_ias_support.h"
#include "libsmartcard/sc_filehdr_ias.h"
#include "libsmartcard/sc_filehdr_ias_view.h"
#include "libsmartcard/sc_profile.h"
#include "libsmartcard/sc_tlv.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kTableEntries = 14;
constexpr int kEntryReferences = 4;
constexpr std::uint16_t kTable1 = 0x0100;
constexpr std::uint16_t kTable2 = 0x0200;
constexpr std::uint32_t kMaxLabel = 16;
constexpr std::uint8_t kNone = 0xFF;
constexpr std::uint8_t kPinUsage = 0x08;

// Per security environment 1..14 up to four references: table 1 the PINs,
// table 2 the keys of its authentication templates.
struct ReferenceTables {
    std::uint8_t pins[kTableEntries * kEntryReferences] = {};
    std::uint8_t keys[kTableEntries * kEntryReferences] = {};
};

// Collects the references of one environment's data part into its entries.
void collectReferences(const SCFileHeader_IAS &environment, bool global, ReferenceTables &tables)
{
    const std::uint32_t number = environment.GetEffectiveTag() & 0x7F;
    std::uint32_t length = 0;
    const std::uint8_t *data = environment.GetSdoDataPart(&length);
    std::uint8_t pins[kEntryReferences] = {}, keys[kEntryReferences] = {};
    int pinCount = 0, keyCount = 0;
    for (std::uint32_t pos = 0; data != nullptr && pos < length;) {
        std::uint32_t tag = 0;
        const std::uint8_t *value = nullptr;
        std::size_t valueLength = 0;
        const std::size_t total = berGetValue(data + pos, length - pos, &tag, &value, &valueLength);
        if (total == 0)
            break;
        pos += static_cast<std::uint32_t>(total);
        if (tag != 0xA4)
            continue;
        std::uint32_t referenceLength = 0, usageLength = 0;
        const std::uint8_t *reference =
            iasFindTop(value, static_cast<std::uint32_t>(valueLength), 0x83, &referenceLength);
        const std::uint8_t *usage = iasFindTop(value, static_cast<std::uint32_t>(valueLength), 0x95, &usageLength);
        if (reference == nullptr || referenceLength != 1 || usage == nullptr || usageLength != 1)
            continue;
        const std::uint8_t ref = reference[0];
        if (global && (ref & 0x80) != 0)
            continue;
        if (usage[0] == kPinUsage && ref >= 1 && ref <= 254 && pinCount < kEntryReferences)
            pins[pinCount++] = ref;
        else if ((usage[0] == 0x80 || usage[0] == 0xC0) && keyCount < kEntryReferences)
            keys[keyCount++] = ref;
    }
    if (number < 1 || number > kTableEntries)
        return;
    const std::size_t entry = (number - 1) * kEntryReferences;
    if (pinCount != 0)
        std::memcpy(tables.pins + entry, pins, kEntryReferences);
    if (keyCount != 0)
        std::memcpy(tables.keys + entry, keys, kEntryReferences);
}

bool isSecurityEnvironment(const SCFileHeader &header)
{
    const IasSdoView view = iasSdoView(header);
    const std::uint32_t number = view.tag & 0x7F;
    return view.classTag == SC_IAS_SDO_SECURITY_ENV && number >= 1 && number <= 127;
}

// A key reference of the rules that this level handles (bit 7 clear for
// the master file, set for a directory).
bool ownReference(std::uint8_t reference, bool global)
{
    return reference != kNone && ((reference & 0x80) == 0) == global;
}

// Steps shared by the master file (`global`) and a directory.
ScStatus writeSecurityObjects(SCCard_IAS &card, const SCCardProfile *rules, bool global, const std::uint8_t *firstPin,
                              int firstPinLength, SCPinCreation *firstPinParams, const std::uint8_t *secondPin,
                              int secondPinLength, SCPinCreation *secondPinParams)
{
    if (rules == nullptr)
        return SC_E_BAD_PARAMS;
    const std::uint8_t keyRef = rules->GetKey9Ref();
    const auto algorithm = static_cast<std::int32_t>(rules->GetModeValue());
    if (ownReference(keyRef, global) && algorithm != -1 && algorithm != 0 && algorithm != 1 && algorithm != 3)
        return SC_E_UNSUPPORTED_HASH_ALGO;

    SCCardTransaction transaction(card, true);
    ReferenceTables tables;
    const SCFileHeaderList &environments = rules->SecurityEnvironments();
    for (ListPosition pos = environments.GetHeadPosition(); pos != nullptr;) {
        const SCFileHeader *header = environments.GetNext(pos);
        if (header == nullptr || !isSecurityEnvironment(*header))
            continue;
        // The profile may keep its environments as headers of another kind.
        const auto *environment = dynamic_cast<const SCFileHeader_IAS *>(header);
        SCFileHeader_IAS copy;
        if (environment == nullptr) {
            std::uint32_t length = 0;
            const std::uint8_t *content = header->GetContent(&length);
            if (!copy.SetTemplateTag(header->GetTemplateTag()) || !copy.SetContent(content, length))
                return SC_E_NO_MEMORY;
            environment = &copy;
        }
        collectReferences(*environment, global, tables);
        const ScStatus written = card.PutSdo(*environment, 0);
        if (written != SC_OK)
            return written;
    }

    ScStatus rv = SC_OK;
    const auto createPin = [&](std::uint8_t reference, const std::uint8_t *value, int length,
                               SCPinCreation *params) -> ScStatus {
        if (reference == kNone || (value == nullptr && params == nullptr))
            return SC_OK;
        return card.CreatePinObjects(reference, params, value, length, rules);
    };
    if (global) {
        rv = createPin(rules->GetSoPinRef(), firstPin, firstPinLength, firstPinParams);
        if (rv == SC_OK)
            rv = createPin(rules->GetUserPinRef(), secondPin, secondPinLength, secondPinParams);
    } else if ((rules->GetSoPinRef() & 0x80) != 0) {
        rv = createPin(rules->GetUserPinRef(), secondPin, secondPinLength, secondPinParams);
    }
    if (rv != SC_OK)
        return rv;

    const SCSecretBytes &first = rules->GetByteString(0);
    const SCSecretBytes &second = rules->GetByteString(1);
    const SCSecretBytes &third = rules->GetByteString(2);
    if (ownReference(keyRef, global) && first.Length() != 0 && second.Length() != 0) {
        const std::uint8_t agreement = algorithm == 1 ? 0x1B : algorithm == 3 ? 0x9B : 0xFF;
        rv = card.CreateDhParameters(keyRef, third.Data(), static_cast<std::uint32_t>(third.Length()),
                                     first.Data(), static_cast<std::uint32_t>(first.Length()), second.Data(),
                                     static_cast<std::uint32_t>(second.Length()), agreement, 0xFF, 0x00, nullptr, 0,
                                     nullptr, 0);
        if (rv != SC_OK)
            return rv;
    }

    rv = card.PutDataObject(kTable1, tables.pins, sizeof tables.pins);
    if (rv != SC_OK)
        return rv;
    return card.PutDataObject(kTable2, tables.keys, sizeof tables.keys);
}

}  // namespace

ScStatus SCCard_IAS::WriteGlobalSecurityObjects(const SCCardProfile *rules, const std::uint8_t *firstPin,
                                                int firstPinLength, SCPinCreation *firstPinParams,
                                                const std::uint8_t *secondPin, int secondPinLength,
                                                SCPinCreation *secondPinParams)
{
    return writeSecurityObjects(*this, rules, true, firstPin, firstPinLength, firstPinParams, secondPin,
                                secondPinLength, secondPinParams);
}

ScStatus SCCard_IAS::WriteLocalSecurityObjects(const SCCardProfile *rules, const std::uint8_t *firstPin,
                                               int firstPinLength, SCPinCreation *firstPinParams,
                                               const std::uint8_t *secondPin, int secondPinLength,
                                               SCPinCreation *secondPinParams)
{
    return writeSecurityObjects(*this, rules, false, firstPin, firstPinLength, firstPinParams, secondPin,
                                secondPinLength, secondPinParams);
}

ScStatus SCCard_IAS::CreateDhParameters(std::uint8_t keyReference, const std::uint8_t *p97, std::uint32_t length97,
                                        const std::uint8_t *p98, std::uint32_t length98, const std::uint8_t *p99,
                                        std::uint32_t length99, std::uint8_t algorithm, std::uint8_t amByte1,
                                        std::uint8_t amByte2, const std::uint8_t *label, int labelLength,
                                        const std::uint8_t *extraTlv, std::uint32_t extraLength)
{
    const std::uint32_t labelBytes =
        label == nullptr ? 0
        : labelLength == -1 ? static_cast<std::uint32_t>(std::strlen(reinterpret_cast<const char *>(label)))
                            : static_cast<std::uint32_t>(std::max(labelLength, 0));
    if (labelBytes > kMaxLabel)
        return SC_E_BAD_PARAMS;
    const std::uint32_t sdoTag = scIasSdoTag(SC_IAS_SDO_DH_PARAMETERS, keyReference);

    // A0: 80 the larger length of 97 and 98, 84 label, A1 8C 03 83 am1 am2, the extra 85 or A5.
    std::uint8_t headerPart[4 + 2 + kMaxLabel + 7 + 256];
    const std::uint32_t size = std::max(length97, length98);
    const std::uint8_t sizeBytes[2] = {static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)};
    std::size_t at = berEncodeTlv(0x80, sizeBytes, 2, headerPart, sizeof headerPart);
    if (labelBytes != 0)
        at += berEncodeTlv(0x84, label, labelBytes, headerPart + at, sizeof headerPart - at);
    const std::uint8_t access[5] = {0x8C, 0x03, 0x83, amByte1, amByte2};
    at += berEncodeTlv(0xA1, access, sizeof access, headerPart + at, sizeof headerPart - at);
    if (extraTlv != nullptr && extraLength != 0) {
        std::uint32_t tag = 0;
        const std::size_t total = berMeasureTlv20(extraTlv, extraLength, &tag, nullptr, nullptr, nullptr);
        if (total == 0 || total != extraLength || (tag != 0x85 && tag != 0xA5) || extraLength > sizeof headerPart - at)
            return SC_E_BAD_PARAMS;
        std::memcpy(headerPart + at, extraTlv, extraLength);
        at += extraLength;
    }
    SCFileHeader_IAS header;
    std::uint8_t encodedPart[sizeof headerPart + 4];
    const std::size_t partLength = berEncodeTlv(SC_IAS_TAG_SDO_HEADER, headerPart, static_cast<std::uint32_t>(at),
                                                encodedPart, sizeof encodedPart);
    if (partLength == 0 || !header.SetTemplateTag(sdoTag) ||
        !header.SetContent(encodedPart, static_cast<std::uint32_t>(partLength)))
        return SC_E_NO_MEMORY;

    SCCardTransaction transaction(*this, true);
    ScStatus rv = PutSdo(header, 0);
    if (rv != SC_OK)
        return rv;
    const std::uint32_t dataTag = SCFileHeader_IAS::GetSdoDataTag(SC_IAS_SDO_DH_PARAMETERS);
    const struct {
        std::uint32_t tag;
        const std::uint8_t *value;
        std::uint32_t length;
    } components[3] = {{0x97, p97, length97}, {0x98, p98, length98}, {0x99, p99, length99}};
    for (const auto &component : components) {
        if (component.value == nullptr || component.length == 0)
            continue;
        rv = PutSdoComponent(sdoTag, dataTag, component.tag, component.value, component.length, false);
        if (rv != SC_OK)
            return rv;
    }
    if (algorithm != 0xFF)
        rv = PutSdoComponent(sdoTag, dataTag, 0x80, &algorithm, 1, false);
    return rv;
}
