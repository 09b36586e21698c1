#include "src/pkcs11/pkcs11impl/token/builtinkeys.h"

#include <cstddef>
#include <memory>
#include <new>
#include <string_view>

#include "libsmartcard/sc_smalg.h"
#include "libutils/src/hexcodec.h"
#include "libutils/src/ptrlist.h"

// The key values are a build setting (hexadecimal texts); see this folder's
// CMakeLists.txt.
#ifndef ORVALIS_SM_SHARED_KEY1
#define ORVALIS_SM_SHARED_KEY1 ""
#endif
#ifndef ORVALIS_SM_SHARED_KEY2
#define ORVALIS_SM_SHARED_KEY2 ""
#endif
#ifndef ORVALIS_SM_AES256_KEY1
#define ORVALIS_SM_AES256_KEY1 ""
#endif
#ifndef ORVALIS_SM_AES256_KEY2
#define ORVALIS_SM_AES256_KEY2 ""
#endif

namespace {

constexpr std::string_view kSharedKey1 = ORVALIS_SM_SHARED_KEY1;
constexpr std::string_view kSharedKey2 = ORVALIS_SM_SHARED_KEY2;
constexpr std::string_view kAes256Key1 = ORVALIS_SM_AES256_KEY1;
constexpr std::string_view kAes256Key2 = ORVALIS_SM_AES256_KEY2;

constexpr bool isHexKey(std::string_view hex, std::size_t bytes)
{
    if (hex.empty()) return true;
    if (hex.size() != 2 * bytes) return false;
    for (char c : hex)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

static_assert(isHexKey(kSharedKey1, 16) && isHexKey(kSharedKey2, 32), "shared key set: 16 and 32 bytes in hex");
static_assert(isHexKey(kAes256Key1, 32) && isHexKey(kAes256Key2, 64), "AES-256 key set: 32 and 64 bytes in hex");
static_assert(kSharedKey1.empty() == kSharedKey2.empty(), "shared key set: both values or none");
static_assert(kAes256Key1.empty() == kAes256Key2.empty(), "AES-256 key set: both values or none");

struct BuiltinRow {
    int kind;
    std::int32_t number;
    std::string_view key;
    std::string_view key2;
};

constexpr BuiltinRow kRows[] = {
    {SC_BC_ALGO_3DES112, 101, kSharedKey1, kSharedKey2},
    {SC_BC_ALGO_AES, 211, kSharedKey1, kSharedKey2},
    {SC_BC_ALGO_AES256, 233, kAes256Key1, kAes256Key2},
};

bool decodeKey(std::string_view hex, SCSecretBytes &out)
{
    const auto length = static_cast<std::int32_t>(hex.size() / 2);
    if (!out.Resize(static_cast<std::uint64_t>(length), false)) return false;
    return hexToBinary(hex.data(), static_cast<std::int32_t>(hex.size()), out.Data(), length) == length;
}

SCSymKeySet *makeSet(const BuiltinRow &row)
{
    std::unique_ptr<SCSymKeySet> set(new (std::nothrow) SCSymKeySet);
    if (!set) return nullptr;
    set->kind = row.kind;
    set->number = row.number;
    set->keyLength = static_cast<std::uint32_t>(row.key.size() / 2);
    if (!decodeKey(row.key, set->key) || !decodeKey(row.key2, set->key2)) return nullptr;
    return set.release();
}

// Lives for the process; filled on first use under the module lock.
TypedPointerList<SCSymKeySet> &builtinSets()
{
    static TypedPointerList<SCSymKeySet> sets(1);
    static bool filled = false;
    if (!filled) {
        filled = true;
        for (const BuiltinRow &row : kRows) {
            if (row.key.empty()) continue;
            SCSymKeySet *set = makeSet(row);
            if (!set) continue;
            try {
                sets.AddTail(set);
            } catch (const std::bad_alloc &) {
                delete set;
            }
        }
    }
    return sets;
}

}  // namespace

const SCSymKeySet *FindBuiltinKeySet(int kind, const SCSymKeySet *after)
{
    TypedPointerList<SCSymKeySet> &sets = builtinSets();
    ListPosition pos = sets.GetHeadPosition();
    if (after) {
        ListPosition at = sets.Find(after);
        if (!at) return nullptr;
        pos = at->pNext;
    }
    while (pos) {
        SCSymKeySet *set = sets.GetNext(pos);
        if (set->kind == kind) return set;
    }
    return nullptr;
}
