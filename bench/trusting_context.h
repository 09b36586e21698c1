#pragma once

// An engine context of the verification benchmarks: a memory profile with
// an in-memory database, its registry and run-time files in a folder of their own, the network off and
// one certificate as its trust point.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "bench_pki.h"
#include "src/base/api/orvapi.h"
#include "src/base/orvresultcodes.h"
#include "src/stores/dbconfig.h"
#include "src/engine/keymanager.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/validation/revmgr.h"
#include "src/engine/orvprofile.h"
#include "src/validation/sgcrtdsc.h"

namespace benchpki {

class TrustingContext {
public:
    explicit TrustingContext(const std::vector<std::uint8_t> &anchorDer) {
        static const Home home;
        setenv("ORVALIS_REGISTRY_ROOT", home.path.c_str(), 0);
        setenv("XDG_RUNTIME_DIR", home.path.c_str(), 0);
        std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_MEMORY);
        profile->dbConfig->setParam("dbtype", "w pamieci");
        profile->dbConfig->setParam("dbname", "verifybench");
        check(orvInitEx(&ctx, profile.release()) == ORV_OK, "orvInitEx");
        check(orvSetOption(ctx, ORVOPT_NO_NET, 1) == ORV_OK, "orvSetOption");
        ctx->skipTrustedLists = true;
        auto anchor = std::make_shared<SignedCertificate>();
        check(anchor->readFrom(anchorDer, 0) > 0, "trust point");
        ctx->keyManager.certificateList.AddTail(new SignedCertificateWithDesc(anchor, 1));
    }
    ~TrustingContext() { orvDeinit(ctx); }
    TrustingContext(const TrustingContext &) = delete;
    TrustingContext &operator=(const TrustingContext &) = delete;

    ORVctx *ctx = nullptr;

private:
    // The folder of the process's contexts, removed at exit.
    struct Home {
        Home() {
            std::string pattern = "/tmp/orvalis-verify-bench-XXXXXX";
            check(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
            path = pattern;
        }
        ~Home() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
        std::filesystem::path path;
    };
};

}  // namespace benchpki
