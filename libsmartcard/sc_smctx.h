#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "libsmartcard/sc_secretbytes.h"
#include "libsmartcard/sc_smalg_cipher.h"
#include "libsmartcard/sc_smalg_mac.h"
#include "libsmartcard/sc_status.h"

class SCDhSetupData;

// Protection schemes.
constexpr int SC_SM_MODE_ISO = 1;
constexpr int SC_SM_MODE_ISO_KEYEXCHANGE = 2;
constexpr int SC_SM_MODE_SCP01 = 3;
constexpr int SC_SM_MODE_SCP02 = 4;
constexpr int SC_SM_MODE_SCP10 = 5;
constexpr int SC_SM_MODE_ANY = 128;

// Security level bits.
constexpr int SC_SM_LEVEL_CMAC = 0x01;
constexpr int SC_SM_LEVEL_CENC = 0x02;
constexpr int SC_SM_LEVEL_RMAC = 0x10;

// State flags.
constexpr std::uint32_t SC_SM_FLAG_KEYS = 0x01;
constexpr std::uint32_t SC_SM_FLAG_INACTIVE = 0x8000;
constexpr std::uint32_t SC_SM_FLAG_AUTO_REESTABLISH = 0x10000;
constexpr std::uint32_t SC_SM_FLAG_REOPEN = 0x20000;
constexpr std::uint32_t SC_SM_FLAG_REOPEN_PENDING = 0x40000;
constexpr std::uint32_t SC_SM_FLAG_LOST = 0x80000;

// The secure-messaging state of one connected card: scheme, session keys,
// SSC or MAC chaining value, and the static keys the session is set up
// again from. It protects outgoing commands and checks and unwraps responses
// in ISO/IEC 7816-4 form (modes 1, 2, 5) or as GlobalPlatform SCP01/SCP02
// (modes 3, 4). Lengths of command and response bodies are at most 65535.
class SCSmCtx {
public:
    static constexpr int mode_default = 0;
    static constexpr int impl_default = -1;

    SCSmCtx(int mode, int impl);
    SCSmCtx(const SCSmCtx &) = delete;
    SCSmCtx &operator=(const SCSmCtx &) = delete;
    virtual ~SCSmCtx();

    virtual ScStatus SetKeys(int level, int macType, int macBc, int macPad, const std::uint8_t *macKey, int macKeyLen,
                             const std::uint8_t *icv, int icvLen, const std::uint8_t *ssc, int sscLen, int encMode,
                             int encBc, int encPad, const std::uint8_t *encKey, int encKeyLen, const std::uint8_t *iv,
                             int ivLen, int dekMode, int dekBc, int dekPad, const std::uint8_t *dek, int dekLen,
                             const std::uint8_t *dekIv, int dekIvLen);
    // Rewrites *cla (and leaves INS, P1, P2, Le); the protected data field
    // goes to `out`; a null `out` asks for its length only.
    virtual ScStatus ProtectCommand(std::uint8_t *cla, std::uint8_t *ins, std::uint8_t *p1, std::uint8_t *p2,
                                    std::uint32_t *le, const std::uint8_t *data, std::uint32_t lc, std::uint8_t *out,
                                    std::uint32_t *outLen);
    // `response` is the response data without SW1 SW2; *sw receives the
    // status word carried inside (0 when there is none).
    virtual ScStatus UnprotectResponse(const std::uint8_t *response, std::uint32_t len, std::uint8_t *out,
                                       std::uint32_t *outLen, std::uint16_t *sw);
    // With the DEK context.
    virtual ScStatus EncryptData(const std::uint8_t *in, std::uint32_t len, std::uint8_t *out, std::uint32_t *outLen);
    virtual ScStatus DecryptData(const std::uint8_t *in, std::uint32_t len, std::uint8_t *out, std::uint32_t *outLen);
    // Bytes by which protection lengthens a command or response data field.
    virtual std::uint16_t GetCommandOverhead(std::uint32_t lc, std::uint32_t le);
    virtual std::uint16_t GetResponseOverhead(std::uint32_t le);
    virtual void ClearKeys();

    ScStatus SetIsoKeys(int level, int macType, int macBc, int macPad, const std::uint8_t *macKey, int macKeyLen,
                        const std::uint8_t *ssc, int sscLen, int encMode, int encBc, int encPad,
                        const std::uint8_t *encKey, int encKeyLen, const std::uint8_t *iv, int ivLen);
    bool SetMode(int mode, int impl, bool keepKeys);
    // GlobalPlatform session keys (16 bytes each, null when absent) and the
    // 8-byte ICV: SCP01 CBC-MAC/3DES over S-MAC; SCP02 retail MAC over the
    // C-MAC key, and the response MAC key when level and impl carry it.
    ScStatus SetScp01Keys(int level, const std::uint8_t *sMac, const std::uint8_t *sEnc, const std::uint8_t *dek,
                          const std::uint8_t *icv);
    ScStatus SetScp02Keys(int level, const std::uint8_t *cMac, const std::uint8_t *sEnc, const std::uint8_t *dek,
                          const std::uint8_t *icv, const std::uint8_t *rMac);
    // Keys of a key-exchange authentication (mode 2): the card's 40 bytes are
    // checked against the host's, then level 3 with retail MAC over DES and
    // 3DES_112 CBC, both GuardPad, and the SSC of the exchange.
    ScStatus SetKeyExchangeKeys(const std::uint8_t *cardResponse, std::size_t cardResponseLen,
                                const std::uint8_t *hostData, std::size_t hostDataLen, const std::uint8_t *keySeed,
                                std::size_t keySeedLen);
    // Keys transported by a challenge-response authentication: the response
    // is checked against the host cryptogram under `key` and `bc`, and the
    // first block becomes the SSC. Level -1 follows the MAC and encryption
    // values given; levels other than 0, 1 and 3 are refused.
    ScStatus SetSymmetricAuthKeys(int level, const std::uint8_t *response, int responseLen,
                                  const std::uint8_t *hostCryptogram, int hostLen, const std::uint8_t *key,
                                  int keyLen, int bc, int mac, int macBc, int macPad, int encMode, int encBc,
                                  int encPad, bool hostIsPlain);

    // The card status word of the response about to be unprotected: the
    // SCP02 response MAC covers it.
    void SetResponseStatusWord(std::uint16_t sw) { responseSw = sw; }

    bool IsCMacActive() const;
    bool IsRMacActive() const;
    // Whether a successful card answer must arrive protected: the response
    // MAC is in force while the context is keyed and active.
    bool RequiresProtectedResponse() const;

    int GetMode() const { return mode; }
    int GetImpl() const { return impl; }
    int GetLevel() const { return level; }
    int GetMacType() const { return macCtx.getType(); }
    int GetMacCipher() const;
    int GetMacHash() const;
    int GetMacPadding() const { return macCtx.getPadding(); }
    int GetEncMode() const { return encCtx.getMode(); }
    int GetEncCipher() const { return encCtx.getCipher(); }
    int GetEncPadding() const { return encCtx.getPadding(); }
    int GetDekCipher() const { return dekCtx.getCipher(); }
    const std::uint8_t *GetMacKey(int *len) const;
    const std::uint8_t *GetEncKey(int *len) const;
    const std::uint8_t *GetSsc(int *len) const;
    const std::uint8_t *GetCardData(int *len) const;
    const std::uint8_t *GetStaticMacOrBaseKey(int *len) const;
    // Without an encryption key or DEK of their own: the MAC-or-base key.
    const std::uint8_t *GetStaticEncKey(int *len) const;
    const std::uint8_t *GetStaticDek(int *len) const;
    int GetKeyVersion() const { return keyVersion; }
    int GetKeyId() const { return keyId; }
    SCDhSetupData *GetDhSetup() const { return dhSetup.get(); }
    // A saved set-up whose P, Q and G are all non-zero.
    bool HasDhParameters() const;

    void SetSsc(const std::uint8_t *ssc, int len);
    void SetCardData(const std::uint8_t *data, int len);
    void SetStaticMacOrBaseKey(const std::uint8_t *key, int len);
    void SetStaticEncKey(const std::uint8_t *key, int len);
    void SetStaticDek(const std::uint8_t *key, int len);
    void SetKeyVersion(int version) { keyVersion = version & 0xFF; }
    void SetKeyId(int id) { keyId = id & 0xFF; }
    // The set-up that created the session keys, kept for re-establishing it.
    void SaveDhSetup(std::shared_ptr<SCDhSetupData> setup) { dhSetup = std::move(setup); }

    bool HasKeys() const { return (flags & SC_SM_FLAG_KEYS) != 0; }
    bool IsActive() const { return (flags & SC_SM_FLAG_INACTIVE) == 0; }
    void SetActive(bool on) { setFlag(SC_SM_FLAG_INACTIVE, !on); }
    bool IsAutoReestablish() const { return (flags & SC_SM_FLAG_AUTO_REESTABLISH) != 0; }
    void SetAutoReestablish(bool on) { setFlag(SC_SM_FLAG_AUTO_REESTABLISH, on); }
    bool IsReopenOption() const { return (flags & SC_SM_FLAG_REOPEN) != 0; }
    void SetReopenOption(bool on) { setFlag(SC_SM_FLAG_REOPEN, on); }
    bool IsReopenPending() const { return (flags & SC_SM_FLAG_REOPEN_PENDING) != 0; }
    void SetReopenPending(bool on) { setFlag(SC_SM_FLAG_REOPEN_PENDING, on); }
    bool IsLost() const { return (flags & SC_SM_FLAG_LOST) != 0; }
    void SetLost(bool on) { setFlag(SC_SM_FLAG_LOST, on); }
    std::uint32_t GetOptionFlags() const { return flags & ~0xFFu; }
    void SetOptionFlags(std::uint32_t options) { flags = (flags & 0xFFu) | (options & ~0xFFu); }

private:
    void setFlag(std::uint32_t bit, bool on) { flags = on ? flags | bit : flags & ~bit; }
    // The needed length against the room: 0, or SC_E_INSUFFICIENT_BUFFER.
    static ScStatus reportLength(std::uint32_t needed, const std::uint8_t *out, std::uint32_t *outLen);
    static ScStatus copyThrough(const std::uint8_t *in, std::uint32_t len, std::uint8_t *out, std::uint32_t *outLen);

    ScStatus protectIso(std::uint8_t *cla, std::uint8_t ins, std::uint8_t p1, std::uint8_t p2, std::uint32_t le,
                        const std::uint8_t *data, std::uint32_t lc, std::uint8_t *out, std::uint32_t *outLen);
    ScStatus protectGp(std::uint8_t *cla, std::uint8_t ins, std::uint8_t p1, std::uint8_t p2, const std::uint8_t *data,
                       std::uint32_t lc, std::uint8_t *out, std::uint32_t *outLen);
    ScStatus unprotectIso(const std::uint8_t *response, std::uint32_t len, std::uint8_t *out, std::uint32_t *outLen,
                          std::uint16_t *sw);
    ScStatus checkScp02ResponseMac(const std::uint8_t *response, std::uint32_t len, std::uint8_t *out,
                                   std::uint32_t *outLen);
    // Feeds the MAC padding of `count` bytes up to a block multiple.
    bool padMacInput(std::uint32_t count);
    bool encryptsIso() const;
    // ISO form with impl 4 and an AES cipher: the IV is E(K_ENC, SSC).
    bool sscIvMode() const;
    ScStatus cryptWithDek(bool encrypting, const std::uint8_t *in, std::uint32_t len, std::uint8_t *out,
                          std::uint32_t *outLen);

    int mode;
    int impl;
    int level = 0;
    SCMacCtx macCtx;
    SCSecretBytes ssc;
    SCCipherCtx encCtx;
    SCCipherCtx dekCtx;
    SCMacCtx rmacCtx;
    std::uint32_t flags = 0;
    SCSecretBytes staticMacOrBaseKey;
    SCSecretBytes staticEncKey;
    SCSecretBytes staticDek;
    int keyVersion = 0;
    int keyId = 0;
    SCSecretBytes cardData;
    std::shared_ptr<SCDhSetupData> dhSetup;
    SCSecretBytes lastCommand;  // SCP02 with response MAC: header, Lc and plain data
    std::uint16_t responseSw = 0;
};

// Makes a context active (request 1) or inactive (request 2) for a scope and
// restores its state afterwards; a null context or another request does nothing.
class SCSmCtxStateGuard {
public:
    SCSmCtxStateGuard(SCSmCtx *ctx, int request);
    SCSmCtxStateGuard(const SCSmCtxStateGuard &) = delete;
    SCSmCtxStateGuard &operator=(const SCSmCtxStateGuard &) = delete;
    ~SCSmCtxStateGuard();

private:
    SCSmCtx *ctx;
    bool wasActive;
};

// The card's secure-channel operations over its owned context pointer.
// Open: with a context, SetMode (keeping the keys exactly when mode and impl
// are unchanged); without, a new context (false when it cannot be made).
bool scOpenSecureChannel(std::unique_ptr<SCSmCtx> &ctx, int mode, int impl);
void scCloseSecureChannel(std::unique_ptr<SCSmCtx> &ctx);
// A keyed, active context with a non-zero level.
bool scIsSecureMessagingActive(const SCSmCtx *ctx);
// The mode of a GlobalPlatform secure channel protocol number (01 SCP01, 02
// SCP02, 10 SCP10), 0 for another.
int scSmModeOfGpProtocol(int scp);
