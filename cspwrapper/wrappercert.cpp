// Certificate lines of the wrapper log.

#include <cstdio>
#include <ctime>
#include <string>

#include "certstore/opencertstore.h"
#include "cspwrapper/cspconstants.h"
#include "cspwrapper/wrapperlog.h"
#include "libutils/src/sysstore.h"
#include "libx509/certificate.h"

namespace cspwrapper {

namespace {

// Names as CryptoAPI's X.500 name strings give them: most specific part
// first (also within a multi-valued part), parts separated by ", ", the
// values of one part by " + ", quoted as CryptoAPI quotes them; values only,
// or with CryptoAPI's keywords (detailed).
constexpr int kNameReversed = static_cast<int>(0x80000000u);
constexpr int kCommaBlank = 0x140000;
constexpr int kPlusBlank = 0x440000;

std::string nameText(DistinguishedName &name, bool detailed) {
    try {
        return name.toString(kNameReversed | kCommaBlank | kPlusBlank | ATTR_TEXT_QUOTE_DOUBLED |
                             (detailed ? ATTR_STYLE_X500 : ATTR_STYLE_NONE));
    } catch (const std::exception &) {
        return "<?}";
    }
}

std::string utcText(const X509time &time, bool withBlankHour) {
    const std::time_t seconds = static_cast<std::time_t>(time.toTimeT(true));
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, withBlankHour ? "%04d-%02d-%02d, %2d:%02d:%02d" : "%04d-%02d-%02d, %d:%02d:%02d",
                  utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

}  // namespace

bool describeCertificate(std::uint32_t kind, const char *function, const char *label,
                         const CertificateContext &context) {
    if (!WrapperLog::isEnabled(kind)) return false;
    const bool detailed = (kind & 0xFF) >= 5;
    SignedCertificate certificate;
    const bool decoded = !context.encoded.empty() && context.encoded.size() < 0x7FFFFFFF &&
                         certificate.readFrom(context.encoded.data(), static_cast<int>(context.encoded.size()), 0) > 0;
    std::string text = label ? label : "";
    text += "Issued by: ";
    text += decoded ? nameText(certificate.tbsCertificate.issuer, detailed) : "<?}";
    text += ", Subject: ";
    text += decoded ? nameText(certificate.tbsCertificate.subject, detailed) : "<?}";
    if (decoded) {
        text += ", Serial number: 0x";
        // Least significant byte first, as CryptoAPI keeps it.
        std::string hex;
        certificate.tbsCertificate.serialNumber.getHex(hex, false);
        if (hex.size() % 2 != 0) hex.clear();  // no value octets
        for (std::size_t i = hex.size(); i >= 2; i -= 2) text += hex.substr(i - 2, 2);
        text += ", valid from " + utcText(certificate.tbsCertificate.validity.notBefore, false) + " to " +
                utcText(certificate.tbsCertificate.validity.notAfter, false);
    } else {
        text += ", Serial number and validity: <?}";
    }
    if (context.keyProvInfo) {
        const auto &link = *context.keyProvInfo;
        text += ", CSP: provider: " + link.providerName + ", container: " + link.containerName +
                ", keytype: " + describeAlgId(link.keySpec);
        if (detailed) {
            char more[160];
            std::snprintf(more, sizeof more, " (%d), provtype: %s (%d), flags: 0x%08x", static_cast<int>(link.keySpec),
                          describeProvType(link.providerType).c_str(), static_cast<int>(link.providerType),
                          static_cast<unsigned>(link.flags));
            text += more;
        }
    }
    if (!detailed) return WrapperLog::message(kind, function, "%s", text.c_str());
    if (context.dateStamp) {
        X509time stamp;
        stamp.setSeconds(*context.dateStamp, true);
        text += ", Date added to store: " + utcText(stamp, true);
    }
    text += ", Encoded certificate: ";
    return WrapperLog::data(kind, function, text.c_str(), context.encoded.data(),
                            static_cast<std::uint32_t>(context.encoded.size()));
}

bool WrapperLog::certificate(std::uint32_t kind, const char *function, const char *label, const void *encoded,
                             std::uint32_t length) {
    if (!isEnabled(kind)) return false;
    SignedCertificate probe;
    if (!encoded || length == 0 || length > 0x7FFFFFFF ||
        probe.readFrom(static_cast<const std::uint8_t *>(encoded), static_cast<int>(length), 0) <= 0)
        return data(kind, function, label, encoded, length);
    CertificateContext context;
    const auto *bytes = static_cast<const std::uint8_t *>(encoded);
    context.encoded.assign(bytes, bytes + length);
    return describeCertificate(kind, function, label, context);
}

std::vector<CertificateContext> certificatesInStore(const void *store) {
    std::vector<CertificateContext> certificates;
    const auto *open = orvalis::platform::OpenCertStore::fromHandle(store);
    if (open == nullptr) return certificates;
    for (const auto &file : open->files()) {
        std::vector<std::vector<std::uint8_t>> found = certificatesOfStoreFile(file.content);
        orvalis::platform::CertProperties properties;
        const bool linked = found.size() == 1 && orvalis::platform::readCertProperties(file.path, properties) == 0 &&
                            properties.hasKeyLink;
        for (auto &encoded : found) {
            CertificateContext context;
            context.encoded = std::move(encoded);
            if (linked) context.keyProvInfo = properties.keyLink;
            certificates.push_back(std::move(context));
        }
    }
    return certificates;
}

int countCertificatesInStore(const void *store) { return static_cast<int>(certificatesInStore(store).size()); }

}  // namespace cspwrapper
