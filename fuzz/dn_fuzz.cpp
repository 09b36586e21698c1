// Distinguished names from outside: DER read every way the library offers,
// then the text forms, normalisation and comparison a verifier runs; and
// name texts parsed with the flag words the suite uses, written as DER and
// as text again.

#include <cstring>
#include <stdexcept>
#include <string>

#include "fuzz_support.h"
#include "libx509/dn.h"

namespace {

using fuzz::Bytes;

// Text forms: RFC 4514, RFC 2253 without escaping of high octets, the
// one-line form, the slash form, the display form with labels.
constexpr int kTextFlags[] = {
    DistinguishedName::RFC4514_TEXT, static_cast<int>(0x9C500C35u), 0x550D70, 0x300001,
    static_cast<int>(0x80000002u | 0x80000u | 0x10000u), 0x4000000F,
};

// Parse flags: comma form, comma form with multi-valued RDNs, slash form
// with multi-valued RDNs, the XML form.
constexpr int kParseFlags[] = {0x800, 0x800 | 0x20000, 0x20010001 | 0x20000, static_cast<int>(0xA042182Fu)};

void writeTexts(DistinguishedName &name) {
    for (const int flags : kTextFlags) {
        const std::string text = name.toString(flags);
        const int needed = name.toText(nullptr, 0, true, flags);
        FUZZ_CHECK(needed >= 0);
    }
}

void inspect(ASNobject &object) {
    auto &name = dynamic_cast<DistinguishedName &>(object);
    try {
        writeTexts(name);
    } catch (const std::runtime_error &e) {
        // A type identifier whose first subidentifier is not minimal and
        // below 40 x its first arc has no text form.
        FUZZ_CHECK(std::strncmp(e.what(), "Niepoprawny OID ", 16) == 0);
    }
    name.getAttributeCount();
    DistinguishedName copy;
    copy = name;
    FUZZ_CHECK(copy == name);
    copy.normalize();
    copy.reverse();
}

void checkText(const Bytes &input, int flags) {
    DistinguishedName name;
    if (!name.parseText(reinterpret_cast<const char *>(input.data()), static_cast<int>(input.size()), flags)) return;
    const Bytes der = fuzz::encodeChecked(name);
    DistinguishedName again;
    FUZZ_CHECK(again.readFrom(der, 0) == static_cast<int>(der.size()));
    FUZZ_CHECK(again == name);
    inspect(name);
}

}  // namespace

// The last octet chooses: bit 4 set, the rest is a name text parsed with the
// flag word of bits 5-6; otherwise DER read in the mode of bits 0-3.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1) return 0;
    const Bytes input(data, data + size - 1);
    const std::uint8_t mode = data[size - 1];
    if (mode & 0x10) {
        checkText(input, kParseFlags[(mode >> 5) & 0x03]);
        return 0;
    }
    fuzz::checkWholeRead([] { return std::make_unique<DistinguishedName>(); }, input, fuzz::readModeOf(mode), inspect);
    return 0;
}
