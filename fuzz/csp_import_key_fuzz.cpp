// CPImportKey on blobs from outside, in a verify context: the first octet
// picks the import key (none, a software RSA pair, AES-128, triple DES, RC4,
// a dead handle), the second the flags, the rest is the blob of any of the
// five types. A refused blob leaves no handle and no key; a PLAINTEXTKEYBLOB
// read exports back to the same key.

#include <cstring>
#include <vector>

#include "cryptoapi/cryptoapitypes.h"
#include "csp/entry/cspcontext.h"
#include "csp/entry/cspkey.h"
#include "fuzz_support.h"

using namespace orvalis::platform;

extern "C" BOOL CPImportKey(HCRYPTPROV hProv, const BYTE *pbData, DWORD cbDataLen, HCRYPTKEY hPubKey, DWORD dwFlags,
                            HCRYPTKEY *phKey);
extern "C" BOOL CPExportKey(HCRYPTPROV hProv, HCRYPTKEY hKey, HCRYPTKEY hExpKey, DWORD dwBlobType, DWORD dwFlags,
                            BYTE *pbData, DWORD *pcbDataLen);

namespace {

// A 512-bit PRIVATEKEYBLOB (CALG_RSA_KEYX) for the SIMPLEBLOBs of the corpus.
const char *const kPairBlob =
    "0702000000a40000525341320002000001000100518d966215ee3707213d9dd93e1a2241750777679787757635b79351"
    "7fa3789c0a51739421e50a4c9bae281cb941b5cfd060f6ab48f31ec23fa7a70666b44bd1f9ae418bb476865e43518fea"
    "05cffbbbce6fe492cf028a8499777939e61d36f619efe2b7a9f2597edddb48dc654d17ee13d569a76429407a217f0236"
    "5ede9dd9499c2fd374ba579f0a27d7aab25cf328f0d00de401114fdb367635d23875645061645dc9454ac4df87ad1114"
    "271d5afbc05da1d44c505b695a0bd6cd5d93915737e2618d0f3fc338febd638098eee9bbdbd2e8982c35c62fce6e3f66"
    "16e1d135c1daaae054ce4517c05b07b4d4882c6a1adbe188ccc826743a8ae4d555af16a6bd71f0d5cf1252c81890761b"
    "db2209377b51a8b296e219213bbd06e5bc4ff10e";

std::vector<std::uint8_t> fromHex(const char *hex) {
    std::vector<std::uint8_t> out;
    for (const char *p = hex; p[0] != 0 && p[1] != 0; p += 2) {
        auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
        out.push_back(static_cast<std::uint8_t>(nibble(p[0]) << 4 | nibble(p[1])));
    }
    return out;
}

// Key bytes 0x31 * i + 7, as the corpus's blobs were made with.
std::vector<std::uint8_t> keyBytes(std::size_t n) {
    std::vector<std::uint8_t> b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(0x31 * i + 7);
    return b;
}

struct Keys {
    csp::CSPcontext *context;
    HCRYPTKEY pair, aes, des3, rc4, dead;
    Keys() : context(new csp::CSPcontext(CRYPT_VERIFYCONTEXT, nullptr)) {
        auto *p = new csp::CSPkey(context, csp::kCalgRsaKeyx);
        const auto blob = fromHex(kPairBlob);
        FUZZ_CHECK(p->importPrivateKeyBlob(blob.data(), blob.size()) == static_cast<int>(blob.size()));
        p->setSoftwareKey(true);
        pair = reinterpret_cast<HCRYPTKEY>(p);
        aes = session(csp::kCalgAes128, 16);
        des3 = session(csp::kCalg3Des, 24);
        rc4 = session(csp::kCalgRc4, 16);
        dead = pair + 8;
    }
    HCRYPTKEY session(ALG_ID alg, std::size_t n) {
        auto *k = new csp::CSPkey(context, alg);
        const auto bytes = keyBytes(n);
        FUZZ_CHECK(k->setKeyValue(bytes.data(), bytes.size()));
        return reinterpret_cast<HCRYPTKEY>(k);
    }
    HCRYPTKEY pick(std::uint8_t choice) const {
        switch (choice % 6) {
        case 1: return pair;
        case 2: return aes;
        case 3: return des3;
        case 4: return rc4;
        case 5: return dead;
        default: return 0;
        }
    }
};

Keys &keys() {
    static Keys *made = new Keys;
    return *made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 2) return 0;
    Keys &k = keys();
    const HCRYPTKEY with = k.pick(data[0]);
    // Mostly flags the call takes; now and then any.
    const DWORD flags = (data[0] & 0x80) ? data[1] : (data[1] & 0x53) | ((data[1] & 0x20) ? 0x100u : 0u);
    const BYTE *blob = data + 2;
    const DWORD length = static_cast<DWORD>(size - 2);
    const auto prov = reinterpret_cast<HCRYPTPROV>(k.context);

    // An exact-size copy: a read past the blob is caught.
    std::vector<BYTE> copy(blob, blob + length);
    HCRYPTKEY key = 0x55;
    const BOOL ok = CPImportKey(prov, copy.data(), length, with, flags, &key);
    if (!ok) {
        FUZZ_CHECK(key == 0 || length == 0);
        return 0;
    }
    FUZZ_CHECK(csp::CSPkey::isValidKeyHandle(key));
    auto *object = reinterpret_cast<csp::CSPkey *>(key);
    FUZZ_CHECK(object->isSoftwareKey());
    FUZZ_CHECK(object->isExportable() == ((flags & 1) != 0));
    if (copy[0] == PLAINTEXTKEYBLOB && (flags & 1) != 0) {
        DWORD n = 0;
        FUZZ_CHECK(CPExportKey(prov, key, 0, PLAINTEXTKEYBLOB, 0, nullptr, &n) && n == length);
        std::vector<BYTE> back(n);
        FUZZ_CHECK(CPExportKey(prov, key, 0, PLAINTEXTKEYBLOB, 0, back.data(), &n) && n == length);
        FUZZ_CHECK(back[0] == copy[0] && std::memcmp(back.data() + 4, copy.data() + 4, length - 4) == 0);
    }
    delete object;
    return 0;
}
