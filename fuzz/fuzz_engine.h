#pragma once

// An engine context for the targets that run verification: an in-memory
// profile that trusts nothing, its registry and run-time files in a fresh
// folder, the network forbidden.

#include <cstdlib>

#include "fuzz_support.h"
#include "src/api/orvapi.h"
#include "src/api/orvctx.h"
#include "src/api/orvresultcodes.h"
#include "src/src/networkmanager.h"
#include "src/src/orvprofile.h"

namespace fuzz {

// `pattern` is a mkdtemp pattern ending in XXXXXX; it is changed in place.
inline ORVctx *offlineEngineContext(char *pattern) {
    FUZZ_CHECK(mkdtemp(pattern) != nullptr);
    setenv("ORVALIS_REGISTRY_ROOT", pattern, 1);
    setenv("XDG_RUNTIME_DIR", pattern, 1);
    ORVctx *made = nullptr;
    FUZZ_CHECK(orvInitEx(&made, createProfile(ORVPROFILE_MEMORY).release()) == ORV_OK);
    FUZZ_CHECK(orvSetOption(made, ORVOPT_NO_NET, 1) == ORV_OK);
    return made;
}

}  // namespace fuzz
