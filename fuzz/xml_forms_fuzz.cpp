// The engine's text forms from outside: name strings of XML signatures and
// server settings, xs:dateTime values, decimal serial numbers, names in DER
// shown as display texts, and e-mail wildcard patterns.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "libasn/asnint.h"
#include "libx509/dn.h"
#include "src/base/orvexception.h"
#include "src/core/conv_xml.h"
#include "src/core/dnutils.h"

namespace {

void nameText(const std::string &text) {
    DistinguishedName name;
    try {
        stringToDistinguishedName(text, name);
    } catch (const OrvApiException &) {
        // A refused text must leave the name empty, with no parts read before the error.
        FUZZ_CHECK(name.GetCount() == 0);
        return;
    }
    std::string written;
    // This stands outside the try block: a name that was read from text must also be writable, and
    // an exception here ends the run as a failure.
    distinguishedNameToString(&name, written);
    dnToString(name, false, true, ';');
}

void timeText(const std::string &text) {
    int y, mo, d, h, mi, s;
    try {
        parseXmlDateTime(text, y, mo, d, h, mi, s);
    } catch (const OrvApiException &) {
        return;
    }
    // The day is checked against 31 only, not against the length of the month.
    FUZZ_CHECK(mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && h >= 0 && h <= 23 && mi >= 0 && mi <= 59);
    // Seconds up to 61 leave room for leap seconds, as in the C library's struct tm.
    FUZZ_CHECK(s >= 0 && s <= 61);
}

void decimalText(const std::string &text) {
    ASNinteger integer;
    try {
        decimalToInteger(text, integer);
    } catch (const OrvApiException &) {
        return;
    }
    std::string back;
    integerToDecimal(&integer, back);
    // Leading zeros do not survive the round trip: "007" comes back as "7", and "000", where no
    // other digit is found, as "0".
    const std::size_t first = text.find_first_not_of('0');
    FUZZ_CHECK(back == (first == std::string::npos ? "0" : text.substr(first)));
}

void derName(const std::uint8_t *data, std::size_t size) {
    DistinguishedName name;
    if (name.readFrom(data, static_cast<int>(size), 0) <= 0) return;
    int needed = 0;
    // The null buffer makes this a measuring call. The size it reports counts the terminating
    // zero, so a text of 4 characters needs 5.
    const int r = dnToText(name, nullptr, &needed, false, false, ';');
    const std::string text = dnToString(name, false, false, ';');
    if (r == DN_OK || r == DN_HEX_USED || r == DN_UNKNOWN_TYPE) FUZZ_CHECK(needed == static_cast<int>(text.size()) + 1);
    // Unlike in nameText, a refusal is accepted here, since a name from arbitrary DER may have no
    // string form.
    try {
        std::string written;
        distinguishedNameToString(&name, written);
    } catch (const OrvApiException &) {
    }
}

}  // namespace

// The first octet chooses the form; the rest is the input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    switch (data[0] % 5) {
        case 0: nameText(text); break;
        case 1: timeText(text); break;
        case 2: decimalText(text); break;
        case 3: derName(data + 1, size - 1); break;
        default: {
            const std::size_t split = text.find('\0');
            // The first zero byte parts the two arguments: "a*", zero, "abc" calls the matcher
            // with "a*" and "abc". Input without a zero byte is skipped.
            if (split != std::string::npos)
                wildcardMatchEx(text.substr(0, split).c_str(), text.c_str() + split + 1);
            break;
        }
    }
    return 0;
}
