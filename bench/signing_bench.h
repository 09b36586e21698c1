#pragma once

// What the signing benchmarks share: a run folder holding the engine's
// registry and run-time files and a PKCS#12 key file (RSA-2048 under a
// P-256 CA, made with OpenSSL), large input files of random 1 MiB blocks,
// an authenticated engine context over the key file, and the process's
// resident-memory peak.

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

#include "bench_pki.h"
#include "src/base/api/orvapi.h"
#include "src/base/api/orvpin.h"
#include "src/base/orvresultcodes.h"
#include "src/stores/dbconfig.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/messages/timestamptokenlist.h"

namespace signbench {

using benchpki::check;
using benchpki::makeCertificate;

namespace fs = std::filesystem;

inline constexpr std::int64_t kBlock = 1 << 20;
inline constexpr const char *kPin = "Hasło-1234";

using Clock = std::chrono::steady_clock;

// The run's folder with the key file, removed at exit.
class BenchFolder {
public:
    explicit BenchFolder(const std::string &name) {
        std::string pattern = "/tmp/orvalis-" + name + "-bench-XXXXXX";
        check(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
        dir = pattern;
        keyFile = dir / "signer.p12";
        setenv("ORVALIS_REGISTRY_ROOT", dir.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        makeKeyFile();
    }
    ~BenchFolder() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    BenchFolder(const BenchFolder &) = delete;
    BenchFolder &operator=(const BenchFolder &) = delete;

    fs::path dir, keyFile;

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
};

// Writes `head`, `octets` bytes of one random 1 MiB block repeated, then `tail`.
inline void writeLargeFile(const fs::path &path, std::int64_t octets, const std::string &head = "",
                           const std::string &tail = "") {
    std::vector<unsigned char> block(kBlock);
    check(RAND_bytes(block.data(), static_cast<int>(block.size())) == 1, "RAND_bytes");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    check(fd >= 0, "open input");
    check(::write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size()), "write head");
    for (std::int64_t written = 0; written < octets; written += kBlock)
        check(::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size()), "write input");
    check(::write(fd, tail.data(), tail.size()) == static_cast<ssize_t>(tail.size()), "write tail");
    // On the disk before the rows run, so that its writeback falls into none of them.
    check(::fsync(fd) == 0, "fsync input");
    check(::close(fd) == 0, "close input");
}

// Resets the process's resident-memory peak to what it uses now; false
// where the kernel does not allow it (the peak is then the process's).
inline bool resetPeakRss() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

inline double peakRssMiB() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
}

// The resident memory the process uses now.
inline double currentRssMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The resident-memory peak of a run and what the run added to the memory
// the process had at its start ("peak_growth_MiB"; only where the peak
// could be reset, else the process's peak stands in the label).
class MemoryPeak {
public:
    MemoryPeak() : reset_(resetPeakRss()), start_(currentRssMiB()) {}
    void report(benchmark::State &state, const std::string &label = "") const {
        const double peak = peakRssMiB();
        state.counters["peak_rss_MiB"] = benchmark::Counter(peak);
        if (reset_) state.counters["peak_growth_MiB"] = benchmark::Counter(peak > start_ ? peak - start_ : 0);
        state.SetLabel(reset_ ? label : label + (label.empty() ? "" : " ") + "(peak of the process)");
    }

private:
    bool reset_;
    double start_;
};

// The seconds since `started`, by the wall clock.
inline double secondsSince(Clock::time_point started) {
    return std::chrono::duration<double>(Clock::now() - started).count();
}

// An authenticated engine context over the key file, signing with SHA-256
// and no timestamp request.
class Signer {
public:
    Signer(const fs::path &keyFile, const char *database) {
        std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_PKCS12);
        profile->name = "Testowy";
        profile->dbConfig->setParam("dbtype", "w pamieci");
        profile->dbConfig->setParam("dbname", database);
        check(profile->setAttr(ORVPROFILE_ATTR_PKCS12_FILE, keyFile.string()) == 0, "key file");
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

}  // namespace signbench
