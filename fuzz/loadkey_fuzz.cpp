// Key files read by a key-file profile that holds the file itself, under a
// fixed password: every input ends with one of the reader's results and
// leaves no key behind for the next.

#include <cstring>
#include <memory>

#include "fuzz_support.h"
#include "src/base/api/orvpin.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static ORVctx *context = [] {
        auto *made = new ORVctx;
        made->keyManager.setContext(made);
        return made;
    }();
    if (size == 0 || size > 64 * 1024) return 0;
    std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_PKCS12);
    FUZZ_CHECK(profile->setAttr(ORVPROFILE_ATTR_PKCS12_DATA, data, static_cast<int>(size)) == 0);
    FUZZ_CHECK(context->cfgManager.setProfile(std::move(profile)) == 0);
    KeyManager &keys = context->keyManager;
    const int result = keys.loadKey("fuzz");
    FUZZ_CHECK(result == 0 || result == 4 || result == 8 || result == 12 || result == 13 || result == 19 ||
               result == 41 || result == 46);
    if (result == 0 && keys.sgnCert) FUZZ_CHECK(keys.flags & KeyManager::FLAG_SIGN_CERT);
    keys.clearKeys();
    return 0;
}
