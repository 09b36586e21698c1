#pragma once

// An engine context for the targets that run verification: an in-memory
// profile that trusts nothing, its registry and run-time files in a fresh
// folder, the network forbidden.

#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "src/base/api/orvapi.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/engine/siginfo.h"
#include "src/messages/signatureverifier.h"

namespace fuzz {

// The folder is /tmp/<target>.XXXXXX.
inline ORVctx *offlineEngineContext(const std::string &target) {
    std::string folder = "/tmp/" + target + ".XXXXXX";
    FUZZ_CHECK(mkdtemp(folder.data()) != nullptr);
    setenv("ORVALIS_REGISTRY_ROOT", folder.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    ORVctx *made = nullptr;
    FUZZ_CHECK(orvInitEx(&made, createProfile(ORVPROFILE_MEMORY).release()) == ORV_OK);
    FUZZ_CHECK(orvSetOption(made, ORVOPT_NO_NET, 1) == ORV_OK);
    return made;
}

// A verification's outcome on outside bytes: a failure hands out no
// results, and no signature of a handed-out list is verified. Takes `list`.
inline void checkNothingVerified(int result, MsgInfo *list) {
    std::unique_ptr<MsgInfo> owned(list);
    FUZZ_CHECK(result <= WORV_GENERIC_WARNING || !list);
    if (!list) return;
    for (ListPosition pos = list->GetHeadPosition(); pos;) {
        const SigInfo *info = list->GetNext(pos);
        FUZZ_CHECK(info != nullptr);
        FUZZ_CHECK(info->status != SGN_OK);
    }
}

}  // namespace fuzz
