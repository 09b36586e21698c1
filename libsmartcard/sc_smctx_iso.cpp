/*
 * Wraps a command in ISO 7816-4 secure messaging objects and unwraps the response to it.
 * protectIso lays out the data, Le and MAC objects in the caller's buffer and computes the MAC
 * over what it has just written; unprotectIso walks the response once, feeding the MAC and
 * collecting plain text, and decides after the walk. Both share the context's encCtx, macCtx and
 * ssc, so commands and responses must be handled in turn: unless impl is 3, either step moves the
 * counter by one.
 */
#include <cstring>
#include <vector>

#include "labasic/lasecure.h"
#include "labasic/lawiped.h"
#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/sc_smctx.h"
#include "libsmartcard/sc_smctx_assert.h"
#include "libsmartcard/sc_smctx_padding.h"
#include "libsmartcard/sc_tlv.h"

namespace {

constexpr std::uint32_t DO_PLAIN = 0x81;
constexpr std::uint32_t DO_CRYPTO_ODD = 0x85;
constexpr std::uint32_t DO_CRYPTO_PADDED = 0x87;
constexpr std::uint32_t DO_LE = 0x97;
// The one even tag among these. unprotectIso feeds odd tags to the MAC, so the MAC object stays
// out of its own input.
constexpr std::uint32_t DO_MAC = 0x8E;
constexpr std::uint32_t DO_STATUS = 0x99;
constexpr std::uint8_t PADDING_INDICATOR = 0x01;

bool isPlainObject(std::uint32_t tag) {
    return tag == 0x80 || tag == 0x81 || (tag >= 0xB0 && tag <= 0xB3);
}

// 82 to 85 hold bare cipher text; 86 and 87 start with a padding indicator, which unprotectIso
// strips before decrypting.
bool isEncryptedObject(std::uint32_t tag) {
    return tag >= 0x82 && tag <= 0x87;
}

}  // namespace

// All three conditions must hold; otherwise protectIso puts the data in a plain 81 object.
bool SCSmCtx::encryptsIso() const {
    return (level & SC_SM_LEVEL_CENC) != 0 && encCtx.getMode() != SC_ENC_ALGO_NONE && encCtx.hasKey();
}

// In this mode the IV is derived from the counter, so the SSC must be one AES block, 16 bytes.
bool SCSmCtx::sscIvMode() const {
    return impl == 4 && scIsAes(encCtx.getCipher());
}

bool SCSmCtx::padMacInput(std::uint32_t count) {
    std::uint8_t pad[SC_SM_MAX_PAD];
    const std::uint32_t n = scSmPadding(macCtx.getPadding(), count, macCtx.getBlockSize(), pad);
    return n == 0 || macCtx.update(pad, static_cast<int>(n));
}

// `data` must not overlap `out`, because the object header is written before the data is read.
ScStatus SCSmCtx::protectIso(std::uint8_t *cla, std::uint8_t ins, std::uint8_t p1, std::uint8_t p2, std::uint32_t le,
                             const std::uint8_t *data, std::uint32_t lc, std::uint8_t *out, std::uint32_t *outLen) {
    SC_SM_ASSERT(IsCMacActive(), "IsCMacActive()");
    const std::uint32_t m = static_cast<std::uint32_t>(macCtx.getMacBytes());
    const std::uint32_t objLeSize = le <= 256 ? 3 : 4;
    const std::uint32_t objMacSize = 2 + m;
    const bool encrypted = encryptsIso();
    // impl 4 sends a data object even when there is no data.
    const bool withDataObject = lc > 0 || impl == 4;
    std::uint32_t dataTag = 0;
    std::uint32_t dataValueLen = 0;
    std::uint32_t objDataSize = 0;
    if (withDataObject) {
        if (encrypted) {
            const int encLen = encCtx.cipherLength(static_cast<int>(lc));
            if (encLen == 0 && lc > 0) return SC_E_BAD_PARAMS;
            // INS B0 gives 87 and one more byte for the indicator; B1 gives 85 without it.
            dataTag = (ins & 1) != 0 ? DO_CRYPTO_ODD : DO_CRYPTO_PADDED;
            dataValueLen = static_cast<std::uint32_t>(encLen) + (dataTag == DO_CRYPTO_PADDED ? 1 : 0);
        } else {
            dataTag = DO_PLAIN;
            dataValueLen = lc;
        }
        // 10 bytes padded to 16 make a value of 17 under tag 87, 19 with tag and length; a 3-byte
        // Le object and an 8-byte MAC in its 10-byte object bring the total to 32.
        objDataSize = static_cast<std::uint32_t>(berTlvSize(dataTag, dataValueLen));
    }
    if (encrypted && sscIvMode() && ssc.Length() != 16) return SC_E_BAD_PARAMS;
    const std::uint32_t total = objDataSize + objLeSize + objMacSize;
    // A length query or a short buffer ends here, before the counter moves, so the caller can
    // repeat the call with the same SSC.
    if (out == nullptr || *outLen < total) return reportLength(total, out, outLen);

    if (impl != 3) scCounterIncrement(ssc.Data(), ssc.Length());
    std::uint32_t len = 0;
    if (withDataObject) {
        len = static_cast<std::uint32_t>(berEncodeHeader(dataTag, dataValueLen, out, total));
        if (encrypted) {
            if (dataTag == DO_CRYPTO_PADDED) out[len++] = PADDING_INDICATOR;
            encCtx.setIv(nullptr, 0);
            if (!encCtx.initEncrypt()) return SC_E_BAD_PARAMS;
            // The counter is encrypted as a first block and its cipher text dropped; in CBC the
            // data then chains on it, which makes the encrypted SSC the effective IV.
            if (sscIvMode()) {
                std::uint8_t discarded[16];
                encCtx.encryptUpdate(ssc.Data(), 16, discarded, sizeof discarded);
                laSecureZero(discarded, sizeof discarded);
            }
            const int room = static_cast<int>(total - len);
            const int body = encCtx.encryptUpdate(data, static_cast<int>(lc), out + len, room);
            len += static_cast<std::uint32_t>(body);
            len += static_cast<std::uint32_t>(encCtx.encryptFinish(out + len, room - body));
            SC_SM_ASSERT(len == objDataSize, "len == objEncSize");
        } else {
            if (lc > 0) std::memcpy(out + len, data, lc);
            len += lc;
            SC_SM_ASSERT(len == objDataSize, "len == objPlainSize");
        }
    }
    const std::uint32_t leStart = len;
    out[len++] = DO_LE;
    if (le <= 256) {
        out[len++] = 1;
        out[len++] = static_cast<std::uint8_t>(le);
    } else {
        out[len++] = 2;
        out[len++] = static_cast<std::uint8_t>(le >> 8);
        out[len++] = static_cast<std::uint8_t>(le);
    }
    SC_SM_ASSERT(len - leStart == objLeSize, "len == objLeSize");

    if (!macCtx.init(macCtx.getIcv(), macCtx.getIcvLength())) return SC_E_BAD_PARAMS;
    bool fed = ssc.Length() == 0 || macCtx.update(ssc.Data(), static_cast<int>(ssc.Length()));
    *cla = static_cast<std::uint8_t>(*cla | 0x0C);
    // CLA must already have its secure messaging bits, since the MAC covers it as sent. The header
    // is padded apart from the objects: with 8-byte blocks and guard padding its 4 bytes gain 80
    // 00 00 00.
    std::uint8_t header[4 + SC_SM_MAX_PAD] = {*cla, ins, p1, p2};
    const std::uint32_t headerLen = 4 + scSmPadding(macCtx.getPadding(), 4, macCtx.getBlockSize(), header + 4);
    fed = fed && macCtx.update(header, static_cast<int>(headerLen)) && macCtx.update(out, static_cast<int>(len));
    // getProcessed supplies the length fed so far, from which the explicit padding is worked out;
    // unprotectIso does the same, or the two sides would differ.
    if (impl == 4 && macCtx.getType() == SC_MAC_ALGO_CMAC) fed = fed && padMacInput(macCtx.getProcessed());
    if (!fed) return SC_E_BAD_PARAMS;
    out[len++] = DO_MAC;
    out[len++] = static_cast<std::uint8_t>(m);
    const int macLen = macCtx.finish(out + len, static_cast<int>(total - len));
    SC_SM_ASSERT(static_cast<std::uint32_t>(macLen) == m, "len + macCtx.getMacBytes() == objMacSize");
    *outLen = total;
    return SC_OK;
}

ScStatus SCSmCtx::unprotectIso(const std::uint8_t *response, std::uint32_t len, std::uint8_t *out,
                               std::uint32_t *outLen, std::uint16_t *sw) {
    SC_SM_ASSERT(IsRMacActive(), "IsRMacActive()");
    if (sscIvMode() && ssc.Length() != 16 && (level & SC_SM_LEVEL_CENC) != 0) return SC_E_BAD_PARAMS;
    if (!macCtx.init(macCtx.getIcv(), macCtx.getIcvLength())) return SC_E_BAD_PARAMS;
    if (impl != 3) scCounterIncrement(ssc.Data(), ssc.Length());
    bool fed = ssc.Length() == 0 || macCtx.update(ssc.Data(), static_cast<int>(ssc.Length()));

    const std::uint32_t room = out != nullptr ? *outLen : 0;
    std::uint32_t count = 0;
    bool shortOutput = false;
    bool decryptFailed = false;
    const std::uint8_t *receivedMac = nullptr;
    std::uint32_t receivedMacLen = 0;
    std::uint16_t innerSw = 0;
    // Unchecked output is never left behind.
    auto fail = [&](ScStatus status) {
        if (out != nullptr) laSecureZero(out, count < room ? count : room);
        return status;
    };
    // `count` grows even when nothing is copied, so that it ends as the length needed. After the
    // first object that does not fit, copying stops for good, which also keeps `room - count` from
    // wrapping.
    auto append = [&](const std::uint8_t *bytes, std::uint32_t n) {
        if (!shortOutput && out != nullptr && room - count >= n) {
            if (n > 0) std::memcpy(out + count, bytes, n);
        } else {
            shortOutput = true;
        }
        count += n;
    };

    for (std::uint32_t pos = 0; pos < len;) {
        std::uint32_t tag = 0;
        std::uint32_t valueLen = 0;
        const std::size_t headerLen = berParseHeader(response + pos, len - pos, &tag, &valueLen);
        // Subtracting on the right keeps a huge valueLen from overflowing the bounds check.
        if (headerLen == 0 || valueLen == SC_BER_INDEFINITE || valueLen > len - pos - headerLen)
            return fail(SC_E_INVALID_DATA_FORMAT);
        const std::uint8_t *value = response + pos + headerLen;
        // Fixed before the indicator is stripped: valueLen shrinks below, but pos must still skip
        // the whole object.
        const std::uint32_t objectLen = static_cast<std::uint32_t>(headerLen) + valueLen;
        if ((tag & 1) != 0) fed = fed && macCtx.update(response + pos, static_cast<int>(objectLen));
        if (isPlainObject(tag)) {
            append(value, valueLen);
        } else if (isEncryptedObject(tag)) {
            if (tag == 0x86 || tag == DO_CRYPTO_PADDED) {
                if (valueLen < 2 || value[0] != PADDING_INDICATOR) return fail(SC_E_INVALID_DATA_FORMAT);
                ++value;
                --valueLen;
            }
            if ((level & SC_SM_LEVEL_CENC) == 0 || !encCtx.hasKey()) return fail(SC_E_BAD_USAGE);
            std::uint8_t iv[16] = {};
            if (sscIvMode()) {
                // Computes directly the block that protectIso obtains by encrypting the counter
                // ahead of the data.
                const int n = scEncrypt(SC_ENC_ALGO_ECB, encCtx.getCipher(), SC_PAD_ALGO_NONE, encCtx.getKey(),
                                        encCtx.getKeyLength(), nullptr, 0, ssc.Data(), 16, iv, sizeof iv);
                encCtx.setIv(iv, n);
                laSecureZero(iv, sizeof iv);
            } else {
                encCtx.setIv(nullptr, 0);
            }
            LaWipedBytes plain(valueLen);
            const int n = encCtx.process(false, value, static_cast<int>(valueLen), plain.data(),
                                         static_cast<int>(valueLen));
            // Only noted here, so that a bad decryption and a wrong MAC end in the same status
            // after the loop.
            if (n < 0)
                decryptFailed = true;
            else
                append(plain.data(), static_cast<std::uint32_t>(n));
        } else if (tag == DO_MAC) {
            receivedMac = value;
            receivedMacLen = valueLen;
        } else if (tag == DO_STATUS) {
            if (valueLen != 2) return fail(SC_E_INVALID_DATA_FORMAT);
            innerSw = static_cast<std::uint16_t>(value[0] << 8 | value[1]);
        }
        pos += objectLen;
    }
    if (impl == 4 && macCtx.getType() == SC_MAC_ALGO_CMAC) fed = fed && padMacInput(macCtx.getProcessed());
    if (!fed) return fail(SC_E_BAD_PARAMS);
    const std::uint32_t m = static_cast<std::uint32_t>(macCtx.getMacBytes());
    // A response without a MAC object, or with one of another length, fails like a wrong MAC. `sw`
    // and `outLen` are set only after this check.
    const bool macMatches = receivedMac != nullptr && receivedMacLen == m && macCtx.verify(receivedMac, static_cast<int>(m));
    if (!macMatches || decryptFailed) return fail(SC_E_CRYPT_ERROR);
    *sw = innerSw;
    *outLen = count;
    // With a null `out` the call succeeds and just reports the length.
    return shortOutput && out != nullptr ? SC_E_INSUFFICIENT_BUFFER : SC_OK;
}
