#include <cstring>

#include "labasic/lasecure.h"
#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/sc_smalg_bytes.h"
#include "libsmartcard/sc_smctx.h"
#include "libsmartcard/sc_smctx_assert.h"

namespace {

constexpr int IMPL_CMAC_ON_PLAIN = 0x02;
constexpr int IMPL_ICV_ENCRYPTION = 0x10;
constexpr int IMPL_RMAC = 0x20;
constexpr std::uint32_t GP_BLOCK = 8;
constexpr std::uint32_t GP_KEY = 16;
constexpr std::uint32_t GP_ICV = 8;

}  // namespace

ScStatus SCSmCtx::protectGp(std::uint8_t *cla, std::uint8_t ins, std::uint8_t p1, std::uint8_t p2,
                            const std::uint8_t *data, std::uint32_t lc, std::uint8_t *out, std::uint32_t *outLen) {
    SC_SM_ASSERT(IsCMacActive(), "IsCMacActive()");
    const std::uint32_t m = static_cast<std::uint32_t>(macCtx.getMacBytes());
    if (m == 0) return SC_E_BAD_PARAMS;
    const bool scp01 = mode == SC_SM_MODE_SCP01;
    const bool encrypted = lc > 0 && (level & SC_SM_LEVEL_CENC) != 0 && encCtx.getMode() != SC_ENC_ALGO_NONE &&
                           encCtx.hasKey();
    const std::uint32_t block = static_cast<std::uint32_t>(encCtx.getBlockSize());
    if (encrypted && block == 0) return SC_E_BAD_PARAMS;
    std::uint32_t objEncSize = lc;
    if (encrypted) objEncSize = scp01 ? (lc + 1 + block - 1) / block * block : (lc / GP_BLOCK + 1) * GP_BLOCK;
    const std::uint32_t total = objEncSize + m;
    if (total >= 256) return SC_E_SECURE_MESSAGING_TOO_LONG;
    if (out == nullptr || *outLen < total) return reportLength(total, out, outLen);

    const bool onPlain = (impl & IMPL_CMAC_ON_PLAIN) != 0;
    const std::uint8_t header[5] = {onPlain ? *cla : static_cast<std::uint8_t>((*cla & 0x84) | 0x04), ins, p1, p2,
                                    static_cast<std::uint8_t>(onPlain ? lc : lc + m)};
    std::uint8_t encryptedIcv[GP_ICV];
    const std::uint8_t *icv = macCtx.getIcv();
    int icvLen = macCtx.getIcvLength();
    if ((impl & IMPL_ICV_ENCRYPTION) != 0) {
        if (macCtx.getKeyLength() < 8) return SC_E_BAD_PARAMS;
        SC_SM_ASSERT(icvLen == 8, "icvLen == 8");
        const std::uint8_t *key = macCtx.getKey();
        SC_SM_ASSERT(8 == scEncrypt(SC_ENC_ALGO_ECB, SC_BC_ALGO_DES, SC_PAD_ALGO_NONE, key, 8, nullptr, 0, icv, 8,
                                    encryptedIcv, 8),
                     "8 == scEncrypt( SC_ENC_ALGO_ECB, SC_BC_ALGO_DES, SC_PAD_ALGO_NONE, key, 8, (const uint8 *)0, 0, "
                     "icv, 8, encrypted_icv, 8 )");
        icv = encryptedIcv;
    }
    const bool started = macCtx.init(icv, icvLen);
    laSecureZero(encryptedIcv, sizeof encryptedIcv);
    if (!started) return SC_E_BAD_PARAMS;
    if (!macCtx.update(header, sizeof header) || !macCtx.update(data, static_cast<int>(lc))) return SC_E_BAD_PARAMS;

    std::uint32_t len = 0;
    if (encrypted) {
        if (!encCtx.initEncrypt()) return SC_E_BAD_PARAMS;
        const int room = static_cast<int>(total);
        if (scp01) {
            const std::uint8_t lcByte = static_cast<std::uint8_t>(lc);
            len += static_cast<std::uint32_t>(encCtx.encryptUpdate(&lcByte, 1, out, room));
        }
        len += static_cast<std::uint32_t>(encCtx.encryptUpdate(data, static_cast<int>(lc), out + len, room - int(len)));
        if (!scp01 || (lc + 1) % block != 0)
            len += static_cast<std::uint32_t>(encCtx.encryptFinish(out + len, room - int(len)));
        SC_SM_ASSERT(len == objEncSize, "len == objEncSize");
    } else {
        if (lc > 0) std::memcpy(out, data, lc);
        len = lc;
    }
    SC_SM_ASSERT(m == static_cast<std::uint32_t>(macCtx.finish(out + len, static_cast<int>(total - len))),
                 "objMacSize == macCtx.finish( output + len, outputLen - len )");
    macCtx.setIcv(out + len, static_cast<int>(m));
    *cla = static_cast<std::uint8_t>((*cla & 0x40) != 0 ? *cla | 0x20 : *cla | 0x04);
    if (mode == SC_SM_MODE_SCP02 && (level & SC_SM_LEVEL_RMAC) != 0) {
        // The response MAC covers the command as sent, with its plain data.
        std::uint8_t *kept = lastCommand.Resize(5 + lc, false);
        if (kept == nullptr) throw std::bad_alloc();
        const std::uint8_t sent[5] = {*cla, ins, p1, p2, static_cast<std::uint8_t>(lc)};
        std::memcpy(kept, sent, sizeof sent);
        if (lc > 0) std::memcpy(kept + 5, data, lc);
    }
    *outLen = total;
    return SC_OK;
}

ScStatus SCSmCtx::checkScp02ResponseMac(const std::uint8_t *response, std::uint32_t len, std::uint8_t *out,
                                        std::uint32_t *outLen) {
    const std::uint32_t m = static_cast<std::uint32_t>(rmacCtx.getMacBytes());
    if (!rmacCtx.hasKey() || m == 0 || lastCommand.Length() == 0 || len < m) return SC_E_CRYPT_ERROR;
    const std::uint32_t dataLen = len - m;
    if (dataLen > 255) return SC_E_INVALID_DATA_FORMAT;
    const std::uint8_t lengthByte = static_cast<std::uint8_t>(dataLen);
    const std::uint8_t status[2] = {static_cast<std::uint8_t>(responseSw >> 8), static_cast<std::uint8_t>(responseSw)};
    const bool matches = rmacCtx.init(rmacCtx.getIcv(), rmacCtx.getIcvLength()) &&
                         rmacCtx.update(lastCommand.Data(), static_cast<int>(lastCommand.Length())) &&
                         rmacCtx.update(&lengthByte, 1) && rmacCtx.update(response, static_cast<int>(dataLen)) &&
                         rmacCtx.update(status, sizeof status) &&
                         rmacCtx.verify(response + dataLen, static_cast<int>(m));
    if (!matches) return SC_E_CRYPT_ERROR;
    rmacCtx.setIcv(response + dataLen, static_cast<int>(m));
    return copyThrough(response, dataLen, out, outLen);
}

ScStatus SCSmCtx::SetScp01Keys(int newLevel, const std::uint8_t *sMac, const std::uint8_t *sEnc,
                               const std::uint8_t *dek, const std::uint8_t *icv) {
    if (newLevel == -1) newLevel = sMac == nullptr ? 0 : sEnc == nullptr ? 1 : 3;
    return SetKeys(newLevel, SC_MAC_ALGO_CBC, SC_BC_ALGO_3DES112, SC_PAD_ALGO_GUARD, sMac, sMac ? GP_KEY : 0, icv,
                   icv ? GP_ICV : 0, nullptr, 0, SC_ENC_ALGO_CBC, SC_BC_ALGO_3DES112, SC_PAD_ALGO_GUARD, sEnc,
                   sEnc ? GP_KEY : 0, nullptr, 0, SC_ENC_ALGO_ECB, SC_BC_ALGO_3DES112, SC_PAD_ALGO_NONE, dek,
                   dek ? GP_KEY : 0, nullptr, 0);
}

ScStatus SCSmCtx::SetScp02Keys(int newLevel, const std::uint8_t *cMac, const std::uint8_t *sEnc,
                               const std::uint8_t *dek, const std::uint8_t *icv, const std::uint8_t *rMac) {
    if (newLevel == -1) {
        newLevel = SC_SM_LEVEL_CMAC | SC_SM_LEVEL_CENC | SC_SM_LEVEL_RMAC;
        if (sEnc == nullptr) newLevel &= ~SC_SM_LEVEL_CENC;
        if (rMac == nullptr) newLevel &= ~SC_SM_LEVEL_RMAC;
        if (cMac == nullptr) newLevel = 0;
        if ((impl & IMPL_RMAC) == 0) newLevel &= SC_SM_LEVEL_CMAC | SC_SM_LEVEL_CENC;
    }
    const ScStatus status =
        SetKeys(newLevel, SC_MAC_ALGO_RETAIL, SC_BC_ALGO_DES, SC_PAD_ALGO_GUARD, cMac, cMac ? GP_KEY : 0, icv,
                icv ? GP_ICV : 0, nullptr, 0, SC_ENC_ALGO_CBC, SC_BC_ALGO_3DES112, SC_PAD_ALGO_GUARD, sEnc,
                sEnc ? GP_KEY : 0, nullptr, 0, SC_ENC_ALGO_ECB, SC_BC_ALGO_3DES112, SC_PAD_ALGO_NONE, dek,
                dek ? GP_KEY : 0, nullptr, 0);
    if (status != SC_OK) return status;
    if (rMac != nullptr && (level & SC_SM_LEVEL_RMAC) != 0 && (impl & IMPL_RMAC) != 0)
        rmacCtx.set(SC_MAC_ALGO_RETAIL, SC_BC_ALGO_DES, SC_PAD_ALGO_GUARD, rMac, GP_KEY, icv, icv ? GP_ICV : 0, 0);
    else
        rmacCtx.clear();
    return SC_OK;
}
