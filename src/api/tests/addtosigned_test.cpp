// Adding to signed files through the engine's file operations: a further
// signer on CMS (DER and Base64) and S/MIME messages and on detached
// signatures, the long and archive forms of their signers, signature
// timestamps on a detached signature; the results checked by openssl and
// python3-asn1crypto on the verification PKI made by openssl; the formats
// refused, the frame's argument and file failures, option 23 restored.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "src/engine/orvapi_engine.h"
#include "src/base/api/orvapi.h"
#include "src/api/tests/verifypki.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/cfgmgr.h"
#include "src/validation/crtcache.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/messages/signatureverifier.h"
#include "src/messages/timestamptokenlist.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using orvalis::test::Bytes;
using orvalis::test::CommandResult;
using orvalis::test::readFileBytes;
using orvalis::test::reportText;
using orvalis::test::runChecked;
using orvalis::test::runCommand;
using orvalis::test::TempDir;
using orvalis::test::writeFile;
using verifypki::base64Decoded;
using verifypki::base64Of;
using verifypki::ContextOptions;
using verifypki::SignerContext;

// Fifteen bytes with no line end. The tests compare them byte for byte with what openssl recovers,
// so any conversion of the content on the way would show.
const Bytes kData = {'U', 'm', 'o', 'w', 'a', ' ', 'n', 'r', ' ', '7', '/', '2', '0', '2', '6'};

// Dotted form, because unsignedTypes() prints the attribute types that way. None of the four is a
// prefix of another, which the substring search in count() relies on.
constexpr char kSignatureTimeStamp[] = "1.2.840.113549.1.9.16.2.14";
constexpr char kCertValues[] = "1.2.840.113549.1.9.16.2.23";
constexpr char kRevocationValues[] = "1.2.840.113549.1.9.16.2.24";
constexpr char kArchiveTimeStampV2[] = "1.2.840.113549.1.9.16.2.48";

Bytes textBytes(const std::string &text) { return Bytes(text.begin(), text.end()); }

// Tells the two encodings apart by the first byte: a DER message opens with the SEQUENCE tag 0x30.
// That byte is also the character '0', but Base64 of a DER message can't start with it: the top
// six bits of 0x30 are 12, which encodes as 'M'. Empty input counts as neither encoding.
bool isBase64Text(const Bytes &bytes) {
    return !bytes.empty() && bytes.front() != 0x30 &&
           std::string(bytes.begin(), bytes.end()).find_first_not_of(
               "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=\r\n") == std::string::npos;
}

// Each test works in its own temporary folder. path() and input() name the files there, the engine
// call reads and writes them, and the helpers below hand the result to openssl or Python, so the
// engine never judges its own output.
class AddToSigned : public verifypki::VerifyPkiSuite<> {
protected:
    // A verifying context of the PKI; its forms take revocation data older
    // than a signature without timestamp (option 35 off).
    static crlpeers::ContextPtr context(const ContextOptions &options = {}) {
        // Made usable by setting the fields directly instead of going through an initialising API
        // call. The flags are added with |= so that those already set by the PKI helper stay.
        crlpeers::ContextPtr ctx = pki->context(options);
        ctx->keyUsage = 0xF;
        ctx->initialised = 1;
        ctx->keyManager.flags |= KeyManager::FLAG_CONFIGURATION;
        ctx->cfgManager.setOption(ORVOPT_SIGN_TS_REQUEST, 0, true);
        ctx->cfgManager.setOption(ORVOPT_STRICT_FOR_FORMS, 0, true);
        return ctx;
    }

    // A context that signs with the RSA signer's key.
    static void mayAddSigner(SignerContext &signer) {
        // Must run before the call that adds the signer. The configuration, key and certificate
        // flags are added to those the SignerContext already has.
        signer.ctx.keyManager.flags |=
            KeyManager::FLAG_CONFIGURATION | KeyManager::FLAG_SIGN_KEY | KeyManager::FLAG_SIGN_CERT;
    }

    // Returns a string by value, so path("out").c_str() is valid only until the end of the full
    // expression. That is enough for an argument of a call; a pointer kept longer would dangle.
    std::string path(const char *name) const { return dir.file(name).string(); }

    // Writes the file and returns its path, so that a call can create its input in its own
    // argument list. Loops pass the same name again for each row.
    std::string input(const char *name, const Bytes &bytes) {
        writeFile(dir.file(name), bytes);
        return path(name);
    }

    // `openssl cms -verify` of the DER `message`, over `content` when it is
    // detached, against the root.
    CommandResult opensslVerifies(const Bytes &message, const Bytes *content = nullptr) {
        // Returns the result without checking it, so the caller has to test ok(). The recovered
        // content goes to "verified", which some tests read afterwards. The CA certificate is
        // passed as an intermediate, and "-purpose any" keeps openssl from insisting on an S/MIME
        // certificate purpose.
        writeFile(dir.file("verify.p7"), message);
        std::vector<std::string> command{"openssl", "cms", "-verify", "-binary", "-inform", "DER",
                                         "-in", path("verify.p7"), "-CAfile", pki->root.certPem.string(),
                                         "-certfile", pki->ca.certPem.string(), "-purpose", "any",
                                         "-out", path("verified")};
        if (content) {
            // A detached signature carries no content of its own, so openssl has to be given the
            // signed bytes separately.
            writeFile(dir.file("content"), *content);
            command.insert(command.end(), {"-content", path("content")});
        }
        return runCommand(command);
    }

    // python3-asn1crypto on the DER `message`: `expression` printed, `sd` its SignedData.
    std::string query(const Bytes &message, const std::string &expression) {
        // The expression is pasted into the Python source, so strings inside it use single quotes.
        // print() ends the output with a newline, which callers comparing the whole text must
        // expect. Only DER loads here; Base64 has to be decoded first.
        writeFile(dir.file("query.p7"), message);
        return runChecked({"/usr/bin/python3", "-c",
                           "import sys\nfrom asn1crypto import cms, core\n"
                           "sd = cms.ContentInfo.load(open(sys.argv[1], 'rb').read())['content']\n"
                           "print(" + expression + ")\n",
                           path("query.p7")});
    }

    // std::stoi stops at the newline that print() adds, so "2\n" gives 2.
    int signers(const Bytes &message) { return std::stoi(query(message, "len(sd['signer_infos'])")); }

    // The unsigned attribute types of every signer, one line each.
    std::string unsignedTypes(const Bytes &message) {
        // asn1crypto returns core.Void for an absent optional field, and that can't be walked like
        // a set of attributes, so such a signer gives an empty line. With two signers, of which
        // only the first has a timestamp, the result is that type followed by two newlines.
        return query(message, "'\\n'.join(' '.join(a['type'].dotted for a in si['unsigned_attrs']) "
                              "if not isinstance(si['unsigned_attrs'], core.Void) else '' for si in sd['signer_infos'])");
    }

    // Counts substrings over the whole text, not per signer. An expected 1 therefore means one
    // attribute in the entire message.
    static std::size_t count(const std::string &text, const std::string &what) {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    TempDir dir;
};

// ---- a further signer ----

TEST_F(AddToSigned, SignerAddedToSignedMessagesInTheirFormat) {
    // The first signer uses the EC key and the added one the RSA key, so the two signer infos come
    // from different certificates.
    const Bytes attached = pki->sign(pki->ec, kData, verifypki::kAttached);
    const struct {
        const char *name;
        Bytes message;
    } kRows[] = {{"DER", attached}, {"Base64", textBytes(base64Of(attached))}};
    for (const auto &row : kRows) {
        // A new context for each row, so the report checked below belongs to this row's call
        // alone.
        SignerContext signer(pki->rsa);
        mayAddSigner(signer);
        const int r = orvAddMessageSignatureFile(&signer.ctx, input("in", row.message).c_str(), path("out").c_str(), 0);
        ASSERT_EQ(r, ORV_OK) << row.name << reportText(signer.ctx);
        EXPECT_NE(reportText(signer.ctx).find("<RaportZabezpieczaniaWiadomosci><UzytyProfil>"), std::string::npos);
        Bytes written = readFileBytes(dir.file("out"));
        // The output has to keep the encoding of the input. It is decoded here because the openssl
        // and Python helpers take DER.
        if (std::string(row.name) == "Base64") {
            ASSERT_TRUE(isBase64Text(written)) << row.name;
            written = base64Decoded(written);
        }
        // openssl checks every signer of the message, so this fails as well if adding the second
        // signer damaged the first signature. The count below shows that the signer was added and
        // did not replace the old one.
        const CommandResult v = opensslVerifies(written);
        EXPECT_TRUE(v.ok()) << row.name << v.err;
        EXPECT_EQ(readFileBytes(dir.file("verified")), kData) << row.name;
        EXPECT_EQ(signers(written), 2) << row.name;
    }
}

TEST_F(AddToSigned, SignerAddedToSmimeMessages) {
    // The lines already end in CRLF, the canonical form in which S/MIME text is signed, so the
    // verified output can be compared byte for byte. The escapes are the UTF-8 bytes of two Polish
    // letters.
    const std::string content = "Content-Type: text/plain\r\n\r\nTre\xc5\x9b\xc4\x87 podpisana\r\n";
    writeFile(dir.file("content"), textBytes(content));
    writeFile(dir.file("anchors.pem"), readFileBytes(pki->root.certPem));
    // Covers both S/MIME layouts: by default openssl writes a multipart message with readable
    // content and a separate signature, and with -nodetach the content sits inside the CMS object.
    for (const bool opaque : {false, true}) {
        std::vector<std::string> sign{"openssl", "smime", "-sign", "-in", path("content"), "-signer",
                                      pki->ec.certPem.string(), "-inkey", pki->ec.keyPem.string(), "-certfile",
                                      pki->ca.certPem.string(), "-out", path("in"), "-crlfeol"};
        if (opaque) sign.push_back("-nodetach");
        runChecked(sign);
        SignerContext signer(pki->rsa);
        mayAddSigner(signer);
        ASSERT_EQ(orvAddMessageSignatureFile(&signer.ctx, path("in").c_str(), path("out").c_str(), 0), ORV_OK)
            << opaque << reportText(signer.ctx);
        // openssl smime reads the S/MIME format by default, so the written file has to be a
        // complete MIME message and not a bare CMS object.
        const CommandResult v = runCommand({"openssl", "smime", "-verify", "-in", path("out"), "-CAfile",
                                            path("anchors.pem"), "-certfile", pki->ca.certPem.string(), "-purpose",
                                            "any", "-out", path("verified")});
        EXPECT_TRUE(v.ok()) << opaque << v.err;
        EXPECT_EQ(readFileBytes(dir.file("verified")), textBytes(content)) << opaque;
        // Takes the CMS object out of the MIME wrapping as DER, the only form that signers() can
        // load.
        runChecked({"openssl", "cms", "-cmsout", "-inform", "SMIME", "-in", path("out"), "-outform", "DER", "-out",
                    path("signature.p7")});
        EXPECT_EQ(signers(readFileBytes(dir.file("signature.p7"))), 2) << opaque;
    }
}

TEST_F(AddToSigned, SignerRefusedForFormatsThatCarryNone) {
    // The enveloped input is a real one, encrypted for the RSA certificate, so the refusal is
    // about the type of the message and not about a broken structure.
    writeFile(dir.file("data"), kData);
    runChecked({"openssl", "cms", "-encrypt", "-binary", "-outform", "DER", "-in", path("data"), "-out",
                path("enveloped"), pki->rsa.certPem.string()});
    // All rows end with the same result code, so the report entry is what tells encrypted messages
    // from unsupported formats. The ZIP row has only the leading signature bytes of an archive
    // followed by plain text.
    const struct {
        const char *name;
        Bytes message;
        const char *entry;
    } kRows[] = {
        {"enveloped", readFileBytes(dir.file("enveloped")),
         "<E>Dodawanie podpisu nie jest wspierane dla zaszyfrowanych wiadomości</E>"},
        {"PDF", textBytes("%PDF-1.7\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n"),
         "<E>Dodawanie podpisu nie jest wspierane dla tego formatu</E>"},
        {"ZIP", textBytes("PK\x03\x04 to nie jest archiwum"),
         "<E>Dodawanie podpisu nie jest wspierane dla tego formatu</E>"},
    };
    for (const auto &row : kRows) {
        SignerContext signer(pki->rsa);
        mayAddSigner(signer);
        EXPECT_EQ(orvAddMessageSignatureFile(&signer.ctx, input("in", row.message).c_str(), path("out").c_str(), 1),
                  EORV_INV_ORV_MSG)
            << row.name;
        EXPECT_NE(reportText(signer.ctx).find(row.entry), std::string::npos) << row.name << reportText(signer.ctx);
        // A refused call must not leave an output file behind, not even an empty one. Since no row
        // succeeds, a file found here can't come from an earlier row.
        EXPECT_FALSE(fs::exists(dir.file("out"))) << row.name;
    }
}

TEST_F(AddToSigned, SignerAddedToADetachedSignatureKeepsItsEncoding) {
    // Signed without kAttached, so the content is not in the signature and has to be supplied both
    // to the engine and to openssl.
    const Bytes existing = pki->sign(pki->ec, kData);
    for (const bool base64 : {false, true}) {
        SignerContext signer(pki->rsa);
        mayAddSigner(signer);
        const std::string signature = input("sig", base64 ? textBytes(base64Of(existing)) : existing);
        ASSERT_EQ(orvAddDetachedSignatureFile(&signer.ctx, input("data", kData).c_str(), signature.c_str(),
                                              path("out").c_str(), 0),
                  ORV_OK)
            << base64 << reportText(signer.ctx);
        Bytes written = readFileBytes(dir.file("out"));
        // Checks both directions: DER input must not turn into Base64, nor Base64 into DER.
        EXPECT_EQ(isBase64Text(written), base64);
        if (base64) written = base64Decoded(written);
        const CommandResult v = opensslVerifies(written, &kData);
        EXPECT_TRUE(v.ok()) << base64 << v.err;
        EXPECT_EQ(signers(written), 2) << base64;
        // Adding to a detached signature leaves a processing report, while adding to a message
        // above leaves a securing report with a different root element.
        EXPECT_NE(reportText(signer.ctx).find("<RaportPrzetwarzaniaWiadomosci>"), std::string::npos);
    }
}

// ---- the long and archive forms ----

TEST_F(AddToSigned, LongAndArchiveFormsOfASignedMessage) {
    const Bytes attached = pki->sign(pki->rsa, kData, verifypki::kAttached);
    crlpeers::ContextPtr ctx = context();
    ASSERT_EQ(orvAddLongFormFile(ctx.get(), input("in", attached).c_str(), path("long").c_str()), ORV_OK)
        << reportText(*ctx);
    const Bytes long_ = readFileBytes(dir.file("long"));
    // The form adds only unsigned attributes, which the signature does not cover, so the message
    // must still verify as before.
    EXPECT_TRUE(opensslVerifies(long_).ok());
    std::string types = unsignedTypes(long_);
    EXPECT_EQ(count(types, kCertValues), 1u) << types;
    EXPECT_EQ(count(types, kRevocationValues), 1u) << types;

    // The archive timestamp comes from the timestamp context, which keeps a
    // report of its own.
    crlpeers::ContextPtr tsCtx = context(ContextOptions{.servers = pki->tsaServers()});
    // Cleared ahead of both archive calls. The first then shows that the form needs no key of this
    // context when a timestamp context is given, and the last one depends on the key being absent.
    ctx->keyManager.flags &= ~(KeyManager::FLAG_SIGN_KEY | KeyManager::FLAG_SIGN_CERT);
    // Overwrites "in" with the Base64 form of the plain signed message, so the archive form is
    // built from a signature without the long form. The last call of the test reads the same file.
    ASSERT_EQ(orvAddArchiveFormFile(ctx.get(), input("in", textBytes(base64Of(attached))).c_str(),
                                    path("archive").c_str(), tsCtx.get()),
              ORV_OK)
        << reportText(*ctx);
    const Bytes archived = readFileBytes(dir.file("archive"));
    ASSERT_TRUE(isBase64Text(archived));
    const Bytes der = base64Decoded(archived);
    EXPECT_TRUE(opensslVerifies(der).ok());
    types = unsignedTypes(der);
    EXPECT_EQ(count(types, kArchiveTimeStampV2), 1u) << types;
    // rfind with position 0 can match only at the start, so this is a prefix test: the report must
    // open with the XML declaration, the root element and the profile used.
    EXPECT_EQ(reportText(*tsCtx).rfind("<?xml version=\"1.0\"?><RaportZabezpieczaniaWiadomosci><UzytyProfil>", 0), 0u)
        << reportText(*tsCtx);

    // Without a timestamp context the request would be signed with the
    // context's own key, which it lacks.
    EXPECT_EQ(orvAddArchiveFormFile(ctx.get(), path("in").c_str(), path("none").c_str(), nullptr),
              EORV_SKEYS_NOT_PRES);
    EXPECT_FALSE(fs::exists(dir.file("none")));
}

TEST_F(AddToSigned, CertificateCacheRestoredAfterTheFormCall) {
    const Bytes attached = pki->sign(pki->rsa, kData, verifypki::kAttached);
    writeFile(dir.file("data"), kData);
    runChecked({"openssl", "cms", "-encrypt", "-binary", "-outform", "DER", "-in", path("data"), "-out",
                path("enveloped"), pki->rsa.certPem.string()});
    // The rows take three ways out of the call: success, refusal of an encrypted message and a
    // format that is not implemented. A ZIP gives EORV_NOT_IMPL here, but EORV_INV_ORV_MSG when a
    // signer is added.
    const struct {
        const char *name;
        std::string in;
        int result;
    } kRows[] = {{"signed", input("signed", attached), ORV_OK},
                 {"enveloped", path("enveloped"), EORV_INV_ORV_MSG},
                 {"ZIP", input("zip", textBytes("PK\x03\x04 to nie jest archiwum")), EORV_NOT_IMPL}};
    crlpeers::ContextPtr ctx = context();
    for (const auto &row : kRows) {
        // Set again for every row, so a value lost in one row can't make the next one fail too.
        ASSERT_EQ(ctx->cfgManager.setOption(ORVOPT_CRT_CACHE, 1, false), 1);
        EXPECT_EQ(orvAddLongFormFile(ctx.get(), row.in.c_str(), path("out").c_str()), row.result)
            << row.name << reportText(*ctx);
        // Starts at 0, so the expected 1 can only come from the option that was read.
        int cache = 0;
        ASSERT_EQ(orvGetOptionInt(ctx.get(), ORVOPT_CRT_CACHE, &cache), ORV_OK);
        EXPECT_EQ(cache, 1) << row.name;
        EXPECT_EQ(fs::exists(dir.file("out")), row.result == ORV_OK) << row.name;
        // Removed so that the next row's existence check can't see this row's output. fs::remove
        // only returns false when there is no file, so the refused rows need no condition.
        fs::remove(dir.file("out"));
    }
}

TEST_F(AddToSigned, FormsAndTimestampsOfADetachedSignature) {
    const Bytes signature = pki->sign(pki->rsa, kData);
    const std::string data = input("data", kData);
    crlpeers::ContextPtr ctx = context();
    ASSERT_EQ(orvAddDetachedLongFormFile(ctx.get(), data.c_str(), input("sig", signature).c_str(),
                                         path("long").c_str()),
              ORV_OK)
        << reportText(*ctx);
    const Bytes long_ = readFileBytes(dir.file("long"));
    EXPECT_TRUE(opensslVerifies(long_, &kData).ok());
    EXPECT_EQ(count(unsignedTypes(long_), kCertValues), 1u);
    // The long form uses no timestamp profile and its report names none. The archive form below
    // does name one, in the report of this context and not only in that of the timestamp context.
    EXPECT_EQ(reportText(*ctx).find("UzytyProfil"), std::string::npos);

    crlpeers::ContextPtr tsCtx = context(ContextOptions{.servers = pki->tsaServers()});
    // Builds on the file written by the long form call, unlike the test for attached messages,
    // which starts the archive form from the plain signature.
    ASSERT_EQ(orvAddDetachedArchiveFormFile(ctx.get(), data.c_str(), path("long").c_str(), path("archive").c_str(),
                                            tsCtx.get()),
              ORV_OK)
        << reportText(*ctx);
    const Bytes archived = readFileBytes(dir.file("archive"));
    EXPECT_TRUE(opensslVerifies(archived, &kData).ok());
    EXPECT_EQ(count(unsignedTypes(archived), kArchiveTimeStampV2), 1u);
    EXPECT_NE(reportText(*ctx).find("<RaportPrzetwarzaniaWiadomosci><UzytyProfil>"), std::string::npos);

    // A Base64 signature gets its signature timestamp and stays Base64.
    ASSERT_EQ(orvTimeStampDetachedSignatureFile(tsCtx.get(), nullptr,
                                                input("b64", textBytes(base64Of(signature))).c_str(),
                                                path("stamped").c_str()),
              ORV_OK)
        << reportText(*tsCtx);
    const Bytes stamped = readFileBytes(dir.file("stamped"));
    ASSERT_TRUE(isBase64Text(stamped));
    const Bytes der = base64Decoded(stamped);
    EXPECT_TRUE(opensslVerifies(der, &kData).ok());
    // Compares the complete output: one signer with the signature timestamp as its single unsigned
    // attribute, plus the newline from print(). An attribute added on the side would fail here.
    EXPECT_EQ(unsignedTypes(der), std::string(kSignatureTimeStamp) + "\n");
}

// ---- the frame ----

TEST_F(AddToSigned, ArgumentsAndFiles) {
    crlpeers::ContextPtr ctx = context();
    const std::string signature = input("sig", pki->sign(pki->rsa, kData));
    const std::string data = input("data", kData);
    const std::string missing = path("missing");
    // The parent folders do not exist, so opening the file for writing has to fail whatever the
    // user's rights are.
    const std::string unwritable = path("no/such/folder/out");
    EXPECT_EQ(orvAddLongFormFile(nullptr, data.c_str(), path("out").c_str()), EORV_API_INV_PAR);
    EXPECT_EQ(orvAddLongFormFile(ctx.get(), nullptr, path("out").c_str()), EORV_API_INV_PAR);
    EXPECT_EQ(orvAddDetachedSignatureFile(ctx.get(), data.c_str(), nullptr, path("out").c_str(), 0),
              EORV_API_INV_PAR);
    EXPECT_EQ(orvTimeStampDetachedSignatureFile(ctx.get(), nullptr, signature.c_str(), nullptr), EORV_API_INV_PAR);
    // A context is recognised by its tag, so one with a cleared tag is refused with a code of its
    // own, distinct from the one for null arguments. The timestamp context is checked as well,
    // although null is allowed in its place.
    ORVctx wrong;
    std::memset(wrong.tag, 0, sizeof wrong.tag);
    EXPECT_EQ(orvAddArchiveFormFile(ctx.get(), signature.c_str(), path("out").c_str(), &wrong), EORV_API_INV_CTX);

    EXPECT_EQ(orvAddDetachedLongFormFile(ctx.get(), data.c_str(), missing.c_str(), path("out").c_str()),
              EORV_OP_INFILE);
    EXPECT_NE(reportText(*ctx).find("<E>Nie można otworzyć pliku do odczytu: " + missing + "</E>"),
              std::string::npos);
    // Also covers the refused calls above, which named the same output path.
    EXPECT_FALSE(fs::exists(dir.file("out")));
    // The input exists this time, so the output path is the only file that can't be opened. The
    // report text has a semicolon before the path where the one for reading has a colon.
    EXPECT_EQ(orvAddMessageSignatureFile(ctx.get(), signature.c_str(), unwritable.c_str(), 0), EORV_OP_OUTFILE);
    EXPECT_NE(reportText(*ctx).find("<E>Nie można otworzyć pliku do zapisu; " + unwritable + "</E>"),
              std::string::npos);
}

}  // namespace
