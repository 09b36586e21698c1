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
// The value buffer in appendNameElements is one char longer than this and starts zeroed, which
// leaves room for a closing zero after 512 chars.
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
    // A reference to the handle's own flag, so the section object must not outlive the handle.
    bool &raw_;
};

// Null for a scope outside 0 to 2; writeCrl then leaves its "Zawartość" element empty instead of
// dropping it.
const char *crlScopeText(std::int32_t scope) {
    switch (scope) {
    case 0: return "Unieważnienia wszystkich certyfikatów";
    case 1: return "Unieważnienia tylko certyfikatów urzędów";
    case 2: return "Unieważnienia tylko certyfikatów użytkowników";
    default: return nullptr;
    }
}

}  // namespace

namespace {

// "2024.03.07 09:05:01"
template <class Time>
std::string timeText(const Time &time) {
    char text[80];
    // The precision pads each field after the year to two digits, so March is "03"; the year is
    // printed as it is.
    std::snprintf(text, sizeof text, "%d.%2.2d.%2.2d %2.2d:%2.2d:%2.2d", time.year, time.month, time.day, time.hour,
                  time.minute, time.second);
    return text;
}

// The text of ReportStream::writeHex.
std::string hexText(ASNoctstr &octets) {
    // An empty string yields a null pointer and a count of 0, so the loops below read nothing and
    // the result is "0 (HEX: 0000)".
    const std::uint8_t *bytes = octets.length > 0 ? octets.valueData() : nullptr;
    std::int32_t count = bytes ? octets.length : 0;
    while (count > 0 && *bytes == 0) {
        ++bytes;
        --count;
    }
    // The choice is made after the zeros are dropped: 00 01 02 03 04 has four octets left and is
    // printed as a number, while 01 02 03 04 05 becomes "HEX: " and its digits.
    if (count > 4) {
        std::string text;
        binaryToHexString(bytes, count, nullptr, text);
        return "HEX: " + text;
    }
    // At most four octets reach this point, so the value fits even a 32-bit unsigned long. Octets
    // 01 02 give 1 << 8 | 2 = 258, printed as "258 (HEX: 0102)".
    unsigned long value = 0;
    for (std::int32_t i = 0; i < count; ++i) value = value << 8 | bytes[i];
    char text[48];
    std::snprintf(text, sizeof text, "%lu (HEX: %04lX)", value, value);
    return text;
}

// Appends the elements of ReportStream::writeName to `out`.
void appendNameElements(DistinguishedName &name, std::string &out) {
    const int count = name.getAttributeCount();
    for (int i = 0; i < count; ++i) {
        AttributeValue *attribute = name.getAttribute(i);
        if (!attribute) continue;
        char value[kNameValueLimit + 1] = {};
        int length = kNameValueLimit;
        // Stays 0 unless the conversion reports a letter; 0 sends the element name to the dotted
        // OID below.
        int letter = 0;
        const int rc = avaValueToText(*attribute, &letter, value, &length, nullptr);
        // A failed conversion still produces an element, with a fixed message in place of the
        // value, so the attribute does not vanish from the report.
        const bool failed = rc == DN_ERROR || rc == DN_BUFFER_SMALL;
        const char *displayName = letter ? dnAttrDisplayName(letter) : nullptr;
        std::string oidText;
        // The OID is also the fallback for a letter that has no display name.
        if (!displayName) attribute->type.toText(oidText);
        std::string element;
        reportElementName(element, displayName ? displayName : oidText.c_str());
        out += '<';
        out += element;
        out += '>';
        out += failed ? "Error encoding DN field string to UTF-8" : value;
        out += "</";
        out += element;
        out += '>';
    }
}

// The opening and closing tags of a fixed caption, formed once.
class CaptionTags {
public:
    // Keeps both finished tags, so reportElementName runs once per caption. wrap suits a value
    // that is already a string; open and close are for content appended straight to the output.
    explicit CaptionTags(const char *caption) {
        std::string name;
        reportElementName(name, caption);
        open_ = "<" + name + ">";
        close_ = "</" + name + ">";
    }
    // Appends the element of `content` to `out`.
    void wrap(std::string &out, const std::string &content) const {
        out += open_;
        out += content;
        out += close_;
    }
    const std::string &open() const { return open_; }
    const std::string &close() const { return close_; }

private:
    std::string open_;
    std::string close_;
};

}  // namespace

// The header only declares this template, so it can be instantiated implicitly only where this
// definition is visible; the CRL section and both time operators rely on that.
template <class Time>
void ReportStream::writeTime(const Time &time) {
    writeText(timeText(time).c_str());
}

void ReportStream::writeHex(ASNoctstr &octets) { appendFragment(hexText(octets)); }

void ReportStream::writeName(DistinguishedName &name) {
    std::string elements;
    appendNameElements(name, elements);
    // A name without attributes adds no fragment at all, whereas writeHex always adds one because
    // its text is never empty.
    if (!elements.empty()) appendFragment(elements);
}

void ReportStream::writeCrl(SignedCertRevList &crl) {
    // Must come before the first writeText: the times and the scope text already sit in named
    // elements, and without the raw flag they would also be wrapped in <I>.
    RawSection section(raw_);
    TBSCertRevList &list = crl.tbsCertList;
    insertOpeningTag("ListaCRL");
    insertOpeningTag("Wystawca");
    writeName(list.issuer);
    insertClosingTag("Wystawca");
    insertOpeningTag("Ostatnia aktualizacja (UTC)");
    writeTime(list.thisUpdate);
    insertClosingTag("Ostatnia aktualizacja (UTC)");
    // nextUpdate is optional in a CRL, so its element appears only when the field is present.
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
        // The extension value holds an encoded INTEGER. It is decoded first, and the element is
        // written only if that succeeds; number 4096 then reads "4096 (HEX: 1000)".
        if (value.readFrom(number->extnValue, 0) > 0) {
            insertOpeningTag("Numer listy");
            writeHex(value);
            insertClosingTag("Numer listy");
        }
    }
    insertClosingTag("ListaCRL");
}

void ReportStream::writeCertificate(SignedCertificate &certificate) {
    // The tags are static, so the first certificate forms them and later ones reuse them.
    static const CaptionTags certificateTags("Certyfikat");
    static const CaptionTags versionTags("Wersja");
    static const CaptionTags serialTags("Numer seryjny");
    static const CaptionTags issuerTags("Identyfikator wyróżniający wystawcy certyfikatu");
    static const CaptionTags subjectTags("Identyfikator wyróżniający właściciela certyfikatu");
    static const CaptionTags notBeforeTags("Ważny od");
    static const CaptionTags notAfterTags("Ważny do");
    static const CaptionTags algorithmTags("Algorytm podpisu");
    RawSection section(raw_);
    // One fragment of the whole section (the times are never blank).
    TBSCertificate &tbs = certificate.tbsCertificate;
    std::string text = certificateTags.open();
    // X.509 encodes the version counting from zero, so an encoded 2 is shown as 3.
    versionTags.wrap(text, std::to_string(tbs.version.inner.toUint64() + 1));
    serialTags.wrap(text, hexText(tbs.serialNumber));
    text += issuerTags.open();
    appendNameElements(tbs.issuer, text);
    text += issuerTags.close();
    text += subjectTags.open();
    appendNameElements(tbs.subject, text);
    text += subjectTags.close();
    notBeforeTags.wrap(text, timeText(tbs.validity.notBefore));
    notAfterTags.wrap(text, timeText(tbs.validity.notAfter));
    std::string algorithm;
    // The element is left out when no algorithm name is obtained or the name is empty. The last
    // argument asks for the detailed form, which can add RSA-PSS parameters.
    if (getSignatureAlgorithmName(algorithm, certificate.signatureAlgorithm, true) && !algorithm.empty())
        algorithmTags.wrap(text, algorithm);
    text += certificateTags.close();
    appendFragment(text);
}

// Like the operators below, it writes through this handle and returns a new non-raw handle of the
// root, so the next value in a chain goes through a different handle. The class cannot be copied;
// the result is built in place.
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
