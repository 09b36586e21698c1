#pragma once

// What the card driver tests share: the form in which bytes appear in the
// trace, the secrets a trace must not show, text as PIN bytes, the CRT
// components of an RSA key for ImportPrivateKey, and OpenSSL checking a
// signature.

#include "libsmartcard/sc_card.h"
#include "libsmartcard/tests/cardmodel/card_rsa.h"

#include "testsupport/cert_oracle.h"
#include "testsupport/hex.h"
#include "testsupport/key_oracle.h"
#include "testsupport/rsa_oracle.h"
#include "testsupport/tempdir.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace cardtest {

inline const std::uint8_t *text(const char *s)
{
    return reinterpret_cast<const std::uint8_t *>(s);
}

// The bytes as a command or response trace line writes them (" 3a 3b").
inline std::string traced(const orvalis::test::Bytes &bytes)
{
    std::string out;
    char item[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(item, sizeof item, " %02x", b);
        out += item;
    }
    return out;
}

// Secrets a trace must not show: their first eight bytes in the forms the
// trace writes bytes (" 3a 3b", " 3A 3B", "3a3b").
struct Secrets {
    std::vector<orvalis::test::Bytes> values;
    void add(const orvalis::test::Bytes &value)
    {
        values.emplace_back(value.begin(), value.begin() + std::min<std::size_t>(value.size(), 8));
    }
    // The first secret found in the trace text, empty when none is.
    std::string foundIn(const std::string &trace) const
    {
        const auto upper = [](std::string text) {
            std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return std::toupper(ch); });
            return text;
        };
        const std::string traceUpper = upper(trace);
        for (const orvalis::test::Bytes &value : values) {
            if (trace.find(traced(value)) != std::string::npos ||
                traceUpper.find(upper(traced(value))) != std::string::npos ||
                trace.find(orvalis::test::toHex(value)) != std::string::npos)
                return orvalis::test::toHex(value);
        }
        return {};
    }
};

// The CRT components of a key for ImportPrivateKey, with the modulus and
// public exponent when `withPublic`.
inline SCRsaPrivateKey crtComponents(const orvalis::test::RsaKeyParts &parts, bool withPublic = false)
{
    const auto bits = [](const orvalis::test::Bytes &b) { return static_cast<std::uint32_t>(b.size() * 8); };
    SCRsaPrivateKey key;
    if (withPublic) {
        key.modulus = parts.n.data();
        key.modulusBits = bits(parts.n);
        key.publicExponent = parts.e.data();
        key.publicExponentBits = bits(parts.e);
    }
    key.p = parts.p.data();
    key.pBits = bits(parts.p);
    key.q = parts.q.data();
    key.qBits = bits(parts.q);
    key.dP = parts.dp.data();
    key.dPBits = bits(parts.dp);
    key.dQ = parts.dq.data();
    key.dQBits = bits(parts.dq);
    key.qInv = parts.qinv.data();
    key.qInvBits = bits(parts.qinv);
    return key;
}

// openssl pkeyutl checks a PKCS#1 v1.5 signature of a SHA-256 digest by (n, e).
inline bool opensslAccepts(const orvalis::test::Bytes &n, const orvalis::test::Bytes &e,
                           const orvalis::test::Bytes &digest, const orvalis::test::Bytes &signature)
{
    orvalis::test::TempDir dir;
    orvalis::test::writeFile(dir.file("key.pem"), orvalis::test::cardRsaPublicPem(n, e));
    return orvalis::test::opensslVerifiesDigest(dir.file("key.pem"), digest, signature, {"digest:sha256"});
}

}  // namespace cardtest
