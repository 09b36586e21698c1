#include "src/TokenDesk/certstores.h"

#include "certstore/certstore.h"
#include "certstore/usercertstore.h"
#include "libutils/src/sysstore.h"

#include <cstring>
#include <exception>

namespace {

bool SameStoreName(const CString &a, const CString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

std::vector<CString> SplitStoreNames(const CString &storeNames)
{
    std::vector<CString> names;
    CString current;
    for (const QChar c : storeNames) {
        if (c == u';' || c == u',' || c == u'/' || c == u'|') {
            if (!current.isEmpty())
                names.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        names.push_back(current);
    if (names.empty() && storeNames.trimmed().isEmpty()) {
        for (const std::string &name : orvalis::platform::systemCertStoreNames())
            names.push_back(CStringFromUtf8(name.c_str(), -1));
    }
    return names;
}

CString FindCertificateInStores(const std::uint8_t *der, std::size_t length, const CString &storeNames,
                                std::uint32_t flags, const CString &after, StoredCertificate *found)
{
    if (!der || length == 0)
        return EmptyCString();
    const std::uint32_t location =
        (flags & kCertStoreLocationMask) ? (flags & kCertStoreLocationMask) : kCertStoreCurrentUser;
    bool skipping = !after.isEmpty();
    for (const CString &name : SplitStoreNames(storeNames)) {
        if (skipping) {
            if (SameStoreName(name, after))
                skipping = false;
            continue;
        }
        std::vector<orvalis::platform::CertStoreFile> files;
        // A store that cannot be opened is passed over.
        std::string storeName;
        try {
            storeName = CStringToUtf8(name);
        } catch (const std::exception &) {
            continue;
        }
        if (!orvalis::platform::readCertStoreFiles(storeName, files))
            continue;
        for (const auto &file : files) {
            for (const auto &certificate : certificatesOfStoreFile(file.content)) {
                if (certificate.size() != length || std::memcmp(certificate.data(), der, length) != 0)
                    continue;
                if (found) {
                    orvalis::platform::CertProperties properties;
                    orvalis::platform::readCertProperties(file.path, properties);
                    *found = StoredCertificate{};
                    found->storeName = name;
                    found->location = location;
                    found->der = certificate;
                    found->friendlyName = CStringFromUtf8(properties.friendlyName.c_str(), -1);
                    found->description = CStringFromUtf8(properties.description.c_str(), -1);
                    found->hasKeyProvInfo = properties.hasKeyLink;
                    found->providerName = CStringFromUtf8(properties.keyLink.providerName.c_str(), -1);
                    found->containerName = CStringFromUtf8(properties.keyLink.containerName.c_str(), -1);
                    found->keySpec = properties.keyLink.keySpec;
                    found->providerType = properties.keyLink.providerType;
                }
                return name;
            }
        }
    }
    return EmptyCString();
}

CString GetStoreDisplayName(const CString &name)
{
    static const struct {
        const char16_t *name;
        const char *display;
    } kNames[] = {
        {u"MY", "Osobisty"},
        {u"addressBook", "Inne osoby"},
        {u"root", "Zaufane główne urzędy certyfikacji"},
        {u"ca", "Pośrednie urzędy certyfikacji"},
        {u"disallowed", "Certyfikaty niezaufane"},
        {u"authroot", "Główne urzędy certyfikacji"},
        {u"trustedpublisher", "Zaufani wydawcy"},
        {u"spc", "Zaufani wydawcy"},
        {u"trustedpeople", "Zaufane osoby"},
        {u"trust", "Zaufane przedsiębiorstwa"},
        {u"request", "Żądanie zarejestrowania certyfikatu"},
    };
    for (const auto &entry : kNames) {
        if (SameStoreName(name, QString::fromUtf16(entry.name)))
            return CStringFromUtf8(entry.display, -1);
    }
    return name;
}

CString GetCertificateTextProperty(const StoredCertificate &certificate, std::uint32_t propertyId)
{
    if (propertyId == kCertFriendlyNamePropId)
        return certificate.friendlyName;
    if (propertyId == kCertDescriptionPropId)
        return certificate.description;
    return EmptyCString();
}

bool GetCertificateKeyProvInfo(const StoredCertificate &certificate, CString &provider, CString &container,
                               std::uint32_t &keySpec, std::uint32_t &providerType)
{
    if (!certificate.hasKeyProvInfo)
        return false;
    provider = certificate.providerName;
    container = certificate.containerName;
    keySpec = certificate.keySpec;
    providerType = certificate.providerType;
    return true;
}
