#pragma once

// Peers of the CRL and certificate retrieval tests: test CAs with their
// CRLs in DER, an engine context on a memory profile with configured
// servers, the engine clock shifted by the tests, and the report text.

#include <atomic>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "libutils/src/memfile.h"
#include "libx509/crl.h"
#include "src/base/api/orvapi.h"
#include "src/base/orvresultcodes.h"
#include "src/config/srvparams.h"
#include "src/core/orvclock.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/engine/tests/crl_fixture.h"
#include "testsupport/peer_process.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace crlpeers {

// The engine clock: the system clock moved by `clockShift` seconds.
inline std::atomic<std::int64_t> clockShift{0};
inline std::int64_t shiftedClock() { return static_cast<std::int64_t>(std::time(nullptr)) + clockShift; }

// A test CA and its CRL in DER, with the CA's name as a configuration text.
struct CaWithCrl {
    explicit CaWithCrl(const std::string &subjectPath, const std::string &configText) : ca(subjectPath), dnText(configText) {
        const auto pem = ca.issueCrl("crl", "", "");
        const auto der = pem.parent_path() / "crl.der";
        orvalis::test::runChecked({"openssl", "crl", "-in", pem.string(), "-outform", "DER", "-out", der.string()});
        crlDer = orvalis::test::readFileBytes(der);
        crlfixture::readCrl(pem, crl);
    }

    crlfixture::TestCa ca;
    std::string dnText;
    std::vector<std::uint8_t> crlDer;
    SignedCertRevList crl;
};

// `python3 -m http.server` serving `directory` on a loopback port.
inline std::unique_ptr<orvalis::test::PeerProcess> httpServer(const std::filesystem::path &directory, int &port) {
    return orvalis::test::PeerProcess::onFreePort(
        [&](int p) {
            return std::vector<std::string>{"/usr/bin/python3", "-m", "http.server", "--bind", "127.0.0.1",
                                            "--directory", directory.string(), std::to_string(p)};
        },
        port);
}

inline std::string localUrl(int port, const std::string &path) {
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

inline ServerEntry serverEntry(const std::string &name, const std::string &url, std::int32_t type,
                               const std::string &caDn, std::int32_t period = 0) {
    ServerEntry entry;
    entry.name = name;
    entry.url = url;
    entry.type = type;
    entry.caDn = caDn;
    entry.periodSeconds = period;
    return entry;
}

// An initialised engine context on a memory profile with `servers`; null
// when the engine refuses it.
inline ORVctx *contextWithServers(const std::vector<ServerEntry> &servers) {
    std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_MEMORY);
    for (const ServerEntry &entry : servers) profile->addSrv(entry);
    ORVctx *ctx = nullptr;
    if (orvInitEx(&ctx, profile.release()) != ORV_OK) return nullptr;
    return ctx;
}

struct ContextDeleter {
    void operator()(ORVctx *ctx) const {
        if (ctx) orvDeinit(ctx);
    }
};
using ContextPtr = std::unique_ptr<ORVctx, ContextDeleter>;

// Everything written to `sink` so far.
inline std::string reportText(MemFile &sink) {
    const std::int32_t size = sink.GetSize();
    return size > 0 ? std::string(reinterpret_cast<const char *>(sink.GetPointer(0)), static_cast<std::size_t>(size))
                    : std::string();
}

}  // namespace crlpeers
