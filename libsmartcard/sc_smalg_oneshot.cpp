/*
 * Runs a whole encryption, decryption or MAC in one call, through a context that lives only for
 * that call.
 */
#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/sc_smalg_cipher.h"
#include "libsmartcard/sc_smalg_mac.h"

namespace {

int written(int produced, const std::uint8_t *out, int outLen) {
    // The cipher context counts the bytes produced, even beyond the room, so 24 bytes for a
    // 16-byte buffer are reported as 0.
    return out != nullptr && produced > 0 && produced <= outLen ? produced : 0;
}

}  // namespace

int scEncrypt(int mode, int bc, int pad, const std::uint8_t *key, int keyLen, const std::uint8_t *iv, int ivLen,
              const std::uint8_t *in, int inLen, std::uint8_t *out, int outLen) {
    SCCipherCtx ctx;
    ctx.set(mode, bc, pad, key, keyLen, iv, ivLen);
    return written(ctx.encrypt(in, inLen, out, outLen), out, outLen);
}

int scDecrypt(int mode, int bc, int pad, const std::uint8_t *key, int keyLen, const std::uint8_t *iv, int ivLen,
              const std::uint8_t *in, int inLen, std::uint8_t *out, int outLen) {
    SCCipherCtx ctx;
    ctx.set(mode, bc, pad, key, keyLen, iv, ivLen);
    return written(ctx.decrypt(in, inLen, out, outLen), out, outLen);
}

int scMac(int mac, int bc, int pad, const std::uint8_t *key, int keyLen, const std::uint8_t *icv, int icvLen,
          const std::uint8_t *in, int inLen, std::uint8_t *out, int outLen) {
    SCMacCtx ctx;
    // Raises the assertion for a refused type; set then clears and stores everything again. MAC
    // length 0 asks for the full MAC, which finish still cuts to outLen.
    ctx.setupCBCMac(mac, bc, pad, 0);
    if (!ctx.set(mac, bc, pad, key, keyLen, icv, icvLen, 0) || !ctx.init(icv, icvLen) || !ctx.update(in, inLen))
        return 0;
    return ctx.finish(out, outLen);
}
