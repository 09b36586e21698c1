/*
 * Reads, writes and copies a single certificate extension, and finds one in a list by its dotted
 * identifier. The critical flag is optional in the encoding, so reading inspects the element after
 * the identifier to decide whether it is the flag or already the value. Writing, measuring and
 * hashing leave the flag out when it is FALSE, and all three must make that choice alike for the
 * lengths to fit.
 */
#include <new>

#include "libx509/certificate.h"
#include "libx509/extmembers.h"

namespace {

constexpr std::uint8_t TAG_BOOLEAN = 0x01;

// FALSE by reading its encoding, which also drops a kept encoding of an
// earlier read.
void setFalse(ASNbool &value) {
    // Tag 0x01, length 1, value 0.
    static const std::uint8_t encodedFalse[3] = {TAG_BOOLEAN, 1, 0};
    // Assignment between extensions carries the source's tag over, so the usual one is put back
    // first.
    value.tag = TAG_BOOLEAN;
    value.readFrom(encodedFalse, sizeof encodedFalse, 0);
}

}  // namespace

// ---------------------------------------------------------------- Extension

Extension::Extension() : ASNsequenceF(0) { critical.set(false); }

Extension::Extension(const Extension &other) : Extension() { *this = other; }

Extension &Extension::operator=(const Extension &other) {
    if (&other == this) return *this;
    auto &source = const_cast<Extension &>(other);
    extnID = source.extnID;
    critical.copyFrom(source.critical);
    critical.tag = source.critical.tag;
    extnValue.copyFrom(source.extnValue);
    extnValue.tag = source.extnValue.tag;
    return *this;
}

void Extension::clear() {
    extnID.clear();
    setFalse(critical);
    extnValue.clear();
    extnValue.tag = TAG_OCTET_STRING;
}

int Extension::read_contents(GenericFile &in, int n) {
    // Without this, an extension that omits critical would keep the flag from an earlier read.
    clear();
    const auto memberFlags = static_cast<std::uint8_t>(flags);
    const int idLength = extnID.read(in, n, memberFlags);
    if (idLength <= 0) return idLength;
    // An identifier that fills the body leaves no room for the mandatory value.
    if (idLength >= n) return 0;
    ASNany element;
    const int elementLength = extmembers::readElement(in, n - idLength, element);
    if (elementLength <= 0) return elementLength;
    int consumed = idLength + elementLength;
    // Tag 0x01 gives 1 here and selects critical; an OCTET STRING, 0x04, gives 4 and is taken as
    // the value itself.
    if ((element.tag & 0x1F) == TAG_BOOLEAN) {
        const int r = extmembers::takeElement(critical, element);
        if (r != 1) return r;
        // The flag may not come last, as the value still has to follow.
        if (consumed >= n) return 0;
        const int valueLength = extnValue.read(in, n - consumed, memberFlags);
        if (valueLength <= 0) return valueLength;
        consumed += valueLength;
    } else {
        const int r = extmembers::takeElement(extnValue, element);
        if (r != 1) return r;
    }
    return consumed == n ? 1 : 0;
}

int Extension::write_contents(GenericFile &out) {
    // An explicit FALSE in the input is therefore not reproduced from the members.
    return extmembers::write(out, {&extnID, isCritical() ? &critical : nullptr, &extnValue});
}

int Extension::lenOfBody() { return extmembers::length({&extnID, isCritical() ? &critical : nullptr, &extnValue}); }

void Extension::hashContents(LaHash *hash) {
    extmembers::hash(hash, {&extnID, isCritical() ? &critical : nullptr, &extnValue});
}

// ---------------------------------------------------------------- Extensions

Extension *Extensions::findByOidText(const char *oidText) {
    // A null text finds nothing, just like a text that does not parse.
    if (!oidText) return nullptr;
    ASNobjectId oid;
    if (oid.set(oidText) <= 0) return nullptr;
    return findExtensionByOid(*this, oid);
}
