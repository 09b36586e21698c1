/*
 * Carries the running state of one hash object over to another and reuses the target where it can.
 * LaHmac does this twice for every message, so restoring a saved state in place spares it an
 * allocation each time.
 */
#include "lasym/lahashstate.h"

#include <typeinfo>

#include "lahash/lamd5.h"
#include "lahash/laripemd.h"
#include "lahash/lasha1.h"
#include "lahash/lasha2fam.h"
#include "lasym/lahashobject.h"

namespace {

// Assigns `src` to `dst` when both are exactly of class T.
template <class T>
bool assignAs(LaHash &dst, const LaHash &src) {
    // Both exact classes are compared because the casts below are unchecked: a wrong class would
    // be undefined behaviour, and a class derived from T would be copied only in part.
    if (typeid(src) != typeid(T) || typeid(dst) != typeid(T)) return false;
    static_cast<T &>(dst) = static_cast<const T &>(src);
    return true;
}

bool assignInPlace(LaHash &dst, const LaHash &src) {
    switch (src.getId()) {
    case LA_HASH_SHA1: return assignAs<LaSha1>(dst, src);
    case LA_HASH_SHA224: return assignAs<LaSha224>(dst, src);
    case LA_HASH_SHA256: return assignAs<LaSha256>(dst, src);
    case LA_HASH_SHA384: return assignAs<LaSha384>(dst, src);
    case LA_HASH_SHA512: return assignAs<LaSha512>(dst, src);
    case LA_HASH_RIPEMD128: return assignAs<LaRipemd128>(dst, src);
    case LA_HASH_RIPEMD160: return assignAs<LaRipemd160>(dst, src);
    case LA_HASH_MD5: return assignAs<LaMd5>(dst, src);
    // Ids without a case are not refused; laCopyHashState then clones.
    default: return false;
    }
}

}  // namespace

void laCopyHashState(std::unique_ptr<LaHash> &dst, const LaHash &src) {
    if (dst && assignInPlace(*dst, src)) return;
    dst = laCloneHash(src);
}
