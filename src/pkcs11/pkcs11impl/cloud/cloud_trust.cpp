// The engine contexts that carry the TLS trust of the two remote services: a
// memory profile whose store holds only the configured TLS_CERT root and the
// TLS_SUB CA certificates.

#include "cloud/cloud_manager.h"
#include "libutils/src/memfile.h"
#include "libx509/certificate.h"
#include "src/api/apiint.h"
#include "src/base/orvresultcodes.h"
#include "src/cloudconfig/cloudconfigfile.h"
#include "src/engine/orvapi_engine.h"
#include "src/engine/orvprofile.h"
#include "src/engine/orvrelease.h"

namespace quenzelcloud {

namespace {

constexpr int kMemoryProfile = 7;
constexpr int kAttrDbType = 17;  // ORVPROFILE_ATTR_DB_TYPE
constexpr char kMemoryDb[] = "w pamieci";
constexpr int kOptionNoNet = 18;  // ORVOPT_NO_NET
constexpr int kTrustedRoot = 1;

// The longest certificate file the configuration may name.
constexpr std::size_t kMaxCertificateFileBytes = 4u << 20;

bool failed(int result) { return result > WORV_GENERIC_WARNING; }

}  // namespace

bool CPkcs11ColudManager::setTlsOrvCtx(bool isSign, const std::string &rootPath, const std::string &subPath)
{
    static constexpr const char *kName = "setTlsOrvCtx";
    OrvProfile *profile = orvCreateProfileAPI(kMemoryProfile);
    if (!profile) {
        log.Call(kName, Pkcs11Log::Error, CKR_FUNCTION_FAILED, "orvCreateProfile error");
        return false;
    }
    if (const int rc = orvSetProfileAttrAPI(profile, kAttrDbType, kMemoryDb, 9); rc != ORV_OK) {
        log.Call(kName, Pkcs11Log::Error, CKR_FUNCTION_FAILED, "orvSetProfileAttr DB_TYPE error: %d", rc);
        orvDeleteObjectAPI(profile);
        return false;
    }
    if (!config.proxyHost.empty())
        orvAddProxyAPI(profile, config.proxyHost.c_str(), config.proxyPort, config.proxyUser.c_str(),
                       config.proxyPassword.c_str());

    // The engine owns the profile from here on, also when it fails.
    ORVctx *ctx = nullptr;
    if (const int rc = orvInitExAPI(&ctx, profile); failed(rc) || !ctx) {
        log.Call(kName, Pkcs11Log::Error, CKR_FUNCTION_FAILED, "orvInitEx error: %d", rc);
        return false;
    }
    // A context not taken into use is freed on every later failure.
    auto drop = [&ctx] {
        orvDeinitAPI(ctx);
        return false;
    };
    if (const int rc = orvAuthenticateExAPI(ctx, 0); failed(rc)) {
        log.Call(kName, Pkcs11Log::Error, CKR_FUNCTION_FAILED, "orvAuthenticateEx error: %d", rc);
        return drop();
    }

    log.Call("rootPath", Pkcs11Log::Info, CKR_OK, "path = %s", rootPath.c_str());
    // Only a regular file of a few MiB: a FIFO or a device named here would
    // hold the module lock while it is read.
    std::string rootBytes;
    if (readRegularFile(rootPath, rootBytes, kMaxCertificateFileBytes) != FileRead::Read) {
        log.Call("orvAllocateCertFromFile", Pkcs11Log::Error, CKR_FUNCTION_FAILED,
                 "not a readable regular file of at most %lu bytes", static_cast<unsigned long>(kMaxCertificateFileBytes));
        return drop();
    }
    SignedCertificate *root = nullptr;
    if (const int rc = rootBytes.empty() ? EORV_OP_INFILE
                                         : orvAllocateCertFromMemAPI(rootBytes.data(), static_cast<int>(rootBytes.size()), &root);
        rc != ORV_OK || !root) {
        log.Call("orvAllocateCertFromFile", Pkcs11Log::Error, CKR_FUNCTION_FAILED, "function returned code %d", rc);
        if (root) orvDeleteObjectAPI(root);
        return drop();
    }
    auto dropAll = [&] {
        orvDeleteObjectAPI(root);
        return drop();
    };
    if (const int rc = orvInstallRootAPI(ctx, root, kTrustedRoot, 0); failed(rc)) {
        log.Call("orvInstallRoot", Pkcs11Log::Error, CKR_FUNCTION_FAILED, "function returned code %d", rc);
        return dropAll();
    }

    log.Call("subPath", Pkcs11Log::Info, CKR_OK, "path = %s", subPath.c_str());
    std::string subBytes;
    const FileRead sub = subPath.empty() ? FileRead::Missing : readRegularFile(subPath, subBytes, kMaxCertificateFileBytes);
    if (sub == FileRead::Unreadable)
        log.Call("subPath", Pkcs11Log::Warning, CKR_OK, "not a readable regular file of at most %lu bytes",
                 static_cast<unsigned long>(kMaxCertificateFileBytes));
    if (sub == FileRead::Read) {
        int count = 0;
        MemFile subFile(subBytes.data(), static_cast<std::int32_t>(subBytes.size()), false);
        const int rc = orvInstallCrtGF(ctx, subFile, 1, &count);
        log.Call("subPath", Pkcs11Log::Info, CKR_OK, "wczytano = %ld", static_cast<long>(count));
        if (rc != ORV_OK) return dropAll();
    }
    if (config.noNet) {
        log.Call("ORVOPT_NO_NET", Pkcs11Log::Info, CKR_OK, "true");
        if (orvSetOptionAPI(ctx, kOptionNoNet, 1) != ORV_OK) return dropAll();
    }
    orvReportTextAPI(ctx);
    orvDeleteObjectAPI(root);
    (isSign ? signTlsCtx : sealTlsCtx) = ctx;
    return true;
}

}  // namespace quenzelcloud
