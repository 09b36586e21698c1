// The privacy-enhanced text form: the reader's grammar and lexer edge cases,
// the header writer read back, and unprotecting messages that a python3
// script assembles from openssl's signatures, ciphers and RSA key transport.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "libasn/asnbool.h"
#include "libutils/src/base64.h"
#include "libutils/src/memfile.h"
#include "src/api/apiint.h"
#include "src/base/api/orvapi.h"
#include "src/base/api/orvmsgflags.h"
#include "src/api/orvunprt.h"
#include "src/base/orvresultcodes.h"
#include "src/core/an_sem.h"
#include "src/core/decimalserial.h"
#include "src/core/orvinfo.h"
#include "src/validation/certmgr.h"
#include "src/stores/dbconfig.h"
#include "src/stores/dbmanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/validation/sgcrtdsc.h"
#include "src/engine/siginfo.h"
#include "src/engine/tests/msg_fixture.h"
#include "src/messages/signatureverifier.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using namespace orvalis::test;

namespace {

// 2^72 + 15: cut to 32 bits it would name certificate 15.
constexpr const char kLongSerial[] = "4722366482869645213711";
// The letters outside ASCII and the CRLF line ends have to come back octet for octet.
// ChangedContentIsInvalid also relies on the text starting with \"Orv\".
constexpr const char kContent[] = "Orvalis: treść wiadomości w formie tekstowej.\r\nDruga linia.\r\n";

std::string base64(const std::vector<std::uint8_t> &data) {
    // The first call, with no output buffer, only gives the length for the string; the second one
    // fills it.
    std::string text(static_cast<std::size_t>(base64Encode(data.data(), static_cast<int>(data.size()), nullptr)), 0);
    base64Encode(data.data(), static_cast<int>(data.size()), text.data());
    return text;
}

// The name as the originator and recipient fields carry it: its DER encoding in base64.
std::string nameBase64(const char *dn) {
    DistinguishedName name(0x30, dn);
    std::vector<std::uint8_t> der;
    EXPECT_GT(name.encode(der), 0);
    return base64(der);
}

std::string textOf(MemFile &file) {
    const Bytes bytes = contents(file);
    // Built from the range of octets, so a zero octet in the content does not end the string.
    return std::string(bytes.begin(), bytes.end());
}

int parseText(const std::string &text, OrvInfo &info) {
    MemFile in;
    in.Write(static_cast<std::int32_t>(text.size()), text.data());
    // Writing leaves the position behind the text, and the reader has to start at its first octet.
    in.Seek(0);
    PrivacyEnhancedReader reader;
    // A begin() that fails gives the result, so a case expects the same kind of code whichever of
    // the two steps refuses the text.
    if (const int begun = reader.begin(&in)) return begun;
    return reader.parse(info);
}

// A MIC-ONLY message: `proc` after "Proc-Type: 4,", `serial` and `mic` in
// the originator's fields, `body` between the empty line and the END line.
std::string micOnly(const std::string &proc = "MIC-ONLY", const std::string &serial = kLongSerial,
                    const std::string &mic = "RSA-SHA256", const std::string &body = "T3J2YWxp\ncw==\n") {
    // Line ends are a bare LF here and CRLF in encrypted(), so the cases cover both. The signature
    // value is well formed but signs nothing: these messages are parsed, not verified.
    return "-----BEGIN PRIVACY-ENHANCED MESSAGE-----\nProc-Type: 4," + proc +
           "\nContent-Domain: RFC822\nOriginator-ID-Asymmetric: " + nameBase64("CN=Orvalis test,O=Orvalis") + "," +
           serial + "\nMIC-Info: " + mic + ",RSA,AAECAwQF\n\n" + body + "-----END PRIVACY-ENHANCED MESSAGE-----\n";
}

// An ENCRYPTED message with DEK-Info `dek` and one recipient.
std::string encrypted(const std::string &dek, const std::string &proc = "ENCRYPTED",
                      const std::string &body = "AAECAwQFBgcICQoLDA0ODw==\n") {
    // The originator has serial 17 and the recipient 18 under one name, so a test can tell whose
    // field was read. The default body is 24 base64 characters, 16 octets, which is one AES block.
    const std::string name = nameBase64("CN=Orvalis test");
    return "-----BEGIN PRIVACY-ENHANCED MESSAGE-----\r\nProc-Type: 4," + proc +
           "\r\nContent-Domain: RFC822\r\nDEK-Info: " + dek + "\r\nOriginator-ID-Asymmetric: " + name +
           ",17\r\nMIC-Info: RSA-SHA1,RSA,AAECAwQF\r\nRecipient-ID-Asymmetric: " + name +
           ",18\r\nKey-Info: RSA,BwcHBwcH\r\n\r\n" + body + "-----END PRIVACY-ENHANCED MESSAGE-----\r\n";
}

TEST(PemTextReader, GrammarAndLexerCases) {
    // Longer than the token buffer: kept within it, refused by its length.
    const std::string longWord(300, '7');
    // 32 hexadecimal digits make the 16 octets of an AES block; the cases below drop one digit or
    // write them in lower case.
    const std::string aesDek = "RIJNDAEL-128-CBC,00112233445566778899AABBCCDDEEFF";
    // Several cases sit on either side of a limit, such as the serial of 64 digits that is taken
    // and the one of 65 that is not. The input cut at 120 characters ends inside the originator's
    // name, which starts after 112.
    const struct {
        const char *name;
        std::string text;
        int result;
    } kCases[] = {
        {"MIC-ONLY", micOnly(), PEM_OK},
        {"mail headers before the BEGIN line", "From: a@example\nSubject: x\n\n" + micOnly(), PEM_OK},
        {"ENCRYPTED, AES IV", encrypted(aesDek), PEM_OK},
        {"ENCRYPTED, DES3 IV", encrypted("DES3-EDE-CBC,0011223344556677"), PEM_OK},
        {"MIC-CLEAR", micOnly("MIC-CLEAR"), PEM_SYNTAX},
        {"Proc-Type 3", "-----BEGIN PRIVACY-ENHANCED MESSAGE-----\nProc-Type: 3,MIC-ONLY\n", PEM_SYNTAX},
        {"stated length 0", encrypted(aesDek, "ENCRYPTED,0"), PEM_SYNTAX},
        {"stated length not decimal", encrypted(aesDek, "ENCRYPTED,1A"), PEM_SYNTAX},
        {"serial of 64 digits", micOnly("MIC-ONLY", std::string(64, '9')), PEM_OK},
        {"serial of 65 digits", micOnly("MIC-ONLY", std::string(65, '9')), PEM_SYNTAX},
        {"hexadecimal serial", micOnly("MIC-ONLY", "1F"), PEM_SYNTAX},
        {"word of 300 characters", micOnly("MIC-ONLY", longWord), PEM_SYNTAX},
        {"RSA-SHA3_256", micOnly("MIC-ONLY", "5", "RSA-SHA3_256"), PEM_MIC_ALGORITHM},
        {"RSA-MD2", micOnly("MIC-ONLY", "5", "RSA-MD2"), PEM_MIC_ALGORITHM},
        {"IDEA-CBC", encrypted("IDEA-CBC,0011223344556677"), PEM_DEK_ALGORITHM},
        {"DES-XEX-CBC", encrypted("DES-XEX-CBC,0011223344556677"), PEM_DEK_ALGORITHM},
        {"IV one digit short", encrypted("RIJNDAEL-128-CBC,00112233445566778899AABBCCDDEEF"), PEM_SYNTAX},
        {"IV in lower case", encrypted("RIJNDAEL-128-CBC,00112233445566778899aabbccddeeff"), PEM_SYNTAX},
        {"body group left short", micOnly("MIC-ONLY", "5", "RSA-SHA256", "T3J2YWxpc\n"), PEM_SYNTAX},
        {"body with a foreign character", micOnly("MIC-ONLY", "5", "RSA-SHA256", "T3J2*YWxp\n"), PEM_SYNTAX},
        {"no BEGIN line", "Proc-Type: 4,MIC-ONLY\n", PEM_INPUT_ENDED},
        {"input ends in the header", micOnly().substr(0, 120), PEM_INPUT_ENDED},
        {"empty input", "", PEM_INPUT_ENDED},
    };
    for (const auto &c : kCases) {
        // A new object for each case, so no field of an earlier message can pass for one of this.
        OrvInfo info;
        EXPECT_EQ(parseText(c.text, info), c.result) << c.name;
    }
}

TEST(PemTextReader, FieldsOfAParsedMessage) {
    // A folded originator field and signature value, LF line ends.
    const std::string name = nameBase64("CN=Orvalis test,O=Orvalis");
    // The name is cut after 20 characters and goes on behind a tab, and the comma and the serial
    // have lines of their own. The reader has to join all of it before it decodes the name.
    const std::string text = "X-Mailer: test\n-----BEGIN PRIVACY-ENHANCED MESSAGE-----\nProc-Type: 4,MIC-ONLY\n"
                             "Content-Domain: RFC822\nOriginator-ID-Asymmetric:\n " +
                             name.substr(0, 20) + "\n\t" + name.substr(20) + "\n ,\n " + kLongSerial +
                             "\nMIC-Info: RSA-SHA256,RSA,\n AAECAwQF\n BgcI\n\nT3J2YWxp\ncw==\n"
                             "-----END PRIVACY-ENHANCED MESSAGE-----\ntrailing bytes are not read";
    OrvInfo info;
    ASSERT_EQ(parseText(text, info), PEM_OK);
    // 'M' stands for MIC-ONLY; the other tests meet 'E' for an encrypted message and 'S' for one
    // that states its length.
    EXPECT_EQ(info.procType, 'M');
    ASSERT_EQ(info.signerInfos.GetCount(), 1);
    SignerInfo &signer = *info.signerInfos.GetHead();
    // Compared as decimal text, which would show a serial cut to a machine word.
    EXPECT_EQ(serialToDecimal(signer.issuerAndSerialNumber.serialNumber), kLongSerial);
    DistinguishedName expected(0x30, "CN=Orvalis test,O=Orvalis");
    EXPECT_TRUE(signer.issuerAndSerialNumber.issuer == expected);
    // The one word RSA-SHA256 in MIC-Info has to fill two fields: the SHA-256 digest here and RSA
    // with SHA-256 as the signature algorithm below.
    EXPECT_TRUE(signer.digestAlgorithm.algorithm == "2.16.840.1.101.3.4.2.1");
    EXPECT_TRUE(signer.signatureAlgorithm.algorithm == "1.2.840.113549.1.1.11");
    // The folded value has 8 and 4 base64 characters, 12 in all, which decode to 9 octets.
    EXPECT_EQ(signer.signature.length, 9);
    EXPECT_EQ(info.digestAlgorithms.GetCount(), 1);
    // The body text lies from headerEnd for bodyLength characters.
    EXPECT_EQ(text.substr(static_cast<std::size_t>(info.headerEnd), static_cast<std::size_t>(info.bodyLength)),
              "T3J2YWxp\ncw==");
}

TEST(PemTextReader, StatedLengthSkipsTheBinaryBodyUnread) {
    // The body holds bytes no lexer state accepts, and an END line of its own.
    constexpr char kBinary[] = "\xff\x00\n\n-----END PRIVACY-ENHANCED MESSAGE-----\n*\x80";
    // The length comes from the array because the second octet is zero, where strlen would stop.
    // One is taken off for the terminating zero of the literal.
    std::string binary(kBinary, sizeof kBinary - 1);
    // The literal has 45 octets, so three more bring the body to the 48 that the header states.
    binary.resize(48, '\x01');
    const std::string text =
        encrypted("RIJNDAEL-128-CBC,00112233445566778899AABBCCDDEEFF", "ENCRYPTED,48", binary);
    OrvInfo info;
    ASSERT_EQ(parseText(text, info), PEM_OK);
    EXPECT_EQ(info.procType, 'S');
    EXPECT_EQ(info.bodyLength, 48);
    // The END line inside the body did not end it: all 48 octets count as body.
    EXPECT_EQ(text.substr(static_cast<std::size_t>(info.headerEnd), 48), binary);
    ASSERT_EQ(info.recipientInfos.GetCount(), 1);
    // The recipient's serial, not the originator's 17.
    EXPECT_EQ(serialToDecimal(info.recipientInfos.GetHead()->ktri.rid.serialNumber), "18");
    EXPECT_EQ(info.recipientInfos.GetHead()->ktri.encryptedKey.length, 6);

    // A stated length beyond the input ends it.
    OrvInfo beyond;
    // The header states 4800 octets while the body has 48, so the reader runs out of input before
    // it can reach the END line.
    EXPECT_EQ(parseText(encrypted("RIJNDAEL-128-CBC,00112233445566778899AABBCCDDEEFF", "ENCRYPTED,4800", binary),
                        beyond),
              PEM_INPUT_ENDED);
}

TEST(PemTextReader, FormatProbe) {
    // The probe decides by the opening lines: the second case stops after Content-Domain and still
    // counts as the text form, while another domain or MIC-CLEAR does not.
    const struct {
        std::string text;
        bool isText;
    } kCases[] = {
        {micOnly(), true},
        {"-----BEGIN PRIVACY-ENHANCED MESSAGE-----\nProc-Type: 4,ENCRYPTED\nContent-Domain: RFC822\n", true},
        {"-----BEGIN PRIVACY-ENHANCED MESSAGE-----\nProc-Type: 4,MIC-CLEAR\nContent-Domain: RFC822\n", false},
        {"-----BEGIN PRIVACY-ENHANCED MESSAGE-----\nProc-Type: 4,MIC-ONLY\nContent-Domain: X400\n", false},
        {"-----BEGIN CERTIFICATE-----\nMIIB\n", false},
        // Text before the BEGIN line is passed over, the line longer than the
        // reader's window too; a BEGIN inside a line is no BEGIN line.
        {std::string(1000, 'a') + "\n\r\n" + micOnly(), true},
        {std::string(100000, '\xff') + "\n" + micOnly(), true},
        {"x" + micOnly(), false},
        {std::string(300, ' ') + micOnly(), false},
    };
    for (const auto &c : kCases) {
        MemFile in;
        in.Write(static_cast<std::int32_t>(c.text.size()), c.text.data());
        in.Seek(0);
        PrivacyEnhancedReader reader;
        // A text is refused by either step. isPrivacyEnhanced() is asked only after begin() has
        // succeeded.
        EXPECT_EQ(reader.begin(&in) == PEM_OK && reader.isPrivacyEnhanced(), c.isText) << c.text;
    }
}

TEST(PemTextWriter, StatedLengthCoversThePadding) {
    // The cipher's padding always adds 1 to 16 octets. So 30 grows to 32, a length of 32 takes a
    // whole block more and becomes 48, and empty content becomes 16.
    for (const auto &[length, stated] : {std::pair{32, "48"}, std::pair{30, "32"}, std::pair{0, "16"}}) {
        OrvInfo info;
        info.procType = 'S';
        ASNoctstr iv;
        // The digits in the header must be upper case, which the last octet, written as A0, shows
        // as well.
        iv.setValue(reinterpret_cast<const std::uint8_t *>("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d"
                                                           "\x0e\x0f\xa0"),
                    16);
        ASSERT_TRUE(info.contentEncryption.set(ASNobjectId("2.16.840.1.101.3.4.1.2"), &iv));
        MemFile out;
        ASSERT_EQ(formatPrivacyEnhancedHeader(info, &out, length), 0);
        // No signer or recipient was added, so the empty line follows the DEK-Info field directly.
        EXPECT_EQ(textOf(out), std::string("-----BEGIN PRIVACY-ENHANCED MESSAGE-----\r\nProc-Type: 4,ENCRYPTED,") +
                                   stated +
                                   "\r\nContent-Domain: RFC822\r\nDEK-Info: RIJNDAEL-128-CBC,\r\n"
                                   "0102030405060708090A0B0C0D0E0FA0\r\n\r\n");
    }
}

TEST(PemTextWriter, HeaderReadsBackWithFullSerials) {
    OrvInfo info;
    info.procType = 'E';
    ASNoctstr iv;
    // The length is passed because the fifth octet is zero and would end a C string.
    iv.setValue(reinterpret_cast<const std::uint8_t *>("\xde\xad\xbe\xef\x00\x11\x22\x33"), 8);
    ASSERT_TRUE(info.contentEncryption.set(ASNobjectId("1.2.840.113549.3.7"), &iv));
    DistinguishedName issuer(0x30, "CN=Orvalis issuer,O=Orvalis");
    ASNnull null;
    // An RSA signer and an ECDSA one, neither with its certificate at hand.
    for (const char *signature : {"1.2.840.113549.1.1.11", "1.2.840.10045.4.3.2"}) {
        auto signer = std::make_unique<SignerInfo>();
        signer->issuerAndSerialNumber.issuer = issuer;
        ASSERT_TRUE(decimalToSerial(kLongSerial, static_cast<int>(std::strlen(kLongSerial)),
                                    signer->issuerAndSerialNumber.serialNumber));
        ASSERT_TRUE(signer->digestAlgorithm.set(ASNobjectId("2.16.840.1.101.3.4.2.1"), &null));
        ASSERT_TRUE(signer->signatureAlgorithm.set(ASNobjectId(signature), nullptr));
        signer->signature.setValue(std::vector<std::uint8_t>(100, 0x5A).data(), 100);
        // release() gives the signer up to the list, so the unique_ptr no longer deletes it.
        ASSERT_EQ(info.signerInfos.addItem(signer.release()), 1);
    }
    auto recipient = std::make_unique<RecipientInfo>();
    recipient->setChosen(&recipient->ktri);
    recipient->ktri.rid.issuer = issuer;
    // This is 2^64, one more than 64 bits can hold: cut to that width it would read back as 0.
    ASSERT_TRUE(decimalToSerial("18446744073709551616", 20, recipient->ktri.rid.serialNumber));
    recipient->ktri.encryptedKey.setValue(std::vector<std::uint8_t>(256, 0x33).data(), 256);
    ASSERT_EQ(info.recipientInfos.addItem(recipient.release()), 1);

    MemFile out;
    // With type 'E' the header states no length, unlike the 'S' messages of the test before, so
    // the 0 is not written.
    ASSERT_EQ(formatPrivacyEnhancedHeader(info, &out, 0), 0);
    // One complete base64 group, enough of a body for the reader to accept the message below.
    out.Write(4, "AAAA");
    ASSERT_EQ(writePrivacyEnhancedEnd(&out), 0);
    const std::string text = textOf(out);
    EXPECT_NE(text.find("\r\n ," + std::string(kLongSerial) + "\r\nMIC-Info: RSA-SHA256,RSA,\r\n "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("MIC-Info: DSA-SHA1,DSA,\r\n "), std::string::npos) << text;
    EXPECT_NE(text.find("DEK-Info: DES3-EDE-CBC,\r\nDEADBEEF00112233\r\n"), std::string::npos) << text;

    // The ECDSA signer reads back as DSA-SHA1: the form has no other name for it.
    OrvInfo back;
    ASSERT_EQ(parseText(text, back), PEM_OK) << text;
    EXPECT_EQ(back.procType, 'E');
    ASSERT_EQ(back.signerInfos.GetCount(), 2);
    // GetNext() returns the signer at `pos` and moves `pos` on; it becomes null after the last.
    for (ListPosition pos = back.signerInfos.GetHeadPosition(); pos;) {
        SignerInfo *signer = back.signerInfos.GetNext(pos);
        EXPECT_EQ(serialToDecimal(signer->issuerAndSerialNumber.serialNumber), kLongSerial);
        EXPECT_TRUE(signer->issuerAndSerialNumber.issuer == issuer);
        EXPECT_EQ(signer->signature.length, 100);
    }
    // The tail is the signer added second, the ECDSA one, so the order of the signers was kept.
    EXPECT_TRUE(back.signerInfos.GetTail()->signatureAlgorithm.algorithm == "1.2.840.10040.4.3");
    ASSERT_EQ(back.recipientInfos.GetCount(), 1);
    EXPECT_EQ(serialToDecimal(back.recipientInfos.GetHead()->ktri.rid.serialNumber), "18446744073709551616");
    EXPECT_EQ(back.recipientInfos.GetHead()->ktri.encryptedKey.length, 256);
    // Compares the algorithm together with its parameter, so the initialisation vector has to
    // survive as well.
    EXPECT_TRUE(back.contentEncryption == info.contentEncryption);
}

TEST(PemTextWriter, DecimalSerials) {
    // The octets are those of a signed ASN.1 integer. 127 fits in 7F, while 128 needs a leading
    // zero octet, as 80 alone would be negative. 2^32 takes five octets and the long serial ten.
    const struct {
        const char *decimal;
        std::vector<std::uint8_t> octets;
    } kCases[] = {
        {"0", {0x00}},
        {"127", {0x7F}},
        {"128", {0x00, 0x80}},
        {"4294967296", {0x01, 0x00, 0x00, 0x00, 0x00}},
        {kLongSerial, {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0F}},
    };
    for (const auto &c : kCases) {
        ASNinteger serial;
        ASSERT_TRUE(decimalToSerial(c.decimal, static_cast<int>(std::strlen(c.decimal)), serial)) << c.decimal;
        EXPECT_EQ(std::vector<std::uint8_t>(serial.valueData(), serial.valueData() + serial.length), c.octets)
            << c.decimal;
        // The way back gives the same digits, with no leading zeros.
        EXPECT_EQ(serialToDecimal(serial), c.decimal);
    }
    ASNinteger serial;
    // A letter after valid digits refuses the whole serial, and so does an empty text.
    EXPECT_FALSE(decimalToSerial("12a", 3, serial));
    EXPECT_FALSE(decimalToSerial("", 0, serial));
}

// Messages made by the script over openssl, unprotected with a key-file
// context that holds the recipient's RSA key.
class PemTextUnprotect : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Comes first, since both key pairs are written into this directory. The suite shares them
        // because making RSA keys is slow.
        dir = new TempDir();
        own = new OpensslKeyPair(longSerialPair());
        // A second recipient whose key is never given to the key manager.
        foreign = new OpensslKeyPair(
            opensslKeyPair(dir->path(), "foreign", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"}, "rsa", {}));
        writeFile(dir->file("content.txt"), Bytes(kContent, kContent + std::strlen(kContent)));
    }
    static void TearDownTestSuite() {
        delete own;
        delete foreign;
        delete dir;
    }

    void SetUp() override {
        ::setenv("ORVALIS_REGISTRY_ROOT", registry.path().c_str(), 1);
        ASSERT_EQ(orvInitEx(&ctx, createProfile(ORVPROFILE_PKCS12).release()), ORV_OK);
        db = attachedLocalDatabase(*ctx, registry.file("db"));
        // The key file holds our key; its self-signed certificate is trusted
        // and stored, so that issuer and serial find it.
        KeyManager &km = ctx->keyManager;
        // One certificate object serves the key manager's list, the database and the signing key.
        std::shared_ptr<SignedCertificate> certificate = engineCertificate(own->cert.der);
        km.certificateList.AddTail(new SignedCertificateWithDesc(certificate, 1));
        ASSERT_EQ(ctx->certManager.insertCertificate(*certificate), 0);
        holdRsaSigningKey(km, certificate, own->keyDer);
        // The key was loaded through the helper for signing; the flags and the usage bit are added
        // for the messages that have to be decrypted with it.
        km.flags |= KeyManager::FLAG_DECRYPT_KEY | KeyManager::FLAG_DECRYPT_CERT;
        ctx->keyUsage |= MSG_DECRYPT;
    }
    void TearDown() override {
        // TearDown also runs when an assertion ended SetUp early, and `ctx` may then still be
        // null.
        if (ctx) orvDeinit(ctx);
    }

    // An RSA key whose self-signed certificate has serial kLongSerial.
    static OpensslKeyPair longSerialPair() {
        OpensslKeyPair pair;
        pair.cert.keyPem = opensslGenKey(dir->path(), "own", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
        pair.cert.certPem = dir->file("own.pem");
        // The serial is set by hand to the long one, so a message that names its signer by issuer
        // and serial carries more than 64 bits.
        runChecked({"openssl", "req", "-x509", "-new", "-key", pair.cert.keyPem.string(), "-subj",
                    "/O=Orvalis test/CN=own", "-days", "30", "-set_serial", kLongSerial, "-out",
                    pair.cert.certPem.string()});
        runChecked({"openssl", "x509", "-in", pair.cert.certPem.string(), "-outform", "DER", "-out",
                    dir->file("own.der").string()});
        pair.cert.der = readFileBytes(dir->file("own.der"));
        pair.keyDer = opensslPrivateKeyDer(pair.cert.keyPem, "rsa", dir->file("own.key.der"));
        return pair;
    }

    // The script's message: proc type, openssl cipher, originator form, recipients.
    static std::string make(const std::string &proc, const std::string &cipher, const std::string &form,
                            const std::vector<const OpensslKeyPair *> &recipients) {
        std::string list;
        // The script takes the recipients as one argument, certificate paths with commas between
        // them; a single \"-\" stands for none.
        for (const OpensslKeyPair *r : recipients) list += (list.empty() ? "" : ",") + r->cert.certPem.string();
        // Each call writes to the same file name, so the message is read back before the next one
        // replaces it.
        const auto out = dir->file("message.pem");
        runChecked({"/usr/bin/python3", TEST_DATA_DIR "/pemtext_make.py", out.string(), proc, cipher,
                    own->cert.keyPem.string(), own->cert.certPem.string(), form, list.empty() ? "-" : list,
                    dir->file("content.txt").string()});
        const Bytes bytes = readFileBytes(out);
        return std::string(bytes.begin(), bytes.end());
    }

    // Parses and unprotects `text`: the result, the output and the list.
    int unprotect(const std::string &text, std::string &output, std::unique_ptr<MsgInfo> &list,
                  GenericFile *rewrap = nullptr) {
        MemFile in;
        in.Write(static_cast<std::int32_t>(text.size()), text.data());
        in.Seek(0);
        // Parsing records in `info` where the body lies within `in`, so the same file has to go on
        // to the unprotecting call below.
        auto info = std::make_shared<OrvInfo>();
        PrivacyEnhancedReader reader;
        EXPECT_EQ(reader.begin(&in), PEM_OK);
        EXPECT_EQ(reader.parse(*info), PEM_OK) << text;
        MemFile out;
        MsgInfo *result = nullptr;
        const int r = unprotectPrivacyEnhancedMessage(&out, rewrap, info, &in, ctx, &result);
        // Takes over the new list and frees the one from an earlier run. After a refusal this
        // leaves it null, which the tests check.
        list.reset(result);
        // Set whatever the result was, so a test can look at the output of a failed run too.
        output = textOf(out);
        return r;
    }

    static TempDir *dir;
    static OpensslKeyPair *own;
    static OpensslKeyPair *foreign;
    TempDir registry;
    std::unique_ptr<DbManager> db;
    ORVctx *ctx = nullptr;
};

TempDir *PemTextUnprotect::dir = nullptr;
OpensslKeyPair *PemTextUnprotect::own = nullptr;
OpensslKeyPair *PemTextUnprotect::foreign = nullptr;

TEST_F(PemTextUnprotect, OpensslMessagesDecryptAndVerify) {
    const struct {
        const char *name;
        const char *proc;
        const char *cipher;
        const char *form;
    } kCases[] = {
        {"MIC-ONLY with the certificate", "M", "-", "cert"},
        {"MIC-ONLY by issuer and long serial", "M", "-", "id"},
        {"ENCRYPTED, AES-128", "E", "aes-128-cbc", "cert"},
        {"ENCRYPTED, AES-256, by issuer and serial", "E", "aes-256-cbc", "id"},
        {"ENCRYPTED, 3DES, stated length", "S", "des-ede3-cbc", "cert"},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        // Our certificate comes second, so the run has to pass over a recipient it holds no key
        // for. The script gets both for the MIC-ONLY cases as well.
        const std::string text = make(c.proc, c.cipher, c.form, {foreign, own});
        std::string output;
        std::unique_ptr<MsgInfo> list;
        ASSERT_EQ(unprotect(text, output, list), 0) << reportText(*ctx);
        EXPECT_EQ(output, kContent);
        ASSERT_TRUE(list);
        EXPECT_EQ(list->format, SIG_ORV);
        // The letter handed to the script is also the type the list reports.
        EXPECT_EQ(list->type, c.proc[0]);
        ASSERT_EQ(list->GetCount(), 1);
        SigInfo &record = *list->GetHead();
        EXPECT_EQ(record.status, SGN_OK) << record.reason << reportText(*ctx);
        EXPECT_EQ(list->status, record.status);
        SignedCertificate *signerCert = nullptr;
        ASSERT_EQ(record.getSignerCertificate(signerCert), 0);
        // In the cases with \"id\" the message holds no certificate, so this one comes from the
        // database that SetUp filled, found by its full serial.
        EXPECT_EQ(serialToDecimal(signerCert->tbsCertificate.serialNumber), kLongSerial);
    }
}

TEST_F(PemTextUnprotect, ChangedContentIsInvalid) {
    std::string text = make("M", "-", "cert", {});
    // "Orv" becomes "Orw".
    const std::size_t body = text.find("\n\n", text.find("MIC-Info")) + 2;
    // Makes sure that the group to be changed is the first of the content. A wrong offset would
    // break the message in some other way and the test would prove nothing.
    ASSERT_EQ(text.substr(body, 4), "T3J2");
    // Base64 '2' is 54 and '3' is 55, so only the lowest bit of the third octet changes. The text
    // stays well formed and just as long.
    text.replace(body, 4, "T3J3");
    std::string output;
    std::unique_ptr<MsgInfo> list;
    // A signature that does not match is no failure of the run: the call returns 0, and the
    // verdict stands in the list.
    ASSERT_EQ(unprotect(text, output, list), 0);
    ASSERT_TRUE(list && list->GetCount() == 1);
    EXPECT_EQ(list->GetHead()->status, SGN_INV) << reportText(*ctx);
    EXPECT_EQ(list->status, SGN_INV);
}

TEST_F(PemTextUnprotect, RefusalsOfTheRun) {
    std::string output;
    std::unique_ptr<MsgInfo> list;
    // Addressed only to a certificate the key manager does not hold.
    EXPECT_EQ(unprotect(make("E", "aes-128-cbc", "cert", {foreign}), output, list), EORV_NOTADDR);
    // A refused run gives no list at all, not one with a bad status.
    EXPECT_FALSE(list);
    // The padding byte flipped through the block before it: the padding is refused.
    std::string text = make("S", "des-ede3-cbc", "cert", {own});
    const std::size_t bodyEnd = text.size() - std::strlen("-----END PRIVACY-ENHANCED MESSAGE-----\n");
    // The body ends at `bodyEnd`, and 3DES has blocks of 8 octets, so this octet lies exactly one
    // block before the last. In CBC a bit changed there flips the same bit of the last plaintext
    // octet, the padding length. From at most 8 it becomes more than 128.
    text[bodyEnd - 9] = static_cast<char>(text[bodyEnd - 9] ^ 0x80);
    EXPECT_EQ(unprotect(text, output, list), EORV_DESPAD);
    EXPECT_FALSE(list);
}

TEST_F(PemTextUnprotect, RewrapIsAMicOnlyMessageOfThePlaintext) {
    // The originator as the message named it: by certificate or by issuer and serial.
    for (const auto &[form, field] : {std::pair{"cert", "\r\nOriginator-Certificate:\r\n "},
                                      std::pair{"id", "\r\nOriginator-ID-Asymmetric:\r\n "}}) {
        SCOPED_TRACE(form);
        std::string output;
        std::unique_ptr<MsgInfo> list;
        MemFile rewrap;
        ASSERT_EQ(unprotect(make("E", "aes-128-cbc", form, {own}), output, list, &rewrap), 0);
        const std::string again = textOf(rewrap);
        // rfind() with position 0 can match only at the start, so this tests how the text begins.
        EXPECT_EQ(again.rfind("-----BEGIN PRIVACY-ENHANCED MESSAGE-----\r\nProc-Type: 4,MIC-ONLY\r\n", 0), 0u)
            << again;
        EXPECT_NE(again.find(field), std::string::npos) << again;
        // The rewrapped message carries the plaintext, so neither a cipher nor a recipient may be
        // left in it.
        EXPECT_EQ(again.find("DEK-Info"), std::string::npos);
        EXPECT_EQ(again.find("Recipient-ID"), std::string::npos);
        // Read back without the key: the same content, the same signature.
        KeyManager &km = ctx->keyManager;
        // Kept to be put back at the end of the pass: both passes use the same context, and the
        // second has to decrypt again.
        const auto signing = km.sgnCert, decryption = km.encCert;
        km.encCert.reset();
        km.sgnCert.reset();
        std::string content;
        std::unique_ptr<MsgInfo> verified;
        // Runs with no key in the key manager, so it succeeds only if the new message needs no
        // decryption.
        ASSERT_EQ(unprotect(again, content, verified), 0) << again;
        EXPECT_EQ(content, kContent);
        EXPECT_EQ(verified->type, 'M');
        ASSERT_EQ(verified->GetCount(), 1);
        EXPECT_EQ(verified->GetHead()->status, SGN_OK) << reportText(*ctx);
        km.sgnCert = signing;
        km.encCert = decryption;
    }
}

TEST_F(PemTextUnprotect, UnprotectOperationDetectsTheTextForm) {
    const std::string text = make("E", "aes-128-cbc", "cert", {own});
    MemFile in, out;
    // No Seek(0) follows, unlike in the other tests: the operation has to find the start of the
    // message by itself.
    in.Write(static_cast<std::int32_t>(text.size()), text.data());
    MsgInfo *result = nullptr;
    ASSERT_EQ(orvUnprotectMessageGF(ctx, in, out, &result, 0), 0) << reportText(*ctx);
    // Takes the list over, while `result` goes on holding its address.
    std::unique_ptr<MsgInfo> list(result);
    EXPECT_EQ(textOf(out), kContent);
    EXPECT_EQ(list->format, SIG_ORV);
    EXPECT_EQ(list->status, SGN_OK);

    // Reader results as engine codes.
    for (const auto &[message, code] : {std::pair{micOnly("MIC-CLEAR"), EORV_INV_ORV_MSG},
                                        std::pair{encrypted("IDEA-CBC,0011223344556677"), EORV_SYMALG},
                                        std::pair{micOnly("MIC-ONLY", "5", "RSA-SHA3_256"), EORV_DIGALG}}) {
        MemFile bad, discard;
        bad.Write(static_cast<std::int32_t>(message.size()), message.data());
        bad.Seek(0);
        EXPECT_EQ(unprotectTextFormMessage(ctx, &bad, &discard, nullptr, &result), code);
        // On the first pass `result` still points to the list made above, so a null here shows
        // that the call cleared it when it refused the message.
        EXPECT_EQ(result, nullptr);
    }
}

}  // namespace
