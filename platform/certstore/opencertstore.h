#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "certstore/certstore.h"

// An open certificate store: the object a certificate-store handle
// (CryptoAPI's HCERTSTORE) designates; the handle's value is its address.
// It holds the store's files (certstore.h) as they were when it was opened,
// in store order; a file holds one DER certificate or PEM certificates.
namespace orvalis::platform {

class OpenCertStore {
public:
    OpenCertStore(const OpenCertStore &) = delete;
    OpenCertStore &operator=(const OpenCertStore &) = delete;

    // The store `storeName`; null when one of its locations cannot be read.
    static OpenCertStore *open(const std::string &storeName);
    // Ends a store made by open; null does nothing.
    static void close(OpenCertStore *store);
    // The open store a handle designates, null for a null handle or one
    // that designates none. A handle is null or a value open gave.
    static const OpenCertStore *fromHandle(const void *handle);

    const std::string &name() const { return name_; }
    const std::vector<CertStoreFile> &files() const { return files_; }

private:
    OpenCertStore() = default;
    ~OpenCertStore();

    std::uint64_t tag_ = 0;
    std::string name_;
    std::vector<CertStoreFile> files_;
};

}  // namespace orvalis::platform
