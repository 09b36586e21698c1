/*
 * Takes ClientHello and ServerHello from objects to bytes and back, feeds them malformed bodies,
 * and checks that a transcript checkpoint can undo hashing. read() expects the body without the
 * handshake header, so the helpers write a whole message and cut the header off before the bytes
 * are compared or read again. Changes made directly to the extensions member are followed by
 * updateLength() before writing. The transcript test works on TLSSecurityParameters alone and
 * needs save() before the bytes that are to be forgotten.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "src/tls/tls_hellomessages.h"
#include "src/tls/tls_keyservices.h"
#include "src/tls/tls_securityparameters.h"
#include "src/tls/tests/tls_test_bytes.h"
#include "testsupport/hex.h"

using namespace TLSAPI;
namespace ot = orvalis::test;
using tlstest::hex;
using tlstest::bufferOf;

namespace {

// Every message written through here also has its length() checked against the bytes produced.
// EXPECT_EQ is needed because the ASSERT macros return without a value and so do not compile in a
// function that returns one.
ByteVector written(const HandshakeMsg &message) {
    ByteVector out;
    message.write(out);
    EXPECT_EQ(out.size(), message.length());
    return out;
}

ByteVector bodyOf(const HandshakeMsg &message) {
    // The first four bytes are the handshake type and the three-byte body length.
    const ByteVector all = written(message);
    return ByteVector(all.begin() + 4, all.end());
}

// 64 hex digits make the 32 bytes of a hello random. Being a std::string, it also lets the
// literals around it be joined with +.
const std::string RANDOM = std::string(64, 'a');

}  // namespace

TEST(TlsClientHello, WrittenAndReadBack) {
    TLSSoftwareKeyServices keys;
    ClientHelloMsg hello(&keys, 0);
    hello.legacyVersion = 0x0303;
    ASSERT_EQ(hello.generateRandom(), 0);
    ASSERT_EQ(hello.generateSessionId(), 0);
    EXPECT_EQ(hello.getSessionId().size(), 32u);
    hello.addCipherSuite(0x1301);
    hello.addCipherSuite(0xC02F);
    hello.addCompressionMethod(0);
    hello.extensions.setServerName("orvalis.test");
    hello.extensions.setSupportedVersions({0x0304, 0x0303});
    hello.extensionsPresent = true;
    // The extensions and their flag were set past the message's own methods, so the length has to
    // be recomputed before the header is written.
    hello.updateLength();
    const ByteVector body = bodyOf(hello);

    ClientHelloMsg back(&keys, 0);
    InputBuffer in = bufferOf(body);
    ASSERT_EQ(back.read(in), IO_OK);
    EXPECT_EQ(back.legacyVersion, 0x0303);
    EXPECT_TRUE(std::equal(back.random.bytes, back.random.bytes + 32, hello.random.bytes));
    EXPECT_EQ(back.getSessionId(), hello.getSessionId());
    EXPECT_EQ(back.cipherSuites, (std::vector<std::uint16_t>{0x1301, 0xC02F}));
    EXPECT_EQ(back.legacyCompressionMethods, ByteVector{0});
    EXPECT_TRUE(back.extensionsPresent);
    std::vector<std::uint16_t> versions;
    ASSERT_TRUE(back.extensions.getSupportedVersions(versions));
    EXPECT_EQ(versions, (std::vector<std::uint16_t>{0x0304, 0x0303}));
    // Writing the parsed message again must give the same bytes, which also covers fields not
    // compared one by one above.
    EXPECT_EQ(bodyOf(back), body);

    // A copy is independent of its source.
    ClientHelloMsg copy(hello);
    copy.addCipherSuite(0x002F);
    EXPECT_EQ(hello.cipherSuites.size(), 2u);
    // One more suite adds two bytes, and length() follows without a call to updateLength().
    EXPECT_EQ(copy.length(), hello.length() + 2);
}

TEST(TlsClientHello, LengthAndExtensionBlockPresence) {
    TLSSoftwareKeyServices keys;
    ClientHelloMsg hello(&keys, 0);
    for (std::uint16_t code : {0x002F, 0x0035, 0x000A}) hello.addCipherSuite(code);
    hello.addCompressionMethod(0);
    // 2 for the version, 32 random, 1 for the empty session id, 2 + 3 * 2 for the suites and 1 + 1
    // for compression make 45.
    EXPECT_EQ(hello.getBodyLength(), 45u);
    EXPECT_EQ(bodyOf(hello).size(), 45u);

    // Ending after the compression methods: no extensions, flag clear.
    const ByteVector bare = hex("0303" + RANDOM + "00 0002 002f 0100");
    ClientHelloMsg plain(&keys, 0);
    InputBuffer in = bufferOf(bare);
    ASSERT_EQ(plain.read(in), IO_OK);
    EXPECT_FALSE(plain.extensionsPresent);
    EXPECT_EQ(bodyOf(plain), bare);

    // A block of total length 0: an empty list, flag set, written back.
    const ByteVector empty = hex("0303" + RANDOM + "00 0002 002f 0100 0000");
    ClientHelloMsg withBlock(&keys, 0);
    InputBuffer in2 = bufferOf(empty);
    ASSERT_EQ(withBlock.read(in2), IO_OK);
    // items() is empty both here and when the block is absent, so only the flag tells the two
    // apart. Without it the two zero bytes would be lost on writing.
    EXPECT_TRUE(withBlock.extensionsPresent);
    EXPECT_TRUE(withBlock.extensions.items().empty());
    EXPECT_EQ(bodyOf(withBlock), empty);
}

TEST(TlsClientHello, NoExtensionsSwitchSkipsTheBlockBothWays) {
    TLSSoftwareKeyServices keys;
    const ByteVector withBlock = hex("0303" + RANDOM + "00 0002 002f 0100 0008 0000 0004 0002 6162");
    // The second constructor argument, 1 here, turns extensions off: the block that follows the
    // compression methods is left unparsed and the read still succeeds.
    ClientHelloMsg reader(&keys, 1);
    InputBuffer in = bufferOf(withBlock);
    ASSERT_EQ(reader.read(in), IO_OK);
    EXPECT_FALSE(reader.extensionsPresent);
    EXPECT_TRUE(reader.extensions.items().empty());

    ClientHelloMsg writer(&keys, 1);
    writer.addCipherSuite(0x002F);
    writer.addCompressionMethod(0);
    writer.extensions.setServerName("a.b");
    writer.extensionsPresent = true;
    writer.updateLength();
    // Version and random take 34 bytes, the empty id 1, the suite list 2 + 2 and compression 1 +
    // 1. The server name adds nothing although the flag is set.
    EXPECT_EQ(bodyOf(writer).size(), 34u + 1 + 4 + 2);
}

TEST(TlsHelloMessages, MalformedBodiesRefused) {
    TLSSoftwareKeyServices keys;
    // The first byte is the id length: 0x20 announces 32 bytes, the longest id accepted, and 0x21
    // announces 33.
    const std::string id32 = "20" + std::string(64, '1');
    const std::string id33 = "21" + std::string(66, '1');
    // Two kinds of failure are kept apart. A length that is wrong in itself, such as an odd or
    // zero suite list, gives IO_INVALID_LENGTH. An allowed length that runs past the end gives
    // IO_NEED_MORE_DATA: "suites past the end" announces 0x0010 = 16 bytes and supplies 2.
    struct Case {
        const char *name;
        bool client;
        std::string body;
        IOStatus expected;
    } cases[] = {
        {"client id of 32", true, "0303" + RANDOM + id32 + "0002 002f 0100", IO_OK},
        {"client id of 33", true, "0303" + RANDOM + id33 + "0002 002f 0100", IO_INVALID_LENGTH},
        {"suites length 0", true, "0303" + RANDOM + "00 0000 0100", IO_INVALID_LENGTH},
        {"suites length 1", true, "0303" + RANDOM + "00 0001 00 0100", IO_INVALID_LENGTH},
        {"no compression", true, "0303" + RANDOM + "00 0002 002f 00", IO_INVALID_LENGTH},
        {"suites past the end", true, "0303" + RANDOM + "00 0010 002f", IO_NEED_MORE_DATA},
        {"short random", true, "0303" + std::string(62, 'a'), IO_NEED_MORE_DATA},
        {"extension past the end", true, "0303" + RANDOM + "00 0002 002f 0100 0010 0000", IO_NEED_MORE_DATA},
        {"server id of 32", false, "0303" + RANDOM + id32 + "c02f 00", IO_OK},
        {"server id of 33", false, "0303" + RANDOM + id33 + "c02f 00", IO_INVALID_LENGTH},
        {"server without compression", false, "0303" + RANDOM + "00 c02f", IO_NEED_MORE_DATA},
        {"empty body", false, "", IO_NEED_MORE_DATA},
    };
    for (const Case &c : cases) {
        InputBuffer in = bufferOf(hex(c.body));
        if (c.client) {
            ClientHelloMsg message(&keys, 0);
            EXPECT_EQ(message.read(in), c.expected) << c.name;
        } else {
            ServerHelloMsg message(&keys, 0);
            EXPECT_EQ(message.read(in), c.expected) << c.name;
        }
    }
}

TEST(TlsServerHello, SelectedVersionFromSupportedVersions) {
    TLSSoftwareKeyServices keys;
    // The supported_versions extension (0x002b) overrides the legacy version field. In "0006 002b
    // 0002 0304" the block is 6 bytes long and holds one extension with two bytes of data, 0x0304.
    // Without the extension, or with empty data, the legacy 0x0303 stands; of two, the first
    // counts.
    struct Case {
        const char *name;
        std::string extensions;
        std::uint16_t selected;
    } cases[] = {
        {"none", "", 0x0303},
        {"TLS 1.3", "0006 002b 0002 0304", 0x0304},
        {"empty data", "0004 002b 0000", 0x0303},
        {"the first of two", "000c 002b 0002 0304 002b 0002 0302", 0x0304},
    };
    for (const Case &c : cases) {
        const ByteVector body = hex("0303" + RANDOM + "00 1301 00" + c.extensions);
        ServerHelloMsg hello(&keys, 0);
        InputBuffer in = bufferOf(body);
        ASSERT_EQ(hello.read(in), IO_OK) << c.name;
        EXPECT_EQ(hello.selectedVersion, c.selected) << c.name;
        EXPECT_EQ(hello.cipherSuite, 0x1301);
        // Repeated and empty extensions are written back as they were received.
        EXPECT_EQ(bodyOf(hello), body) << c.name;
    }
}

TEST(TlsServerHello, VersionAndHelloRetryRandomOnTheWire) {
    TLSSoftwareKeyServices keys;
    ServerHelloMsg hello(&keys, 0);
    // Version 0x0304 goes into selectedVersion only; the field on the wire stays 0x0303, so the
    // extension set below has to carry the real version.
    hello.setVersion(0x0304);
    EXPECT_EQ(hello.selectedVersion, 0x0304);
    hello.setHelloRetryRandom();
    hello.setCipherSuite(0x1302);
    hello.setSessionId(ByteVector(32, 7));
    hello.extensions.setSupportedVersion(0x0304);
    hello.extensionsPresent = true;
    hello.updateLength();
    const ByteVector body = bodyOf(hello);
    // The fixed part is 2 + 32 + 1 + 2 + 1 = 38 bytes. The session id adds 32, the block length 2,
    // and the extension 6: type, length and version at two bytes each.
    EXPECT_EQ(body.size(), 38u + 32 + 2 + 6);
    EXPECT_EQ(ByteVector(body.begin(), body.begin() + 2), hex("0303"));
    // TLS 1.3 has no separate type for HelloRetryRequest; it is a ServerHello with this fixed
    // random, so a single wrong byte would make the peer take it for an ordinary one.
    EXPECT_EQ(ByteVector(body.begin() + 2, body.begin() + 34),
              hex("CF21AD74E59A6111BE1D8C021E65B891C2A211167ABB8C5E079E09E2C8A8339C"));
    EXPECT_TRUE(hello.isHelloRetryRequest());

    ServerHelloMsg older(&keys, 0);
    older.setVersion(0x0302);
    // Versions below 1.3 are written as they are, here 3, 2.
    EXPECT_EQ(bodyOf(older)[0], 0x03);
    EXPECT_EQ(bodyOf(older)[1], 0x02);
    EXPECT_FALSE(older.isHelloRetryRequest());
}

TEST(TlsHelloMessages, RandomFailureLeavesTheMessageUnchanged) {
    class Unseeded : public TLSSoftwareKeyServices {
    public:
        // Any nonzero result means failure. The generators report it as 1 and do not pass the 31
        // on.
        int rbgFill(std::uint8_t *, std::size_t) override { return 31; }
    } keys;
    ClientHelloMsg hello(&keys, 0);
    const ByteVector before = written(hello);
    std::string text;
    EXPECT_EQ(hello.generateRandom(&text), 1);
    EXPECT_EQ(hello.generateSessionId(&text), 1);
    EXPECT_FALSE(text.empty());
    // Comparing the whole encoding shows that neither the random nor the session id was touched; a
    // stored id of 32 bytes would have lengthened the message.
    EXPECT_EQ(written(hello), before);
}

TEST(TlsTranscriptCheckpoint, RestoreForgetsWhatWasHashedSinceSave) {
    TLSSecurityParameters parameters(1);
    const ByteVector early = hex("0100000401020304");
    parameters.updateHandshakeHash(early.data(), early.size());
    std::uint8_t md5[16], sha1[20], sha256[32], sha384[48], sha512[64];
    // Asking for a digest does not end the hashing: more bytes are added afterwards and the
    // running state must still be right.
    parameters.transcriptMd5(md5);
    parameters.transcriptSha1(sha1);
    parameters.transcriptSha256(sha256);
    parameters.transcriptSha384(sha384);
    parameters.transcriptSha512(sha512);

    TranscriptCheckpoint checkpoint;
    // restore() takes no argument, so the checkpoint acts on the object given here, which has to
    // outlive it.
    checkpoint.save(parameters);
    const ByteVector partial(300, 0x5A);
    parameters.updateHandshakeHash(partial.data(), partial.size());
    std::uint8_t changed[32];
    parameters.transcriptSha256(changed);
    // This proves that the partial message reached the hash; without it the comparisons after the
    // restore would show nothing.
    EXPECT_FALSE(std::equal(changed, changed + 32, sha256));
    ASSERT_TRUE(checkpoint.restore());
    // A checkpoint can be used once; the second restore() reports false.
    EXPECT_FALSE(checkpoint.restore());

    // Sized for the longest digest, SHA-512, and reused for all five; only the leading bytes of
    // each digest are compared.
    std::uint8_t again[64];
    parameters.transcriptMd5(again);
    EXPECT_TRUE(std::equal(md5, md5 + 16, again));
    parameters.transcriptSha1(again);
    EXPECT_TRUE(std::equal(sha1, sha1 + 20, again));
    parameters.transcriptSha256(again);
    EXPECT_TRUE(std::equal(sha256, sha256 + 32, again));
    parameters.transcriptSha384(again);
    EXPECT_TRUE(std::equal(sha384, sha384 + 48, again));
    parameters.transcriptSha512(again);
    EXPECT_TRUE(std::equal(sha512, sha512 + 64, again));

    // Hashing continues from the restored state: the same as never having
    // hashed the partial message.
    TLSSecurityParameters reference(1);
    reference.updateHandshakeHash(early.data(), early.size());
    const ByteVector later = hex("02000000");
    reference.updateHandshakeHash(later.data(), later.size());
    parameters.updateHandshakeHash(later.data(), later.size());
    std::uint8_t a[48], b[48];
    reference.transcriptSha384(a);
    parameters.transcriptSha384(b);
    EXPECT_TRUE(std::equal(a, a + 48, b));
}
