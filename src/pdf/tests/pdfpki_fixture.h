#pragma once

// The loopback PKI of the PDF verification and long-term form tests: fresh
// CRLs of both CAs, verifying contexts without network at their time, our
// signer on the RSA signer's key (with the PKI's timestamp authority), qpdf
// encryption and pdfsig as the reference verifier.

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "libutils/src/memfile.h"
#include "src/base/api/orvapi.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/validation/revmgr.h"
#include "src/engine/tests/msg_fixture.h"
#include "src/messages/timestamptokenlist.h"
#include "src/pdf/pdfsigner.h"
#include "src/pdf/tests/pdfsigned_fixture.h"

namespace pdfsigned {

using crlpeers::ContextPtr;

inline MemFile readOnly(const std::string &bytes) {
    return MemFile(const_cast<char *>(bytes.data()), static_cast<std::int32_t>(bytes.size()), false);
}

inline std::string memText(MemFile &file) {
    return file.GetSize() > 0 ? std::string(reinterpret_cast<const char *>(file.GetPointer(0)), file.GetSize())
                              : std::string();
}

class PdfPkiSuite : public verifypki::VerifyPkiSuite<false, false> {
protected:
    static void SetUpTestSuite() {
        VerifyPkiSuite::SetUpTestSuite();
        pdfsig = new PdfsigPeer(*pki);
    }
    static void TearDownTestSuite() {
        delete pdfsig;
        VerifyPkiSuite::TearDownTestSuite();
    }

    // CRLs of both CAs (`openssl ca -gencrl`) issued after the signatures
    // made so far, so that those verify completely. The verification time
    // is the CRLs' own second: a signature without a signing time is taken
    // as made at the verification time, and a CRL issued before it fails
    // the check, so the CRLs are issued again when a second boundary falls
    // between them and the clock's reading.
    static void issueFreshCrls() {
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        for (int attempt = 0; attempt < 5; ++attempt) {
            const std::time_t before = std::time(nullptr);
            fresh = {pki->crl(pki->root, 0), pki->crl(pki->ca, 0)};
            freshAt = std::time(nullptr);
            if (freshAt == before) return;
        }
        ADD_FAILURE() << "no second held both CRLs";
    }
    // A verifying context of the PKI, verifying at the time the fresh CRLs
    // were issued; with `crls` they are installed. Without network unless
    // `servers` are given (the timestamp authority's).
    static ContextPtr context(bool crls = true, std::vector<ServerEntry> servers = {}) {
        const bool networkOff = servers.empty();
        ContextPtr ctx = pki->context({.installCrls = false, .networkOff = networkOff, .servers = servers,
                                       .profileKind = ORVPROFILE_PKCS12});
        EXPECT_EQ(orvSetOption(ctx.get(), ORVOPT_NEW_ARL_NEEDED, 0), ORV_OK);
        if (crls)
            for (const Bytes &crl : fresh) EXPECT_EQ(pki->installCrl(*ctx, crl), ORV_OK);
        std::tm parts{};
        gmtime_r(&freshAt, &parts);
        EXPECT_EQ(orvSetVerifyTime(ctx.get(), parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                                   parts.tm_min, parts.tm_sec),
                  ORV_OK);
        ctx->keyUsage = 0xF;
        ctx->initialised = 1;
        return ctx;
    }
    // A context on a key file that signs with the RSA signer's key.
    struct Signing {
        explicit Signing(std::vector<ServerEntry> servers = {}) {
            orvalis::test::bindKeyFileContext(ctx, orvalis::test::keyFileProfile(servers));
            const Bytes key = orvalis::test::opensslPrivateKeyDer(pki->rsa.keyPem, "rsa", pki->file("rsa.key.der"));
            orvalis::test::holdRsaSigningKey(ctx.keyManager, verifypki::decoded(pki->rsa), key);
            ctx.keyManager.flags |= KeyManager::FLAG_SIGN_KEY | KeyManager::FLAG_SIGN_CERT |
                                    KeyManager::FLAG_CONFIGURATION;
            ctx.netManager.init(&ctx);
            // The authority refuses signed requests.
            ctx.cfgManager.setOption(ORVOPT_SIGN_TS_REQUEST, 0, true);
            ctx.initialised = 1;
            ctx.keyUsage = 0xF;
        }
        ORVctx ctx;
    };
    // `pdf` signed by our signer, with a signature timestamp of the PKI's
    // authority when `timeStamped`.
    static std::string ours(const std::string &pdf, bool timeStamped = false) {
        return run(pdf, timeStamped, [&](PdfSigner &signer, MemFile &in, MemFile &out) {
            return signer.signFile(in, out, timeStamped);
        });
    }
    static std::string withDocTimeStamp(const std::string &pdf) {
        return run(pdf, true,
                   [](PdfSigner &signer, MemFile &in, MemFile &out) { return signer.addDocTimeStamp(in, out, -1); });
    }
    // `operation` of a signing context over `pdf`, the authority's tokens
    // checked by OpenSSL against the PKI when `timeStamped`.
    template <class Operation>
    static std::string run(const std::string &pdf, bool timeStamped, Operation operation) {
        Signing signing(timeStamped ? pki->tsaServers() : std::vector<ServerEntry>{});
        const std::string chain = pki->file("chain.pem");
        writeFile(chain, textOf(orvalis::test::readFileBytes(pki->root.certPem)) +
                             textOf(orvalis::test::readFileBytes(pki->ca.certPem)));
        orvalis::test::OpensslTokenCheck check(chain);
        if (timeStamped) setTimeStampSignatureCheck(&check);
        MemFile in = readOnly(pdf);
        MemFile out;
        PdfSigner signer(&signing.ctx);
        EXPECT_EQ(operation(signer, in, out), ORV_OK) << orvalis::test::reportText(signing.ctx);
        setTimeStampSignatureCheck(nullptr);
        return memText(out);
    }
    // `pdf` encrypted by qpdf with the empty user password and `options`.
    static std::string encrypted(const std::string &pdf, const std::vector<std::string> &options) {
        writeFile(pki->file("plain.pdf"), pdf);
        std::vector<std::string> argv{"qpdf", "--allow-weak-crypto", "--encrypt", "", "owner"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {"--", pki->file("plain.pdf"), pki->file("encrypted.pdf")});
        runChecked(argv);
        return textOf(orvalis::test::readFileBytes(pki->file("encrypted.pdf")));
    }
    static inline PdfsigPeer *pdfsig = nullptr;
    static inline std::vector<Bytes> fresh;
    static inline std::time_t freshAt = 0;
};

}  // namespace pdfsigned
