/*
 * Reads the trusted roots from the system store and hands out one shared list of them. The first
 * call of systemTrustList fills the list under the mutex; later calls return the same object
 * without reading the store again.
 */
#include <memory>
#include <mutex>
#include <new>

#include "libutils/src/sysstore.h"
#include "src/validation/certmgr.h"
#include "src/validation/certmgr_log.h"

namespace {

// Kind of the system roots in a trust list.
constexpr std::uint32_t kSystemRoot = 4;

struct SystemTrust {
    std::mutex mutex;
    bool loaded = false;
    ASNsequenceList<SignedCertificateWithDesc> list;
};

SystemTrust &systemTrust() {
    static SystemTrust trust;
    return trust;
}

}  // namespace

void CertificateManager::loadSystemCertificates(ASNsequenceList<SignedCertificateWithDesc> &list) {
    list.Clear();
    for (const std::vector<std::uint8_t> &der : loadSystemStoreCertificates()) {
        auto certificate = std::make_shared<SignedCertificate>();
        // A certificate that does not decode is skipped, and the rest still load.
        if (certificate->readFrom(der, 0) <= 0) continue;
        auto entry = std::make_unique<SignedCertificateWithDesc>(std::move(certificate), kSystemRoot);
        if (!list.AddTail(entry.get())) throw std::bad_alloc();
        // The list owns the entry from here; released earlier, it would leak if AddTail failed.
        entry.release();
    }
}

ASNsequenceList<SignedCertificateWithDesc> &CertificateManager::systemTrustList() {
    SystemTrust &trust = systemTrust();
    std::lock_guard<std::mutex> guard(trust.mutex);
    if (!trust.loaded) {
        certmgrlog::info("Downloading system certificates");
        loadSystemCertificates(trust.list);
        // Set last: if loading throws, the next call starts over with a cleared list.
        trust.loaded = true;
    }
    return trust.list;
}
