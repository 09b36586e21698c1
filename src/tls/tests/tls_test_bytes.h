#pragma once

// Byte helpers shared by the message tests.

#include <gtest/gtest.h>

#include <string>

#include "src/tls/tls_buffer.h"
#include "src/tls/tls_messages.h"
#include "testsupport/hex.h"

namespace tlstest {

// Hex text with spaces between groups.
inline TLSAPI::ByteVector hex(std::string text) {
    std::erase(text, ' ');
    return orvalis::test::fromHex(text);
}

inline TLSAPI::InputBuffer bufferOf(const TLSAPI::ByteVector &bytes) {
    TLSAPI::InputBuffer in;
    in.append(bytes);
    return in;
}

// The message as written, without its four-byte header; the written length
// must be the one the message gives.
inline TLSAPI::ByteVector bodyOf(const TLSAPI::HandshakeMsg &message) {
    TLSAPI::ByteVector out;
    message.write(out);
    EXPECT_EQ(out.size(), message.length());
    return TLSAPI::ByteVector(out.begin() + 4, out.end());
}

}  // namespace tlstest
