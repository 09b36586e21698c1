#include "certstore/opencertstore.h"

#include <new>

namespace orvalis::platform {

namespace {

// Marks a live store; cleared when it is closed.
constexpr std::uint64_t kOpenTag = 0x4F43535430303031ull;  // "OCST0001"

}  // namespace

OpenCertStore *OpenCertStore::open(const std::string &storeName) {
    std::vector<CertStoreFile> files;
    if (!readCertStoreFiles(storeName, files)) return nullptr;
    auto *store = new (std::nothrow) OpenCertStore;
    if (store == nullptr) return nullptr;
    store->name_ = storeName;
    store->files_ = std::move(files);
    store->tag_ = kOpenTag;
    return store;
}

void OpenCertStore::close(OpenCertStore *store) { delete store; }

OpenCertStore::~OpenCertStore() { *static_cast<volatile std::uint64_t *>(&tag_) = 0; }

const OpenCertStore *OpenCertStore::fromHandle(const void *handle) {
    const auto *store = static_cast<const OpenCertStore *>(handle);
    return store != nullptr && store->tag_ == kOpenTag ? store : nullptr;
}

}  // namespace orvalis::platform
