#include "csp/entry/csphash.h"

#include <cstring>

#include "labasic/lasecure.h"
#include "libutils/src/digest.h"

namespace csp {

using namespace orvalis::platform;

namespace {

unsigned hashCounter = 0;

constexpr ALG_ID kSsl3ShaMd5 = 0x8008;

}  // namespace

int CSPhash::digestIdOf(ALG_ID alg) {
    switch (alg) {
    case 0x8001: return 9;
    case 0x8002: return 10;
    case 0x8003: return 8;
    case 0x8004: return 1;
    case 0x800C: return 3;
    case 0x800D: return 4;
    case 0x800E: return 5;
    default: return 0;
    }
}

CSPhash::CSPhash(CSPcontext *owner, ALG_ID alg, bool registered) : CSPobject(owner), registered_(registered) {
    number = ++hashCounter;
    algId = alg;
    if (registered_) cspApp().hashes.add(this);
}

CSPhash::CSPhash(CSPcontext *owner, const CSPhash &other, bool registered) : CSPhash(owner, 0, registered) {
    copyFrom(other);
}

CSPhash::~CSPhash() {
    if (registered_) cspApp().hashes.remove(this);
    reset();
}

bool CSPhash::isValidHashHandle(HCRYPTHASH handle) {
    return handle != 0 && cspApp().hashes.contains(reinterpret_cast<const void *>(handle));
}

unsigned CSPhash::getHashSerial(HCRYPTHASH handle) {
    return isValidHashHandle(handle) ? reinterpret_cast<const CSPhash *>(handle)->number : 0;
}

std::size_t CSPhash::hashSizeOf(ALG_ID alg) {
    if (alg == kSsl3ShaMd5) return 36;
    const int id = digestIdOf(alg);
    return id != 0 ? static_cast<std::size_t>(hashAlgoDigestLength(id)) : 0;
}

bool CSPhash::setAlgorithm(ALG_ID alg) {
    if (hashSizeOf(alg) == 0) return false;
    algId = alg;
    reset();
    return true;
}

bool CSPhash::init() {
    reset();
    if (algId == kSsl3ShaMd5) {
        digest = hashCreate(1);
        secondDigest = hashCreate(8);
        if (digest == nullptr || secondDigest == nullptr) {
            reset();
            return false;
        }
        return true;
    }
    const int id = digestIdOf(algId);
    if (id == 0) return false;
    digest = hashCreate(id);
    return digest != nullptr;
}

void CSPhash::update(const void *data, std::size_t length) {
    if (digest != nullptr) hashUpdate(digest, data, length);
    if (secondDigest != nullptr) hashUpdate(secondDigest, data, length);
}

void CSPhash::finish() {
    valueLength = 0;
    std::size_t n = 0;
    if (digest != nullptr) n += static_cast<std::size_t>(hashFinal(digest, value, true));
    digest = nullptr;
    if (secondDigest != nullptr) n += static_cast<std::size_t>(hashFinal(secondDigest, value + n, true));
    secondDigest = nullptr;
    valueLength = n;
}

void CSPhash::reset() {
    hashFree(digest);
    hashFree(secondDigest);
    digest = secondDigest = nullptr;
    laSecureZero(value, sizeof value);
    valueLength = 0;
}

void CSPhash::copyFrom(const CSPhash &other) {
    reset();
    algId = other.algId;
    if (other.digest != nullptr) digest = hashClone(other.digest);
    if (other.secondDigest != nullptr) secondDigest = hashClone(other.secondDigest);
    // A finished object's copy is finished with the same value.
    if (other.isFinished()) {
        std::memcpy(value, other.value, other.valueLength);
        valueLength = other.valueLength;
    }
}

bool CSPhash::setValue(const std::uint8_t *bytes, std::size_t length, bool anyLength) {
    if (length == 0 || bytes == nullptr) return false;
    if (anyLength ? length > sizeof value : length != getHashSize()) return false;
    std::memcpy(value, bytes, length);
    valueLength = length;
    return true;
}

std::size_t CSPhash::getDigestInfo(std::uint8_t *out, std::size_t capacity) const {
    const int id = digestIdOf(algId);
    if (!isFinished() || id == 0) return 0;
    const int n = encodeDigestInfo(id, value, static_cast<int>(valueLength), nullptr, 0);
    if (n <= 0 || static_cast<std::size_t>(n) > capacity) return 0;
    encodeDigestInfo(id, value, static_cast<int>(valueLength), out, static_cast<int>(capacity));
    return static_cast<std::size_t>(n);
}

}  // namespace csp
