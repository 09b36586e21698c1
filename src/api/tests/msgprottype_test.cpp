/*
 * Checks how a message is classified, through orvGetMessageProtType on files made by openssl and
 * xmlsec1, and through probeCms and looksLikeBase64 on bytes in memory. The suite generates its
 * files once into a shared folder, and some tests write further files beside them. In the expected
 * results, type 1 stands for enveloped and 2 for signed CMS data, 0 for S/MIME and 4 for XML. The
 * tests also cover who frees the returned reference list, what the output values hold after a
 * failure, and input that is damaged, nested very deeply or not a regular file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/base/api/orvapi.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/orvctx.h"
#include "src/engine/reference.h"
#include "src/messages/cmsprobe.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/fifo_watchdog.h"
#include "testsupport/hex.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::runChecked;

// The type and the one reference's URI type that orvGetMessageProtType gives
// for a file; -1 for no reference.
struct ProtType {
    // The start values tell apart what a call did: a type still at -2 was never written, as for a
    // file that cannot be opened, while -1 is the answer for a file that was read but not
    // recognised.
    int result = -1;
    int type = -2;
    int uriType = -1;
};

// Asks for the references each time. A returned list belongs to the caller, so it is released here
// after its single entry has been read; without a list, uriType stays at -1.
ProtType protType(const std::filesystem::path &file) {
    ProtType out;
    ReferenceList *refs = nullptr;
    out.result = orvGetMessageProtType(nullptr, file.c_str(), &out.type, &refs);
    if (refs) {
        EXPECT_EQ(refs->GetCount(), 1);
        out.uriType = refs->GetHead()->uriType;
        EXPECT_EQ(orvDeleteObject(refs), 0);
    }
    return out;
}

// CMS messages made by `openssl cms` over one content file.
class MessageProtType : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new orvalis::test::TempDir;
        // This one key signs the CMS, S/MIME and XML messages, and the enveloped messages are
        // encrypted to its certificate.
        const auto key = orvalis::test::opensslGenKey(dir->path(), "k", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
        const auto cert = orvalis::test::opensslSelfSigned(dir->path(), "c", key, {});
        orvalis::test::writeFile(dir->path() / "content.txt", std::string("Treść dokumentu\n"));
        // The options go at the end of the command because openssl expects recipient certificates
        // as trailing arguments; the lists for -encrypt therefore end with the certificate.
        const auto cms = [&](const std::string &name, std::vector<std::string> options) {
            std::vector<std::string> argv = {"openssl", "cms", "-in", (dir->path() / "content.txt").string(),
                                             "-outform", "DER", "-out", (dir->path() / name).string()};
            argv.insert(argv.end(), options.begin(), options.end());
            runChecked(argv);
        };
        const std::vector<std::string> signer = {"-sign", "-signer", cert.certPem.string(), "-inkey", key.string(),
                                                 "-binary"};
        // Takes its first list by value, so signer itself stays unchanged for the next message.
        auto with = [](std::vector<std::string> a, const std::vector<std::string> &b) {
            a.insert(a.end(), b.begin(), b.end());
            return a;
        };
        cms("attached.der", with(signer, {"-nodetach"}));
        // Without -nodetach the content is left out of the signature file, which makes this the
        // detached case.
        cms("detached.der", signer);
        // With -stream openssl writes indefinite lengths, even though the output form is still
        // called DER.
        cms("attached-ber.der", with(signer, {"-nodetach", "-stream"}));
        cms("enveloped.der", {"-encrypt", "-aes-256-cbc", cert.certPem.string()});
        cms("enveloped-ber.der", {"-encrypt", "-stream", cert.certPem.string()});
        // The text is wrapped at 64 characters, so the Base64 file has line breaks but no header
        // lines around it.
        const std::string base64 =
            runChecked({"base64", "-w", "64", (dir->path() / "enveloped.der").string()});
        orvalis::test::writeFile(dir->path() / "enveloped.b64", base64);
        orvalis::test::writeFile(dir->path() / "cert.der", cert.der);

        // S/MIME messages of both OpenSSL front ends, with the CR LF line
        // ends of the mail form.
        const std::string content = (dir->path() / "content.txt").string();
        // The tool name picks the front end. No output form is given here, as both tools write
        // S/MIME by default.
        const auto smime = [&](const std::string &tool, const std::string &name, std::vector<std::string> options) {
            std::vector<std::string> argv = {"openssl", tool, "-crlfeol", "-in", content,
                                             "-out", (dir->path() / name).string()};
            argv.insert(argv.end(), options.begin(), options.end());
            runChecked(argv);
        };
        smime("smime", "smime-signed.eml",
              {"-sign", "-nodetach", "-signer", cert.certPem.string(), "-inkey", key.string()});
        smime("smime", "smime-multipart.eml", {"-sign", "-signer", cert.certPem.string(), "-inkey", key.string()});
        smime("smime", "smime-enveloped.eml", {"-encrypt", "-aes256", cert.certPem.string()});
        // signer has no -nodetach, so this is a multipart message with readable content, like
        // smime-multipart.eml from the other tool.
        smime("cms", "cms-smime-signed.eml", with(signer, {"-outform", "SMIME"}));

        // XML signatures made by xmlsec1: one over the whole document and a
        // part of it, and an XML document without any.
        const std::string xmlTemplate =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<Dokument><Tresc Id=\"czesc\">Tre\xC5\x9B\xC4\x87</Tresc>"
            "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
            "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
            "<SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"/>"
            "<Reference URI=\"\"><Transforms>"
            "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/></Transforms>"
            "<DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><DigestValue/></Reference>"
            "<Reference URI=\"#czesc\">"
            "<DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><DigestValue/></Reference>"
            "</SignedInfo><SignatureValue/><KeyInfo><X509Data/></KeyInfo></Signature></Dokument>\n";
        // The digest values, the signature value and X509Data are empty in the template; xmlsec1
        // fills them in when it signs.
        orvalis::test::writeFile(dir->path() / "template.xml", xmlTemplate);
        // The signer's certificate in KeyInfo is no CA certificate.
        const auto leaf = orvalis::test::opensslVersion1(dir->path(), "leaf", key);
        // The document has no DTD, so --id-attr has to declare that Id on Tresc is an identifier;
        // without it the reference "#czesc" would find no element and signing would fail. The
        // certificate after the comma goes into X509Data.
        runChecked({"xmlsec1", "--sign", "--id-attr:Id", "Tresc", "--privkey-pem",
                    key.string() + "," + leaf.certPem.string(), "--output", (dir->path() / "signed.xml").string(),
                    (dir->path() / "template.xml").string()});
        orvalis::test::writeFile(dir->path() / "plain.xml",
                                 std::string("<?xml version=\"1.0\"?>\n<Dokument>bez podpisu</Dokument>\n"));
    }
    static void TearDownTestSuite() { delete dir; }

    static std::filesystem::path file(const std::string &name) { return dir->path() / name; }

    static orvalis::test::TempDir *dir;
};

orvalis::test::TempDir *MessageProtType::dir = nullptr;

TEST_F(MessageProtType, MessagesMadeByOpenssl) {
    // The bare signed data inside the attached message: past the outer header,
    // the content type and the [0] header.
    const Bytes attached = orvalis::test::readFileBytes(file("attached.der"));
    // Guards the fixed positions read below; with four-byte headers the furthest index read is 16.
    ASSERT_GT(attached.size(), 30u);
    // If the top bit of the length byte is set, its low seven bits count the length bytes that
    // follow. A header 30 82 with two length bytes is thus 2 + 2 = 4 bytes long.
    const std::size_t outer = attached[1] & 0x80 ? 2 + (attached[1] & 0x7F) : 2;
    // The content type takes 11 bytes: tag, length and a nine-byte identifier. With a four-byte
    // outer header the [0] header starts at 15, and with another four bytes there the signed data
    // starts at 19.
    const std::size_t explicitAt = outer + 11;
    const std::size_t inner = explicitAt + (attached[explicitAt + 1] & 0x80 ? 2 + (attached[explicitAt + 1] & 0x7F) : 2);
    // attached.der has definite lengths, so no end markers of the outer layers are left behind the
    // inner value.
    orvalis::test::writeFile(file("bare.der"), Bytes(attached.begin() + static_cast<long>(inner), attached.end()));

    // Only the signed message without its content counts as detached. DER, indefinite lengths, the
    // bare form and Base64 must not change the classification.
    const struct {
        const char *name;
        int type;
        int uriType;
    } kFiles[] = {
        {"attached.der", 2, REF_URI_INTERNAL},      {"detached.der", 2, REF_URI_DETACHED},
        {"attached-ber.der", 2, REF_URI_INTERNAL},
        {"bare.der", 2, REF_URI_INTERNAL},          {"enveloped.der", 1, REF_URI_INTERNAL},
        {"enveloped-ber.der", 1, REF_URI_INTERNAL}, {"enveloped.b64", 1, REF_URI_INTERNAL},
    };
    for (const auto &row : kFiles) {
        const ProtType got = protType(file(row.name));
        EXPECT_EQ(got.result, 0) << row.name;
        EXPECT_EQ(got.type, row.type) << row.name;
        EXPECT_EQ(got.uriType, row.uriType) << row.name;
    }
    int type = -2;
    // The reference list is optional: with a null pointer for it the call still gives the type.
    EXPECT_EQ(orvGetMessageProtType(nullptr, file("detached.der").c_str(), &type, nullptr), 0);
    EXPECT_EQ(type, 2);
}

TEST_F(MessageProtType, SmimeMessagesMadeByOpenssl) {
    for (const char *name :
         {"smime-signed.eml", "smime-multipart.eml", "smime-enveloped.eml", "cms-smime-signed.eml"}) {
        // Signed and enveloped mail give the same type. The multipart message counts as internal
        // too, although its signature is a part of its own, since the content travels in the same
        // file.
        const ProtType got = protType(file(name));
        EXPECT_EQ(got.result, 0) << name;
        EXPECT_EQ(got.type, 0) << name;
        EXPECT_EQ(got.uriType, REF_URI_INTERNAL) << name;
    }
}

TEST_F(MessageProtType, XmlDocumentsSignedByXmlsec) {
    // A context that has only been constructed is enough to collect references; orvInitEx is not
    // called on it.
    ORVctx engine;
    // The type alone needs no context.
    int type = -2;
    EXPECT_EQ(orvGetMessageProtType(nullptr, file("signed.xml").c_str(), &type, nullptr), 0);
    EXPECT_EQ(type, 4);
    type = -2;
    // An unsigned document gives 4 as well, so this type says that the file is XML, not that it
    // carries a signature.
    EXPECT_EQ(orvGetMessageProtType(nullptr, file("plain.xml").c_str(), &type, nullptr), 0);
    EXPECT_EQ(type, 4);

    // The references of the signature, in its order.
    ReferenceList *refs = nullptr;
    type = -2;
    ASSERT_EQ(orvGetMessageProtType(&engine, file("signed.xml").c_str(), &type, &refs), 0) << orvReportText(&engine);
    EXPECT_EQ(type, 4);
    ASSERT_NE(refs, nullptr);
    // The URIs are copied into strings while the list exists. The references are not released one
    // by one; only the list is deleted.
    std::vector<std::string> uris;
    int count = 0;
    ASSERT_EQ(orvGetReferenceCount(refs, &count), 0);
    for (int i = 0; i < count; ++i) {
        Reference *ref = nullptr;
        ASSERT_EQ(orvGetReference(refs, i, &ref), 0);
        uris.push_back(ref->uri);
    }
    // The empty URI refers to the whole document, the other one to the Tresc element.
    EXPECT_EQ(uris, (std::vector<std::string>{"", "#czesc"}));
    EXPECT_EQ(orvDeleteObject(refs), 0);

    // Asked for references, a document without a signature has none to give.
    refs = nullptr;
    // The same file succeeded above when only its type was wanted; the request for references
    // turns it into an error.
    EXPECT_EQ(orvGetMessageProtType(&engine, file("plain.xml").c_str(), &type, &refs), EORV_INV_ORV_MSG);
    EXPECT_EQ(refs, nullptr);
}

TEST_F(MessageProtType, FilesThatAreNotCms) {
    orvalis::test::writeFile(file("empty.bin"), std::string());
    orvalis::test::writeFile(file("text.txt"), std::string("Zwykły tekst, nie wiadomość.\n"));
    // cert.der is well-formed DER that opens with a sequence, as CMS does, so the outer tag alone
    // must not be enough to recognise a message.
    const struct {
        const char *name;
        int result;
        int type;
    } kFiles[] = {
        {"cert.der", EORV_INV_ORV_MSG, -1},
        {"empty.bin", EORV_INV_ORV_MSG, -1},
        {"text.txt", EORV_INV_ORV_MSG, -1},
        {"content.txt", EORV_INV_ORV_MSG, -1},
        {"missing.der", EORV_OP_INFILE, -2},
    };
    for (const auto &row : kFiles) {
        const ProtType got = protType(file(row.name));
        EXPECT_EQ(got.result, row.result) << row.name;
        EXPECT_EQ(got.type, row.type) << row.name;
        EXPECT_EQ(got.uriType, -1) << row.name;
    }
    int type = 0;
    // The path and the place for the type are both required, unlike the context and the list.
    EXPECT_EQ(orvGetMessageProtType(nullptr, nullptr, &type, nullptr), EORV_API_INV_PAR);
    EXPECT_EQ(orvGetMessageProtType(nullptr, file("attached.der").c_str(), nullptr, nullptr), EORV_API_INV_PAR);
}

// A FIFO, a device or a folder given as an input file is refused at once,
// not read (a FIFO's open would wait for a writer, a device might never end).
TEST(InputsThatAreNoFiles, AreRefusedWithoutWaiting) {
    orvalis::test::TempDir dir;
    // The result codes alone would not show that a call hung for a while; the check that the
    // watchdog has not fired covers that.
    orvalis::test::FifoWatchdog fifo(dir.file("podpis.p7s"));
    ORVctx context;
    for (const std::string &path : {fifo.path().string(), std::string("/dev/zero"), dir.path().string()}) {
        int type = -2;
        EXPECT_EQ(orvGetMessageProtType(nullptr, path.c_str(), &type, nullptr), EORV_OP_INFILE) << path;
        MsgInfo *list = nullptr;
        EXPECT_EQ(orvUnprotectMessageFile(&context, path.c_str(), dir.file("out").c_str(), &list), EORV_OP_INFILE)
            << path;
        // A refused file must leave the message list null, so the loop has nothing to free.
        EXPECT_EQ(list, nullptr);
        EXPECT_EQ(orvInstallTSL(path.c_str()), EORV_OP_INFILE) << path;
    }
    EXPECT_FALSE(fifo.fired());
}

// Hand-made encodings of the branches OpenSSL does not produce, and of
// damaged heads.
TEST(CmsProbe, HandMadeHeads) {
    const struct {
        const char *name;
        const char *hex;
        bool recognised;
        int type;
        bool detached;
    } kCases[] = {
        {"enveloped, originator info, content", "3028 06092A864886F70D010703 A01B 3019 020102 A000 3100 3010 06092A864886F70D010701 300105 8000", true, 1, false},
        {"enveloped, originator info, detached", "3026 06092A864886F70D010703 A019 3017 020102 A000 3100 300E 06092A864886F70D010701 300105", true, 1, true},
        {"enveloped, indefinite, detached", "3080 06092A864886F70D010703 A080 3080 020100 3100 3080 06092A864886F70D010701 3000 0000 0000 0000 0000", true, 1, true},
        {"signed, indefinite, detached", "3080 06092A864886F70D010702 A080 3080 020101 3100 3080 06092A864886F70D010701 0000 0000 0000 0000", true, 2, true},
        {"signed and enveloped", "300D 06092A864886F70D010704 A000", true, 1, false},
        {"bare signed data, detached", "3012 020101 3100 300B 06092A864886F70D010701", true, 2, true},
        {"data content type", "300D 06092A864886F70D010701 A000", false, 0, false},
        {"not a sequence", "0400", false, 0, false},
        {"truncated signed data", "3080 06092A864886F70D010702 A080 3080 0201", false, 0, false},
        {"length past the end", "3011 020101 317F 300B", false, 0, false},
        {"five-byte length", "3085 0000000011", false, 0, false},
        {"indefinite primitive", "3011 020101 0480 0000", false, 0, false},
    };
    for (const auto &c : kCases) {
        std::string hex(c.hex);
        // The spaces only group the bytes for reading and have to go before the conversion.
        std::erase(hex, ' ');
        const Bytes bytes = orvalis::test::fromHex(hex);
        // A new probe for each case, so values left by the case before cannot hide a missing
        // result.
        CmsProbe probe;
        EXPECT_EQ(probeCms(bytes.data(), bytes.size(), probe), c.recognised) << c.name;
        // Rejected cases expect 0 and false here, so a walk that fails late, as in the truncated
        // signed data, may not leave a type it had already found.
        EXPECT_EQ(probe.type, c.type) << c.name;
        EXPECT_EQ(probe.detached, c.detached) << c.name;
    }
    // Deeply nested indefinite lengths end the walk instead of the stack.
    Bytes deep = orvalis::test::fromHex("3080020101");
    // Each pair opens one more set of indefinite length and none is closed, which makes 200005
    // bytes with the head. A walk that called itself for each level without a limit could exhaust
    // the stack.
    for (int i = 0; i < 100000; ++i) deep.insert(deep.end(), {0x31, 0x80});
    CmsProbe probe;
    EXPECT_FALSE(probeCms(deep.data(), deep.size(), probe));
}

TEST(CmsProbe, Base64Head) {
    // The line break inside the text must not count against it, since Base64 bodies are wrapped.
    const std::string base64 = "MIAGCSqGSIb3DQEHA6CAMIACAQAx\r\nggEx";
    EXPECT_TRUE(looksLikeBase64(reinterpret_cast<const std::uint8_t *>(base64.data()), base64.size()));
    // The % is at index 512, the first position that is no longer examined, so it must not change
    // the answer.
    std::string late = std::string(512, 'A') + "%";  // only the first 512 bytes count
    EXPECT_TRUE(looksLikeBase64(reinterpret_cast<const std::uint8_t *>(late.data()), late.size()));
    // The spaces and the full stop are outside the Base64 alphabet, although the letters would all
    // fit.
    const std::string text = "ala ma kota.";
    EXPECT_FALSE(looksLikeBase64(reinterpret_cast<const std::uint8_t *>(text.data()), text.size()));
    // Empty input is not taken for Base64, and the null pointer that comes with it must not be
    // read.
    EXPECT_FALSE(looksLikeBase64(nullptr, 0));
}

}  // namespace
