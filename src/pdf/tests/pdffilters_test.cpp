// Flate and the standard security handler's per-object ciphers, checked
// against zlib through python, MD5 by hand and openssl enc.

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/md5.h>

#include <cstring>
#include <string>
#include <vector>

#include "src/pdf/pdfdocument.h"
#include "src/pdf/pdffilters.h"
#include "testsupport/hex.h"
#include "testsupport/run_command.h"

namespace {

using orvalis::test::runChecked;

// `code` is a Python expression pasted into the write call, with `d` bound to the whole of stdin,
// so it has to yield bytes. Both ends use the binary buffers, which keeps newline and encoding
// translation away from the compressed data.
std::string pythonZlib(const std::string &code, const std::string &input) {
    return runChecked({"/usr/bin/python3", "-c",
                       "import sys, zlib; d = sys.stdin.buffer.read(); sys.stdout.buffer.write(" + code + ")"},
                      input);
}

// Returns the 16 raw digest bytes, not hex. The explicit length keeps a zero byte inside the
// digest from ending the string early.
std::string md5Of(const std::uint8_t *data, std::size_t length) {
    std::uint8_t digest[16];
    unsigned int size = 0;
    EVP_Digest(data, length, digest, &size, EVP_md5(), nullptr);
    return std::string(reinterpret_cast<const char *>(digest), 16);
}

// Puts the key straight into the document, with no password or encryption dictionary involved. The
// copy has no bound of its own, so `key` must fit in `fileKey`; the tests use 5, 16 and 32 bytes.
// They pair cipher 0 with RC4, 1 with AES-128 and 2 with AES-256.
void setKey(PdfDocument &document, int cipher, const std::string &key) {
    document.cipher = cipher;
    document.keyLength = static_cast<std::int32_t>(key.size());
    std::memcpy(document.fileKey, key.data(), key.size());
}

TEST(PdfFlate, RoundTripsWithZlib) {
    const std::string text = "BT /F1 12 Tf 72 712 Td (Podpisano elektronicznie) Tj ET\n";
    std::string packed, unpacked;
    flateEncode(text, packed);
    EXPECT_EQ(pythonZlib("zlib.decompress(d)", packed), text);
    flateDecode(packed.data(), packed.size(), unpacked);
    EXPECT_EQ(unpacked, text);
    // A stream from another encoder at level 9 shows that decoding does not depend on
    // flateEncode's own settings. `unpacked` still holds the text from the decode above, so a
    // decoder that appended instead of replacing would fail the comparison.
    const std::string theirs = pythonZlib("zlib.compress(d, 9)", text);
    flateDecode(theirs.data(), theirs.size(), unpacked);
    EXPECT_EQ(unpacked, text);
}

TEST(PdfFlate, OutputIsCutAt200TimesTheInputAndBoundedByTheLimit) {
    // A run of zeros packs close to deflate's best ratio of about 1000 to 1, so 300000 bytes
    // shrink to a few hundred, and 200 times that stays well below the full length.
    const std::string zeros(300000, '\0');
    std::string packed, out;
    flateEncode(zeros, packed);
    // Guards the next check: if the input packed less tightly, the data would end before the cap
    // and the cap would go untested.
    ASSERT_LT(packed.size() * 200, zeros.size());
    flateDecode(packed.data(), packed.size(), out);
    EXPECT_EQ(out.size(), packed.size() * 200);

    const std::string text(5000, 'a');
    flateEncode(text, packed);
    // Caught by hand and not with EXPECT_THROW because the error code matters as well as the type.
    try {
        flateDecode(packed.data(), packed.size(), out, 1000);
        FAIL() << "no error";
    } catch (const PdfFmtException &e) {
        EXPECT_EQ(e.code, 233);
    }
    // A limit equal to the decoded length, 5000, is still accepted, so the limit is inclusive.
    // Going over it raises an error, whereas the ratio cap above shortens the output without one.
    flateDecode(packed.data(), packed.size(), out, 5000);
    EXPECT_EQ(out, text);
}

TEST(PdfFlate, CorruptEmptyAndTruncatedStreams) {
    std::string packed, out = "kept";
    // Empty input counts as an error, not as an empty result.
    EXPECT_THROW(flateDecode("", 0, out), PdfFmtException);
    // 78 9c is a valid zlib header. The ff after it sets the block type bits to 11, which deflate
    // reserves, so decoding gets past the header and fails in the first block.
    EXPECT_THROW(flateDecode("\x78\x9c\xff\xff\xff\xff", 6, out), PdfFmtException);
    EXPECT_EQ(out, "kept");  // unchanged on failure
    std::string text;
    // Multiplying by 7919 modulo the prime 10007 gives 2000 different numbers (0, 7919, 5831,
    // ...). Such text packs poorly, so half of the packed stream still holds plenty of decodable
    // data.
    for (int i = 0; i < 2000; ++i) text += std::to_string(i * 7919 % 10007) + " ";
    flateEncode(text, packed);
    // A stream that merely stops early does not raise: what was decoded up to the cut is returned.
    flateDecode(packed.data(), packed.size() / 2, out);
    EXPECT_FALSE(out.empty());
    EXPECT_EQ(text.compare(0, out.size(), out), 0);  // a prefix of the data
}

TEST(PdfObjectKey, DerivesPerObjectKeys) {
    PdfDocument document;
    const std::string fileKey = "\x01\x02\x03\x04\x05";
    setKey(document, 0, fileKey);
    std::uint8_t key[32];
    std::int32_t length = 0;
    objectKey(document, 0x123456, 0x0102, key, length);
    // The object number goes in as its low three bytes and the generation as two, both lowest byte
    // first: 0x123456 gives 56 34 12 and 0x0102 gives 02 01. The key is as long as the file key
    // plus five bytes, here 10, so only that much of the MD5 is used.
    std::string material = fileKey + std::string("\x56\x34\x12\x02\x01", 5);
    EXPECT_EQ(length, 10);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(key), 10),
              md5Of(reinterpret_cast<const std::uint8_t *>(material.data()), material.size()).substr(0, 10));

    const std::string aesKey(16, '\x2a');
    setKey(document, 1, aesKey);
    objectKey(document, 7, 0, key, length);
    // AES-128 appends the four bytes sAlT to the same material. 16 + 5 would be 21, but the length
    // stops at the 16 bytes MD5 yields. The count of 9 is needed because the literal holds zero
    // bytes.
    material = aesKey + std::string("\x07\x00\x00\x00\x00sAlT", 9);
    EXPECT_EQ(length, 16);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(key), 16),
              md5Of(reinterpret_cast<const std::uint8_t *>(material.data()), material.size()));

    const std::string aes256(32, '\x5c');
    setKey(document, 2, aes256);
    std::uint8_t other[32];
    std::int32_t otherLength = 0;
    // With AES-256 the file key serves as it is, so objects 7 and 8 get the same 32 bytes whatever
    // their number and generation.
    objectKey(document, 7, 0, key, length);
    objectKey(document, 8, 3, other, otherLength);
    EXPECT_EQ(length, 32);
    EXPECT_EQ(std::memcmp(key, other, 32), 0);
    EXPECT_EQ(std::memcmp(key, aes256.data(), 32), 0);
}

TEST(PdfCiphers, Rc4AgreesWithAnIndependentRc4) {
    // RC4 written out in python, over the object key.
    const char *rc4 =
        "import sys\n"
        "k = bytes.fromhex(sys.argv[1]); d = sys.stdin.buffer.read(); s = list(range(256)); j = 0\n"
        "for i in range(256):\n"
        "    j = (j + s[i] + k[i % len(k)]) % 256; s[i], s[j] = s[j], s[i]\n"
        "i = j = 0; o = bytearray()\n"
        "for c in d:\n"
        "    i = (i + 1) % 256; j = (j + s[i]) % 256; s[i], s[j] = s[j], s[i]; o.append(c ^ s[(s[i] + s[j]) % 256])\n"
        "sys.stdout.buffer.write(bytes(o))\n";
    PdfDocument document;
    setKey(document, 0, "\x11\x22\x33\x44\x55");
    const std::string plain = "Plaintext of object 4";
    std::string sealed, opened;
    ASSERT_TRUE(encryptObjectData(document, plain.data(), plain.size(), sealed, 4, 0));
    std::uint8_t key[32];
    std::int32_t length = 0;
    objectKey(document, 4, 0, key, length);
    // The script cycles through the key by its length, so it must get exactly `length` bytes and
    // not the whole 32-byte buffer.
    EXPECT_EQ(runChecked({"/usr/bin/python3", "-c", rc4, orvalis::test::toHex(key, static_cast<std::size_t>(length))},
                         plain),
              sealed);
    ASSERT_TRUE(decryptObjectData(document, sealed.data(), sealed.size(), opened, 4, 0));
    EXPECT_EQ(opened, plain);
    // RC4 carries no check of its own, so the wrong object number still reports success and merely
    // yields other bytes.
    ASSERT_TRUE(decryptObjectData(document, sealed.data(), sealed.size(), opened, 5, 0));
    EXPECT_NE(opened, plain);  // another object, another key
}

TEST(PdfCiphers, AesAgreesWithOpensslEnc) {
    for (int cipher : {1, 2}) {
        PdfDocument document;
        setKey(document, cipher, std::string(cipher == 1 ? 16 : 32, '\x3c'));
        std::uint8_t counter = 0;
        // A counting source makes the run repeatable: the first 16 bytes asked for are 1 to 16.
        document.randomSource = [&counter](std::uint8_t *out, std::size_t n) {
            for (std::size_t i = 0; i < n; ++i) out[i] = ++counter;
            return true;
        };
        const std::string plain = "stream data of object 12, two blocks and a bit";
        std::string sealed;
        ASSERT_TRUE(encryptObjectData(document, plain.data(), plain.size(), sealed, 12, 0));
        // The 46 bytes of text are padded to three blocks, 48 bytes, and the 16-byte
        // initialisation vector is stored in front.
        ASSERT_EQ(sealed.size(), 16 + 48u);
        std::uint8_t key[32];
        std::int32_t length = 0;
        objectKey(document, 12, 0, key, length);
        // openssl takes the vector separately, so the first 16 bytes go in as -iv and only the
        // rest as data. It strips the padding itself, which checks that too.
        const std::string opened = runChecked(
            {"openssl", "enc", "-d", cipher == 1 ? "-aes-128-cbc" : "-aes-256-cbc", "-K",
             orvalis::test::toHex(orvalis::test::Bytes(key, key + length)), "-iv",
             orvalis::test::toHex(orvalis::test::Bytes(sealed.begin(), sealed.begin() + 16))},
            sealed.substr(16));
        EXPECT_EQ(opened, plain);
        std::string back;
        ASSERT_TRUE(decryptObjectData(document, sealed.data(), sealed.size(), back, 12, 0));
        EXPECT_EQ(back, plain);
        // Padding adds at least one byte, so even empty data encrypts to one block; a vector with
        // nothing behind it cannot be valid.
        EXPECT_FALSE(decryptObjectData(document, sealed.data(), 16, back, 12, 0));   // IV only
        EXPECT_FALSE(decryptObjectData(document, sealed.data(), 20, back, 12, 0));   // partial block
        EXPECT_FALSE(decryptObjectData(document, sealed.data(), 10, back, 12, 0));   // shorter than an IV
    }
}

TEST(PdfCiphers, FailuresAreReported) {
    PdfDocument document;
    setKey(document, 1, std::string(16, '\x01'));
    std::string out;
    EXPECT_FALSE(encryptObjectData(document, "x", 1, out, 1, 0));  // no random source
    document.cipher = 3;
    // 32 bytes would be a well-formed vector and block, so the refusal comes from the cipher
    // number and not from the length.
    EXPECT_FALSE(decryptObjectData(document, "0123456789abcdef0123456789abcdef", 32, out, 1, 0));
    EXPECT_FALSE(encryptObjectData(document, "x", 1, out, 1, 0));

    // Wrong key: AES fails on its padding, decodeStreamData names it.
    setKey(document, 1, std::string(16, '\x01'));
    document.randomSource = [](std::uint8_t *b, std::size_t n) {
        std::memset(b, 7, n);
        return true;
    };
    std::string packed, sealed;
    // Data is packed first and encrypted second; decodeStreamData undoes this in reverse order.
    flateEncode(std::string("content"), packed);
    ASSERT_TRUE(encryptObjectData(document, packed.data(), packed.size(), sealed, 3, 0));
    std::string plain;
    decodeStreamData(sealed, plain, &document, 3, 0);
    EXPECT_EQ(plain, "content");
    // Key, vector and data are all fixed, so the outcome is the same on each run. With random
    // keys, wrong ones would pass the padding check about once in 256 tries.
    setKey(document, 1, std::string(16, '\x02'));
    try {
        decodeStreamData(sealed, plain, &document, 3, 0);
        FAIL() << "no error";
    } catch (const PdfFmtException &e) {
        // Corrupt Flate data raises the same exception type, so only the message shows that
        // decryption was the step that failed.
        EXPECT_STREQ(e.what(), "Cannot decrypt stream");
    }
}

}  // namespace
