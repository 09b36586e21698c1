#pragma once

// A softhsm2 token holding one RSA key with its signing certificate from a
// test authority, and an authenticated engine context signing with it
// (no time-stamp requested), for the tests of the signing calls.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "src/base/api/orvapi.h"
#include "src/base/api/orvmsgflags.h"
#include "src/base/api/orvpin.h"
#include "src/base/orvresultcodes.h"
#include "src/stores/dbconfig.h"
#include "src/engine/orvprofile.h"
#include "src/messages/timestamptokenlist.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/issued_cert_oracle.h"
#include "testsupport/softhsm.h"
#include "testsupport/tempdir.h"

namespace apitest {

struct SoftHsmSigner {
    // The token `label` with user PIN `pin`; the key and its certificate
    // (holder `commonName`, serial `serial`) under CKA_ID `keyId` (hex).
    // The registry and the runtime folder of the process move to `dir`.
    SoftHsmSigner(const std::string &label, const std::string &pin, const std::string &commonName,
                  const std::string &serial, const std::string &keyId)
        : label(label), pin(pin) {
        why = orvalis::test::SoftHsm::unavailable();
        if (!why.empty()) return;
        ::setenv("ORVALIS_REGISTRY_ROOT", dir.path().c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
        hsm = std::make_unique<orvalis::test::SoftHsm>(dir.file("hsm"));
        const std::filesystem::path d = dir.path();
        ca = orvalis::test::opensslSelfSigned(
            d, "ca", orvalis::test::opensslGenKey(d, "cak", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"}), {});
        key = orvalis::test::opensslGenKey(d, "rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
        cert = orvalis::test::opensslIssued(d, "rsa", key, commonName, serial, ca,
                                            "keyUsage = digitalSignature, nonRepudiation");
        hsm->initToken(label, pin);
        hsm->importKey(label, pin, key, keyId, label);
        orvalis::test::writeFile(dir.file("cert.der"), std::string(cert.der.begin(), cert.der.end()));
        hsm->writeCertificate(label, pin, dir.file("cert.der"), keyId, label);
    }

    std::string label, pin;
    // Empty, or why softhsm2 cannot serve.
    std::string why;
    orvalis::test::TempDir dir;
    std::unique_ptr<orvalis::test::SoftHsm> hsm;
    orvalis::test::OpensslCert ca;
    std::filesystem::path key;
    orvalis::test::OpensslCert cert;
};

// An authenticated context over the token of `signer`, profile `name` on
// the in-memory database `dbName`; deinitialised with the object.
struct SoftHsmContext {
    SoftHsmContext(const SoftHsmSigner &signer, const std::string &name, const std::string &dbName) {
        std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_PKCS11);
        profile->name = name;
        profile->dbConfig->setParam("dbtype", "w pamieci");
        profile->dbConfig->setParam("dbname", dbName);
        EXPECT_EQ(profile->setAttr(ORVPROFILE_ATTR_PKCS11_LIB, std::string(orvalis::test::kSoftHsmModule)), 0);
        EXPECT_EQ(profile->setAttr(ORVPROFILE_ATTR_SKEY_TOK, signer.label), 0);
        EXPECT_EQ(orvInitEx(&ctx, profile.release()), ORV_OK_NEED_CRYPTO_CARD);
        EXPECT_EQ(orvStorePINUtf8(ctx, ORV_PIN_SIGN, signer.pin.c_str()), ORV_OK);
        EXPECT_EQ(orvAuthenticateEx(ctx, 0), ORV_OK);
        EXPECT_EQ(orvSetOption(ctx, ORVOPT_SIGN_TS_REQUEST, 0), ORV_OK);
    }
    ~SoftHsmContext() {
        if (ctx) EXPECT_EQ(orvDeinit(ctx), ORV_OK);
    }
    SoftHsmContext(const SoftHsmContext &) = delete;
    SoftHsmContext &operator=(const SoftHsmContext &) = delete;
    ORVctx *ctx = nullptr;
};

}  // namespace apitest
