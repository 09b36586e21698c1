// Object identifiers from outside: dotted text (any separator set) and DER
// content octets. Text that parses must encode minimally and print back to
// text that parses to the same octets; octets that read as an OBJECT
// IDENTIFIER must print, or fail only in the ways the type documents.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "fuzz_support.h"
#include "libasn/asnobjid.h"

namespace {

using fuzz::Bytes;

bool isMinimal(const Bytes &octets) {
    bool subidentifierStart = true;
    for (std::uint8_t octet : octets) {
        if (subidentifierStart && octet == 0x80) return false;
        subidentifierStart = (octet & 0x80) == 0;
    }
    return subidentifierStart;
}

// The DER element of `octets` reads back as an identifier with those octets.
void checkDerRoundTrip(const Bytes &octets, const std::string &text, const char *separators) {
    ASNobjectId id;
    FUZZ_CHECK(id.set(text.c_str(), separators) == 1);
    Bytes der = fuzz::encodeChecked(id);
    ASNobjectId back;
    FUZZ_CHECK(back.readFrom(der, 0) == static_cast<int>(der.size()));
    FUZZ_CHECK(back == id);
    FUZZ_CHECK(back.getLength() == static_cast<int>(octets.size()));
    FUZZ_CHECK(std::memcmp(back.getContents(), octets.data(), octets.size()) == 0);
}

void checkText(const std::string &text, const char *separators) {
    const Bytes octets = ASNobjectId::parseOidText(text.c_str(), separators);
    ASNobjectId id;
    const int set = id.set(text.c_str(), separators);
    FUZZ_CHECK(set == (octets.empty() ? 0 : 1));
    if (octets.empty()) {
        FUZZ_CHECK(id.getLength() == 0);
        return;
    }
    FUZZ_CHECK(isMinimal(octets));

    const std::string printed = ASNobjectId::formatOidText(octets.data(), static_cast<int>(octets.size()), separators);
    FUZZ_CHECK(ASNobjectId::parseOidText(printed.c_str(), separators) == octets);
    std::string viaObject;
    FUZZ_CHECK(id.toText(viaObject, separators));
    FUZZ_CHECK(viaObject == printed);

    const int needed = static_cast<int>(printed.size()) + 1;
    std::string buffer(printed.size() + 1, '\x7f');
    FUZZ_CHECK(id.toText(buffer.data(), needed - 1, true, separators) == -needed);
    FUZZ_CHECK(buffer == std::string(printed.size() + 1, '\x7f'));
    FUZZ_CHECK(id.toText(buffer.data(), needed, true, separators) == needed);
    FUZZ_CHECK(std::strcmp(buffer.c_str(), printed.c_str()) == 0);

    checkDerRoundTrip(octets, text, separators);
}

void checkOctets(const Bytes &octets) {
    const int length = static_cast<int>(octets.size());
    std::string printed;
    try {
        printed = ASNobjectId::formatOidText(octets.data(), length, nullptr);
    } catch (const std::runtime_error &) {
        // Octets that end inside a subidentifier, or a non-minimal first
        // subidentifier below 40 times its first arc.
        FUZZ_CHECK(!octets.empty() && ((octets.back() & 0x80) || octets[0] == 0x80));
        return;
    }
    FUZZ_CHECK(octets.empty() || !(octets.back() & 0x80));

    // The DER element reads as an identifier exactly when it has contents.
    Bytes der{TAG_OBJECT_ID};
    std::uint8_t lengthOctets[8];
    const int lengthCount = ASNobject::encodeLength(lengthOctets, length);
    der.insert(der.end(), lengthOctets, lengthOctets + lengthCount);
    der.insert(der.end(), octets.begin(), octets.end());
    for (std::uint8_t readFlags : {std::uint8_t{0}, std::uint8_t{ASN_FLAG_CONST}}) {
        ASNobjectId id;
        const int r = id.readFrom(der, readFlags);
        FUZZ_CHECK(r == (octets.empty() ? 0 : static_cast<int>(der.size())));
        if (r <= 0) continue;
        std::string viaObject;
        id.toText(viaObject);
        FUZZ_CHECK(viaObject == printed);
        FUZZ_CHECK(fuzz::encodeChecked(id) == der);
    }
    if (octets.empty()) return;

    const Bytes reparsed = ASNobjectId::parseOidText(printed.c_str());
    FUZZ_CHECK(!reparsed.empty());
    if (isMinimal(octets))
        FUZZ_CHECK(reparsed == octets);
    else
        FUZZ_CHECK(ASNobjectId::formatOidText(reparsed.data(), static_cast<int>(reparsed.size())) == printed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    switch (input.ConsumeIntegralInRange<int>(0, 2)) {
    case 0:
        checkText(input.ConsumeRemainingBytesAsString(), nullptr);
        break;
    case 1: {
        // A separator set of its own; digits cannot separate arcs.
        std::string separators = input.ConsumeRandomLengthString(4);
        std::erase_if(separators, [](char c) { return c == '\0' || (c >= '0' && c <= '9'); });
        checkText(input.ConsumeRemainingBytesAsString(), separators.c_str());
        break;
    }
    default:
        checkOctets(input.ConsumeRemainingBytes<std::uint8_t>());
        break;
    }
    return 0;
}
