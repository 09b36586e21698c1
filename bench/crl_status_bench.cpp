// The revocation status of a certificate against a CRL of 100,000 entries
// (the certificate not among them, so every entry is looked at): our status
// decision, with and without the CRL's verification by the trust point,
// against X509_verify_cert with X509_V_FLAG_CRL_CHECK on the same CA,
// certificate and CRL (which also checks the certificate's signature and the
// CRL's).

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <vector>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "bench_pki.h"
#include "src/base/api/orvapi.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/validation/revmgr.h"
#include "src/validation/sgcrtdsc.h"
#include "src/engine/siginfo.h"

namespace {

constexpr int kEntries = 100000;
constexpr long kDay = 86400;

using benchpki::check;
using benchpki::der;
using benchpki::makeCertificate;

// Makes the CA, the user certificate and the CRL once, in two forms: OpenSSL objects for its own
// row and their DER for the engine to decode. The CA key signs both the certificate and the CRL,
// so one trust point covers them.
struct Setup {
    Setup() {
        EVP_PKEY *caKey = EVP_EC_gen("P-256");
        EVP_PKEY *userKey = EVP_EC_gen("P-256");
        ca = makeCertificate(caKey, caKey, nullptr, "Bench CA", 1);
        user = makeCertificate(userKey, caKey, ca, "Bench User", 7);
        crl = X509_CRL_new();
        // The encoded version is one less than its name, so 1 means a version 2 CRL.
        X509_CRL_set_version(crl, 1);
        X509_CRL_set_issuer_name(crl, X509_get_subject_name(ca));
        // The CRL counts as issued a minute ago and runs out in a day, so it is current throughout
        // the benchmark.
        ASN1_TIME *lastUpdate = X509_gmtime_adj(nullptr, -60);
        ASN1_TIME *nextUpdate = X509_gmtime_adj(nullptr, kDay);
        X509_CRL_set1_lastUpdate(crl, lastUpdate);
        X509_CRL_set1_nextUpdate(crl, nextUpdate);
        ASN1_TIME *revoked = X509_gmtime_adj(nullptr, -kDay);
        for (int i = 0; i < kEntries; ++i) {
            X509_REVOKED *entry = X509_REVOKED_new();
            ASN1_INTEGER *serial = ASN1_INTEGER_new();
            // The serials run from 1,048,576 to 1,148,575, while the user certificate has serial
            // 7, so no entry matches.
            ASN1_INTEGER_set(serial, 0x100000L + i);
            X509_REVOKED_set_serialNumber(entry, serial);
            X509_REVOKED_set_revocationDate(entry, revoked);
            // The CRL takes ownership of the entry, which is therefore not freed here. The serial
            // and the date were copied into the entry, so the serial is freed in each round and
            // the shared date after the loop.
            X509_CRL_add0_revoked(crl, entry);
            ASN1_INTEGER_free(serial);
        }
        ASN1_TIME_free(lastUpdate);
        ASN1_TIME_free(nextUpdate);
        ASN1_TIME_free(revoked);
        // Sorting has to come before signing, because the signature covers the entries in their
        // encoded order.
        X509_CRL_sort(crl);
        check(X509_CRL_sign(crl, caKey, EVP_sha256()) > 0, "X509_CRL_sign");
        EVP_PKEY_free(caKey);
        EVP_PKEY_free(userKey);

        caDer = der<X509, i2d_X509>(ca);
        userDer = der<X509, i2d_X509>(user);
        crlDer = der<X509_CRL, i2d_X509_CRL>(crl);
    }

    X509 *ca = nullptr;
    X509 *user = nullptr;
    X509_CRL *crl = nullptr;
    std::vector<std::uint8_t> caDer, userDer, crlDer;
};

// Built on the first call and kept until the process ends, so the rows share one CRL and its
// 100,000 entries are made only once.
Setup &setup() {
    static Setup *made = new Setup;
    return *made;
}

// An engine context on a memory profile with the CA as its trust point, and
// the certificate and CRL decoded.
struct Ours {
    Ours() {
        Setup &s = setup();
        // The engine's registry and run-time files in a folder of their own.
        static char home[] = "/tmp/orvalis-bench-XXXXXX";
        // mkdtemp replaces the X's in the array itself, so it may run only once on it; as both are
        // static, a later Ours reuses the same folder.
        static const bool made = mkdtemp(home) != nullptr;
        check(made, "mkdtemp");
        // The last argument 0 keeps a value that the environment already holds, so a folder set by
        // the caller wins.
        setenv("ORVALIS_REGISTRY_ROOT", home, 0);
        setenv("XDG_RUNTIME_DIR", home, 0);
        std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_MEMORY);
        check(orvInitEx(&ctx, profile.release()) == ORV_OK, "orvInitEx");
        ctx->skipTrustedLists = true;
        auto anchor = std::make_shared<SignedCertificate>();
        check(anchor->readFrom(s.caDer, 0) > 0, "CA");
        ctx->keyManager.certificateList.AddTail(new SignedCertificateWithDesc(anchor, 1));
        check(item.certificate.readFrom(s.userDer, 0) > 0, "certificate");
        check(crl.readFrom(s.crlDer, 0) > 0, "CRL");
    }
    ~Ours() { orvDeinit(ctx); }

    // Clears the state of the previous call first, so that each iteration starts alike. The
    // outcome comes in two parts: the returned code, and the status left in item, which the
    // callers check as well.
    int status() {
        ctx->resetCallState();
        return ctx->revManager.checkCertificateStatus(item, nullptr, nullptr, false, nullptr, nullptr, nullptr, true,
                                                      nullptr, &crl, nullptr);
    }

    ORVctx *ctx = nullptr;
    CertificateItem item;
    SignedCertRevList crl;
};

// The context, certificate and CRL are set up before the loop, so decoding the large CRL is not
// part of the time.
void oursStatus(benchmark::State &state) {
    Ours ours;
    for (auto _ : state) {
        if (ours.status() != 0 || ours.item.status != 1) state.SkipWithError("status");
    }
    state.SetItemsProcessed(state.iterations());
}

void oursVerifyAndStatus(benchmark::State &state) {
    Ours ours;
    for (auto _ : state) {
        // The CRL is verified again in each iteration, so the gap between this row and the
        // status-only row is the price of that verification.
        if (ours.ctx->revManager.verifyCrl(ours.crl, nullptr, nullptr, nullptr, {}, {}, true, nullptr) != 0)
            state.SkipWithError("verifyCrl");
        if (ours.status() != 0 || ours.item.status != 1) state.SkipWithError("status");
    }
    state.SetItemsProcessed(state.iterations());
}

void opensslVerifyCert(benchmark::State &state) {
    Setup &s = setup();
    X509_STORE *store = X509_STORE_new();
    X509_STORE_add_cert(store, s.ca);
    X509_STORE_add_crl(store, s.crl);
    // Without this flag X509_verify_cert would not consult the CRL in the store. It asks for a
    // check of the end certificate only, not of the whole chain.
    X509_STORE_set_flags(store, X509_V_FLAG_CRL_CHECK);
    for (auto _ : state) {
        // A verification context serves one verification, so each iteration makes its own, while
        // the store is shared.
        X509_STORE_CTX *verify = X509_STORE_CTX_new();
        X509_STORE_CTX_init(verify, store, s.user, nullptr);
        if (X509_verify_cert(verify) != 1) state.SkipWithError("X509_verify_cert");
        X509_STORE_CTX_free(verify);
    }
    state.SetItemsProcessed(state.iterations());
    // The store holds its own references to the certificate and the CRL, so those of Setup stay
    // valid for further runs.
    X509_STORE_free(store);
}

}  // namespace

// This row has no OpenSSL counterpart; the two verify+status rows are the pair to compare.
BENCHMARK(oursStatus)->Name("Ours/CRL-100000-entries/status")->Unit(benchmark::kMicrosecond);
BENCHMARK(oursVerifyAndStatus)->Name("Ours/CRL-100000-entries/verify+status")->Unit(benchmark::kMicrosecond);
BENCHMARK(opensslVerifyCert)->Name("OpenSSL/CRL-100000-entries/verify+status")->Unit(benchmark::kMicrosecond);
