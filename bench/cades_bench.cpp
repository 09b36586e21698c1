// A detached CAdES signature of a 1 GiB file through the engine's file path
// (orvDetachedSignMessageFile over a PKCS#12 key file, SHA-256), beside our
// SHA-256 and OpenSSL's SHA-256 of the same file read in 1 MiB blocks. The
// signature's rate is also given as a share of ours ("of_our_sha256"), and
// each run's peak resident memory as "peak_rss_MiB" (getrusage, the peak
// reset before the run where /proc/self/clear_refs allows it).

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "lahash/lasha2fam.h"
#include "routines.h"
#include "src/api/orvapi.h"
#include "src/api/orvctx.h"
#include "src/api/orvpin.h"
#include "src/api/orvresultcodes.h"
#include "src/src/orvprofile.h"
#include "src/src/timestamptokenlist.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kBlock = 1 << 20;
constexpr std::int64_t kFileOctets = 1024 * kBlock;
constexpr const char *kPin = "Hasło-1234";

void check(bool ok, const char *what) {
    if (!ok) throw std::runtime_error(what);
}

X509_NAME *commonName(const char *cn) {
    X509_NAME *name = X509_NAME_new();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(cn), -1, -1, 0);
    return name;
}

void addExtension(X509 *cert, X509 *issuer, int nid, const char *value) {
    X509V3_CTX v3;
    X509V3_set_ctx(&v3, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
    check(extension != nullptr, "extension");
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

// A certificate of `key` signed by `signer`, valid from a day ago for 30 days.
X509 *makeCertificate(EVP_PKEY *key, EVP_PKEY *signer, X509 *issuer, const char *cn, long serial) {
    X509 *cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    X509_NAME *subject = commonName(cn);
    X509_set_subject_name(cert, subject);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : subject);
    X509_NAME_free(subject);
    X509_gmtime_adj(X509_getm_notBefore(cert), -86400);
    X509_gmtime_adj(X509_getm_notAfter(cert), 30 * 86400);
    X509_set_pubkey(cert, key);
    if (issuer) {
        addExtension(cert, issuer, NID_basic_constraints, "CA:FALSE");
        addExtension(cert, issuer, NID_key_usage, "digitalSignature, nonRepudiation, keyEncipherment");
    } else {
        addExtension(cert, cert, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert, cert, NID_key_usage, "critical,keyCertSign, cRLSign");
    }
    check(X509_sign(cert, signer, EVP_sha256()) > 0, "X509_sign");
    return cert;
}

// The run's folder: the engine's registry and run-time files, the key file
// and the 1 GiB input of repeated random 1 MiB blocks, removed at exit.
class Workspace {
public:
    Workspace() {
        char pattern[] = "/tmp/orvalis-cades-bench-XXXXXX";
        check(mkdtemp(pattern) != nullptr, "mkdtemp");
        dir = pattern;
        keyFile = dir / "signer.p12";
        input = dir / "input.bin";
        signature = dir / "input.p7s";
        setenv("ORVALIS_REGISTRY_ROOT", dir.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        makeKeyFile();
        makeInput();
    }
    ~Workspace() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    Workspace(const Workspace &) = delete;
    Workspace &operator=(const Workspace &) = delete;

    fs::path dir, keyFile, input, signature;

private:
    void makeKeyFile() {
        EVP_PKEY *caKey = EVP_EC_gen("P-256");
        EVP_PKEY *key = EVP_RSA_gen(2048);
        check(caKey && key, "keys");
        X509 *ca = makeCertificate(caKey, caKey, nullptr, "Bench CA", 1);
        X509 *cert = makeCertificate(key, caKey, ca, "Jan Bench", 100);
        STACK_OF(X509) *chain = sk_X509_new_null();
        sk_X509_push(chain, ca);
        PKCS12 *p12 = PKCS12_create(kPin, "Jan Bench", key, cert, chain, 0, 0, 0, 0, 0);
        check(p12 != nullptr, "PKCS12_create");
        unsigned char *der = nullptr;
        const int length = i2d_PKCS12(p12, &der);
        check(length > 0, "i2d_PKCS12");
        std::ofstream(keyFile, std::ios::binary).write(reinterpret_cast<const char *>(der), length);
        OPENSSL_free(der);
        PKCS12_free(p12);
        sk_X509_free(chain);
        X509_free(cert);
        X509_free(ca);
        EVP_PKEY_free(key);
        EVP_PKEY_free(caKey);
    }
    void makeInput() {
        std::vector<unsigned char> block(kBlock);
        check(RAND_bytes(block.data(), static_cast<int>(block.size())) == 1, "RAND_bytes");
        const int fd = ::open(input.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        check(fd >= 0, "open input");
        for (std::int64_t written = 0; written < kFileOctets; written += kBlock)
            check(::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size()), "write input");
        check(::close(fd) == 0, "close input");
    }
};

Workspace &workspace() {
    static Workspace made;
    return made;
}

// Resets the process's resident-memory peak to what it uses now; false
// where the kernel does not allow it (the peak is then the process's).
bool resetPeakRss() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

double peakRssMiB() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
}

// Digests the input in 1 MiB reads with `update`; false on a read error.
template <class Update>
bool digestInput(Update update) {
    const int fd = ::open(workspace().input.c_str(), O_RDONLY);
    if (fd < 0) return false;
    std::vector<unsigned char> block(kBlock);
    ssize_t n;
    while ((n = ::read(fd, block.data(), block.size())) > 0) update(block.data(), static_cast<std::size_t>(n));
    ::close(fd);
    return n == 0;
}

using Clock = std::chrono::steady_clock;

double ourSha256Rate = 0;  // octets/s of the last Ours/SHA-256 run

// The octets per second of the iterations since `started`, by the wall clock.
double octetsPerSecond(const benchmark::State &state, Clock::time_point started) {
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    return seconds > 0 ? static_cast<double>(kFileOctets) * static_cast<double>(state.iterations()) / seconds : 0;
}

void finishRun(benchmark::State &state, bool peakReset, const std::string &label = "") {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFileOctets);
    state.counters["peak_rss_MiB"] = benchmark::Counter(peakRssMiB());
    state.SetLabel(peakReset ? label : label + " (peak of the process)");
}

void ourSha256(benchmark::State &state) {
    workspace();
    const bool reset = resetPeakRss();
    LaSha256 hash;
    const auto started = Clock::now();
    for (auto _ : state) {
        hash.init();
        if (!digestInput([&](const unsigned char *data, std::size_t octets) {
                hash.step(data, static_cast<unsigned int>(octets));
            })) {
            state.SkipWithError("read");
            return;
        }
        hash.finish();
        benchmark::DoNotOptimize(hash.getHashPtr());
    }
    ourSha256Rate = octetsPerSecond(state, started);
    finishRun(state, reset, benchroutines::shaExt());
}

void opensslSha256(benchmark::State &state) {
    workspace();
    const bool reset = resetPeakRss();
    EVP_MD *md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int outLength = 0;
    for (auto _ : state) {
        EVP_DigestInit_ex(ctx, md, nullptr);
        if (!digestInput([&](const unsigned char *data, std::size_t octets) { EVP_DigestUpdate(ctx, data, octets); })) {
            state.SkipWithError("read");
            break;
        }
        EVP_DigestFinal_ex(ctx, out, &outLength);
        benchmark::DoNotOptimize(out);
    }
    EVP_MD_CTX_free(ctx);
    EVP_MD_free(md);
    finishRun(state, reset);
}

// An authenticated engine context over the key file, signing with SHA-256
// and no timestamp request.
class Signer {
public:
    Signer() {
        Workspace &w = workspace();
        std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_PKCS12);
        profile->name = "Testowy";
        profile->dbConfig->setParam("dbtype", "w pamieci");
        profile->dbConfig->setParam("dbname", "cadesbench");
        check(profile->setAttr(ORVPROFILE_ATTR_PKCS12_FILE, w.keyFile.string()) == 0, "key file");
        check(orvInitEx(&ctx, profile.release()) == ORV_OK, "orvInitEx");
        check(orvStorePINUtf8(ctx, ORV_PIN_SIGN, kPin) == ORV_OK, "orvStorePINUtf8");
        check(orvAuthenticateEx(ctx, 0) == ORV_OK, "orvAuthenticateEx");
        check(orvSetOption(ctx, ORVOPT_SIGN_TS_REQUEST, 0) == ORV_OK, "orvSetOption");
    }
    ~Signer() { orvDeinit(ctx); }
    Signer(const Signer &) = delete;
    Signer &operator=(const Signer &) = delete;

    ORVctx *ctx = nullptr;
};

void cadesDetached(benchmark::State &state) {
    Workspace &w = workspace();
    Signer signer;
    const bool reset = resetPeakRss();
    const auto started = Clock::now();
    for (auto _ : state) {
        const int result = orvDetachedSignMessageFile(signer.ctx, w.input.c_str(), w.signature.c_str(), 0);
        if (result != ORV_OK) {
            state.SkipWithError(("orvDetachedSignMessageFile: " + std::to_string(result)).c_str());
            return;
        }
    }
    const double rate = octetsPerSecond(state, started);
    finishRun(state, reset);
    if (ourSha256Rate > 0) state.counters["of_our_sha256"] = benchmark::Counter(rate / ourSha256Rate);
}

}  // namespace

BENCHMARK(ourSha256)->Name("Ours/SHA-256-file-1GiB")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(opensslSha256)->Name("OpenSSL/SHA-256-file-1GiB")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(cadesDetached)->Name("Ours/CAdES-detached-1GiB/sign")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
