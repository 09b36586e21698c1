/*
 * Computes block-cipher MACs from a stored key, cipher, padding and chaining value. The choices
 * are stored first; init, or the first update, then creates and keys the library object, update
 * feeds it, and finish or verify reads the result. The object outlives finish, so init or release
 * must come before the next message, because update starts a MAC only when there is no object.
 * Library exceptions come back as false or 0.
 */
#include "libsmartcard/sc_smalg_mac.h"

#include <cstring>
#include <new>
#include <type_traits>

#include "labasic/laexception.h"
#include "labasic/lasecure.h"
#include "lasym/aescmac.h"
#include "lasym/labc.h"
#include "lasym/lacbcmac.h"
#include "lasym/lades.h"
#include "lasym/laemac.h"
#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/sc_smalg_bytes.h"
#include "libsmartcard/sc_smalg_libmap.h"
#include "libsmartcard/sc_smctx_assert.h"

namespace {

// A MAC object whose DES ciphers accept weak and semi-weak keys.
template <class Mac>
class SmMac : public Mac {
public:
    SmMac(int cipherId, int padding) : Mac(cipherId, padding) {
        allowWeakKeys(this->cipher.get());
        if constexpr (std::is_base_of_v<LaEMac, Mac>) allowWeakKeys(this->cipher2.get());
    }

private:
    static void allowWeakKeys(LaBc *cipher) {
        if (auto *des = dynamic_cast<LaDes *>(cipher)) des->setCheckWeakKeys(false);
    }
};

// The library's MAC padding; -1 for none usable.
int libraryMacPadding(int pad) {
    switch (pad) {
    case SC_PAD_ALGO_NONE:
    case SC_PAD_ALGO_NOPAD: return LA_MAC_PAD_NONE;
    case SC_PAD_ALGO_GUARD: return LA_MAC_PAD_ONE_ZERO;
    case SC_PAD_ALGO_ZERO: return LA_MAC_PAD_ZERO;
    default: return -1;
    }
}

bool refusedType(int mac, int bc) {
    return mac == SC_MAC_ALGO_HMAC || (mac == SC_MAC_ALGO_CMAC && !scIsAes(bc));
}

bool allZero(const std::uint8_t *bytes, int len) {
    std::uint8_t any = 0;
    for (int i = 0; i < len; ++i) any |= bytes[i];
    return any == 0;
}

}  // namespace

LaAnsiMacEx::LaAnsiMacEx(int cipherId, int padding) : LaAnsiMac(cipherId, padding) {}

LaAnsiMacEx::~LaAnsiMacEx() {
    cipher2.reset();
}

SCMacCtx::SCMacCtx() = default;

SCMacCtx::~SCMacCtx() {
    clear();
}

void SCMacCtx::setupCBCMac(int mac, int newBc, int newPad, int newMacLen) {
    clear();
    SC_SM_ASSERT(!refusedType(mac, newBc), "setupCBCMac( mac, bc, pad, macLen )");
    type = mac;
    bc = newBc;
    pad = newPad;
    macLength = newMacLen;
}

bool SCMacCtx::set(int mac, int newBc, int newPad, const std::uint8_t *newKey, int keyLen, const std::uint8_t *newIcv,
                   int icvLen, int newMacLen) {
    // Clearing first means a refused type leaves an empty context. It also wipes the stored key
    // and ICV, so newKey and newIcv must not point into them.
    clear();
    if (refusedType(mac, newBc)) return false;
    type = mac;
    bc = newBc;
    pad = newPad;
    macLength = newMacLen;
    scSetOwnedBytes(key, newKey, keyLen > 0 ? static_cast<std::size_t>(keyLen) : 0);
    setIcv(newIcv, icvLen);
    return true;
}

void SCMacCtx::setIcv(const std::uint8_t *newIcv, int icvLen) {
    scSetOwnedBytes(icv, newIcv, newIcv != nullptr && icvLen > 0 ? static_cast<std::size_t>(icvLen) : 0);
}

int SCMacCtx::getBlockSize() const {
    return scMacBlockSize(type, bc);
}

bool SCMacCtx::createObject() {
    const int cipherId = scLibraryCipher(bc);
    // CMAC does not consult pad; the other types need both a library cipher and a usable padding.
    if (type == SC_MAC_ALGO_CMAC) {
        if (!scIsAes(bc)) return false;
        object = std::make_unique<LaAesCmac>();
        return true;
    }
    const int padding = libraryMacPadding(pad);
    if (cipherId == 0 || padding < 0) return false;
    switch (type) {
    case SC_MAC_ALGO_RETAIL: object = std::make_unique<SmMac<LaAnsiMacEx>>(cipherId, padding); return true;
    case SC_MAC_ALGO_CBC: object = std::make_unique<SmMac<LaCbcMac>>(cipherId, padding); return true;
    case SC_MAC_ALGO_EMAC: object = std::make_unique<SmMac<LaEMac>>(cipherId, padding); return true;
    default: return false;
    }
}

bool SCMacCtx::init(const std::uint8_t *startIcv, int icvLen) {
    std::uint8_t expanded[24];
    bool started = false;
    try {
        if (!object && !createObject()) return false;
        const std::uint8_t *k = scExpandTdes112(bc, key.Data(), key.Length(), expanded);
        // A 16-byte triple-DES key has been widened to 24 bytes, and the pointer comparison tells
        // which length applies.
        object->setKey(k, k == expanded ? 24u : static_cast<unsigned int>(key.Length()));
        // The cast is unchecked, so whatever createObject builds must derive from LaCbcMac.
        auto &blockMac = static_cast<LaCbcMac &>(*object);
        const int block = getBlockSize();
        // A chaining value of the wrong length is not an error: for DES, 8 bytes that are not all
        // zero are chained, while 7 bytes or 8 zeros start from zeros.
        if (startIcv != nullptr && icvLen == block && !allZero(startIcv, icvLen))
            blockMac.initChained(startIcv, static_cast<unsigned int>(icvLen));
        else
            blockMac.init();
        started = true;
    } catch (const LaException &) {
    } catch (const std::bad_alloc &) {
    }
    laSecureZero(expanded, sizeof expanded);
    // A failed start drops the object, so the next update tries a fresh start instead of feeding a
    // half-prepared MAC.
    if (!started) object.reset();
    processed = 0;
    return started;
}

bool SCMacCtx::update(const std::uint8_t *data, int len) {
    if (len < 0 || (len > 0 && data == nullptr)) return false;
    // Even a zero-length update starts the MAC, so finish can then produce the MAC of an empty
    // message.
    if (!object && !init(icv.Data(), static_cast<int>(icv.Length()))) return false;
    try {
        if (len > 0) object->step(data, static_cast<unsigned int>(len));
    } catch (const LaException &) {
        return false;
    }
    processed += static_cast<std::uint32_t>(len);
    return true;
}

int SCMacCtx::finish(std::uint8_t *out, int outLen) {
    if (!object) return 0;
    std::uint8_t mac[64];
    int n = 0;
    try {
        object->finish();
        n = static_cast<int>(object->getMacOctets());
        if (n > static_cast<int>(sizeof mac)) n = 0;
        if (n > 0) object->getMac(static_cast<unsigned int>(n), mac);
    } catch (const LaException &) {
        n = 0;
    }
    // The MAC length cuts first, then the room: a 16-byte MAC with macLength 8 and outLen 4 gives
    // 4 bytes.
    if (macLength > 0 && n > macLength) n = macLength;
    if (n > outLen) n = outLen < 0 ? 0 : outLen;
    if (n > 0 && out != nullptr) std::memcpy(out, mac, static_cast<std::size_t>(n));
    laSecureZero(mac, sizeof mac);
    return out != nullptr ? n : 0;
}

bool SCMacCtx::verify(const std::uint8_t *expected, int len) {
    if (expected == nullptr || len <= 0 || len > 64) return false;
    std::uint8_t mac[64];
    const int n = finish(mac, sizeof mac);
    // The count test comes first, so bytes that finish did not write are never compared. With
    // macLength 8, a 16-byte expected value therefore fails.
    const bool equal = n >= len && laConstTimeEqual(mac, expected, static_cast<std::size_t>(len));
    laSecureZero(mac, sizeof mac);
    return equal;
}

// A macLength of 0, or one beyond the block, means the full block: with DES, 4 gives 4 and 20
// gives 8.
int SCMacCtx::getMacBytes() const {
    const int block = getBlockSize();
    return macLength > 0 && macLength < block ? macLength : block;
}

void SCMacCtx::release() {
    object.reset();
    processed = 0;
}

void SCMacCtx::clear() {
    release();
    key.Clear();
    icv.Clear();
    type = bc = pad = hash = 0;
    macLength = 0;
}
