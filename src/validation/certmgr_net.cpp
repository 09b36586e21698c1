#include <stdexcept>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "libasn/asnoids.h"
#include "src/core/urlprotocol.h"
#include "src/validation/certmgr.h"
#include "src/validation/certmgr_log.h"
#include "src/validation/validationcontext.h"

namespace {

constexpr int kUniformResourceIdentifier = 6;

// The protocol of `url`, 0 when the network manager cannot classify it.
int urlProtocol(const std::string &url) {
    try {
        return parseUrlProtocol(url);
    } catch (const std::runtime_error &) {
        return 0;
    }
}

}  // namespace

bool CertificateManager::readURLFromAuthorityInformationAccess(AuthorityInfoAccess &aia,
                                                               std::vector<std::string> &urls,
                                                               const ASNobjectId &accessMethod) {
    certmgrlog::trace("Run CertificateManager::readURLFromAuthorityInformationAccess");
    bool appended = false;
    for (ListPosition pos = aia.GetHeadPosition(); pos;) {
        AccessDescription *description = aia.GetNext(pos);
        if (!(description->accessMethod == accessMethod)) continue;
        if (description->accessLocation.chosenIndex() != kUniformResourceIdentifier) continue;
        ASNoctstr &uri = description->accessLocation.uniformResourceIdentifier;
        std::string text(reinterpret_cast<const char *>(uri.valueData()), static_cast<std::size_t>(uri.length));
        certmgrlog::debug("CertificateManager::readURLFromAuthorityInformationAccess add Uri: " + text);
        urls.push_back(std::move(text));
        appended = true;
    }
    if (appended)
        certmgrlog::debug("CertificateManager::readURLFromAuthorityInformationAccess return true.");
    else
        certmgrlog::warning("CertificateManager::readURLFromAuthorityInformationAccess return false.");
    return appended;
}

bool CertificateManager::netGetCerts(AuthorityInfoAccess &aia, CertificateList &certificates) {
    certmgrlog::info("Run CertificateManager::netGetCerts");
    if (ctx->intOption(ORVOPT_NO_NET)) {
        certmgrlog::warning("CertificateManager::netGetCerts. The network is off. NetGetCerts return false.");
        return false;
    }
    std::vector<std::string> urls;
    if (!readURLFromAuthorityInformationAccess(aia, urls, oids::id_ad_caIssuers)) {
        certmgrlog::warning("CertificateManager::netGetCerts return false.");
        return false;
    }
    certificates.Clear();
    for (const std::string &url : urls) {
        certmgrlog::info("CertificateManager::netGetCerts url: " + url);
        const int protocol = urlProtocol(url);
        if (protocol != kUrlHttp && protocol != kUrlHttps) continue;
        if (++aiaDownloads > kMaxAiaDownloads) break;
        std::vector<std::uint8_t> body;
        if (ctx->httpGet(url, body) != 0 || body.empty()) continue;
        auto certificate = std::make_unique<SignedCertificate>();
        if (certificate->readFrom(body, 0) != static_cast<int>(body.size())) continue;
        int selfIssuedCa = 0;
        if (ctx->isSelfIssuedCa(certificate.get(), &selfIssuedCa) != 0 || selfIssuedCa) continue;
        if (!certificates.AddTail(certificate.get())) throw std::bad_alloc();
        certificate.release();
    }
    if (certificates.GetCount() == 0) {
        certmgrlog::warning("CertificateManager::netGetCerts return false.");
        return false;
    }
    certmgrlog::info("CertificateManager::netGetCerts return: " + std::to_string(certificates.GetCount()) +
                     " certificates.");
    return true;
}
