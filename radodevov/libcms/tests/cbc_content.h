#pragma once

// Decrypting a CBC-encrypted CMS content with the suite's own ciphers.

#include "lasym/labc.h"
#include "lasym/lacbc.h"
#include "libasn/asnocstr.h"
#include "libx509/algid.h"
#include "testsupport/hex.h"

namespace cbccontent {

using orvalis::test::Bytes;

// The IV of a CBC AlgorithmIdentifier (its OCTET STRING parameter).
inline Bytes iv(AlgorithmIdentifier &algorithm) {
    ASNoctstr value;
    if (value.decodeFromAny(algorithm.parameters) != 1 || value.length == 0) return {};
    return Bytes(value.valueData(), value.valueData() + value.length);
}

// `cipherText` decrypted with PKCS#7 padding removed.
inline Bytes decrypt(int cipherId, const Bytes &key, const Bytes &iv, const Bytes &cipherText) {
    LaCbc cbc(cipherId, LA_SYM_PAD_PKCS7);
    cbc.setKey(key.data(), orvalis::test::size32(key));
    Bytes out(cipherText.size());
    out.resize(cbc.process(1, iv.data(), orvalis::test::size32(iv), cipherText.data(),
                           orvalis::test::size32(cipherText), out.data()));
    return out;
}

}  // namespace cbccontent
