// The wrapper's parameter decoders over any buffer and reported length: the
// first byte picks the decoder, the second the parameter, the next four the
// length the provider reported (at most the bytes that follow), the rest is
// the buffer. The log writes to /dev/null at DEBUG, so every line is built.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "certstore/opencertstore.h"
#include "cspwrapper/objmap.h"
#include "cspwrapper/paramdecode.h"
#include "cspwrapper/wrapperlog.h"
#include "fuzz_support.h"

using namespace cspwrapper;

namespace {

// Key parameters whose value points elsewhere (CRYPT_DATA_BLOB): the caller's
// pointer is followed, so random bytes are no input for them.
bool pointsElsewhere(std::uint32_t param) {
    return param == 10 || param == 11 || param == 12 || param == 13 || param == 15 || param == 36 || param == 39;
}

// Provider parameters whose value is a certificate-store handle: the handle
// is followed, so it is replaced by an open (empty) store's or null.
bool isStoreParam(std::uint32_t param) { return param == 42 || param == 46; }

// A certificate in a Set call has no length: the decoder reads up to its
// DER header's length (at most 64 KiB and the header), so the buffer is that long.
constexpr std::size_t kPadding = 0x10000 + 32;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const bool opened = WrapperLog::open("/dev/null", 5);
    (void)opened;
    if (size < 6 || size > (1u << 16)) return 0;
    const std::uint8_t which = data[0];
    const std::uint32_t param = data[1] & 0x3F;
    std::uint32_t claimed;
    std::memcpy(&claimed, data + 2, 4);
    const std::size_t available = size - 6;
    std::uint32_t length = static_cast<std::uint32_t>(std::min<std::size_t>(claimed, available));
    std::vector<std::uint8_t> buffer(available + kPadding, 0);
    std::memcpy(buffer.data(), data + 6, available);
    if (((which & 0x7) == 0 || (which & 0x7) == 3) && isStoreParam(param)) {
        static orvalis::platform::OpenCertStore *const store = orvalis::platform::OpenCertStore::open("CA");
        const void *handle = (claimed & 4) != 0 ? store : nullptr;
        std::memcpy(buffer.data(), &handle, sizeof handle);
    }
    const std::vector<std::uint8_t> before = buffer;

    ObjMap &map = theObjMap();
    const std::uintptr_t key = 0x1000, hash = 0x2000;
    // An algorithm for the key and the hash from the claimed length's high bytes.
    static const std::uint32_t algs[] = {0x6601, 0x6603, 0x660e, 0x6610, 0x6801, 0x8003, 0x8004, 0x8008, 0x800c, 0};
    map.addKey(key, algs[(claimed >> 24) % 10], -1, 0x10);
    map.addHash(hash, algs[(claimed >> 16) % 10], 0x10);
    const bool nullBuffer = (which & 0x80) != 0;
    const bool nullLength = (which & 0x40) != 0;
    std::uint8_t *pb = nullBuffer ? nullptr : buffer.data();
    std::uint32_t *pcb = nullLength ? nullptr : &length;
    switch (which & 0x7) {
    case 0: logGetProvParamEnd("F", param, pb, pcb, claimed & 1); break;
    case 1: logGetHashParamEnd("F", hash, param & 7, pb, pcb); break;
    case 2: logGetKeyParamEnd("F", key, param, pb, pcb, (claimed & 2) != 0, claimed & 0x100 ? 234 : 87); break;
    case 3: logSetProvParamDetails("F", param, pb); break;
    case 4:
        if (!pointsElsewhere(param)) logSetKeyParamDetails("F", key, param, pb);
        break;
    case 5: logSetHashParamDetails("F", hash, param & 7, pb); break;
    default: FUZZ_CHECK(isTerminatedWithin(pb, length) == (pb && length && std::memchr(pb, 0, length))); break;
    }
    map.clear();
    // The decoders never change the buffers.
    FUZZ_CHECK(buffer == before);
    return 0;
}
