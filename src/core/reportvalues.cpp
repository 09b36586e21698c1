// The typed entries of a processing report: times, octet strings, names,
// CRL and certificate sections.

#include <cstdio>
#include <string>

#include "libasn/asngent.h"
#include "libasn/asnint.h"
#include "libutils/src/hexcodec.h"
#include "libx509/certificate.h"
#include "libx509/crl.h"
#include "libx509/x509time.h"
#include "src/base/dnattrtable.h"
#include "src/core/algutils.h"
#include "src/core/crlscope.h"
#include "src/core/dnutils.h"
#include "src/core/reportelement.h"
#include "src/core/reportstream.h"

namespace {

constexpr const char *kCrlNumberOid = "2.5.29.20";
constexpr int kNameValueLimit = 512;

// Sets the handle's raw flag for one section and clears it at the end,
// also when the section throws.
class RawSection {
public:
    explicit RawSection(bool &raw) : raw_(raw) { raw_ = true; }
    ~RawSection() { raw_ = false; }
    RawSection(const RawSection &) = delete;
    RawSection &operator=(const RawSection &) = delete;

private:
    bool &raw_;
};

const char *crlScopeText(std::int32_t scope) {
    switch (scope) {
    case 0: return "Unieważnienia wszystkich certyfikatów";
    case 1: return "Unieważnienia tylko certyfikatów urzędów";
    case 2: return "Unieważnienia tylko certyfikatów użytkowników";
    default: return nullptr;
    }
}

}  // namespace

template <class Time>
void ReportStream::writeTime(const Time &time) {
    char text[80];
    std::snprintf(text, sizeof text, "%d.%2.2d.%2.2d %2.2d:%2.2d:%2.2d", time.year, time.month, time.day, time.hour,
                  time.minute, time.second);
    writeText(text);
}

void ReportStream::writeHex(ASNoctstr &octets) {
    const std::uint8_t *bytes = octets.length > 0 ? octets.valueData() : nullptr;
    std::int32_t count = bytes ? octets.length : 0;
    while (count > 0 && *bytes == 0) {
        ++bytes;
        --count;
    }
    if (count > 4) {
        std::string text;
        binaryToHexString(bytes, count, nullptr, text);
        appendFragment("HEX: " + text);
        return;
    }
    unsigned long value = 0;
    for (std::int32_t i = 0; i < count; ++i) value = value << 8 | bytes[i];
    char text[48];
    std::snprintf(text, sizeof text, "%lu (HEX: %04lX)", value, value);
    appendFragment(text);
}

void ReportStream::writeName(DistinguishedName &name) {
    const int count = name.getAttributeCount();
    for (int i = 0; i < count; ++i) {
        AttributeValue *attribute = name.getAttribute(i);
        if (!attribute) continue;
        char value[kNameValueLimit + 1] = {};
        int length = kNameValueLimit;
        int letter = 0;
        const int rc = avaValueToText(*attribute, &letter, value, &length, nullptr);
        const bool failed = rc == DN_ERROR || rc == DN_BUFFER_SMALL;
        const char *displayName = letter ? dnAttrDisplayName(letter) : nullptr;
        std::string oidText;
        if (!displayName) attribute->type.toText(oidText);
        std::string element;
        reportElementName(element, displayName ? displayName : oidText.c_str());
        appendFragment("<" + element + ">" + (failed ? "Error encoding DN field string to UTF-8" : value) + "</" +
                       element + ">");
    }
}

void ReportStream::writeCrl(SignedCertRevList &crl) {
    RawSection section(raw_);
    TBSCertRevList &list = crl.tbsCertList;
    insertOpeningTag("ListaCRL");
    insertOpeningTag("Wystawca");
    writeName(list.issuer);
    insertClosingTag("Wystawca");
    insertOpeningTag("Ostatnia aktualizacja (UTC)");
    writeTime(list.thisUpdate);
    insertClosingTag("Ostatnia aktualizacja (UTC)");
    if (list.nextUpdatePresent) {
        insertOpeningTag("Następna aktualizacja (UTC)");
        writeTime(list.nextUpdate);
        insertClosingTag("Następna aktualizacja (UTC)");
    }
    Extensions &extensions = list.crlExtensions.inner;
    insertOpeningTag("Zawartość");
    if (const char *scope = crlScopeText(crlIssuingScope(extensions))) writeText(scope);
    insertClosingTag("Zawartość");
    if (Extension *number = extensions.findByOidText(kCrlNumberOid)) {
        ASNinteger value;
        if (value.readFrom(number->extnValue, 0) > 0) {
            insertOpeningTag("Numer listy");
            writeHex(value);
            insertClosingTag("Numer listy");
        }
    }
    insertClosingTag("ListaCRL");
}

void ReportStream::writeCertificate(SignedCertificate &certificate) {
    RawSection section(raw_);
    TBSCertificate &tbs = certificate.tbsCertificate;
    insertOpeningTag("Certyfikat");
    insertOpeningTag("Wersja");
    appendFragment(std::to_string(tbs.version.inner.toUint64() + 1));
    insertClosingTag("Wersja");
    insertOpeningTag("Numer seryjny");
    writeHex(tbs.serialNumber);
    insertClosingTag("Numer seryjny");
    insertOpeningTag("Identyfikator wyróżniający wystawcy certyfikatu");
    writeName(tbs.issuer);
    insertClosingTag("Identyfikator wyróżniający wystawcy certyfikatu");
    insertOpeningTag("Identyfikator wyróżniający właściciela certyfikatu");
    writeName(tbs.subject);
    insertClosingTag("Identyfikator wyróżniający właściciela certyfikatu");
    insertOpeningTag("Ważny od");
    writeTime(tbs.validity.notBefore);
    insertClosingTag("Ważny od");
    insertOpeningTag("Ważny do");
    writeTime(tbs.validity.notAfter);
    insertClosingTag("Ważny do");
    std::string algorithm;
    if (getSignatureAlgorithmName(algorithm, certificate.signatureAlgorithm, true) && !algorithm.empty()) {
        insertOpeningTag("Algorytm podpisu");
        appendFragment(algorithm);
        insertClosingTag("Algorytm podpisu");
    }
    insertClosingTag("Certyfikat");
}

ReportStream ReportStream::operator<<(const ASNgenTime &time) {
    writeTime(time);
    return derived();
}

ReportStream ReportStream::operator<<(const X509time &time) {
    writeTime(time);
    return derived();
}

ReportStream ReportStream::operator<<(ASNoctstr &octets) {
    writeHex(octets);
    return derived();
}

ReportStream ReportStream::operator<<(DistinguishedName &name) {
    writeName(name);
    return derived();
}

ReportStream ReportStream::operator<<(SignedCertRevList &crl) {
    writeCrl(crl);
    return derived();
}

ReportStream ReportStream::operator<<(SignedCertificate &certificate) {
    writeCertificate(certificate);
    return derived();
}
