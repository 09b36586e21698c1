#include "src/src/tslmanager.h"

#include "labasic/lasecure.h"

namespace {

void assignSecret(std::string &target, const std::string &value) {
    laSecureZero(target.data(), target.size());
    target = value;
}

}  // namespace

TSLManager &TSLManager::instance() {
    static TSLManager manager;
    return manager;
}

TSLManager::~TSLManager() { laSecureZero(proxyPassword_.data(), proxyPassword_.size()); }

void TSLManager::getProxy(std::string &address, std::int32_t &port, std::string &login,
                          std::string &password) const {
    std::lock_guard<std::mutex> lock(mutex_);
    address = proxyAddress_;
    port = proxyPort_;
    login = proxyLogin_;
    password = proxyPassword_;
}

void TSLManager::setProxy(const std::string &address, std::int32_t port, const std::string &login,
                          const std::string &password) {
    std::lock_guard<std::mutex> lock(mutex_);
    useSystemProxySettings_ = false;
    proxyAddress_ = address;
    proxyPort_ = port;
    proxyLogin_ = login;
    assignSecret(proxyPassword_, password);
}

bool TSLManager::getUseSystemProxySettings() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return useSystemProxySettings_;
}

void TSLManager::setUseSystemProxySettings(bool use) {
    std::lock_guard<std::mutex> lock(mutex_);
    useSystemProxySettings_ = use;
}

void TSLManager::getSupplyPoints(const DistinguishedName &, std::vector<std::string> &) const {}

bool TSLManager::hasSupplyPoints(std::int32_t usage, const DistinguishedName &subject) const {
    if (usage != 2) return false;
    std::vector<std::string> points;
    getSupplyPoints(subject, points);
    return !points.empty();
}
