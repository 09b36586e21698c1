#include "src/TokenDesk/sshkeyfiles.h"

#include <cstring>
#include <exception>

#include "labasic/lasecure.h"
#include "lahash/lamd5.h"
#include "lahash/lasha1.h"
#include "libasn/asnoids.h"
#include "libutils/src/base64.h"
#include "libx509/dsaprvkey.h"
#include "libx509/ecprvkey.h"
#include "libx509/rsablob.h"
#include "libx509/rsaprvkey.h"
#include "libx509/subpubkeyinfo.h"
#include "lasym/labc.h"
#include "lasym/lacbc.h"
#include "lasym/lades.h"
#include "lasym/lahmac.h"
#include "lasym/larijndael.h"
#include "lasym/lasymenc.h"
#include "src/TokenDesk/bcryptpbkdf.h"
#include "src/TokenDesk/rc4.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A byte string wiped when the scope ends.
struct Wiped {
    std::string text;
    Wiped() = default;
    Wiped(const Wiped &) = delete;
    Wiped &operator=(const Wiped &) = delete;
    ~Wiped() {
        if (!text.empty()) laSecureZero(text.data(), text.size());
    }
};

const std::uint8_t *U8(const std::string &text) { return reinterpret_cast<const std::uint8_t *>(text.data()); }

// The magnitude without leading zero bytes.
void Strip(const std::uint8_t *&data, std::size_t &length) {
    while (length > 0 && *data == 0) ++data, --length;
}

bool TakeInteger(ASNinteger &value, Bytes &out) {
    const std::uint8_t *data = value.valueData();
    std::size_t length = data != nullptr && value.length > 0 ? static_cast<std::size_t>(value.length) : 0;
    Strip(data, length);
    out.assign(data, data + length);
    return !out.empty();
}

bool TakeSecret(ASNoctstr &value, SecureBuffer &out) {
    const std::uint8_t *data = value.valueData();
    std::size_t length = data != nullptr && value.length > 0 ? static_cast<std::size_t>(value.length) : 0;
    Strip(data, length);
    out.Assign(data, length);
    return !out.empty();
}

}  // namespace

std::string SshCurveName(ECDomainParameters &parameters) {
    const ASNobjectId *curve = nullptr;
    if (parameters.getParametersType() == 2) curve = &parameters.namedCurve;
    else if (parameters.getParametersType() == 1) curve = parameters.specified.getNamedCurve();
    if (curve == nullptr) return std::string();
    if (*curve == oids::prime256v1) return "nistp256";
    if (*curve == oids::secp384r1) return "nistp384";
    if (*curve == oids::secp521r1) return "nistp521";
    return std::string();
}

namespace {

void PutU32(std::string &out, std::uint32_t value) {
    const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 8), static_cast<char>(value)};
    out.append(bytes, 4);
}

void PutU32Le(std::string &out, std::uint32_t value) {
    const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 24)};
    out.append(bytes, 4);
}

void PutString(std::string &out, const std::uint8_t *data, std::size_t length) {
    PutU32(out, static_cast<std::uint32_t>(length));
    if (length > 0) out.append(reinterpret_cast<const char *>(data), length);
}

void PutString(std::string &out, const std::string &text) { PutString(out, U8(text), text.size()); }

// An mpint (RFC 4251 5) of a non-negative magnitude.
void PutMpint(std::string &out, const std::uint8_t *data, std::size_t length) {
    Strip(data, length);
    const bool pad = length > 0 && (data[0] & 0x80) != 0;
    PutU32(out, static_cast<std::uint32_t>(length + (pad ? 1 : 0)));
    if (pad) out.push_back('\0');
    if (length > 0) out.append(reinterpret_cast<const char *>(data), length);
}

void PutMpint(std::string &out, const Bytes &value) { PutMpint(out, value.data(), value.size()); }
void PutMpint(std::string &out, const SecureBuffer &value) { PutMpint(out, value.data(), value.size()); }

std::size_t BitLength(const std::uint8_t *data, std::size_t length) {
    Strip(data, length);
    if (length == 0) return 0;
    std::size_t bits = length * 8;
    for (std::uint8_t top = data[0]; (top & 0x80) == 0; top = static_cast<std::uint8_t>(top << 1)) --bits;
    return bits;
}

// An SSH-1 integer: its bit count in two bytes, then the magnitude.
void PutSsh1Integer(std::string &out, const std::uint8_t *data, std::size_t length) {
    Strip(data, length);
    const std::size_t bits = BitLength(data, length);
    out.push_back(static_cast<char>(bits >> 8));
    out.push_back(static_cast<char>(bits));
    if (length > 0) out.append(reinterpret_cast<const char *>(data), length);
}

std::string Base64(const std::uint8_t *data, std::size_t length) {
    std::string out(static_cast<std::size_t>(base64Encode(data, static_cast<std::int32_t>(length), nullptr)), '\0');
    base64Encode(data, static_cast<std::int32_t>(length), out.data());
    return out;
}

// Base64 in lines of `width` characters, each ended by LF; the line count in `lines`.
void AppendBase64Lines(std::string &out, const std::uint8_t *data, std::size_t length, std::size_t width,
                       std::size_t *lines = nullptr) {
    std::string body = Base64(data, length);
    std::size_t count = 0;
    for (std::size_t i = 0; i < body.size(); i += width, ++count) out.append(body, i, width).push_back('\n');
    laSecureWipe(body);
    if (lines != nullptr) *lines = count;
}

void Sha1(const std::string &data, std::uint8_t out[20]) {
    LaSha1 sha1;
    sha1.hash(U8(data), static_cast<unsigned int>(data.size()));
    sha1.getHash(0, out);
}

// A comment on one line.
std::string OneLine(const std::string &text) {
    std::string out;
    for (char c : text) out.push_back(c == '\r' || c == '\n' ? ' ' : c);
    return out;
}

// The SSH-2 private numbers after the key type, in the OpenSSH order.
bool PutOpenSshPrivate(std::string &out, const SshKeyParts &key) {
    if (key.type == SshKeyParts::kRsa) {
        PutMpint(out, key.n);
        PutMpint(out, key.e);
        PutMpint(out, key.d);
        PutMpint(out, key.coefficient);
        PutMpint(out, key.p);
        PutMpint(out, key.q);
        return true;
    }
    PutString(out, key.curve);
    PutString(out, key.point.data(), key.point.size());
    PutMpint(out, key.scalar);
    return true;
}

// Room for a key file's secret buffer, so that growing leaves no copies behind.
std::size_t ReservedSize(const SshKeyParts &key, const std::string &comment) {
    return 256 + comment.size() + 2 * (key.n.size() + key.point.size()) + key.d.size() + key.p.size() +
           key.q.size() + key.coefficient.size() + key.scalar.size();
}

bool HasPrivate(const SshKeyParts &key) {
    if (!key.hasPrivate) return false;
    if (key.type == SshKeyParts::kRsa)
        return !key.d.empty() && !key.p.empty() && !key.q.empty() && !key.coefficient.empty();
    return key.type == SshKeyParts::kEc && !key.scalar.empty();
}

// The SSH-1 3DES of key files: with k1, k2 the halves of MD5(passphrase),
// CBC encryption under k1, CBC decryption under k2, CBC encryption under k1,
// each pass over the whole buffer from a zero IV.
bool Ssh1Encrypt(std::uint8_t *data, std::size_t length, const std::string &passphrase) {
    std::uint8_t keys[16];
    {
        LaMd5 md5;
        md5.hash(U8(passphrase), static_cast<unsigned int>(passphrase.size()));
        md5.getHash(0, keys);
    }
    // The passes go between `data` and a scratch buffer (the modes take no overlap).
    std::vector<std::uint8_t> scratch(length);
    bool ok = true;
    try {
        LaDes des;
        des.setCheckParity(false);
        des.setCheckWeakKeys(false);
        const std::uint8_t iv[8] = {};
        const int directions[3] = {0, 1, 0};
        for (int pass = 0; pass < 3 && ok; ++pass) {
            LaCbc cbc(des, LA_SYM_PAD_NONE);
            cbc.setKey(keys + (pass == 1 ? 8 : 0), 8);
            cbc.init(directions[pass], iv, sizeof iv);
            unsigned int done = cbc.step(data, static_cast<unsigned int>(length), scratch.data());
            done += cbc.finish(scratch.data() + done);
            ok = done == length;
            std::memcpy(data, scratch.data(), length);
        }
    } catch (const std::exception &) {
        ok = false;
    }
    laSecureZero(scratch.data(), scratch.size());
    laSecureZero(keys, sizeof keys);
    return ok;
}

void ClearParts(SshKeyParts &key) {
    key.type = SshKeyParts::kNone;
    key.n.clear();
    key.e.clear();
    key.d.Clear();
    key.p.Clear();
    key.q.Clear();
    key.coefficient.Clear();
    key.curve.clear();
    key.point.clear();
    key.scalar.Clear();
    key.hasPrivate = false;
}

}  // namespace

bool SshKeyPartsFromRsa(RSAPrivateKey &key, SshKeyParts &out) {
    ClearParts(out);
    out.type = SshKeyParts::kRsa;
    if (!TakeInteger(key.modulus, out.n) || !TakeInteger(key.publicExponent, out.e)) return false;
    out.hasPrivate = TakeSecret(key.privateExponent, out.d) && TakeSecret(key.prime1, out.p) &&
                     TakeSecret(key.prime2, out.q) && TakeSecret(key.coefficient, out.coefficient);
    return out.hasPrivate;
}

bool SshKeyPartsFromEc(ECPrivateKey &key, SshKeyParts &out) {
    ClearParts(out);
    out.type = SshKeyParts::kEc;
    out.curve = SshCurveName(key.parameters);
    try {
        ASNoctstr point;
        if (!key.getPublicPoint(point, nullptr) || point.length <= 0 || point.valueData() == nullptr) return false;
        out.point.assign(point.valueData(), point.valueData() + point.length);
    } catch (const std::exception &) {
        return false;
    }
    out.hasPrivate = TakeSecret(key.privateKey, out.scalar);
    return out.hasPrivate;
}

bool SshKeyPartsFromPublicKeyInfo(SubPubKeyInfo &info, SshKeyParts &out) {
    ClearParts(out);
    // The decoded views exist after a read: the record is read again from its encoding.
    Bytes der;
    SubPubKeyInfo decoded;
    try {
        if (info.encode(der) <= 0 || decoded.readFrom(der, 0) <= 0) return false;
        if (decoded.isRSA()) {
            out.type = SshKeyParts::kRsa;
            return TakeInteger(decoded.rsaKey.modulus, out.n) && TakeInteger(decoded.rsaKey.publicExponent, out.e);
        }
        if (decoded.isEC()) {
            out.type = SshKeyParts::kEc;
            out.curve = SshCurveName(decoded.ecParameters);
            ASNoctstr point;
            if (!decoded.ecKey.getPoint(point) || point.length <= 0 || point.valueData() == nullptr) return false;
            out.point.assign(point.valueData(), point.valueData() + point.length);
            return true;
        }
    } catch (const std::exception &) {
        return false;
    }
    return false;
}

std::string SshAlgorithmName(const SshKeyParts &key) {
    if (key.type == SshKeyParts::kRsa) return "ssh-rsa";
    if (key.type == SshKeyParts::kEc && !key.curve.empty()) return "ecdsa-sha2-" + key.curve;
    return std::string();
}

std::vector<std::uint8_t> SshPublicKeyBlob(const SshKeyParts &key) {
    const std::string name = SshAlgorithmName(key);
    if (name.empty()) return {};
    std::string blob;
    PutString(blob, name);
    if (key.type == SshKeyParts::kRsa) {
        PutMpint(blob, key.e);
        PutMpint(blob, key.n);
    } else {
        PutString(blob, key.curve);
        PutString(blob, key.point.data(), key.point.size());
    }
    return Bytes(blob.begin(), blob.end());
}

std::string Rfc4716PublicKey(const SshKeyParts &key, const std::string &comment) {
    const Bytes blob = SshPublicKeyBlob(key);
    if (blob.empty()) return std::string();
    std::string out = "---- BEGIN SSH2 PUBLIC KEY ----\n";
    // A header line stays within 72 bytes: the comment is cut at a character
    // boundary and written without quotes or backslashes of its own.
    std::string text;
    for (char c : OneLine(comment))
        if (c != '"' && c != '\\') text.push_back(c);
    if (text.size() > 60) {
        std::size_t cut = 60;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text.resize(cut);
    }
    if (!text.empty()) out += "Comment: \"" + text + "\"\n";
    AppendBase64Lines(out, blob.data(), blob.size(), 70);
    out += "---- END SSH2 PUBLIC KEY ----\n";
    return out;
}

std::string OpenSshPrivateKey(const SshKeyParts &key, const std::string &comment, const std::string &passphrase,
                              std::uint32_t check, const std::uint8_t *salt) {
    const Bytes blob = SshPublicKeyBlob(key);
    if (blob.empty() || !HasPrivate(key) || (!passphrase.empty() && salt == nullptr)) return std::string();
    const bool encrypted = !passphrase.empty();
    Wiped section;
    section.text.reserve(ReservedSize(key, comment));
    PutU32(section.text, check);
    PutU32(section.text, check);
    PutString(section.text, SshAlgorithmName(key));
    PutOpenSshPrivate(section.text, key);
    PutString(section.text, comment);
    const std::size_t block = encrypted ? 16 : 8;
    for (char pad = 1; section.text.size() % block != 0; ++pad) section.text.push_back(pad);
    std::string options;
    if (encrypted) {
        PutString(options, salt, kOpenSshSaltLength);
        PutU32(options, kOpenSshKdfRounds);
        // AES-256 in counter mode under the key and IV of bcrypt_pbkdf.
        std::uint8_t derived[48];
        if (!BcryptPbkdf(U8(passphrase), passphrase.size(), salt, kOpenSshSaltLength, derived, sizeof derived,
                         kOpenSshKdfRounds))
            return std::string();
        bool ok = true;
        try {
            LaAes aes;
            aes.setKey(derived, 32, LA_EXPAND_ENCRYPT);
            std::uint8_t counter[16], stream[16];
            std::memcpy(counter, derived + 32, sizeof counter);
            auto *at = reinterpret_cast<std::uint8_t *>(section.text.data());
            for (std::size_t i = 0; i < section.text.size(); i += 16) {
                aes.encryptBlock(counter, stream);
                for (std::size_t k = 0; k < 16; ++k) at[i + k] ^= stream[k];
                for (int k = 15; k >= 0 && ++counter[k] == 0; --k) {
                }
            }
            laSecureZero(stream, sizeof stream);
            laSecureZero(counter, sizeof counter);
        } catch (const std::exception &) {
            ok = false;
        }
        laSecureZero(derived, sizeof derived);
        if (!ok) return std::string();
    }
    Wiped body;
    body.text.reserve(section.text.size() + blob.size() + options.size() + 64);
    body.text.assign("openssh-key-v1", 15);
    PutString(body.text, encrypted ? "aes256-ctr" : "none");
    PutString(body.text, encrypted ? "bcrypt" : "none");
    PutString(body.text, options);
    PutU32(body.text, 1);
    PutString(body.text, blob.data(), blob.size());
    PutString(body.text, section.text);
    std::string out;
    out.reserve(80 + body.text.size() * 4 / 3 + body.text.size() / 50);
    out += "-----BEGIN OPENSSH PRIVATE KEY-----\n";
    AppendBase64Lines(out, U8(body.text), body.text.size(), 70);
    out += "-----END OPENSSH PRIVATE KEY-----\n";
    return out;
}

std::string PuttyPrivateKey(const SshKeyParts &key, const std::string &comment, const std::string &passphrase) {
    const Bytes blob = SshPublicKeyBlob(key);
    if (blob.empty() || !HasPrivate(key)) return std::string();
    const std::string name = SshAlgorithmName(key);
    const bool encrypted = !passphrase.empty();
    const std::string encryption = encrypted ? "aes256-cbc" : "none";
    const std::string text = OneLine(comment);
    Wiped priv;
    priv.text.reserve(ReservedSize(key, comment));
    if (key.type == SshKeyParts::kRsa) {
        PutMpint(priv.text, key.d);
        PutMpint(priv.text, key.p);
        PutMpint(priv.text, key.q);
        PutMpint(priv.text, key.coefficient);
    } else {
        PutMpint(priv.text, key.scalar);
    }
    if (encrypted) {
        // Padded to the cipher block with bytes of its own hash.
        std::uint8_t hash[20];
        Sha1(priv.text, hash);
        for (std::size_t i = 0; priv.text.size() % 16 != 0; ++i) priv.text.push_back(static_cast<char>(hash[i]));
        laSecureZero(hash, sizeof hash);
    }
    // Private-MAC: HMAC-SHA-1 under SHA-1 of the label and the passphrase.
    std::uint8_t macKey[20];
    {
        Wiped keyText;
        keyText.text = "putty-private-key-file-mac-key" + passphrase;
        Sha1(keyText.text, macKey);
    }
    Wiped macData;
    macData.text.reserve(priv.text.size() + blob.size() + text.size() + 64);
    PutString(macData.text, name);
    PutString(macData.text, encryption);
    PutString(macData.text, text);
    PutString(macData.text, blob.data(), blob.size());
    PutString(macData.text, priv.text);
    std::uint8_t mac[20];
    {
        LaHmac hmac(LA_HASH_SHA1);
        hmac.setKey(macKey, sizeof macKey);
        hmac.compute(U8(macData.text), static_cast<unsigned int>(macData.text.size()));
        hmac.getMac(0, mac);
    }
    laSecureZero(macKey, sizeof macKey);
    Wiped sealed;
    if (encrypted) {
        std::uint8_t cipherKey[40];
        for (std::uint32_t counter = 0; counter < 2; ++counter) {
            Wiped input;
            PutU32(input.text, counter);
            input.text += passphrase;
            Sha1(input.text, cipherKey + 20 * counter);
        }
        sealed.text.assign(priv.text.size(), '\0');
        try {
            LaCbc cipher(LA_BC_AES, LA_SYM_PAD_NONE);
            cipher.setKey(cipherKey, 32);
            const std::uint8_t iv[16] = {};
            cipher.init(0, iv, sizeof iv);
            auto *at = reinterpret_cast<std::uint8_t *>(sealed.text.data());
            unsigned int written = cipher.step(U8(priv.text), static_cast<unsigned int>(priv.text.size()), at);
            written += cipher.finish(at + written);
            if (written != priv.text.size()) sealed.text.clear();
        } catch (const std::exception &) {
            sealed.text.clear();
        }
        laSecureZero(cipherKey, sizeof cipherKey);
        if (sealed.text.empty()) return std::string();
    } else {
        sealed.text = priv.text;
    }
    // The private lines hold the key when it is not encrypted: no copies are left behind.
    std::string out;
    out.reserve(200 + text.size() + 2 * (blob.size() + sealed.text.size()));
    out += "PuTTY-User-Key-File-2: " + name + "\nEncryption: " + encryption + "\nComment: " + text + "\n";
    std::string lines;
    lines.reserve(64 + 2 * (blob.size() + sealed.text.size()));
    std::size_t count = 0;
    AppendBase64Lines(lines, blob.data(), blob.size(), 64, &count);
    out.append("Public-Lines: ").append(std::to_string(count)).append("\n").append(lines);
    laSecureWipe(lines);
    AppendBase64Lines(lines, U8(sealed.text), sealed.text.size(), 64, &count);
    out.append("Private-Lines: ").append(std::to_string(count)).append("\n").append(lines);
    laSecureWipe(lines);
    static const char kHex[] = "0123456789abcdef";
    out += "Private-MAC: ";
    for (std::uint8_t byte : mac) out.push_back(kHex[byte >> 4]), out.push_back(kHex[byte & 15]);
    out += "\n";
    return out;
}

std::string Ssh1PrivateKey(const SshKeyParts &key, const std::string &comment, const std::string &passphrase,
                           std::uint16_t check) {
    if (key.type != SshKeyParts::kRsa || !HasPrivate(key)) return std::string();
    std::string out("SSH PRIVATE KEY FILE FORMAT 1.1\n", 33);
    out.reserve(ReservedSize(key, comment));
    out.push_back(passphrase.empty() ? '\0' : '\3');  // cipher: none or 3DES
    PutU32(out, 0);
    PutU32(out, static_cast<std::uint32_t>(BitLength(key.n.data(), key.n.size())));
    PutSsh1Integer(out, key.n.data(), key.n.size());
    PutSsh1Integer(out, key.e.data(), key.e.size());
    PutString(out, comment);
    // The private part, from the check bytes on, fills whole 8-byte blocks.
    const std::size_t start = out.size();
    const char a = static_cast<char>(check >> 8), b = static_cast<char>(check);
    out.append({a, b, a, b});
    // The private numbers in the SSH-1 order: d, q^-1 mod p, q, p.
    PutSsh1Integer(out, key.d.data(), key.d.size());
    PutSsh1Integer(out, key.coefficient.data(), key.coefficient.size());
    PutSsh1Integer(out, key.q.data(), key.q.size());
    PutSsh1Integer(out, key.p.data(), key.p.size());
    while ((out.size() - start) % 8 != 0) out.push_back('\0');
    if (!passphrase.empty() && !Ssh1Encrypt(reinterpret_cast<std::uint8_t *>(out.data()) + start, out.size() - start,
                                            passphrase))
        laSecureWipe(out);
    return out;
}

std::string Ssh1PublicKey(const SshKeyParts &key, const std::string &comment) {
    if (key.type != SshKeyParts::kRsa || key.n.empty() || key.e.empty()) return std::string();
    std::string out = std::to_string(BitLength(key.n.data(), key.n.size())) + " " +
                      DecimalText(key.e.data(), key.e.size()) + " " + DecimalText(key.n.data(), key.n.size());
    const std::string text = OneLine(comment);
    if (!text.empty()) out += " " + text;
    return out + "\n";
}

bool DssBlobFits(const std::uint8_t *p, std::size_t pLength, const std::uint8_t *q, std::size_t qLength) {
    if (p == nullptr || q == nullptr) return false;
    Strip(p, pLength);
    Strip(q, qLength);
    // q of exactly 160 bits, as the blob's fixed field and its readers want.
    return pLength > 0 && pLength <= 0x1FFFFFFF && qLength == 20 && (q[0] & 0x80) != 0;
}

std::string DssPrivateKeyBlob(DSAPrivateKey &key) {
    constexpr std::size_t kQ = 20, kSeed = 24;
    const std::uint32_t bits = integerBitLength(key.p);
    const std::size_t n = (bits + 7) / 8;
    const std::uint8_t *pData = key.p.valueData(), *qData = key.q.valueData();
    if (!DssBlobFits(pData, pData ? static_cast<std::size_t>(key.p.length) : 0, qData,
                     qData ? static_cast<std::size_t>(key.q.length) : 0) ||
        integerBitLength(key.g) > bits || integerBitLength(key.privateValue) == 0 ||
        integerBitLength(key.privateValue) > 160)
        return std::string();
    std::string out(8 + 8 + n + kQ + n + kQ + kSeed, '\0');
    auto *at = reinterpret_cast<std::uint8_t *>(out.data());
    at[0] = 7;  // PRIVATEKEYBLOB
    at[1] = 2;
    at[4] = 0x00, at[5] = 0x22;  // CALG_DSS_SIGN 0x2200, little-endian
    std::string header;
    PutU32Le(header, 0x32535344u);  // "DSS2"
    PutU32Le(header, bits);
    std::memcpy(at + 8, header.data(), 8);
    at += 16;
    struct Field {
        ASNinteger *value;
        std::size_t width;
    } fields[] = {{&key.p, n}, {&key.q, kQ}, {&key.g, n}, {&key.privateValue, kQ}};
    for (const Field &f : fields) {
        writeLittleEndianInteger(*f.value, at, f.width, true);
        at += f.width;
    }
    std::memset(at, 0xFF, kSeed);
    return out;
}

std::string PvkFile(const std::uint8_t *blob, std::size_t length, std::uint32_t keySpec, const std::string &password,
                    const std::uint8_t *salt) {
    constexpr std::size_t kBlobHeader = 8, kSalt = 16;
    if (blob == nullptr || length < kBlobHeader) return std::string();
    const bool encrypted = !password.empty();
    std::string out;
    out.reserve(24 + kSalt + length);
    PutU32Le(out, 0xB0B5F11Eu);
    PutU32Le(out, 0);
    PutU32Le(out, keySpec);
    PutU32Le(out, encrypted ? 1 : 0);
    PutU32Le(out, encrypted ? kSalt : 0);
    PutU32Le(out, static_cast<std::uint32_t>(length));
    if (encrypted) out.append(reinterpret_cast<const char *>(salt), kSalt);
    const std::size_t at = out.size();
    out.append(reinterpret_cast<const char *>(blob), length);
    if (encrypted) {
        Wiped input;
        input.text.assign(reinterpret_cast<const char *>(salt), kSalt);
        input.text += password;
        std::uint8_t hash[20];
        Sha1(input.text, hash);
        Rc4State state{};
        const bool keyed = Rc4SetKey(state, hash, 16);
        laSecureZero(hash, sizeof hash);
        auto *body = reinterpret_cast<std::uint8_t *>(out.data()) + at + kBlobHeader;
        if (!keyed || !Rc4ProcessInPlace(state, body, length - kBlobHeader)) laSecureWipe(out);
        Rc4Clear(state);
    }
    return out;
}

std::string DecimalText(const std::uint8_t *magnitude, std::size_t length) {
    Strip(magnitude, length);
    Bytes number(magnitude, magnitude + length);
    std::string digits;
    while (!number.empty()) {
        // Divides by 10^9, the remainder giving nine digits.
        std::uint64_t remainder = 0;
        Bytes quotient;
        for (std::uint8_t byte : number) {
            remainder = remainder << 8 | byte;
            const std::uint8_t q = static_cast<std::uint8_t>(remainder / 1000000000u);
            remainder %= 1000000000u;
            if (!quotient.empty() || q != 0) quotient.push_back(q);
        }
        number.swap(quotient);
        for (int i = 0; i < 9 && (!number.empty() || remainder != 0); ++i) {
            digits.push_back(static_cast<char>('0' + remainder % 10));
            remainder /= 10;
        }
    }
    if (digits.empty()) return "0";
    return std::string(digits.rbegin(), digits.rend());
}
