// The validation of a three-certificate path (root, intermediate CA, user,
// P-256 keys) whose revocation status comes from two OCSP answers made once
// per run (each signed by the certificate's issuer): our path building and
// verification with the answers as the signature's revocation values,
// against X509_verify_cert followed by OCSP_basic_verify,
// OCSP_resp_find_status and OCSP_check_validity on the same answers. Both
// sides decode the answers in each iteration.

#include <cstdint>
#include <string>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/ocsp.h>
#include <openssl/x509.h>

#include "bench_pki.h"
#include "trusting_context.h"
#include "libcms/ocspresp.h"
#include "src/validation/certmgr.h"
#include "src/engine/orvctx.h"
#include "src/validation/revmgr.h"
#include "src/engine/siginfo.h"
#include "src/stores/lcrtstore.h"

namespace {

using benchpki::check;
using benchpki::OcspChain;
using benchpki::opensslAnswerGood;
using Bytes = std::vector<std::uint8_t>;

OcspChain &chain() {
    static OcspChain *made = new OcspChain;
    return *made;
}

// The root as the trust point and the intermediate in a store of the context.
struct Ours {
    Ours() : context(chain().rootDer) {
        OcspChain &c = chain();
        auto intermediate = std::make_shared<SignedCertificate>();
        check(intermediate->readFrom(c.caDer, 0) > 0, "intermediate");
        store.add(intermediate);
        check(ctx->certManager.addContextStore(&store), "addContextStore");
        check(user.readFrom(c.userDer, 0) > 0, "user");
    }

    // Decodes an answer into the revocation values of the call.
    bool addAnswer(const Bytes &der) {
        OCSPResponse envelope;
        auto basic = std::make_shared<BasicOCSPResponse>();
        if (envelope.readFrom(der, 0) <= 0 || !ctx->revManager.checkOcspResponse(envelope, *basic)) return false;
        ctx->revManager.addTmpOcspResponse(std::move(basic));
        return true;
    }

    // 0 when the path is built and verified with both certificates good.
    int validate() {
        ctx->resetCallState();
        ctx->revManager.clearPending();
        if (!addAnswer(chain().userAnswer) || !addAnswer(chain().caAnswer)) return -1;
        CertificatePath path;
        if (const int built = ctx->certManager.buildPathForCertificate(path, user, CertificateManager::PATH_SIGNER,
                                                                       true, nullptr, false))
            return built;
        if (path.GetCount() != 3) return -2;
        if (const int verified = ctx->certManager.verifyPath(path, nullptr, nullptr, false,
                                                             CertificateManager::PATH_SIGNER, {}, {}, true, nullptr,
                                                             &ctx->report, nullptr))
            return verified;
        return path.GetHead()->status == 1 && path.GetHead()->revocationSource == 2 ? 0 : -3;
    }

    LCertificateStore store;  // outlives the context that refers to it
    benchpki::TrustingContext context;
    ORVctx *ctx = context.ctx;
    SignedCertificate user;
};

void oursValidate(benchmark::State &state) {
    Ours ours;
    for (auto _ : state) {
        if (const int result = ours.validate()) {
            state.SkipWithError(("validate: " + std::to_string(result)).c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void opensslValidate(benchmark::State &state) {
    OcspChain &c = chain();
    X509_STORE *store = X509_STORE_new();
    X509_STORE_add_cert(store, c.root);
    STACK_OF(X509) *untrusted = sk_X509_new_null();
    sk_X509_push(untrusted, c.ca);
    STACK_OF(X509) *rootSigner = sk_X509_new_null();
    sk_X509_push(rootSigner, c.root);
    for (auto _ : state) {
        X509_STORE_CTX *verify = X509_STORE_CTX_new();
        X509_STORE_CTX_init(verify, store, c.user, untrusted);
        const bool ok = X509_verify_cert(verify) == 1 &&
                        opensslAnswerGood(c.userAnswer, c.user, c.ca, untrusted, store) &&
                        opensslAnswerGood(c.caAnswer, c.ca, c.root, rootSigner, store);
        X509_STORE_CTX_free(verify);
        if (!ok) {
            state.SkipWithError("X509_verify_cert+OCSP");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    sk_X509_free(rootSigner);
    sk_X509_free(untrusted);
    X509_STORE_free(store);
}

}  // namespace

BENCHMARK(oursValidate)->Name("Ours/Path-3-certificates-OCSP/validate")->Unit(benchmark::kMicrosecond);
BENCHMARK(opensslValidate)->Name("OpenSSL/Path-3-certificates-OCSP/validate")->Unit(benchmark::kMicrosecond);
