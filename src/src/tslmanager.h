#pragma once

// The process-wide trusted-list manager as far as profiles reach it: the
// proxy of trusted-list downloads and whether they follow the system proxy
// settings (option 44), and the CRL supply points of trusted-list services.
// Every call takes the manager's own lock.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class DistinguishedName;

class TSLManager {
public:
    // Made on first use; safe when several threads arrive together.
    static TSLManager &instance();

    TSLManager(const TSLManager &) = delete;
    TSLManager &operator=(const TSLManager &) = delete;

    void getProxy(std::string &address, std::int32_t &port, std::string &login, std::string &password) const;
    // Stores the proxy and stops following the system settings.
    void setProxy(const std::string &address, std::int32_t port, const std::string &login,
                  const std::string &password);

    // Appends the supply-point addresses of the trusted-list services whose
    // certificate subject is `subject`, in the lists' order. No trusted list
    // is loaded yet: none.
    void getSupplyPoints(const DistinguishedName &subject, std::vector<std::string> &out) const;
    // Whether such a supply point exists; only CRLs (usage 2) have them.
    bool hasSupplyPoints(std::int32_t usage, const DistinguishedName &subject) const;

    bool getUseSystemProxySettings() const;
    void setUseSystemProxySettings(bool use);

private:
    TSLManager() = default;
    ~TSLManager();

    mutable std::mutex mutex_;
    std::string proxyAddress_;
    std::int32_t proxyPort_ = 0;
    std::string proxyLogin_;
    std::string proxyPassword_;
    bool useSystemProxySettings_ = true;
};
