// Messages from independent producers (OpenSSL CMS in streaming BER, X.509
// certificates in DER): the element structure we decode agrees with
// `openssl asn1parse` and `dumpasn1`, kept encodings are written back byte
// for byte, and what we re-encode is the same value to OpenSSL.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "asntest.h"
#include "libasn/asnany.h"
#include "libasn/asnocstr.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/random_data.h"

using namespace asntest;
using orvalis::test::runChecked;
using orvalis::test::TempDir;

namespace {

struct Element {
    int offset;
    int depth;
    int headerLength;
    int length;  // -1: indefinite
    bool constructed;
    bool operator==(const Element &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Element &e) {
    return os << e.offset << ":d=" << e.depth << " hl=" << e.headerLength << " l=" << e.length
              << (e.constructed ? " cons" : " prim");
}

// Every element of `in` from its position (up to `end`, or up to the
// end-of-contents octets when `end` is -1), descending into constructed ones.
void walk(MemFile &in, int end, int depth, std::vector<Element> &out) {
    while (true) {
        if (end < 0) {
            const int eoc = ASNobject::atEndOfContents(in);
            ASSERT_GE(eoc, 0);
            if (eoc == 1) return;
        } else if (in.Tell() >= end) {
            return;
        }
        const int start = in.Tell();
        ASNany element(TAG_ANY);
        const int n = element.read(in, -1, ASN_FLAG_CONST);
        ASSERT_GT(n, 0) << "at " << start;
        const bool indefinite = element.flags & ASN_FLAG_INDEFINITE;
        const bool constructed = element.tag & 0x20;
        out.push_back({element.rawOffset, depth, element.headerLength, indefinite ? -1 : element.contentLength,
                       constructed});
        if (constructed) {
            in.Seek(start + element.headerLength);
            walk(in, indefinite ? -1 : start + element.headerLength + element.contentLength, depth + 1, out);
            in.Seek(start + n);
        }
    }
}

std::vector<Element> decodedStructure(Bytes &der) {
    MemFile in(der.data(), static_cast<int>(der.size()), false);
    std::vector<Element> elements;
    walk(in, static_cast<int>(der.size()), 0, elements);
    return elements;
}

// The elements `openssl asn1parse` lists.
std::vector<Element> asn1parseStructure(const std::filesystem::path &file) {
    std::istringstream lines(runChecked({"openssl", "asn1parse", "-inform", "DER", "-in", file}));
    std::vector<Element> elements;
    for (std::string text; std::getline(lines, text);) {
        int offset = 0, depth = 0, header = 0;
        char length[16] = {}, form[8] = {};
        if (std::sscanf(text.c_str(), "%d:d=%d hl=%d l=%15s %4s", &offset, &depth, &header, length, form) != 5)
            continue;
        if (text.find("EOC") != std::string::npos) continue;  // end-of-contents octets, listed as elements
        elements.push_back({offset, depth, header, std::string(length) == "inf" ? -1 : std::atoi(length),
                            std::string(form) == "cons"});
    }
    return elements;
}

// Offsets and lengths as `dumpasn1` shows them (without looking into the
// contents of OCTET and BIT STRINGs).
std::vector<std::pair<int, int>> dumpasn1Structure(const std::filesystem::path &file) {
    std::istringstream lines(runChecked({"dumpasn1", "-e", "-z", file}));
    std::vector<std::pair<int, int>> elements;
    for (std::string text; std::getline(lines, text);) {
        int offset = 0;
        char length[16] = {};
        if (std::sscanf(text.c_str(), "%d %15[^:]:", &offset, length) != 2) continue;
        elements.emplace_back(offset, std::string(length) == "NDEF" ? -1 : std::atoi(length));
    }
    return elements;
}

// A signer key and certificate made for the test run, and messages signed with it.
class OpenSslMessages : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = std::make_unique<TempDir>();
        runChecked({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                    "-keyout", dir->file("key.pem"), "-out", dir->file("cert.pem"), "-subj",
                    "/CN=ASN.1 test signer/O=Orvalis", "-days", "2"});
        runChecked({"openssl", "x509", "-in", dir->file("cert.pem"), "-outform", "DER", "-out",
                    dir->file("cert.der")});
    }
    static void TearDownTestSuite() { dir.reset(); }

    // CMS signed data over `content`: streamed (indefinite lengths, the
    // content in segments) or in one piece (definite lengths).
    static Bytes signedData(const Bytes &content, bool stream, const std::string &name) {
        std::vector<std::string> argv = {"openssl", "cms", "-sign", "-binary", "-signer", dir->file("cert.pem"),
                                         "-inkey", dir->file("key.pem"), "-nodetach", "-outform", "DER"};
        if (stream) argv.push_back("-stream");
        const std::string out =
            runChecked(argv, std::string_view(reinterpret_cast<const char *>(content.data()), content.size()));
        Bytes der(out.begin(), out.end());
        writeFile(dir->file(name), der);
        return der;
    }

    static std::unique_ptr<TempDir> dir;
};

std::unique_ptr<TempDir> OpenSslMessages::dir;

// The first element of `elements` that is a constructed or primitive OCTET
// STRING at `depth` (the encapsulated content of a signed data).
const Element *contentElement(const std::vector<Element> &elements, const Bytes &der, int depth) {
    for (const auto &e : elements)
        if (e.depth == depth && (der[e.offset] & ~0x20) == 0x04) return &e;
    return nullptr;
}

}  // namespace

TEST_F(OpenSslMessages, StreamedSignedDataStructureAgreesWithOpenSslAndDumpasn1) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const Bytes content = rng.bytes(20000);
    Bytes der = signedData(content, true, "streamed.der");
    const std::vector<Element> ours = decodedStructure(der);
    EXPECT_EQ(ours, asn1parseStructure(dir->file("streamed.der")));
    std::vector<std::pair<int, int>> offsets;
    for (const auto &e : ours) offsets.emplace_back(e.offset, e.length);
    EXPECT_EQ(offsets, dumpasn1Structure(dir->file("streamed.der")));

    // The content is a constructed OCTET STRING of several segments.
    const Element *eContent = contentElement(ours, der, 5);
    ASSERT_NE(eContent, nullptr);
    EXPECT_EQ(eContent->length, -1);
    for (std::uint8_t flags : {std::uint8_t(0), std::uint8_t(ASN_FLAG_CONST), std::uint8_t(ASN_FLAG_CONST | ASN_FLAG_COPY)}) {
        MemFile in(der.data(), static_cast<int>(der.size()), false);
        in.Seek(eContent->offset);
        ASNoctstr octets;
        const int n = octets.read(in, -1, flags);
        if (flags & ASN_FLAG_COPY) {
            EXPECT_EQ(n, EASN_INDEFINITE);
            continue;
        }
        ASSERT_GT(n, 0);
        EXPECT_GT(octets.segments.GetCount(), 1);
        EXPECT_EQ(Bytes(octets.valueData(), octets.valueData() + octets.length), content);
        const Bytes written = encoded(octets);
        EXPECT_EQ(written, Bytes(der.begin() + eContent->offset, der.begin() + eContent->offset + n));
    }
}

TEST_F(OpenSslMessages, KeptEncodingsAreWrittenBackByteForByte) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const Bytes certificate = readFile(dir->file("cert.der"));
    for (const Bytes &der : {signedData(rng.bytes(9000), true, "kept.der"), signedData(rng.bytes(70000), false, "big.der"),
                             certificate}) {
        for (std::uint8_t flags : {std::uint8_t(ASN_FLAG_CONST), std::uint8_t(ASN_FLAG_CONST | ASN_FLAG_COPY)}) {
            const bool indefinite = der[1] == 0x80;
            ASNany message(TAG_ANY);
            const int n = message.readFrom(der, flags);
            if (indefinite && (flags & ASN_FLAG_COPY)) {
                EXPECT_EQ(n, EASN_INDEFINITE);
                continue;
            }
            ASSERT_EQ(n, static_cast<int>(der.size()));
            EXPECT_EQ(encoded(message), der);
            std::vector<std::uint8_t> digest;
            message.digest(3, digest);
            EXPECT_EQ(toHex(digest), toHex(orvalis::test::digest("SHA256", der)));
        }
    }
    // DER input read without keeping it is written back unchanged too.
    ASNany copied(TAG_ANY);
    ASSERT_EQ(copied.readFrom(certificate, 0), static_cast<int>(certificate.size()));
    EXPECT_EQ(encoded(copied), certificate);
}

TEST_F(OpenSslMessages, CertificateStructureAgreesWithOpenSslAndDumpasn1) {
    Bytes der = readFile(dir->file("cert.der"));
    const std::vector<Element> ours = decodedStructure(der);
    EXPECT_EQ(ours, asn1parseStructure(dir->file("cert.der")));
    std::vector<std::pair<int, int>> offsets;
    for (const auto &e : ours) offsets.emplace_back(e.offset, e.length);
    EXPECT_EQ(offsets, dumpasn1Structure(dir->file("cert.der")));
}

TEST_F(OpenSslMessages, DefiniteContentWithLongLengths) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const Bytes content = rng.bytes(100000);
    Bytes der = signedData(content, false, "definite.der");
    const std::vector<Element> ours = decodedStructure(der);
    EXPECT_EQ(ours, asn1parseStructure(dir->file("definite.der")));
    const Element *eContent = contentElement(ours, der, 5);
    ASSERT_NE(eContent, nullptr);
    EXPECT_EQ(eContent->headerLength, 5);  // 04 83 01 86 a0
    MemFile in(der.data(), static_cast<int>(der.size()), false);
    in.Seek(eContent->offset);
    ASNoctstr octets;
    ASSERT_EQ(octets.read(in, -1, ASN_FLAG_CONST), 100005);
    EXPECT_EQ(Bytes(octets.valueData(), octets.valueData() + octets.length), content);
}

TEST_F(OpenSslMessages, ReencodedMessageIsTheSameValueToOpenSsl) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const Bytes content = rng.bytes(12000);
    const Bytes der = signedData(content, true, "original.der");
    ASNany message(TAG_ANY);
    ASSERT_EQ(message.readFrom(der, 0), static_cast<int>(der.size()));
    const Bytes ours = encoded(message);
    EXPECT_NE(ours, der);  // nested elements are now in definite form
    writeFile(dir->file("ours.der"), ours);

    auto normalised = [](const std::filesystem::path &file) {
        return runChecked({"openssl", "cms", "-cmsout", "-inform", "DER", "-in", file, "-outform", "DER"});
    };
    EXPECT_EQ(normalised(dir->file("ours.der")), normalised(dir->file("original.der")));
    const std::string verified = runChecked({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in",
                                             dir->file("ours.der"), "-noverify"});
    EXPECT_EQ(Bytes(verified.begin(), verified.end()), content);
}

TEST_F(OpenSslMessages, TruncatedAndCorruptedMessagesAreRefusedCleanly) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (bool stream : {true, false}) {
        const Bytes der = signedData(rng.bytes(300), stream, "small.der");
        for (std::size_t n = 0; n < der.size(); ++n) {
            const Bytes prefix(der.begin(), der.begin() + n);
            for (std::uint8_t flags : {std::uint8_t(0), std::uint8_t(ASN_FLAG_CONST)}) {
                ASNany message(TAG_ANY);
                EXPECT_LE(message.readFrom(prefix, flags), 0) << "prefix of " << n;
            }
        }
        for (int round = 0; round < 2000; ++round) {
            Bytes corrupted = der;
            for (std::size_t k = rng.uniform(1, 3); k > 0; --k)
                corrupted[rng.uniform(0, corrupted.size() - 1)] = static_cast<std::uint8_t>(rng.uniform(0, 255));
            ASNany message(TAG_ANY);
            const int n = message.readFrom(corrupted, round % 2 ? ASN_FLAG_CONST : 0);
            if (n > 0) {
                EXPECT_LE(n, static_cast<int>(corrupted.size()));
                EXPECT_EQ(static_cast<int>(encoded(message).size()), message.encodedLength());
            }
        }
    }
}
