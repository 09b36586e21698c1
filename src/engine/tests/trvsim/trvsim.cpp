// A Tirva device library for tests: the 73 entry points (TRVSIM_SHORT leaves
// out the last), one device with one card, a stream cipher keyed by the
// sequence with eight-byte padding, SHA-1 and MD5 "signatures", random
// samples in chunks, and failures the test sets through the trvsim* exports.

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "src/keydevices/trvlib.h"

namespace {

std::mutex stateMutex;
std::map<std::string, std::int32_t> settings;
std::map<std::string, std::int32_t> counts;
std::map<std::string, std::vector<std::uint8_t>> data;
std::atomic<std::int32_t> lastError{TV_ERR_OK};
std::atomic<std::uint32_t> nextSequence{1};

std::int32_t setting(const std::string &name, std::int32_t fallback = 0) {
    const std::lock_guard<std::mutex> lock(stateMutex);
    const auto found = settings.find(name);
    return found == settings.end() ? fallback : found->second;
}

void count(const std::string &name) {
    const std::lock_guard<std::mutex> lock(stateMutex);
    ++counts[name];
}

void keep(const std::string &name, const std::uint8_t *bytes, std::size_t length) {
    const std::lock_guard<std::mutex> lock(stateMutex);
    data[name].assign(bytes, bytes + length);
}

std::vector<std::uint8_t> stored(const std::string &name) {
    const std::lock_guard<std::mutex> lock(stateMutex);
    const auto found = data.find(name);
    return found == data.end() ? std::vector<std::uint8_t>() : found->second;
}

std::int32_t fail(std::int32_t error) {
    lastError = error;
    return 0;
}

std::int32_t succeed() {
    lastError = TV_ERR_OK;
    return 1;
}

// A call of `name` set to fail: its error number, else 0.
std::int32_t scriptedFailure(const char *name) {
    count(name);
    return setting(std::string("fail.") + name);
}

void deviceId(std::uint8_t *out, std::int32_t index) {
    std::memcpy(out, "TRVSIM-DEVICE-0", 15);
    out[15] = static_cast<std::uint8_t>('0' + index);
}

// The cipher: a key stream of the sequence and the position.
std::uint8_t keyByte(std::uint32_t sequence, std::size_t position) {
    return static_cast<std::uint8_t>(sequence * 13u + position * 7u + 1u);
}

// digest code 2 SHA-1, 1 MD5.
const EVP_MD *digestOf(std::int32_t code) { return code == 2 ? EVP_sha1() : code == 1 ? EVP_md5() : nullptr; }

std::vector<std::uint8_t> digestBytes(const EVP_MD *md, const std::vector<std::uint8_t> &bytes) {
    std::vector<std::uint8_t> out(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, md, nullptr);
    out.resize(length);
    return out;
}

// The streaming calls run on the engine's detached processing thread, which
// may still be ending when a test's process exits: libcrypto's state of that
// thread is released before the call returns, not at the thread's end.
void releaseThreadState() { OPENSSL_thread_stop(); }

// Pulls input blocks through `callback` until the last one; false when the
// callback aborts (the last error is then 522) or answers out of turn.
bool pullInput(TvStepCallback callback, void *context, std::vector<std::uint8_t> &all,
               const std::function<bool(const std::uint8_t *, std::int32_t, bool)> &onBlock) {
    const std::int32_t failAfter = setting("fail.after_blocks", -1);
    for (std::int32_t blocks = 0;; ++blocks) {
        if (blocks == failAfter) {
            lastError = setting("fail.code", 0x301);
            return false;
        }
        TvBuffer block{nullptr, 0};
        count("input");
        const std::int32_t answer = callback(&block, nullptr, TV_STEP_INPUT, 0, 0, context);
        if (answer == TV_CB_ABORT) {
            lastError = TV_ERR_CALLBACK_ABORT;
            return false;
        }
        if ((answer != TV_CB_LAST_BLOCK && answer != TV_CB_MORE_INPUT) || block.length < 0 ||
            (block.length > 0 && block.data == nullptr)) {
            lastError = 0x302;
            return false;
        }
        all.insert(all.end(), block.data, block.data + block.length);
        const bool last = answer == TV_CB_LAST_BLOCK;
        if (!onBlock(block.data, block.length, last)) return false;
        if (last) return true;
    }
}

// Hands `bytes` to the callback in chunks of the room it offers.
bool pushOutput(TvStepCallback callback, void *context, const std::uint8_t *bytes, std::size_t length) {
    while (length > 0) {
        TvBuffer area{nullptr, 0};
        if (callback(&area, nullptr, 0, 1, 0, context) != TV_CB_CONTINUE || area.data == nullptr || area.length <= 0)
            return false;
        const std::size_t n = std::min<std::size_t>(length, static_cast<std::size_t>(area.length));
        std::memcpy(area.data, bytes, n);
        if (callback(&area, nullptr, 0, 0, static_cast<std::int32_t>(n), context) != TV_CB_CONTINUE) {
            lastError = TV_ERR_CALLBACK_ABORT;
            return false;
        }
        bytes += n;
        length -= n;
    }
    return true;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void trvsimSet(const char *name, std::int32_t value) {
    const std::lock_guard<std::mutex> lock(stateMutex);
    settings[name] = value;
}

__attribute__((visibility("default"))) void trvsimSetData(const char *name, const std::uint8_t *bytes,
                                                          std::int32_t length) {
    keep(name, bytes, static_cast<std::size_t>(length));
}

// The bytes kept under `name` copied to `out` (up to `size`): their number.
__attribute__((visibility("default"))) std::int32_t trvsimData(const char *name, std::uint8_t *out,
                                                               std::int32_t size) {
    const std::vector<std::uint8_t> bytes = stored(name);
    const std::size_t n = std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(size));
    if (n) std::memcpy(out, bytes.data(), n);
    return static_cast<std::int32_t>(bytes.size());
}

__attribute__((visibility("default"))) std::int32_t trvsimCount(const char *name) {
    const std::lock_guard<std::mutex> lock(stateMutex);
    const auto found = counts.find(name);
    return found == counts.end() ? 0 : found->second;
}

__attribute__((visibility("default"))) void trvsimReset() {
    const std::lock_guard<std::mutex> lock(stateMutex);
    settings.clear();
    counts.clear();
    data.clear();
    lastError = TV_ERR_OK;
}

#define TRVSIM_EXPORT __attribute__((visibility("default")))

TRVSIM_EXPORT std::int32_t TvGetLastError() { return lastError; }

TRVSIM_EXPORT std::int32_t TvIsCompatible(std::int32_t version) {
    count("TvIsCompatible");
    return setting("compatible." + std::to_string(version), 1);
}

TRVSIM_EXPORT std::int32_t TvGetTirvaInfo(std::int32_t, std::int32_t index, std::uint8_t *record) {
    if (const std::int32_t error = scriptedFailure("TvGetTirvaInfo")) return fail(error);
    if (index < 0 || index >= setting("devices", 1)) return fail(TV_ERR_NO_MORE);
    std::memset(record, 0, TV_DEVICE_INFO_SIZE);
    deviceId(record + TV_DEVICE_ID_OFFSET, index);
    record[38] = static_cast<std::uint8_t>(setting("card_type", 2));
    return succeed();
}

TRVSIM_EXPORT std::int32_t TvGetQVXInfo(const std::uint8_t *device, std::int32_t, std::int32_t,
                                        std::uint8_t *card) {
    if (const std::int32_t error = scriptedFailure("TvGetQVXInfo")) return fail(error);
    std::memset(card, 0, TV_QVX_INFO_SIZE);
    std::memcpy(card + TV_CARD_ID_OFFSET, "TRVSIM-QVX-CARD", 15);
    card[TV_CARD_ID_OFFSET + 15] = device[TV_DEVICE_ID_OFFSET + 15];
    return succeed();
}

// The certificates the test stored as "cacert" and "cert.<selector>".
static std::int32_t answerStored(const std::string &name, std::uint8_t *buffer, std::int32_t size,
                                 std::int32_t *outLength) {
    const std::vector<std::uint8_t> bytes = stored(name);
    if (bytes.size() > static_cast<std::size_t>(size)) return fail(0x303);
    if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
    *outLength = static_cast<std::int32_t>(bytes.size());
    return succeed();
}

TRVSIM_EXPORT std::int32_t TvGetCACert(std::int32_t, const std::uint8_t *, std::uint8_t *buffer, std::int32_t size,
                                       std::int32_t *outLength) {
    if (const std::int32_t error = scriptedFailure("TvGetCACert")) return fail(error);
    return answerStored("cacert", buffer, size, outLength);
}

TRVSIM_EXPORT std::int32_t TvGetCert(std::int32_t, const std::uint8_t *, std::int32_t selector, std::uint8_t *buffer,
                                     std::int32_t size, std::int32_t *outLength) {
    if (const std::int32_t error = scriptedFailure("TvGetCert")) return fail(error);
    return answerStored("cert." + std::to_string(selector), buffer, size, outLength);
}

static std::int32_t checkCertificate(const char *name, std::uint32_t sequence, const std::uint8_t *der,
                                     std::int32_t length) {
    if (const std::int32_t error = scriptedFailure(name)) return fail(error);
    if (sequence == 0 || length <= 0) return fail(0x304);
    keep(std::string("checked.") + name, der, static_cast<std::size_t>(length));
    return succeed();
}

TRVSIM_EXPORT std::int32_t TvCheckCertPubCANv(std::int32_t, std::uint32_t sequence, const std::uint8_t *der,
                                              std::int32_t length) {
    return checkCertificate("TvCheckCertPubCANv", sequence, der, length);
}

TRVSIM_EXPORT std::int32_t TvCheckCertPubCARam(std::int32_t, std::uint32_t sequence, const std::uint8_t *der,
                                               std::int32_t length) {
    return checkCertificate("TvCheckCertPubCARam", sequence, der, length);
}

TRVSIM_EXPORT std::int32_t TvCheckCAAutoCert(std::int32_t, std::uint32_t sequence, const std::uint8_t *der,
                                             std::int32_t length) {
    return checkCertificate("TvCheckCAAutoCert", sequence, der, length);
}

TRVSIM_EXPORT std::uint32_t TvBeginSeq(std::int32_t, const std::uint8_t *) {
    if (const std::int32_t error = scriptedFailure("TvBeginSeq")) return static_cast<std::uint32_t>(fail(error));
    succeed();
    return nextSequence++;
}

TRVSIM_EXPORT std::int32_t TvEndSeq(std::int32_t, std::uint32_t) {
    if (const std::int32_t error = scriptedFailure("TvEndSeq")) return fail(error);
    return succeed();
}

TRVSIM_EXPORT std::int32_t TvSignMsg(std::int32_t, const std::uint8_t *, std::int32_t digestCode, std::int32_t,
                                     std::uint8_t *signature, std::int32_t size, std::int32_t *outLength,
                                     TvStepCallback callback, void *context) {
    if (const std::int32_t error = scriptedFailure("TvSignMsg")) return fail(error);
    const EVP_MD *md = digestOf(digestCode);
    if (md == nullptr) return fail(0x305);
    const bool echo = setting("sign.echo") != 0;
    std::vector<std::uint8_t> all;
    const bool read = pullInput(callback, context, all, [&](const std::uint8_t *block, std::int32_t length, bool) {
        return !echo || pushOutput(callback, context, block, static_cast<std::size_t>(length));
    });
    // The digest of what was read so far stands in the buffer even after an abort.
    const std::vector<std::uint8_t> digest = digestBytes(md, all);
    if (static_cast<std::int32_t>(digest.size()) > size) return fail(0x306);
    std::memcpy(signature, digest.data(), digest.size());
    *outLength = static_cast<std::int32_t>(digest.size());
    if (!read) return 0;
    return succeed();
}

TRVSIM_EXPORT std::int32_t TvSignData(std::int32_t, const std::uint8_t *, const std::uint8_t *, std::int32_t,
                                      std::uint8_t *, std::int32_t, std::int32_t *) {
    return fail(0x307);
}

TRVSIM_EXPORT std::int32_t TvEncryptSesKey(std::int32_t, std::uint32_t sequence, std::uint8_t *buffer,
                                           std::int32_t size, std::int32_t *outLength) {
    if (const std::int32_t error = scriptedFailure("TvEncryptSesKey")) return fail(error);
    // The sequence, then (with "seskey.length") bytes up to that length.
    const std::int32_t length = std::max(4, setting("seskey.length", 4));
    if (size < length) return fail(0x303);
    std::memcpy(buffer, &sequence, 4);
    for (std::int32_t i = 4; i < length; ++i) buffer[i] = static_cast<std::uint8_t>(0xC0 + i % 61);
    *outLength = length;
    return succeed();
}

// Encryption and decryption: the key stream over the content, eight-byte
// padding; output is held back to whole blocks (decryption keeps the last
// block until the end), as a CBC cipher does.
static std::int32_t streamPass(bool encrypt, std::uint32_t sequence, std::uint8_t *digestOut, std::int32_t digestSize,
                               std::int32_t *digestLength, TvStepCallback callback, void *context) {
    std::vector<std::uint8_t> all;
    std::vector<std::uint8_t> pending;
    std::vector<std::uint8_t> plain;
    std::size_t position = 0;
    const auto transform = [&](std::uint8_t byte) {
        return static_cast<std::uint8_t>(byte ^ keyByte(sequence, position++));
    };
    const bool read = pullInput(callback, context, all, [&](const std::uint8_t *block, std::int32_t length, bool last) {
        pending.insert(pending.end(), block, block + length);
        if (encrypt) plain.insert(plain.end(), block, block + length);
        if (last && encrypt) {
            const std::size_t pad = 8 - pending.size() % 8;
            pending.insert(pending.end(), pad, static_cast<std::uint8_t>(pad));
        }
        std::size_t ready = pending.size() / 8 * 8;
        if (!encrypt && !last && ready == pending.size() && ready > 0) ready -= 8;
        std::vector<std::uint8_t> out;
        for (std::size_t i = 0; i < ready; ++i) out.push_back(transform(pending[i]));
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(ready));
        if (!encrypt) {
            if (last) {
                if (!pending.empty() || out.empty() || out.back() < 1 || out.back() > 8) {
                    lastError = 0x308;
                    return false;
                }
                out.resize(out.size() - out.back());
            }
            plain.insert(plain.end(), out.begin(), out.end());
        }
        return pushOutput(callback, context, out.data(), out.size());
    });
    if (!read) return 0;
    const std::vector<std::uint8_t> digest = digestBytes(EVP_sha1(), plain);
    if (static_cast<std::int32_t>(digest.size()) > digestSize) return fail(0x306);
    std::memcpy(digestOut, digest.data(), digest.size());
    *digestLength = static_cast<std::int32_t>(digest.size());
    return succeed();
}

TRVSIM_EXPORT std::int32_t TvEncryptSignMsg(std::int32_t, std::uint32_t sequence, std::int32_t cipherCode,
                                            std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                            std::uint8_t *signature, std::int32_t size, std::int32_t *outLength,
                                            const std::uint8_t *iv, std::int32_t ivLength, std::int32_t *,
                                            TvStepCallback callback, void *context) {
    if (const std::int32_t error = scriptedFailure("TvEncryptSignMsg")) return fail(error);
    keep("encrypt.cipher", reinterpret_cast<const std::uint8_t *>(&cipherCode), sizeof cipherCode);
    keep("encrypt.iv", iv, static_cast<std::size_t>(ivLength));
    const std::int32_t result = streamPass(true, sequence, signature, size, outLength, callback, context);
    releaseThreadState();
    count("returned.TvEncryptSignMsg");
    return result;
}

TRVSIM_EXPORT std::int32_t TvDecryptMsg(std::int32_t, std::uint32_t sequence, std::int32_t, std::int32_t,
                                        std::int32_t, std::int32_t, const std::uint8_t *input, std::int32_t inputLength,
                                        const std::uint8_t *, std::int32_t, std::uint8_t *out, std::int32_t size,
                                        std::int32_t *outLength, TvStepCallback callback, void *context) {
    if (const std::int32_t error = scriptedFailure("TvDecryptMsg")) return fail(error);
    keep("decrypt.input", input, static_cast<std::size_t>(inputLength));
    const std::int32_t result = streamPass(false, sequence, out, size, outLength, callback, context);
    releaseThreadState();
    count("returned.TvDecryptMsg");
    return result;
}

TRVSIM_EXPORT std::int32_t TvGetRBGSamples(std::int32_t, const std::uint8_t *device, std::int32_t wanted,
                                           TvStepCallback callback, void *context) {
    if (const std::int32_t error = scriptedFailure("TvGetRBGSamples")) return fail(error);
    keep("rbg.device", device, TV_ID_SIZE);
    const std::int32_t chunk = std::max(1, setting("rbg.chunk", 1000));
    const bool own = setting("rbg.own") != 0;
    const std::int32_t total = wanted + setting("rbg.extra") - setting("rbg.missing");
    // Another step type, which the callback passes over.
    TvBuffer other{nullptr, 0};
    callback(&other, nullptr, TV_STEP_INPUT, 0, 0, context);
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(chunk));
    for (std::int32_t delivered = 0; delivered < total;) {
        const std::int32_t n = std::min(chunk, total - delivered);
        for (std::int32_t i = 0; i < n; ++i)
            samples[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((delivered + i) * 31 + 7);
        TvBuffer area{nullptr, 0};
        if (own) {
            area = {samples.data(), n};
            callback(&area, nullptr, TV_STEP_RBG_OUTPUT, 0, n, context);
        } else {
            callback(&area, nullptr, TV_STEP_RBG_OUTPUT, 1, 0, context);
            const std::int32_t fits = std::min(n, area.length);
            if (fits <= 0) break;
            std::memcpy(area.data, samples.data(), static_cast<std::size_t>(fits));
            callback(&area, nullptr, TV_STEP_RBG_OUTPUT, 0, fits, context);
        }
        delivered += n;
    }
    return succeed();
}

#define TRVSIM_UNCALLED(name) \
    TRVSIM_EXPORT void name() {}
TRVSIM_UNCALLED(TvWriteAppData)
TRVSIM_UNCALLED(TvReadAppData)
TRVSIM_UNCALLED(TvQVXListFiles)
TRVSIM_UNCALLED(TvQVXWriteFile)
TRVSIM_UNCALLED(TvQVXReadFile)
TRVSIM_UNCALLED(TvQVXDelFile)
TRVSIM_UNCALLED(TvQVXDefrag)
TRVSIM_UNCALLED(TvQVXDestroy)
TRVSIM_UNCALLED(TvSignCert)
TRVSIM_UNCALLED(TvWriteCert)
TRVSIM_UNCALLED(TvWriteCAAutoCert)
TRVSIM_UNCALLED(TvWriteCACert)
TRVSIM_UNCALLED(TvGetCACertEx)
TRVSIM_UNCALLED(TvGetPubKey)
TRVSIM_UNCALLED(TvSignCRL)
TRVSIM_UNCALLED(TvRefCRL)
TRVSIM_UNCALLED(TvGetCRL)
TRVSIM_UNCALLED(TvWriteAppLog)
TRVSIM_UNCALLED(TvReadAppLog)
TRVSIM_UNCALLED(TvReadTirvaActivityLog)
TRVSIM_UNCALLED(TvReadQVXActivityLog)
TRVSIM_UNCALLED(TvReadQVXSecurityLog)
TRVSIM_UNCALLED(TvDecryptHash)
TRVSIM_UNCALLED(TvDigestMsg)
TRVSIM_UNCALLED(TvLocalizeDev)
TRVSIM_UNCALLED(TvFormatMessage)
TRVSIM_UNCALLED(TvLocalFree)
TRVSIM_UNCALLED(TvWriteSamples)
TRVSIM_UNCALLED(TvPerson)
TRVSIM_UNCALLED(TvGenRsaKey)
TRVSIM_UNCALLED(TvQVXWriteConf)
TRVSIM_UNCALLED(TvQVXReadConf)
TRVSIM_UNCALLED(TvChangePIN)
TRVSIM_UNCALLED(TvCreateDeviceTable)
TRVSIM_UNCALLED(TvDestroyDeviceTable)
TRVSIM_UNCALLED(TvGetDeviceTableEntry)
TRVSIM_UNCALLED(TvGetDeviceShortestQue)
TRVSIM_UNCALLED(TvRegisterNotification)
TRVSIM_UNCALLED(TvUnRegisterNotification)
TRVSIM_UNCALLED(TvGetBinTimeEx)
TRVSIM_UNCALLED(TvGetTimeEx)
TRVSIM_UNCALLED(TvGetBinTime)
TRVSIM_UNCALLED(TvGetTime)
TRVSIM_UNCALLED(TvGetVer)
TRVSIM_UNCALLED(TvGetTirvaInfoEx)
TRVSIM_UNCALLED(TvBegInstall)
TRVSIM_UNCALLED(TvBegDeinstall)
TRVSIM_UNCALLED(TvBegChangeQVXPin)
TRVSIM_UNCALLED(TvBegChangeAdminPin)
TRVSIM_UNCALLED(TvBegChangeAudytPin)
TRVSIM_UNCALLED(TvBegChangeTime)
TRVSIM_UNCALLED(TvCreateGammaQVX)
TRVSIM_UNCALLED(TvCreateRoQVX)
TRVSIM_UNCALLED(TvBegChangeInspecPin)
TRVSIM_UNCALLED(TvBegSetAdminPin)
#ifndef TRVSIM_SHORT
TRVSIM_UNCALLED(TvBegSetAudytPin)
#endif

}  // extern "C"
