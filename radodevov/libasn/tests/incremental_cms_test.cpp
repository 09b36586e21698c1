// Incremental decoding of a message from an independent producer: CMS signed
// data made by `openssl cms -sign -stream` (indefinite lengths, constructed
// OCTET STRINGs of 4096-octet segments), checked against `openssl asn1parse`
// and against the whole read, and its signature checked over the signed
// attributes as they were streamed.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "libasn/asnany.h"
#include "libasn/asnexpl.h"
#include "libasn/asnocstr.h"
#include "libasn/asnsetl.h"
#include "stream_feed.h"
#include "testsupport/hex.h"
#include "testsupport/random_data.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using asntest::Bytes;
using asntest::encoded;
using asntest::feed;
using orvalis::test::runChecked;
using orvalis::test::TempDir;
using orvalis::test::TestRandom;
using orvalis::test::toHex;

// One line of `openssl asn1parse`.
struct Element {
    // Counted from the start of the message, so it serves directly as the argument of from().
    std::size_t offset;
    int depth;
    // Identifier plus length octets. For the definite form headerLength + length is the size of
    // the whole element, which is the result a read of it must return.
    int headerLength;
    int length;  // -1 for the indefinite form
    bool constructed;
    std::string type;
};

// Turns the listing into elements in file order. From "4:d=1  hl=2 l=   9 prim: OBJECT" it takes
// offset 4, depth 1, header 2, length "9" and form "prim". The length is scanned as text because
// it may be the word "inf".
std::vector<Element> parseListing(const std::string &listing) {
    std::vector<Element> elements;
    std::istringstream lines(listing);
    for (std::string text; std::getline(lines, text);) {
        std::size_t offset = 0;
        int depth = 0, header = 0, used = 0;
        char length[16] = {}, form[8] = {};
        // %n stores how far the scan came but does not count as a conversion, so a complete line
        // gives 5. Lines of another shape are skipped. The widths 15 and 7 leave room for the
        // terminating zero in the two buffers.
        if (std::sscanf(text.c_str(), " %zu:d=%d hl=%d l=%15s %7[a-z]:%n", &offset, &depth, &header, length, form,
                        &used) != 5)
            continue;
        std::string type = text.substr(static_cast<std::size_t>(used));
        // When nothing but blanks follows the colon, find_first_not_of gives npos and the text
        // becomes empty; the next line then erases from npos + 1, which is 0, and that is valid on
        // an empty string.
        type.erase(0, type.find_first_not_of(' '));
        type.erase(type.find_last_not_of(' ') + 1);
        // "inf" has to be tested before std::stoi, which throws on text without digits.
        elements.push_back({offset, depth, header, std::string(length) == "inf" ? -1 : std::stoi(length),
                            std::string(form) == "cons", type});
    }
    return elements;
}

// Starting rfind at position 0 lets it match at the front alone, so the rest of the text is not
// searched.
bool startsWith(const std::string &text, const char *prefix) { return text.rfind(prefix, 0) == 0; }

// A file that cannot be opened gives empty Bytes rather than an error.
Bytes readFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path &path, const Bytes &data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
}

// A stream-signed message of 20000 octets of content, made once.
class StreamSignedMessage : public ::testing::Test {
protected:
    // The order matters: the certificate and key must exist before the signing, and the message
    // and its listing are taken from the same signed file, so the listed offsets fit the octets in
    // memory. The key is new in each run, and with it the signature, so tests must look elements
    // up instead of relying on fixed offsets.
    static void SetUpTestSuite() {
        dir = new TempDir();
        const std::string key = dir->file("key.pem"), cert = dir->file("cert.pem");
        const std::string content = dir->file("content.bin"), signedFile = dir->file("signed.der");
        // -nodes leaves the private key unencrypted, so the later commands that use it do not ask
        // for a passphrase.
        runChecked({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                    "-keyout", key, "-out", cert, "-subj", "/CN=Orvalis incremental test", "-days", "1"});
        runChecked({"openssl", "x509", "-in", cert, "-pubkey", "-noout", "-out", dir->file("pub.pem")});
        // The fixed seed gives the same content in each run. At 20000 octets it is longer than one
        // 4096-octet segment, so the content string has several segments.
        payload = new Bytes(TestRandom(7).bytes(20000));
        writeFile(content, *payload);
        // -nodetach puts the content inside the message, and -binary keeps OpenSSL from converting
        // line endings; without it the embedded octets could differ from the payload.
        runChecked({"openssl", "cms", "-sign", "-stream", "-outform", "DER", "-nodetach", "-binary", "-md", "sha256",
                    "-in", content, "-signer", cert, "-inkey", key, "-out", signedFile});
        message = new Bytes(readFile(signedFile));
        elements = new std::vector<Element>(
            parseListing(runChecked({"openssl", "asn1parse", "-inform", "DER", "-in", signedFile})));
    }

    // A pointer still null because the set-up stopped early does no harm here, as delete ignores
    // null.
    static void TearDownTestSuite() {
        delete elements;
        delete message;
        delete payload;
        delete dir;
    }

    // The message from `offset` on, as the pieces after an element's start arrive.
    static Bytes from(std::size_t offset) { return Bytes(message->begin() + offset, message->end()); }

    // The first element of this depth whose type starts with `type`, of the
    // indefinite form or not.
    static const Element &find(int depth, const char *type, bool indefinite) {
        // The reference points into *elements and stays valid until TearDownTestSuite. A negative
        // length stands for the indefinite form.
        for (const Element &e : *elements)
            if (e.depth == depth && startsWith(e.type, type) && (e.length < 0) == indefinite) return e;
        // Ends the test with the missing type's name instead of returning a reference to nothing.
        throw std::runtime_error(std::string("no element ") + type);
    }

    // Reads whole from the message at `offset`; the result.
    static int readWhole(ASNobject &object, std::size_t offset) {
        // This copy ends with the call while callers go on using the object. Hence flags of 0: a
        // CONST read would need the octets kept alive.
        Bytes rest = from(offset);
        MemFile in(rest.data(), static_cast<std::int32_t>(rest.size()), false);
        return object.read(in, static_cast<int>(rest.size()), 0);
    }

    static TempDir *dir;
    static Bytes *payload;
    static Bytes *message;
    static std::vector<Element> *elements;
};

TempDir *StreamSignedMessage::dir = nullptr;
Bytes *StreamSignedMessage::payload = nullptr;
Bytes *StreamSignedMessage::message = nullptr;
std::vector<Element> *StreamSignedMessage::elements = nullptr;

// Definite elements are read as ASNany, whole and in pieces, and both reads are measured against
// OpenSSL's header and content lengths. OCTET STRINGs of either form are read again as ASNoctstr,
// once holding the value and once passing it to a sink.
TEST_F(StreamSignedMessage, EveryElementAsOpenSSLReadsIt) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    int definite = 0, indefiniteStrings = 0;
    for (const Element &e : *elements) {
        // The two zero octets that close an indefinite element are listed like an element but
        // cannot be read as one.
        if (e.type == "EOC") continue;
        SCOPED_TRACE("offset " + std::to_string(e.offset) + " " + e.type);
        const Bytes rest = from(e.offset);
        const auto points = rng.splitPoints(rest.size(), 40);
        if (e.length >= 0) {
            ASNany whole, streamed;
            ASSERT_EQ(readWhole(whole, e.offset), e.headerLength + e.length);
            const asntest::Streamed s = feed(streamed, rest, points);
            ASSERT_EQ(s.result, e.headerLength + e.length);
            // rest runs on to the end of the message, so this shows that the streamed read stopped
            // at the element's end and left the following octets alone.
            EXPECT_EQ(s.taken, static_cast<std::size_t>(s.result));
            EXPECT_EQ(toHex(encoded(streamed)), toHex(encoded(whole)));
            ++definite;
        }
        if (!startsWith(e.type, "OCTET STRING")) continue;
        ASNoctstr whole;
        const int length = readWhole(whole, e.offset);
        ASSERT_GT(length, 0);
        // For a constructed string this is the joined contents of the segments, without their
        // headers, which is also what the sink must receive.
        const Bytes value(whole.valueData(), whole.valueData() + whole.length);
        ASNoctstr held, passed;
        passed.setStreamDelivery(true, -1);
        MemFile sink;
        EXPECT_EQ(feed(held, rest, points).result, length);
        EXPECT_EQ(toHex(encoded(held)), toHex(encoded(whole)));
        EXPECT_EQ(feed(passed, rest, points, &sink).result, length);
        EXPECT_TRUE(asntest::contents(sink) == value);
        if (e.length < 0) ++indefiniteStrings;
    }
    // These counts keep the loop from passing without having checked anything, for example if the
    // listing could not be parsed. The one indefinite string is the encapsulated content.
    EXPECT_GT(definite, 30);
    EXPECT_EQ(indefiniteStrings, 1);
}

TEST_F(StreamSignedMessage, EncapsulatedContentPassesThrough) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    // eContent [0] EXPLICIT OCTET STRING, both of the indefinite form.
    const Element &e = find(4, "cont [ 0 ]", true);
    const Bytes rest = from(e.offset);
    ASNexpl<ASNoctstr> whole(0xA0);
    const int length = readWhole(whole, e.offset);
    // The result counts headers, segment headers and end markers too, so it must exceed the size
    // of the content itself.
    ASSERT_GT(length, static_cast<int>(payload->size()));
    EXPECT_TRUE(Bytes(whole.inner.valueData(), whole.inner.valueData() + whole.inner.length) == *payload);

    // A new object and new split points per round, so the cuts fall at different places in the
    // segments and their headers.
    for (int round = 0; round < 3; ++round) {
        ASNexpl<ASNoctstr> passed(0xA0);
        passed.inner.setStreamDelivery(true, -1);
        MemFile sink;
        EXPECT_EQ(feed(passed, rest, rng.splitPoints(rest.size(), 300), &sink).result, length);
        EXPECT_TRUE(asntest::contents(sink) == *payload);
        EXPECT_EQ(passed.inner.data, nullptr);
    }
    // One octet at a time cuts inside the headers and between the zeros of the two end markers,
    // places that random points may miss.
    ASNexpl<ASNoctstr> held(0xA0);
    EXPECT_EQ(feed(held, rest, asntest::octetByOctet(rest.size())).result, length);
    EXPECT_EQ(toHex(encoded(held)), toHex(encoded(whole)));
}

TEST_F(StreamSignedMessage, SignatureVerifiesOverStreamedSignedAttributes) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    // SignerInfo: ... signedAttrs [0] IMPLICIT SET OF Attribute, ..., signature OCTET STRING.
    const Element &attrs = find(5, "cont [ 0 ]", false);
    // The content string inside eContent also lies at depth 5, and earlier in the message, but it
    // has the indefinite form; asking for the definite form passes over it.
    const Element &signature = find(5, "OCTET STRING", false);
    const Bytes attrsRest = from(attrs.offset);
    const Bytes signatureRest = from(signature.offset);

    ASNsetList<ASNany> streamed(0xA0);
    ASSERT_EQ(feed(streamed, attrsRest, rng.splitPoints(attrsRest.size(), 20)).result, attrs.headerLength + attrs.length);
    ASNoctstr signatureValue;
    ASSERT_GT(feed(signatureValue, signatureRest, rng.splitPoints(signatureRest.size(), 5)).result, 0);

    // The digest covers the attributes under the SET tag.
    streamed.tag = 0x31;
    // After the change of tag the set is written with 31 in place of A0, the form that was signed.
    writeFile(dir->file("attrs.der"), encoded(streamed));
    writeFile(dir->file("sig.bin"), Bytes(signatureValue.valueData(), signatureValue.valueData() + signatureValue.length));
    EXPECT_NE(runChecked({"openssl", "dgst", "-sha256", "-verify", dir->file("pub.pem"), "-signature",
                          dir->file("sig.bin"), dir->file("attrs.der")})
                  .find("Verified OK"),
              std::string::npos);

    // A signer that did not sort its attributes: the same attributes in
    // reverse order, signed as they stand.
    ASSERT_GE(streamed.GetCount(), 3);
    // Walks from the tail to the head, GetPrev moving pos on until it is null, and joins the
    // encodings in that order.
    Bytes body;
    for (ListPosition pos = streamed.GetTailPosition(); pos;) {
        const Bytes one = encoded(*streamed.GetPrev(pos));
        body.insert(body.end(), one.begin(), one.end());
    }
    // The header is put together by hand because a set built with addItem is written in DER order,
    // which would undo the reversal.
    MemFile header;
    const std::uint8_t implicitSet = 0xA0;
    header.Write(1, &implicitSet);
    ASNobject::writeLength(header, static_cast<int>(body.size()));
    Bytes unsorted = asntest::contents(header);
    unsorted.insert(unsorted.end(), body.begin(), body.end());
    // Two copies that differ in the first octet alone: A0 as the message would carry it, 31 as it
    // is signed.
    Bytes unsortedSet = unsorted;
    unsortedSet[0] = 0x31;
    writeFile(dir->file("unsorted.der"), unsortedSet);
    runChecked({"openssl", "dgst", "-sha256", "-sign", dir->file("key.pem"), "-out", dir->file("unsorted.sig"),
                dir->file("unsorted.der")});

    ASNsetList<ASNany> received(0xA0);
    ASSERT_EQ(feed(received, unsorted, rng.splitPoints(unsorted.size(), 20)).result, static_cast<int>(unsorted.size()));
    received.tag = 0x31;
    const Bytes reencoded = encoded(received);
    // Had the set been sorted on writing, its octets would differ from the signed ones and the
    // verification below would fail.
    EXPECT_EQ(toHex(reencoded), toHex(unsortedSet));
    writeFile(dir->file("reencoded.der"), reencoded);
    EXPECT_NE(runChecked({"openssl", "dgst", "-sha256", "-verify", dir->file("pub.pem"), "-signature",
                          dir->file("unsorted.sig"), dir->file("reencoded.der")})
                  .find("Verified OK"),
              std::string::npos);
}

}  // namespace
