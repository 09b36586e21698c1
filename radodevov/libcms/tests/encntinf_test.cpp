// EncryptedContentInfo, EncryptedData and SharedInfo: whole and incremental
// reads of what openssl cms writes, our own writing, the PKCS#12 PBE of a
// content, and the PKCS#12 key derivation against libcrypto.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lahash/lahash.h"
#include "libasn/asnexpl.h"
#include "libasn/asnoids.h"
#include "libcms/encntinf.h"
#include "libcms/tests/cbc_content.h"
#include "libcms/pkcs12kdf.h"
#include "libcms/pkcs12pbeparams.h"
#include "libutils/src/vidid.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/hex.h"
#include "testsupport/pbe_oracle.h"
#include "testsupport/random_data.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"
#include "testsupport/utf16.h"

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::toHex;

namespace {

// ContentInfo { contentType, [0] EXPLICIT EncryptedData }, enough to take
// apart what openssl cms -EncryptedData_encrypt writes.
class EncryptedContentInfoFile : public ASNsequenceF {
public:
    // Each read is limited to what is left of `length`, and its result is the octets consumed:
    // with 120 octets and an 11-octet identifier, the content may use 109. A sum other than
    // `length` means trailing or missing data and gives 0. Failures of a member are passed on
    // unchanged.
    int read_contents(GenericFile &in, int length) override {
        const int a = contentType.read(in, length, 0);
        if (a <= 0) return a;
        const int b = content.read(in, length - a, 0);
        if (b <= 0) return b;
        return a + b == length ? 1 : 0;
    }
    // With no length known, -1 is handed to the members, and the end is found by the
    // end-of-contents check, whose result becomes the result of the read.
    int readIndefiniteContents(GenericFile &in, int) override {
        if (contentType.read(in, -1, 0) <= 0 || content.read(in, -1, 0) <= 0) return 0;
        return atEndOfContents(in);
    }
    // The members must go out in the order the two readers take them in.
    int write_contents(GenericFile &out) override {
        const int r = contentType.write(out);
        if (r <= 0) return r;
        return content.write(out) > 0 ? 1 : 0;
    }
    // Must equal what write_contents puts out, tags and lengths of both members included, since
    // the header comes before them.
    int lenOfBody() override { return contentType.encodedLength() + content.encodedLength(); }

    ASNobjectId contentType;
    // 0xA0 is the constructed context tag [0] of the explicit wrapper.
    ASNexpl<EncryptedData> content{0xA0};
};

// EXPECT does not stop the helper: after a failed encode it still returns whatever `out` holds,
// and the caller's comparison runs on that.
Bytes encode(ASNobject &object) {
    Bytes out;
    EXPECT_GT(object.encode(out), 0);
    return out;
}

// An empty sink is answered first, so no pointer is asked of a buffer that holds nothing.
Bytes sinkBytes(MemFile &sink) {
    if (sink.GetSize() == 0) return {};
    return Bytes(sink.GetPointer(0), sink.GetPointer(0) + sink.GetSize());
}

Bytes octets(ASNoctstr &value) { return Bytes(value.valueData(), value.valueData() + value.length); }

// Feeds `encoding` to a stream read in pieces of the given sizes (cycled);
// the result of the last call.
int streamInPieces(ASNobject &object, const Bytes &encoding, const std::vector<int> &pieces, GenericFile *sink) {
    // The context has to exist before the first piece; StreamWithoutContextAsserts shows what a
    // read without one does.
    object.createStreamContext();
    std::size_t at = 0;
    // Starts as incomplete so that the loop is entered. The loop ends on success, on an error or
    // when the input runs out, so a truncated encoding returns EASN_INCOMPLETE.
    int r = EASN_INCOMPLETE;
    for (std::size_t i = 0; at < encoding.size() && r == EASN_INCOMPLETE; ++i) {
        // The last piece is cut to what remains. `pieces` must not be empty, and a size of 0 would
        // feed nothing and make no progress.
        const int n = std::min<int>(pieces[i % pieces.size()], static_cast<int>(encoding.size() - at));
        r = object.streamRead(encoding.data() + at, n, 0, sink);
        at += static_cast<std::size_t>(n);
    }
    // Success before the last piece was fed would mean the reader took a shorter value for the
    // whole.
    if (r > 0) {
        EXPECT_EQ(at, encoding.size());
    }
    return r;
}

// 16 octets, the key size of AES-128. The same text goes to the openssl command and, decoded, to
// our own decryption.
constexpr const char *kKeyHex = "000102030405060708090a0b0c0d0e0f";

class CmsEncryptedDataTest : public ::testing::Test {
protected:
    // openssl cms -EncryptedData_encrypt of `message` under AES-128-CBC.
    Bytes opensslEncrypt(const std::string &message, bool stream) {
        const auto in = dir.file("msg.txt");
        const auto out = dir.file(stream ? "enc-stream.der" : "enc.der");
        orvalis::test::writeFile(in, message);
        std::vector<std::string> argv = {"openssl", "cms", "-EncryptedData_encrypt", "-in", in.string(),
                                         "-aes-128-cbc", "-secretkey", kKeyHex, "-outform", "DER",
                                         "-out", out.string()};
        // With -stream, openssl writes indefinite lengths and a segmented content, the BER case of
        // the read test.
        if (stream) argv.push_back("-stream");
        orvalis::test::runChecked(argv);
        return orvalis::test::readFileBytes(out);
    }

    orvalis::test::TempDir dir;
};

TEST_F(CmsEncryptedDataTest, OpensslOutputReadsDecryptsAndWritesBack) {
    // No line ends in the text: without -binary, openssl cms rewrites them, and the decrypted text
    // would differ. Padding takes 1000 octets to 1008, so the lengths need their long form.
    const std::string message(1000, 'x');
    for (bool stream : {false, true}) {
        SCOPED_TRACE(stream ? "BER -stream" : "DER");
        const Bytes file = opensslEncrypt(message, stream);
        EncryptedContentInfoFile info;
        ASSERT_EQ(info.readFrom(file, 0), static_cast<int>(file.size()));
        EXPECT_TRUE(info.contentType == oids::id_encryptedData);
        EncryptedData &data = info.content.inner;
        EXPECT_TRUE(data.version.equalsUint64(0));
        EncryptedContentInfo &eci = data.encryptedContentInfo;
        EXPECT_TRUE(eci.contentType == oids::id_data);
        EXPECT_TRUE(eci.contentEncryptionAlgorithm.algorithm == oids::id_aes128_CBC);
        ASSERT_TRUE(eci.encryptedContentPresent);
        // For the -stream file this also proves that the segments were joined, in order, into one
        // ciphertext.
        const Bytes plain = cbccontent::decrypt(LA_BC_AES, fromHex(kKeyHex),
                                                cbccontent::iv(eci.contentEncryptionAlgorithm),
                                                octets(eci.encryptedContent));
        EXPECT_EQ(std::string(plain.begin(), plain.end()), message);
        // Bytes are compared just for DER, where a value has a single encoding. BER leaves the
        // length forms and the segments open.
        if (!stream) {
            EXPECT_EQ(toHex(encode(info)), toHex(file));
        }
    }
}

TEST_F(CmsEncryptedDataTest, StreamReadPassesCiphertextToSinkInAnyPieces) {
    const Bytes file = opensslEncrypt(std::string(3000, 'q'), false);
    EncryptedContentInfoFile whole;
    ASSERT_GT(whole.readFrom(file, 0), 0);
    EncryptedContentInfo &expected = whole.content.inner.encryptedContentInfo;
    // The streamed object is the EncryptedContentInfo alone, so it is cut out of the file by
    // encoding it again.
    const Bytes eciDer = encode(expected);

    // A fixed seed, so a failing split can be repeated. The sizes start at 1 because a piece of 0
    // would not advance.
    orvalis::test::TestRandom random(7);
    std::vector<int> randomPieces;
    for (int i = 0; i < 64; ++i) randomPieces.push_back(static_cast<int>(random.uniform(1, 97)));
    // Single octets split every tag and length; 5000 exceeds the encoding (3008 octets of
    // ciphertext and a short header), so it arrives in one call; the random sizes fall in between.
    for (const auto &pieces : {std::vector<int>{1}, std::vector<int>{5000}, randomPieces}) {
        EncryptedContentInfo streamed;
        MemFile sink;
        ASSERT_EQ(streamInPieces(streamed, eciDer, pieces, &sink), static_cast<int>(eciDer.size()));
        EXPECT_TRUE(streamed.encryptedContentPresent);
        EXPECT_TRUE(streamed.contentType == expected.contentType);
        EXPECT_TRUE(streamed.contentEncryptionAlgorithm == expected.contentEncryptionAlgorithm);
        // The sink gets the bare ciphertext, without the tag and length of [0].
        EXPECT_EQ(toHex(sinkBytes(sink)), toHex(octets(expected.encryptedContent)));
    }
}

// Indefinite forms: the content in two segments of a constructed [0]; and
// the content absent, in both length forms.
const std::string kIdData = "06092a864886f70d010701";
// 31 octets: a 2-octet header, the 11-octet identifier and an 18-octet IV element. With the 11
// octets of kIdData that makes 42, the 302a of the definite form below.
const std::string kAes128Iv = "301d0609608648016503040102" "0410" "00112233445566778899aabbccddeeff";

TEST(EncryptedContentInfoTest, BerAndAbsentContentInEveryReadForm) {
    struct Case {
        const char *name;
        std::string hex;
        bool present;
        const char *content;
    };
    // In the segmented case the first 0000 closes [0] and the second the outer SEQUENCE; the two
    // segments join to six octets. 8003 is the same element in primitive form, which has no end
    // marker of its own.
    const Case cases[] = {
        {"indefinite, segmented [0]", "3080" + kIdData + kAes128Iv + "a080" "040401020304" "04020506" "0000" "0000",
         true, "010203040506"},
        {"indefinite, primitive [0]", "3080" + kIdData + kAes128Iv + "8003aabbcc" "0000", true, "aabbcc"},
        {"indefinite, absent", "3080" + kIdData + kAes128Iv + "0000", false, ""},
        {"definite, absent", "302a" + kIdData + kAes128Iv, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes ber = fromHex(c.hex);
        EncryptedContentInfo whole;
        ASSERT_EQ(whole.readFrom(ber, 0), static_cast<int>(ber.size()));
        EXPECT_EQ(whole.encryptedContentPresent, c.present);
        if (c.present) {
            EXPECT_EQ(toHex(octets(whole.encryptedContent)), c.content);
        }

        // Pieces of 3 put the cuts inside headers, contents and end markers alike; 1000 holds each
        // whole case.
        for (int piece : {1, 3, 1000}) {
            EncryptedContentInfo streamed;
            MemFile sink;
            ASSERT_EQ(streamInPieces(streamed, ber, {piece}, &sink), static_cast<int>(ber.size())) << piece;
            EXPECT_EQ(streamed.encryptedContentPresent, c.present);
            EXPECT_EQ(toHex(sinkBytes(sink)), c.content);
        }

        // Written back in the form read: no [0] element when absent.
        const Bytes der = encode(whole);
        // Compared with the input as it stands, so the indefinite case must keep its 3080 and its
        // end marker. With content present, the new encoding is checked by reading it again.
        if (!c.present) {
            EXPECT_EQ(toHex(der), c.hex);
        }
        EncryptedContentInfo again;
        ASSERT_EQ(again.readFrom(der, 0), static_cast<int>(der.size()));
        EXPECT_EQ(again.encryptedContentPresent, c.present);
    }
}

TEST(EncryptedContentInfoTest, MalformedInputIsNoMatch) {
    // In the second case 3031 counts the trailing NULL: 11 + 31 + 5 + 2 = 49. The lengths are
    // therefore consistent, and the extra member alone is what must be refused.
    const char *cases[] = {
        // [1] in the place of [0]
        "3080" "06092a864886f70d010701" "301d0609608648016503040102" "0410" "00112233445566778899aabbccddeeff"
        "8103aabbcc" "0000",
        // trailing element after [0]
        "3031" "06092a864886f70d010701" "301d0609608648016503040102" "0410" "00112233445566778899aabbccddeeff"
        "8003aabbcc" "0500",
        // end-of-contents missing after [0]
        "3080" "06092a864886f70d010701" "301d0609608648016503040102" "0410" "00112233445566778899aabbccddeeff"
        "8003aabbcc" "0500",
    };
    for (const char *hex : cases) {
        SCOPED_TRACE(hex);
        const Bytes ber = fromHex(hex);
        EncryptedContentInfo info;
        EXPECT_LE(info.readFrom(ber, 0), 0);
        EncryptedContentInfo streamed;
        // Fed octet by octet and with no sink, so the refusal cannot depend on seeing the whole
        // value at once.
        EXPECT_LE(streamInPieces(streamed, ber, {1}, nullptr), 0);
    }
}

TEST(EncryptedContentInfoTest, NewObjectWritesEmptyContentAndClearKeepsItPresent) {
    EncryptedContentInfo info;
    info.contentType = oids::id_data;
    ASSERT_TRUE(info.contentEncryptionAlgorithm.set(oids::id_aes128_CBC, nullptr));
    // A new object has its content marked present, hence the empty 8000 at the end: 11 + 13 + 2 =
    // 26 octets, 0x1a.
    EXPECT_EQ(toHex(encode(info)), "301a" + kIdData + "300b0609608648016503040102" "8000");
    // clear() must bring the flag back to true, the state of a new object. Code that wants the
    // content left out has to drop the flag after clear(), not before.
    info.encryptedContentPresent = false;
    info.clear();
    EXPECT_TRUE(info.encryptedContentPresent);
    EXPECT_EQ(info.recipientInfos, nullptr);
}

TEST(EncryptedContentInfoTest, StreamWriteGivesTheDer) {
    const Bytes der = fromHex("302f" + kIdData + kAes128Iv + "8003aabbcc");
    for (bool present : {true, false}) {
        EncryptedContentInfo info;
        ASSERT_EQ(info.readFrom(der, 0), static_cast<int>(der.size()));
        // Dropping the flag after the read leaves the octets in the object, but neither way of
        // writing may put them out.
        info.encryptedContentPresent = present;
        Bytes expected;
        ASSERT_GT(info.encode(expected), 0);
        info.createStreamContext();
        // Stays empty: the aabbcc expected in the output comes from the object itself.
        MemFile source;
        MemFile out;
        ASSERT_EQ(info.streamWrite(source, true, out), static_cast<int>(expected.size()));
        EXPECT_EQ(toHex(sinkBytes(out)), toHex(expected));
    }
}

TEST(EncryptedContentInfoTest, StreamWithoutContextAsserts) {
    EncryptedContentInfo info;
    MemFile in;
    // Using the stream without its context is a programming error and throws, while malformed
    // input is reported by the result.
    EXPECT_THROW(info.streamReadContents(in, 10, nullptr), VididException);
}

TEST(SharedInfoTest, KeyWrapLengthsAndRoundTrip) {
    struct Case {
        const ASNobjectId *wrap;
        const char *suppPubInfo;
    };
    // The expected value is the length of the wrapped-key algorithm's key in bits, as four octets
    // with the highest first: 0x80 is 128, 0xc0 is 192 and 0x100 is 256.
    const Case cases[] = {
        {&oids::id_aes128_wrap, "a2060404" "00000080"},
        {&oids::id_aes192_wrap, "a2060404" "000000c0"},
        {&oids::id_aes256_wrap, "a2060404" "00000100"},
    };
    for (const Case &c : cases) {
        SharedInfo info;
        AlgorithmIdentifier wrap(0x30);
        ASSERT_TRUE(wrap.set(*c.wrap, nullptr));
        ASSERT_TRUE(info.setKeyWrapAlgorithm(wrap));
        info.keyInfo = wrap;
        EXPECT_EQ(toHex(encode(info.suppPubInfo)), c.suppPubInfo);
    }
    SharedInfo info;
    AlgorithmIdentifier other(0x30);
    ASSERT_TRUE(other.set(oids::id_aes128_CBC, nullptr));
    // A content cipher is no key wrap. The call returns false and leaves suppPubInfo unfilled, so
    // the result has to be checked before encoding.
    EXPECT_FALSE(info.setKeyWrapAlgorithm(other));
    EXPECT_EQ(info.suppPubInfo.inner.length, 0);

    // Without and with entityUInfo; a read without it drops an earlier one.
    const Bytes without = fromHex("3015" "300b060960864801650304012d" "a2060404" "00000100");
    // 13 + 6 + 8 = 27 octets, 0x1b; without the 6 of entityUInfo it is 21, 0x15.
    const Bytes with = fromHex("301b" "300b060960864801650304012d" "a0040402abcd" "a2060404" "00000100");
    SharedInfo read;
    ASSERT_EQ(read.readFrom(with, 0), static_cast<int>(with.size()));
    // This optional member is a pointer and null when absent, so it is checked before use.
    ASSERT_NE(read.entityUInfo, nullptr);
    EXPECT_EQ(toHex(octets(read.entityUInfo->inner)), "abcd");
    EXPECT_EQ(toHex(encode(read)), toHex(with));
    ASSERT_EQ(read.readFrom(without, 0), static_cast<int>(without.size()));
    EXPECT_EQ(read.entityUInfo, nullptr);
    EXPECT_EQ(toHex(encode(read)), toHex(without));
    // The lengths are the same as in `with`; just the inner tag is wrong, 05 where an OCTET STRING
    // has 04.
    const Bytes badEntity = fromHex("301b" "300b060960864801650304012d" "a0040502abcd" "a2060404" "00000100");
    EXPECT_LE(read.readFrom(badEntity, 0), 0);
}

// ---------------------------------------------------------------- PKCS#12 derivation

std::u16string utf16(const std::string &utf8) { return orvalis::test::utf16FromUtf8(utf8); }

TEST(Pkcs12KdfTest, MatchesLibcryptoForAwkwardPasswordsAndLongSalts) {
    // Chosen by their encoded form: the empty one is two zero octets, the key sign takes a
    // surrogate pair, and 40 digits make 82 octets, more than one 64-octet block of SHA-1. The
    // 100-octet salt also exceeds a block.
    const std::string passwords[] = {
        "", "secret", "zażółć gęślą jaźń", "\xF0\x9F\x94\x91 key", "0123456789012345678901234567890123456789",
    };
    const Bytes salts[] = {fromHex("0102030405060708"), Bytes(100, 0x5a)};
    struct Shape {
        int id;
        int n;
    };
    // SHA-1 gives 20 octets a round, so 8 takes part of one output, 20 exactly one, 24 needs two
    // and 45 three.
    const Shape shapes[] = {{PKCS12_KDF_KEY, 24}, {PKCS12_KDF_IV, 8}, {PKCS12_KDF_MAC, 20}, {PKCS12_KDF_KEY, 45}};
    for (const std::string &password : passwords) {
        // Our derivation takes the password already encoded, while the libcrypto helper is given
        // the UTF-8 text, so this conversion is tested as well.
        const Bytes passwordBytes = pkcs12PasswordBytes(utf16(password));
        for (const Bytes &salt : salts) {
            for (const Shape &shape : shapes) {
                SCOPED_TRACE(password + " salt " + std::to_string(salt.size()) + " id " + std::to_string(shape.id));
                Bytes ours(static_cast<std::size_t>(shape.n));
                pkcs12DeriveSha1(ours.data(), shape.n, shape.id, passwordBytes, salt, 3);
                EXPECT_EQ(toHex(ours), toHex(orvalis::test::opensslPkcs12KeyGen(password, salt, shape.id, 3,
                                                                                  shape.n)));
            }
        }
    }
}

TEST(Pkcs12KdfTest, OtherHashesAndTheFirstBlockForm) {
    const std::string password = "0123456789012345678901234567890123456789";
    const Bytes passwordBytes = pkcs12PasswordBytes(utf16(password));
    const Bytes salt = fromHex("a1a2a3a4a5a6a7a8");
    // `n` is the full output of each hash.
    struct Case {
        LaHashAlgo hash;
        const char *name;
        int n;
    };
    for (const Case &c : {Case{LA_HASH_SHA256, "SHA256", 32}, Case{LA_HASH_SHA512, "SHA512", 64},
                          Case{LA_HASH_SHA224, "SHA224", 28}}) {
        SCOPED_TRACE(c.name);
        // The caller owns the created object; pkcs12Derive just borrows it by reference.
        std::unique_ptr<LaHash> hash(laHashCreateObject(c.hash));
        Bytes ours(static_cast<std::size_t>(c.n));
        pkcs12Derive(ours.data(), c.n, PKCS12_KDF_MAC, passwordBytes, salt, 2048, *hash);
        EXPECT_EQ(toHex(ours), toHex(orvalis::test::opensslPkcs12KeyGen(password, salt, PKCS12_KDF_MAC, 2048, c.n,
                                                                          c.name)));
    }
    // Inputs within one block: both forms agree; a longer password: they differ.
    Bytes standard(24);
    Bytes firstBlock(24);
    // Eight octets encoded, and the salt has eight too, so both fit in one block. The 40 digits
    // take 82 octets and need a second one, where the forms part.
    const Bytes shortPassword = pkcs12PasswordBytes(u"abc");
    pkcs12DeriveSha1(standard.data(), 24, 1, shortPassword, salt, 5);
    pkcs12DeriveSha1(firstBlock.data(), 24, 1, shortPassword, salt, 5, Pkcs12KdfForm::FirstBlockOnly);
    EXPECT_EQ(standard, firstBlock);
    pkcs12DeriveSha1(standard.data(), 24, 1, passwordBytes, salt, 5);
    pkcs12DeriveSha1(firstBlock.data(), 24, 1, passwordBytes, salt, 5, Pkcs12KdfForm::FirstBlockOnly);
    EXPECT_NE(standard, firstBlock);
}

TEST(Pkcs12KdfTest, RefusesEmptySaltAndBadCounts) {
    Bytes out(20);
    const Bytes password = pkcs12PasswordBytes(u"pw");
    // Each call spoils one argument and keeps the others usable: an empty salt, zero iterations,
    // zero octets of output.
    EXPECT_THROW(pkcs12DeriveSha1(out.data(), 20, 1, password, {}, 1), VididException);
    EXPECT_THROW(pkcs12DeriveSha1(out.data(), 20, 1, password, {1}, 0), VididException);
    EXPECT_THROW(pkcs12DeriveSha1(out.data(), 0, 1, password, {1}, 1), VididException);
}

TEST(PasswordFormTest, Pkcs12AndPbes2Encodings) {
    // Two octets per unit, high octet first, then a zero unit. That end mark is part of the
    // password, so an empty one still gives two octets; the PBES2 form has no end mark.
    EXPECT_EQ(toHex(pkcs12PasswordBytes(u"abc")), "0061006200630000");
    EXPECT_EQ(toHex(pkcs12PasswordBytes(u"")), "0000");
    EXPECT_EQ(toHex(pbes2PasswordBytes(u"abc")), "616263");
    EXPECT_EQ(toHex(pbes2PasswordBytes(u"")), "");
    EXPECT_EQ(toHex(pbes2PasswordBytes(u"\u0142")), "c582");  // ł
    EXPECT_EQ(toHex(pbes2PasswordBytes(u"\U0001F511")), "f09f9491");
    // Each surrogate is encoded by itself, d83d as eda0bd and dd11 as edb491, giving six octets
    // where UTF-8 has four.
    EXPECT_EQ(toHex(pbes2PasswordBytes(u"\U0001F511", Pbes2PasswordForm::UnitByUnit)), "eda0bdedb491");
    EXPECT_EQ(toHex(pkcs12PasswordBytes(u"\U0001F511")), "d83ddd110000");
}

// ---------------------------------------------------------------- PBE of a content

TEST(EncryptWithPasswordTest, PaddingLengthsIdentifierAndLibcryptoDecrypts) {
    const Bytes password = pkcs12PasswordBytes(u"hasło");
    const Bytes salt = fromHex("0011223344556677");
    struct Case {
        int cipherId;
        int keyLength;
        const ASNobjectId *algorithm;
        int contentOctets;  // the DER of the content
        int encryptedOctets;
    };
    // The blocks are 8 octets and padding is added even to full ones: 15 becomes 16, 16 becomes 24
    // and 40 becomes 48. Cipher and key length together select the identifier, so RC2 appears with
    // 5 and with 16 octets.
    const Case cases[] = {
        {LA_BC_TDES, 24, &oids::pbeWithSHAAnd3_KeyTripleDES_CBC, 16, 24},
        {LA_BC_TDES, 24, &oids::pbeWithSHAAnd3_KeyTripleDES_CBC, 15, 16},
        {LA_BC_RC2, 5, &oids::pbewithSHAAnd40BitRC2_CBC, 16, 24},
        {LA_BC_RC2, 16, &oids::pbeWithSHAAnd128BitRC2_CBC, 40, 48},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.contentOctets);
        ASNoctstr content;
        // Two octets less for the tag and length of the OCTET STRING; this holds for values
        // shorter than 128 octets.
        const Bytes value(static_cast<std::size_t>(c.contentOctets - 2), 0x42);
        ASSERT_EQ(content.setValue(value.data(), static_cast<int>(value.size())), 1);
        EncryptedContentInfo info;
        ASSERT_EQ(info.encryptWithPassword(c.cipherId, c.keyLength, password.data(), static_cast<int>(password.size()),
                                           salt.data(), static_cast<int>(salt.size()), 2048, content),
                  1);
        EXPECT_TRUE(info.contentType == oids::id_data);
        EXPECT_TRUE(info.contentEncryptionAlgorithm.algorithm == *c.algorithm);
        EXPECT_EQ(info.encryptedContent.length, c.encryptedOctets);
        PbeParameters params;
        ASSERT_EQ(params.decodeFromAny(info.contentEncryptionAlgorithm.parameters), 1);
        EXPECT_EQ(toHex(octets(params.salt)), toHex(salt));
        EXPECT_TRUE(params.iterations.equalsUint64(2048));
        // libcrypto gets just the identifier, the password text and the ciphertext, and derives
        // key and IV itself, so a mistake in our derivation or parameters would show here.
        const Bytes plain = orvalis::test::opensslPbeDecrypt(encode(info.contentEncryptionAlgorithm), "hasło",
                                                             octets(info.encryptedContent));
        // What is encrypted is the whole DER of the content, header included, not its value alone.
        EXPECT_EQ(toHex(plain), toHex(encode(content)));
    }
    EncryptedContentInfo info;
    ASNoctstr content;
    // RC2 with 8 octets matches neither identifier used above, and the call throws instead of
    // returning a result.
    EXPECT_THROW(info.encryptWithPassword(LA_BC_RC2, 8, password.data(), static_cast<int>(password.size()),
                                          salt.data(), static_cast<int>(salt.size()), 1, content),
                 VididException);
}

}  // namespace
