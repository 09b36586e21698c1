#pragma once

// Pieces the message and signature tests share: keys made by openssl as the
// key manager reads them, an engine context on a key-file profile, and the
// bytes the engine leaves in memory files and digest lists.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "libutils/src/memfile.h"
#include "libx509/certificate.h"
#include "src/config/srvparams.h"
#include "src/validation/certmgr.h"
#include "src/engine/cfgmgr.h"
#include "src/stores/dbconfig.h"
#include "src/stores/dbmanager.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/misc/messagedigests.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/run_command.h"

namespace orvalis::test {

// The octets of a memory file.
// A local certificate database in `file`, attached to the context's
// certificate manager; the caller keeps it while the context lives.
inline std::unique_ptr<DbManager> attachedLocalDatabase(ORVctx &ctx, const std::filesystem::path &file) {
    DbConfig config;
    config.setParam("dbtype", "orvalis");
    config.setParam("db", file.string());
    auto db = std::make_unique<DbManager>(config);
    EXPECT_EQ(db->createDb(), 1);
    ctx.certManager.databaseStore.attach(*db);
    return db;
}

inline Bytes contents(MemFile &file) {
    const std::int32_t size = file.GetSize();
    return size > 0 ? Bytes(file.GetPointer(0), file.GetPointer(0) + size) : Bytes();
}

// The text of the context's report buffer.
inline std::string reportText(ORVctx &ctx) {
    const Bytes report = contents(ctx.reportBuffer);
    return std::string(report.begin(), report.end());
}

// The finished digest of `algorithm` in `list`, empty when the list lacks it.
inline Bytes finishedDigest(MessageDigestCtxList &list, int algorithm) {
    MessageDigestCtx *digest = list.find(algorithm);
    if (!digest) return {};
    digest->finish();
    std::string value;
    EXPECT_TRUE(digest->result(value));
    return Bytes(value.begin(), value.end());
}

// The private key of `keyPem` as the key manager reads it, by `openssl
// <tool>` ("rsa": PKCS#1, "ec": SEC 1, "dsa"), written to `der` on the way.
inline Bytes opensslPrivateKeyDer(const std::filesystem::path &keyPem, const std::string &tool,
                                  const std::filesystem::path &der) {
    std::vector<std::string> argv{"openssl", tool, "-in", keyPem.string(), "-outform", "DER", "-out", der.string()};
    if (tool == "rsa") argv.push_back("-traditional");
    runChecked(argv);
    return readFileBytes(der);
}

// The engine's certificate of `der`, read whole.
inline std::shared_ptr<SignedCertificate> engineCertificate(const Bytes &der) {
    auto certificate = std::make_shared<SignedCertificate>();
    EXPECT_EQ(certificate->readFrom(der, 0), static_cast<int>(der.size()));
    return certificate;
}

// A key from `openssl genpkey` with its self-signed certificate, and the
// private key as the key manager reads it (`tool` as above).
struct OpensslKeyPair {
    OpensslCert cert;
    Bytes keyDer;
};

inline OpensslKeyPair opensslKeyPair(const std::filesystem::path &dir, const std::string &name,
                                     const std::vector<std::string> &algorithm, const std::string &tool,
                                     const std::vector<std::string> &certOptions = {}) {
    OpensslKeyPair pair;
    pair.cert = opensslSelfSigned(dir, name, opensslGenKey(dir, name, algorithm), certOptions);
    pair.keyDer = opensslPrivateKeyDer(pair.cert.keyPem, tool, dir / (name + ".key.der"));
    return pair;
}

// A key-file profile whose servers are `servers` in order, without the
// system's proxy settings.
inline std::unique_ptr<OrvProfile> keyFileProfile(const std::vector<ServerEntry> &servers = {}) {
    std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_PKCS12);
    profile->setUseSystemProxySettings(false);
    std::int32_t sequence = 1;
    for (const ServerEntry &entry : servers) profile->servers[sequence++] = entry;
    return profile;
}

// Binds `ctx` to `profile` (a key-file one by default) and its key manager
// to `ctx`, the generators seeded.
inline void bindKeyFileContext(ORVctx &ctx, std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_PKCS12)) {
    ctx.cfgManager.setContext(&ctx);
    EXPECT_EQ(ctx.cfgManager.setProfile(std::move(profile)), 0);
    ctx.keyManager.setContext(&ctx);
    EXPECT_EQ(ctx.keyManager.seedGenerators(reinterpret_cast<const std::uint8_t *>("seed"), 4), EKM_OK);
}

// The key manager signs (and its certificates name) `certificate` with the
// RSA key of `keyDer`.
inline void holdRsaSigningKey(KeyManager &km, const std::shared_ptr<SignedCertificate> &certificate,
                              const Bytes &keyDer) {
    km.sgnCert = certificate;
    km.encCert = certificate;
    EXPECT_GT(km.rsaSignKey.readFrom(keyDer.data(), static_cast<int>(keyDer.size()), 0), 0);
}

}  // namespace orvalis::test
