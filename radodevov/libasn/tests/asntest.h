#pragma once

// Helpers shared by the ASN.1 tests.

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "libasn/asnbase.h"
#include "libutils/src/memfile.h"
#include "libutils/src/vidid.h"
#include "testsupport/exception_text.h"
#include "testsupport/hex.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace asntest {

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::toHex;

// The encoding `object` writes (checking that write reports its length and
// encodedLength agrees).
inline Bytes encoded(ASNobject &object) {
    MemFile out;
    const int n = object.write(out);
    EXPECT_GT(n, 0);
    EXPECT_EQ(n, out.GetSize());
    EXPECT_EQ(object.encodedLength(), out.GetSize());
    return n > 0 ? Bytes(out.GetPointer(0), out.GetPointer(0) + n) : Bytes();
}

// A DER element with a definite length in the shortest form (contents up to 64 KiB).
inline Bytes tlv(std::uint8_t tag, const Bytes &content) {
    Bytes out{tag};
    const std::size_t n = content.size();
    if (n < 0x80) {
        out.push_back(static_cast<std::uint8_t>(n));
    } else if (n < 0x100) {
        out.insert(out.end(), {0x81, static_cast<std::uint8_t>(n)});
    } else {
        out.insert(out.end(), {0x82, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
    }
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline std::string encodedHex(ASNobject &object) { return toHex(encoded(object)); }

// read from a memory stream over `data` (kept alive by the caller for CONST reads).
inline int readBytes(ASNobject &object, const Bytes &data, std::uint8_t flags = 0) {
    return object.readFrom(data, flags);
}

inline Bytes readFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path &path, const Bytes &data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
}

// The DER OpenSSL generates for an `openssl asn1parse -genstr` text.
inline Bytes opensslGenstr(const std::string &genstr) {
    orvalis::test::TempDir dir;
    orvalis::test::runChecked({"openssl", "asn1parse", "-genstr", genstr, "-noout", "-out", dir.file("out.der")});
    return readFile(dir.file("out.der"));
}

// The DER OpenSSL generates for an `openssl asn1parse -genconf` file.
inline Bytes opensslGenconf(const std::string &conf) {
    orvalis::test::TempDir dir;
    {
        std::ofstream out(dir.file("gen.cnf"));
        out << conf;
    }
    orvalis::test::runChecked(
        {"openssl", "asn1parse", "-genconf", dir.file("gen.cnf"), "-noout", "-out", dir.file("out.der")});
    return readFile(dir.file("out.der"));
}

// The text of the VididException `f` throws.
template <class F>
std::string assertionText(F &&f) {
    return orvalis::test::thrownText<VididException>(std::forward<F>(f));
}

// "Assertion <expr> failed in <file>:" (the line follows).
inline std::string assertionPrefix(const std::string &expression, const std::string &file) {
    return "Assertion " + expression + " failed in " + file + ":";
}

}  // namespace asntest
