#pragma once

#include <string>

#include "testsupport/hex.h"

namespace orvalis::test {

// DER of an OBJECT IDENTIFIER (tag and length included) for its dotted text,
// by OpenSSL (OBJ_txt2obj in numeric mode); empty when OpenSSL refuses it.
Bytes opensslOidDer(const std::string &dotted);

// Dotted text of a DER OBJECT IDENTIFIER by OpenSSL (d2i + OBJ_obj2txt);
// empty when OpenSSL cannot decode or print it.
std::string opensslOidText(const Bytes &der);

// The DER that `openssl asn1parse -genstr <genstr>` writes, e.g.
// "OID:1.2.840.113549.1.1.11" or "UTCTIME:491231235959Z"; throws
// std::runtime_error when the command fails.
Bytes opensslGenStr(const std::string &genstr);

}  // namespace orvalis::test
