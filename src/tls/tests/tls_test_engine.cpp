#include "tls_test_engine.h"

#include <openssl/rand.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "src/base/api/orvapi.h"
#include "src/stores/dbconfig.h"
#include "src/engine/orvprofile.h"

namespace tls_test {

EngineContext::EngineContext() {
    ::setenv("ORVALIS_REGISTRY_ROOT", registry.path().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", registry.path().c_str(), 1);
    // A certificate database in memory, so that the engine's verifier can
    // search it (and find no path for a peer of an untrusted CA).
    std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_MEMORY);
    profile->dbConfig->setParam("dbtype", "w pamieci");
    profile->dbConfig->setParam("dbname", "tls-test");
    if (orvInitEx(&context, profile.release()) > 10) throw std::runtime_error("orvInitEx failed");
    unsigned char seed[32];
    if (RAND_bytes(seed, sizeof seed) != 1 || orvRbgInit(context, seed, sizeof seed) > 10)
        throw std::runtime_error("orvRbgInit failed");
}

EngineContext::~EngineContext() { orvDeinit(context); }

}  // namespace tls_test
