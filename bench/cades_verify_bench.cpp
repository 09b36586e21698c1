// The verification of an attached CAdES signature (P-256 signer of a
// 64 KiB document, the intermediate CA in the signature) with the path to
// the root and the OCSP answers for the signer and the intermediate made
// once per run: ours through the engine's file path (orvUnprotectMessageFile,
// the answers handed in as the document's revocation values, the signature
// verified at its signing time) against
// CMS_verify followed by OCSP_basic_verify, OCSP_resp_find_status and
// OCSP_check_validity on the same answers. Both read the signature file and
// decode the answers in each iteration. The signature is made by CMS_sign
// with CMS_CADES, the answers two seconds after it.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/ocsp.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include "bench_pki.h"
#include "libcms/ocspresp.h"
#include "signing_bench.h"
#include "src/engine/siginfo.h"
#include "src/validation/verdictstatus.h"
#include "src/validation/verificationvalues.h"
#include "trusting_context.h"

namespace {

using benchpki::check;
using benchpki::OcspChain;
using benchpki::opensslAnswerGood;
using Bytes = std::vector<std::uint8_t>;

constexpr int kDocumentOctets = 64 * 1024;

// The chain, its answers and the signature file.
struct Signed {
    Signed() {
        Bytes document(kDocumentOctets);
        check(RAND_bytes(document.data(), kDocumentOctets) == 1, "RAND_bytes");
        BIO *content = BIO_new_mem_buf(document.data(), kDocumentOctets);
        STACK_OF(X509) *extra = sk_X509_new_null();
        sk_X509_push(extra, chain.ca);
        signedAt = std::time(nullptr);
        CMS_ContentInfo *cms = CMS_sign(chain.user, chain.userKey, extra, content, CMS_BINARY | CMS_CADES);
        check(cms != nullptr, "CMS_sign");
        BIO *out = BIO_new_file(signature.c_str(), "wb");
        check(out && i2d_CMS_bio(out, cms) == 1, "i2d_CMS_bio");
        BIO_free(out);
        CMS_ContentInfo_free(cms);
        sk_X509_free(extra);
        BIO_free(content);
        // A signature's revocation data is issued after it.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        chain.answer(0);
    }

    OcspChain chain;
    std::time_t signedAt = 0;
    signbench::BenchFolder folder{"cadesverify"};
    std::string signature = (folder.dir / "document.p7s").string();
};

Signed &signedDocument() {
    static Signed made;  // its folder removed at exit
    return made;
}

void oursVerify(benchmark::State &state) {
    Signed &s = signedDocument();
    benchpki::TrustingContext context(s.chain.rootDer);
    // The signature is verified at its signing time (it carries no timestamp).
    std::tm at{};
    gmtime_r(&s.signedAt, &at);
    check(orvSetVerifyTime(context.ctx, at.tm_year + 1900, at.tm_mon + 1, at.tm_mday, at.tm_hour, at.tm_min,
                           at.tm_sec) == ORV_OK,
          "orvSetVerifyTime");
    // A CA's revocation data need not be newer than the signature (as OpenSSL's check).
    check(orvSetOption(context.ctx, ORVOPT_NEW_ARL_NEEDED, 0) == ORV_OK, "orvSetOption");
    for (auto _ : state) {
        RevocationValueList answers;
        for (const Bytes *der : {&s.chain.userAnswer, &s.chain.caAnswer}) {
            OCSPResponse envelope;
            auto value = std::make_shared<CrlOrOcspValue>();
            value->m_ocsp = std::make_shared<BasicOCSPResponse>();
            if (envelope.readFrom(*der, 0) <= 0 ||
                !context.ctx->revManager.checkOcspResponse(envelope, *value->m_ocsp)) {
                state.SkipWithError("OCSP answer");
                return;
            }
            answers.push_back(std::move(value));
        }
        context.ctx->docRevocationValues = &answers;
        MsgInfo *list = nullptr;
        const int result = orvUnprotectMessageFile(context.ctx, s.signature.c_str(), nullptr, &list);
        context.ctx->docRevocationValues = nullptr;
        const int status = list && list->GetCount() == 1 ? list->GetHead()->status : -1;
        if (list) orvDeleteObject(list);
        if (result > WORV_GENERIC_WARNING || status != SGN_OK) {
            state.SkipWithError(("orvUnprotectMessageFile: " + std::to_string(result) + " status " +
                                 std::to_string(status))
                                    .c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void opensslVerify(benchmark::State &state) {
    Signed &s = signedDocument();
    X509_STORE *store = X509_STORE_new();
    X509_STORE_add_cert(store, s.chain.root);
    STACK_OF(X509) *rootSigner = sk_X509_new_null();
    sk_X509_push(rootSigner, s.chain.root);
    for (auto _ : state) {
        BIO *in = BIO_new_file(s.signature.c_str(), "rb");
        CMS_ContentInfo *cms = in ? d2i_CMS_bio(in, nullptr) : nullptr;
        BIO_free(in);
        STACK_OF(X509) *carried = cms ? CMS_get1_certs(cms) : nullptr;
        const bool ok = cms && CMS_verify(cms, nullptr, store, nullptr, nullptr, CMS_BINARY) == 1 &&
                        opensslAnswerGood(s.chain.userAnswer, s.chain.user, s.chain.ca, carried, store) &&
                        opensslAnswerGood(s.chain.caAnswer, s.chain.ca, s.chain.root, rootSigner, store);
        sk_X509_pop_free(carried, X509_free);
        CMS_ContentInfo_free(cms);
        if (!ok) {
            state.SkipWithError("CMS_verify+OCSP");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    sk_X509_free(rootSigner);
    X509_STORE_free(store);
}

}  // namespace

BENCHMARK(oursVerify)->Name("Ours/CAdES-OCSP-64KiB/verify")->Unit(benchmark::kMicrosecond);
BENCHMARK(opensslVerify)->Name("OpenSSL/CAdES-OCSP-64KiB/verify")->Unit(benchmark::kMicrosecond);
