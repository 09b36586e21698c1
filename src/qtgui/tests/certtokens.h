#pragma once

// softhsm2 tokens with signing certificates for the certificate selection
// tests, made once per test program (softhsm2 reads its token folder when
// the engine first loads it), and an engine context over them.

#include <memory>
#include <string>

#include "src/engine/orvctx.h"
#include "testsupport/hex.h"

namespace certtokens {

// Token "one": id 01 "Jan Kowalski"; token "two": id 02 "Anna Nowak" and id
// 03 "Piotr Wiśniewski" (all with digitalSignature).
struct Tokens {
    std::string why;  // empty, or why softhsm2 cannot serve
    orvalis::test::Bytes ders[4];
};
const Tokens &tokens();

// The label blank-padded to 32 characters.
std::string padded(const std::string &label);

// An engine context whose profile names the softhsm2 module.
struct Context {
    Context();
    ORVctx ctx;
};

}  // namespace certtokens
