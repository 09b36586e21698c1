// The message-processing context and the message API: the shape of the
// messages written (read back by openssl and Python's email package), the
// encapsulated content found in openssl-made signed data, and the message
// API's checks and streaming.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "libasn/asnany.h"
#include "libasn/asnoids.h"
#include "libcms/continfo.h"
#include "libcms/sgndata.h"
#include "libutils/src/memfile.h"
#include "libx509/attribut.h"
#include "libx509/certificate.h"
#include "src/base/api/orvapi.h"
#include "src/base/api/orvmsgflags.h"
#include "src/base/orvresultcodes.h"
#include "src/core/orvclock.h"
#include "src/validation/certmgr.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/validation/revmgr.h"
#include "src/validation/sgcrtdsc.h"
#include "src/engine/tests/msg_fixture.h"
#include "src/messages/smimectx.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/hex.h"
#include "testsupport/issued_cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using orvalis::test::Bytes;
using orvalis::test::contents;
using orvalis::test::finishedDigest;
using orvalis::test::readFileBytes;
using orvalis::test::toHex;
using orvalis::test::runChecked;
using orvalis::test::runCommand;
using orvalis::test::TempDir;
using orvalis::test::writeFile;

// Option 24 has no named constant here, unlike the ORVOPT_ values used further down; it is passed
// as the type to SigningContext::option.
constexpr std::int32_t kOptNoInnerHeaderSign = 24;

// Test data whose bytes run 5, 18, 31 and so on modulo 256. Because 13 is odd, any 256 bytes in a
// row hold every byte value once, including zero, CR and LF, so a text conversion on the way would
// show up. Neighbouring bytes differ by 13, which means that neither CR LF nor two hyphens can
// occur in the content and be taken for a blank line or a MIME delimiter.
Bytes pattern(std::size_t length) {
    Bytes data(length);
    for (std::size_t i = 0; i < length; ++i) data[i] = static_cast<std::uint8_t>(i * 13 + 5);
    return data;
}

// Copies byte for byte, zero bytes included, so a position found in the string is also a valid
// index into the original bytes. The multipart test cuts its parts with such positions.
std::string textOf(const Bytes &bytes) { return std::string(bytes.begin(), bytes.end()); }

// A memory stream holding `data`, positioned at its start.
class InputFile : public MemFile {
public:
    explicit InputFile(const Bytes &data) {
        // An empty vector may have a null data pointer, so nothing is written for it and the
        // stream simply stays empty. Writing moves the position to the end, which is why the
        // constructor seeks back before anyone reads.
        if (!data.empty()) Write(static_cast<std::int32_t>(data.size()), data.data());
        Seek(0);
    }
};

// An RSA signer made once: its key, certificate and DER private key.
struct Signer {
    // The order matters: the certificate is made from the key file, and the engine certificate is
    // parsed from the DER of the openssl one. Both sides of a test therefore work with the same
    // key pair.
    Signer() {
        keyPem = orvalis::test::opensslGenKey(dir.path(), "signer", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
        cert = orvalis::test::opensslSelfSigned(dir.path(), "signer-cert", keyPem, {});
        certPem = cert.certPem;
        certificate = orvalis::test::engineCertificate(cert.der);
        privateDer = orvalis::test::opensslPrivateKeyDer(keyPem, "rsa", dir.file("signer.der"));
    }
    // Holds the files that openssl is pointed to later, so the directory has to live as long as
    // the paths kept beside it.
    TempDir dir;
    fs::path keyPem;
    orvalis::test::OpensslCert cert;
    fs::path certPem;
    std::shared_ptr<SignedCertificate> certificate;
    Bytes privateDer;
};

// Generated on the first call and kept until the process ends, so the RSA key is made a single
// time and the key and certificate paths stay valid for every test. Sharing it also means that a
// message signed in one helper verifies against the certificate used in another.
Signer &signer() {
    static Signer *shared = new Signer;
    return *shared;
}

// An engine context with the signer's key in a key-file profile, every
// permission granted.
struct SigningContext {
    SigningContext() {
        orvalis::test::bindKeyFileContext(ctx);
        // The managers are handed the address of the ctx member, so the context is built in place
        // and passed to the helpers by reference. Copying a SigningContext would leave the copy
        // wired to the first one's address.
        ctx.certManager.attachContext(&ctx);
        ctx.revManager.setContext(&ctx);
        Signer &s = signer();
        orvalis::test::holdRsaSigningKey(ctx.keyManager, s.certificate, s.privateDer);
        // The context gets its own copy of the certificate, so destroying the context does not
        // touch the one held by the shared signer.
        ctx.userCertificate = std::make_unique<SignedCertificate>(*s.certificate);
        ctx.initialised = 1;
        // All four low bits are set. MessageApi tests lower this value to 5 and to 0 to provoke
        // the permission errors, then put it back.
        ctx.keyUsage = 0xF;
    }
    // The value stays in the context for later messages of the same test, so a test with several
    // cases has to set an option back before a case that expects the default.
    void option(std::int32_t type, std::int32_t value) { ctx.cfgManager.setOption(type, value, true); }
    ORVctx ctx;
};

// `openssl` with `arguments`, reading `input` from a file: its exit state
// and the bytes it wrote to `-out`.
struct Openssl {
    // Starts as false and out starts empty; out is filled only after a successful run. Check ok
    // first, because an empty out alone can mean failure or an empty result.
    bool ok = false;
    std::string err;
    Bytes out;
};

// Runs in a temporary directory of its own, so calls cannot see each other's files. When content
// is given it is passed as the detached content that a signature without its own data is checked
// against.
Openssl openssl(const std::vector<std::string> &arguments, const Bytes &input, const Bytes *content = nullptr) {
    TempDir dir;
    writeFile(dir.file("in"), input);
    std::vector<std::string> argv{"openssl"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // Appended after the caller's arguments because the openssl subcommand, such as cms, has to
    // come first.
    argv.insert(argv.end(), {"-in", dir.file("in").string(), "-out", dir.file("out").string()});
    if (content) {
        writeFile(dir.file("content"), *content);
        argv.insert(argv.end(), {"-content", dir.file("content").string()});
    }
    const orvalis::test::CommandResult r = runCommand(argv);
    Openssl result;
    result.ok = r.ok();
    result.err = r.err;
    // The output is read before the function returns, since the directory is removed with dir.
    // After a failed run the output file may not exist, so it is not opened.
    if (result.ok) result.out = readFileBytes(dir.file("out"));
    return result;
}

// `openssl cms -verify` of a message in `form` (DER or SMIME) against the signer.
Openssl verified(const Bytes &message, const std::string &form, const Bytes *content = nullptr) {
    // The signer's certificate is self-signed, so it can serve as its own trust anchor in -CAfile.
    // With -binary openssl leaves line ends alone, which the comparisons with pattern data depend
    // on.
    return openssl({"cms", "-verify", "-binary", "-inform", form, "-CAfile", signer().certPem.string()}, message,
                   content);
}

// The body of a MIME entity: what follows the blank line after its header.
Bytes bodyOf(const Bytes &entity) {
    const std::string text = textOf(entity);
    // The first blank line ends the header, so later ones belong to the body. For "A: b", CR LF CR
    // LF, "xy" the match is at 4 and the body starts at 4 + 4 = 8.
    const std::size_t end = text.find("\r\n\r\n");
    // A missing blank line is recorded as a failure and the empty body returned below stops the
    // work. The ASSERT macros cannot be used here because the function returns a value.
    EXPECT_NE(end, std::string::npos);
    if (end == std::string::npos) return {};
    return Bytes(entity.begin() + static_cast<std::ptrdiff_t>(end + 4), entity.end());
}

// `openssl cms -verify` of an opaque S/MIME signed message: openssl reads
// only Base64 bodies, so a binary one is verified as the DER it holds.
Openssl verifiedSmime(const Bytes &message) {
    // The search covers the whole message, body included. In a binary message the inner header can
    // be read as plain text too, and there it names binary, so it does not trigger a false match.
    if (textOf(message).find("Content-Transfer-Encoding: base64") != std::string::npos)
        return verified(message, "SMIME");
    return verified(bodyOf(message), "DER");
}

// Python's email package on a MIME text: one line per part,
// "content-type|name|filename|transfer-encoding|decoded payload (hex)".
std::vector<std::string> mimeParts(const Bytes &message) {
    // walk() yields a container before its children, so a multipart/signed message gives three
    // lines: the container, the signed part and the signature. The payload has its transfer
    // encoding undone and is printed as hex, so content bytes can add neither a bar nor a line
    // break to the output.
    static const char kScript[] =
        "import email, sys\n"
        "m = email.message_from_bytes(sys.stdin.buffer.read())\n"
        "for p in m.walk():\n"
        "    payload = b'' if p.is_multipart() else (p.get_payload(decode=True) or b'')\n"
        "    print('|'.join([p.get_content_type(), p.get_param('name') or '', p.get_filename() or '',\n"
        "                    p.get('Content-Transfer-Encoding', ''), payload.hex()]))\n";
    // The view carries an explicit length, so a message with zero bytes reaches Python whole.
    const std::string out =
        runChecked({"/usr/bin/python3", "-c", kScript}, std::string_view(reinterpret_cast<const char *>(message.data()),
                                                                         message.size()));
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Collects the lines that end in a newline. Python's print ends each one that way, so the last
    // part is not lost.
    for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(out.substr(start, end - start));
    return lines;
}

// One message written by a context in cmsMode.
struct Written {
    // A value of -1 means that the stage was not reached. If processInit fails, step and finish
    // keep -1, so a finish of 0 proves that all three stages succeeded.
    int init = -1, step = -1, finish = -1;
    Bytes out;
};

// Drives a fresh SMIMEctx through init, one step with the whole input, and finish. Nothing carries
// over between two messages except what is stored in c, such as options and the current file name.
Written writeMessage(SigningContext &c, int mode, const Bytes &content,
                     const std::function<void(SMIMEctx &)> &setup = {}) {
    SMIMEctx m(false, &c.ctx.report);
    m.orvCtx = &c.ctx;
    m.cmsMode = true;
    // Runs after the defaults above and before processInit, so a test can replace any of them and
    // can prepare the session key while nothing has been written yet.
    if (setup) setup(m);
    InputFile in(content);
    MemFile out;
    Written w;
    w.init = m.processInit(mode, &out);
    if (w.init) return w;
    w.step = m.processStep(&in, &out);
    if (w.step) return w;
    w.finish = m.processFinish(&out);
    // Taken even when processFinish reports an error, so tests check finish before they look at
    // the bytes.
    w.out = contents(out);
    return w;
}

// ---- the shape of written messages ----

TEST(MessageContextOutput, OpaqueSignedInnerHeaderNames) {
    SigningContext c;
    const Bytes content = pattern(5000);
    // A path is cut down to its last component, also when a directory name contains a space, and a
    // null name falls back to a fixed text.
    const struct {
        const char *fileName;
        const char *expected;
    } rows[] = {{"/tmp/some dir/report.pdf", "report.pdf"}, {"plain.txt", "plain.txt"}, {nullptr, "Orvalis message"}};
    for (const auto &row : rows) {
        // This is a plain pointer, so the name has to outlive the call that writes the message.
        // The literals in the table do.
        c.ctx.currentFileName = row.fileName;
        const Written w = writeMessage(c, MSG_SIGN | MSG_ENCAPS, content);
        ASSERT_EQ(w.finish, 0) << row.expected;
        const std::vector<std::string> outer = mimeParts(w.out);
        ASSERT_EQ(outer.size(), 1u);
        EXPECT_EQ(outer[0].substr(0, outer[0].find('|')), "application/x-pkcs7-mime");
        // Verification returns the signed content, which here is itself a MIME entity, so its
        // output goes through mimeParts a second time to check the inner header.
        const Openssl v = verifiedSmime(w.out);
        ASSERT_TRUE(v.ok) << v.err;
        const std::vector<std::string> inner = mimeParts(v.out);
        ASSERT_EQ(inner.size(), 1u);
        // For the first row the expected line is
        // "application/octet-stream|report.pdf|report.pdf|binary|" followed by 05121f and the rest
        // of the hex. The name appears twice because the type parameter and the file name of the
        // disposition are both checked.
        EXPECT_EQ(inner[0], std::string("application/octet-stream|") + row.expected + "|" + row.expected +
                                "|binary|" + toHex(content));
    }
    c.ctx.currentFileName = nullptr;
}

TEST(MessageContextOutput, InnerHeaderSuppressedOrPlain) {
    SigningContext c;
    const Bytes content = pattern(300);
    // Option 24: the signed content is the input itself.
    c.option(kOptNoInnerHeaderSign, 1);
    // With rawCms the result has no outer MIME header either, so it goes to openssl as DER.
    Written w = writeMessage(c, MSG_SIGN | MSG_ENCAPS, content, [](SMIMEctx &m) { m.rawCms = true; });
    ASSERT_EQ(w.finish, 0);
    Openssl v = verified(w.out, "DER");
    ASSERT_TRUE(v.ok) << v.err;
    EXPECT_EQ(v.out, content);
    // Switched off again so that the next case shows rawCms leaving out the inner header without
    // help from the option.
    c.option(kOptNoInnerHeaderSign, 0);
    // Plain CMS never carries the inner header.
    w = writeMessage(c, MSG_SIGN | MSG_ENCAPS, content, [](SMIMEctx &m) { m.rawCms = true; });
    ASSERT_EQ(w.finish, 0);
    // 0x30 is the ASN.1 SEQUENCE tag, so the message starts with the CMS structure itself and not
    // with header text.
    EXPECT_EQ(w.out.at(0), 0x30);
    v = verified(w.out, "DER");
    ASSERT_TRUE(v.ok) << v.err;
    EXPECT_EQ(v.out, content);
    // Without the file header: text/plain, binary.
    w = writeMessage(c, MSG_SIGN | MSG_ENCAPS, content, [](SMIMEctx &m) { m.innerMimeHeader = false; });
    ASSERT_EQ(w.finish, 0);
    v = verifiedSmime(w.out);
    ASSERT_TRUE(v.ok) << v.err;
    const std::vector<std::string> inner = mimeParts(v.out);
    ASSERT_EQ(inner.size(), 1u);
    // The two empty fields are the name and the file name: this shorter header carries neither,
    // but the entity still has a header and a declared encoding.
    EXPECT_EQ(inner[0], "text/plain|||binary|" + toHex(content));
}

TEST(MessageContextOutput, Base64InnerEntityAcrossPasses) {
    SigningContext c;
    // Base64 works on groups of three bytes, and these sizes leave every possible remainder: 0 and
    // 6000 leave none, 1 and 2047 leave one, 2048 leaves two. Padding in the middle of the body,
    // or a group broken between two passes, would change the decoded payload.
    for (std::size_t size : {0u, 1u, 2047u, 2048u, 6000u}) {
        const Bytes content = pattern(size);
        const Written w = writeMessage(c, MSG_SIGN | MSG_ENCAPS, content, [](SMIMEctx &m) { m.base64Output = true; });
        ASSERT_EQ(w.finish, 0) << size;
        const std::vector<std::string> outer = mimeParts(w.out);
        ASSERT_EQ(outer.size(), 1u);
        // base64Output applies to both layers, so the outer body is checked here and the inner
        // entity below.
        EXPECT_NE(outer[0].find("|base64|"), std::string::npos) << outer[0];
        const Openssl v = verifiedSmime(w.out);
        ASSERT_TRUE(v.ok) << size << v.err;
        const std::vector<std::string> inner = mimeParts(v.out);
        ASSERT_EQ(inner.size(), 1u);
        EXPECT_EQ(inner[0], "application/octet-stream|Orvalis message|Orvalis message|base64|" + toHex(content))
            << size;
    }
}

TEST(MessageContextOutput, MultipartSignedDetachesTheSignature) {
    SigningContext c;
    // Size 0 checks that an empty part is still framed by its delimiters.
    for (std::size_t size : {0u, 4097u}) {
        const Bytes content = pattern(size);
        const Written w = writeMessage(c, MSG_SIGN, content, [](SMIMEctx &m) { m.multipartSigned = true; });
        ASSERT_EQ(w.finish, 0);
        const std::string text = textOf(w.out);
        // The close delimiter ends the message.
        const std::size_t boundaryAt = text.find("boundary=\"");
        ASSERT_NE(boundaryAt, std::string::npos);
        // The 10 is the length of boundary=" with its opening quote. The second search starts
        // behind that quote, so it finds the closing one, and subtracting both positions leaves
        // the bare boundary text.
        const std::string boundary = text.substr(boundaryAt + 10, text.find('"', boundaryAt + 10) - boundaryAt - 10);
        const std::string close = "--" + boundary + "--\r\n";
        ASSERT_GE(text.size(), close.size());
        EXPECT_EQ(text.substr(text.size() - close.size()), close);
        const std::vector<std::string> parts = mimeParts(w.out);
        ASSERT_EQ(parts.size(), 3u);
        EXPECT_EQ(parts[0].substr(0, parts[0].find('|')), "multipart/signed");
        EXPECT_EQ(parts[2].substr(0, parts[2].find('|')), "application/x-pkcs7-signature");
        // Everything after the last bar is the decoded payload in hex. For the empty content both
        // sides are empty strings.
        EXPECT_EQ(parts[1].substr(parts[1].rfind('|') + 1), toHex(content));
        // The signed part and the signature part as the delimiters cut them.
        const std::string delimiter = "--" + boundary + "\r\n";
        // The header names the boundary in quotes without leading hyphens, so the first full
        // delimiter line is the one that opens the signed part.
        const std::size_t signedStart = text.find(delimiter) + delimiter.size();
        // In MIME the CR LF before a delimiter belongs to the delimiter. It has to stay out of the
        // signed bytes, or the digest would cover two bytes that are not part of the entity.
        const std::size_t signedEnd = text.find("\r\n" + delimiter, signedStart);
        ASSERT_NE(signedEnd, std::string::npos);
        const Bytes signedPart(w.out.begin() + static_cast<std::ptrdiff_t>(signedStart),
                               w.out.begin() + static_cast<std::ptrdiff_t>(signedEnd));
        // Skips that CR LF and the delimiter line at the front, and drops the close delimiter with
        // its own preceding CR LF at the end. With a boundary of 20 letters the delimiter has 24
        // bytes and the close delimiter 26, so 26 bytes are skipped in front and 28 are cut off
        // behind.
        const Bytes signatureEntity(w.out.begin() + static_cast<std::ptrdiff_t>(signedEnd + 2 + delimiter.size()),
                                    w.out.end() - static_cast<std::ptrdiff_t>(close.size() + 2));
        const Bytes signature = bodyOf(signatureEntity);
        // No eContent: alone it does not verify, with the signed part it does.
        EXPECT_FALSE(verified(signature, "DER").ok);
        // The signature covers the part with its MIME header, not just the data, so the whole
        // entity is given as the detached content.
        const Openssl v = verified(signature, "DER", &signedPart);
        ASSERT_TRUE(v.ok) << v.err;
        EXPECT_EQ(bodyOf(signedPart), content);
    }
}

// The boundary letters come from the key manager's generator: two messages
// of one second differ, and an unseeded generator stops the header.
TEST(MessageContextOutput, BoundariesFromTheGenerator) {
    SigningContext c;
    std::vector<std::string> boundaries;
    for (int i = 0; i < 2; ++i) {
        // The context is new in each round, so a difference between the boundaries cannot come
        // from state kept in the writer.
        SMIMEctx m(false, &c.ctx.report);
        m.orvCtx = &c.ctx;
        m.cmsMode = true;
        m.multipartSigned = true;
        MemFile out;
        ASSERT_EQ(m.processInit(MSG_SIGN, &out), 0);
        // Copied out with its explicit length because the writer goes away with m at the end of
        // the round.
        boundaries.emplace_back(m.writer.boundary, static_cast<std::size_t>(m.writer.boundaryLength));
    }
    EXPECT_NE(boundaries[0], boundaries[1]);
    // The rounds above succeeded with the same settings, so this cleared flag is the one
    // difference that explains the error below.
    c.ctx.keyManager.flags &= ~KeyManager::FLAG_RBG_SEEDED;
    SMIMEctx m(false, &c.ctx.report);
    m.orvCtx = &c.ctx;
    m.cmsMode = true;
    m.multipartSigned = true;
    MemFile out;
    EXPECT_EQ(m.processInit(MSG_SIGN, &out), EORV_SEED_NOT_PRES);
}

TEST(MessageContextOutput, TimestampRequestIsPlainCms) {
    SigningContext c;
    const Bytes content = pattern(100);
    // The setup asks for a multipart message and for Base64, and the timestamp request mode has to
    // override both.
    const Written w = writeMessage(c, MSG_SIGN | MSG_ENCAPS | MSG_TIME_STAMP_REQ, content, [](SMIMEctx &m) {
        m.multipartSigned = true;
        m.base64Output = true;
    });
    ASSERT_EQ(w.finish, 0);
    ASSERT_GE(w.out.size(), 2u);
    EXPECT_EQ(w.out[0], 0x30);
    // 0x80 after the tag is the indefinite length of BER: the message is streamed without knowing
    // its size in advance, and openssl's DER reader accepts that.
    EXPECT_EQ(w.out[1], 0x80);
    const Openssl v = verified(w.out, "DER");
    ASSERT_TRUE(v.ok) << v.err;
    // Equality with the plain input also shows that no inner header was signed.
    EXPECT_EQ(v.out, content);
}

TEST(MessageContextOutput, EmptyInputIsACompleteMessage) {
    SigningContext c;
    Written w = writeMessage(c, MSG_SIGN | MSG_ENCAPS, {});
    ASSERT_EQ(w.finish, 0);
    Openssl v = verifiedSmime(w.out);
    ASSERT_TRUE(v.ok) << v.err;
    const std::vector<std::string> inner = mimeParts(v.out);
    ASSERT_EQ(inner.size(), 1u);
    // Nothing follows the last bar, so the header is written even though the step reads no data.
    EXPECT_EQ(inner[0], "application/octet-stream|Orvalis message|Orvalis message|binary|");
    w = writeMessage(c, MSG_SIGN | MSG_ENCAPS, {}, [](SMIMEctx &m) { m.rawCms = true; });
    ASSERT_EQ(w.finish, 0);
    v = verified(w.out, "DER");
    ASSERT_TRUE(v.ok) << v.err;
    // Meaningful because ok was asserted first; a failed run would leave out empty as well.
    EXPECT_TRUE(v.out.empty());
}

TEST(MessageContextOutput, ReadFailuresAndAnOversizedHeader) {
    SigningContext c;
    // Stands for an input whose very first read fails: it reports zero bytes and returns the code
    // it was built with.
    struct Unreadable : MemFile {
        explicit Unreadable(std::int16_t code) : code_(code) {}
        std::int16_t Read(std::int32_t, void *, std::int32_t *got) override {
            *got = 0;
            return code_;
        }
        std::int16_t code_;
    };
    // The two read codes must arrive as different results, so a caller can tell a bad input file
    // from a lack of memory. The first pair is spelled out to fix the element type for the second.
    for (const auto &[code, expected] : {std::pair{std::int16_t{-1}, EORV_RD_INFILE}, {std::int16_t{-2}, EORV_MEM}}) {
        SMIMEctx m(false, &c.ctx.report);
        m.orvCtx = &c.ctx;
        m.cmsMode = true;
        m.rawCms = true;
        MemFile out;
        // Succeeds because the input is first touched by the step.
        ASSERT_EQ(m.processInit(MSG_SIGN | MSG_ENCAPS, &out), 0);
        Unreadable in(code);
        EXPECT_EQ(m.processStep(&in, &out), expected);
    }
    // An inner header that does not fit the pass.
    const std::string longName(5000, 'n');
    c.ctx.currentFileName = longName.c_str();
    // With 10 bytes of content the 5000-letter name alone is to blame. The error comes from the
    // step, which shows that the inner header is put together there and not in processInit.
    const Written w = writeMessage(c, MSG_SIGN | MSG_ENCAPS, pattern(10));
    EXPECT_EQ(w.step, EORV_BUFF_TO_SHORT);
    // longName was declared after c and is destroyed first, so the pointer is cleared before it
    // would dangle.
    c.ctx.currentFileName = nullptr;
}

// The signer's certificate as the one recipient (descriptor form: type 4,
// length, DER; two zero bytes end the list).
Bytes signerAsRecipient() {
    const Bytes &der = signer().cert.der;
    const auto length = static_cast<std::uint32_t>(der.size());
    // The type takes two bytes and the length four, lowest byte first. A certificate of 800 bytes
    // (0x320) gives 00 04 20 03 00 00, then the DER, then 00 00, which makes 808 bytes.
    Bytes list{0, 4, static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
               static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 24)};
    list.insert(list.end(), der.begin(), der.end());
    list.insert(list.end(), {0, 0});
    return list;
}

// Signed, then enveloped: the signed S/MIME message goes through the second
// stage; openssl decrypts it and verifies what it holds.
TEST(MessageContextOutput, SignThenEncrypt) {
    SigningContext c;
    c.ctx.keyManager.certificateList.AddTail(new SignedCertificateWithDesc(signer().certificate, 1));
    c.ctx.keyManager.flags |= KeyManager::FLAG_RBG_SEEDED;
    const Bytes recipients = signerAsRecipient();
    for (bool multipart : {false, true}) {
        const Bytes content = pattern(6000);
        const Written w = writeMessage(c, MSG_SIGN | MSG_ENCRYPT | MSG_ENCAPS, content, [&](SMIMEctx &m) {
            m.multipartSigned = multipart;
            m.base64Output = true;
            // processInit receives the mode later, but encryptSessionKey runs before it, inside
            // the setup, so the mode is stored by hand first.
            m.mode = MSG_SIGN | MSG_ENCRYPT | MSG_ENCAPS;
            // An ASSERT inside a lambda leaves just the lambda. writeMessage still goes on after a
            // failure here, which is why the later check prints the init and step results too.
            ASSERT_EQ(m.encryptSessionKey(reinterpret_cast<const char *>(recipients.data()), recipients.size(),
                                          m.envelopedMsg.content.inner),
                      0)
                << c.ctx.reportBuffer.GetSize();
        });
        ASSERT_EQ(w.finish, 0) << multipart << " init " << w.init << " step " << w.step;
        const std::vector<std::string> outer = mimeParts(w.out);
        ASSERT_EQ(outer.size(), 1u);
        EXPECT_EQ(outer[0].substr(0, outer[0].find('|')), "application/x-pkcs7-mime");
        // No -inform is given, so openssl expects S/MIME, and it can read the message because
        // base64Output is set.
        const Openssl d = openssl({"cms", "-decrypt", "-binary", "-recip", signer().certPem.string(), "-inkey",
                                   signer().keyPem.string()},
                                  w.out);
        ASSERT_TRUE(d.ok) << d.err;
        // What comes out of decryption is a complete signed message, either multipart with a
        // detached signature or opaque, and each form needs its own command line. Both have to
        // give the same inner entity.
        const Openssl v = multipart ? openssl({"smime", "-verify", "-binary", "-CAfile", signer().certPem.string()}, d.out)
                                    : verified(d.out, "SMIME");
        ASSERT_TRUE(v.ok) << multipart << v.err;
        const std::vector<std::string> inner = mimeParts(v.out);
        ASSERT_EQ(inner.size(), 1u);
        EXPECT_EQ(inner[0], "application/octet-stream|Orvalis message|Orvalis message|base64|" + toHex(content));
    }
}

// Encryption alone: the inner header unless option 20 leaves it out.
TEST(MessageContextOutput, EncryptOnlyInnerHeaderAndOption20) {
    SigningContext c;
    c.ctx.keyManager.certificateList.AddTail(new SignedCertificateWithDesc(signer().certificate, 1));
    c.ctx.keyManager.flags |= KeyManager::FLAG_RBG_SEEDED;
    const Bytes recipients = signerAsRecipient();
    const Bytes content = pattern(4097);
    for (int option20 : {0, 1}) {
        c.option(ORVOPT_ENCRYPT_SIGNED_SMIME, option20);
        const Written w = writeMessage(c, MSG_ENCRYPT | MSG_ENCAPS, content, [&](SMIMEctx &m) {
            // Set by hand for the same reason as in SignThenEncrypt: the session key is prepared
            // before processInit.
            m.mode = MSG_ENCRYPT | MSG_ENCAPS;
            ASSERT_EQ(m.encryptSessionKey(reinterpret_cast<const char *>(recipients.data()), recipients.size(),
                                          m.envelopedMsg.content.inner),
                      0);
        });
        ASSERT_EQ(w.finish, 0) << option20 << " init " << w.init << " step " << w.step;
        // The outer body is binary here, so its header is cut off and the rest is read as DER.
        const Openssl d = openssl({"cms", "-decrypt", "-binary", "-inform", "DER", "-recip", signer().certPem.string(),
                                   "-inkey", signer().keyPem.string()},
                                  bodyOf(w.out));
        ASSERT_TRUE(d.ok) << d.err;
        if (option20) {
            // With the option on, the decrypted bytes are the input itself, without a MIME header.
            EXPECT_EQ(d.out, content);
        } else {
            const std::vector<std::string> inner = mimeParts(d.out);
            ASSERT_EQ(inner.size(), 1u);
            EXPECT_EQ(inner[0], "application/octet-stream|Orvalis message|Orvalis message|binary|" + toHex(content));
        }
    }
}

// Without cmsMode an encapsulating encryption keeps the ciphertext for the
// caller and writes all of it to the output, not only its last block.
TEST(MessageContextOutput, EncapsulatedCiphertextReachesTheOutput) {
    SigningContext c;
    const Bytes content = pattern(9000);
    SMIMEctx m(false, &c.ctx.report);
    m.orvCtx = &c.ctx;
    m.rawCms = true;
    MsgProcessCtx &state = *m.primaryMsgCtx();
    // Set before the key is generated, since processInit, which gets the mode as an argument, runs
    // after that.
    state.processMode = MSG_ENCRYPT;
    ASSERT_EQ(c.ctx.keyManager.generateSesKey(&state, oids::id_aes128_CBC), EKM_OK);
    MemFile out;
    // No output stream is passed at this stage; the ciphertext is written by the steps and the
    // finish.
    ASSERT_EQ(m.processInit(MSG_ENCRYPT | MSG_ENCAPS, nullptr), 0);
    // 3000 is not a multiple of the 16-byte AES block (187 blocks and 8 bytes), so a step ends
    // inside a block and the remainder has to carry over to the next one. The content size must
    // stay a multiple of 3000, because the slice end is not clamped.
    for (std::size_t at = 0; at < content.size(); at += 3000) {
        InputFile in(Bytes(content.begin() + static_cast<std::ptrdiff_t>(at),
                           content.begin() + static_cast<std::ptrdiff_t>(at + 3000)));
        ASSERT_EQ(m.processStep(&in, &out), 0);
    }
    ASSERT_EQ(m.processFinish(&out), 0);
    TempDir dir;
    writeFile(dir.file("plain"), content);
    // Encrypts the same data independently with the key and IV read back from the state, so the IV
    // stored there must still be the initial one after the finish. openssl pads to full blocks:
    // 9000 bytes become 9008.
    runChecked({"openssl", "enc", "-aes-128-cbc", "-K", toHex(Bytes(state.sessionKey, state.sessionKey + 16)), "-iv",
                toHex(Bytes(state.iv, state.iv + 16)), "-in", dir.file("plain").string(), "-out",
                dir.file("cipher").string()});
    const Bytes expected = readFileBytes(dir.file("cipher"));
    EXPECT_EQ(contents(out), expected);
    // The copy kept for the caller has to match the output from the first block to the last.
    EXPECT_EQ(contents(m.contentCopy), expected);
}

// ---- the encapsulated content of a stored message ----

struct Located {
    // The offsets start at -1, a value that no real position can have, so a field left unset is
    // easy to recognise.
    bool found = false;
    std::int64_t seqStart = -1;
    int eocCount = -1;
    std::int64_t contentStart = -1;
    std::int64_t contentLength = -1;
};

Located locate(const Bytes &message) {
    InputFile file(message);
    Located l;
    l.found = SMIMEctx::locateEncapsulatedContent(file, l.seqStart, l.eocCount, l.contentStart, l.contentLength);
    // Checked for matches and failures alike: the search must leave the stream at its start, so
    // that the caller can read the message from there.
    EXPECT_EQ(file.Tell(), 0);
    return l;
}

TEST(LocateEncapsulatedContent, OpensslDerAndStreamedBer) {
    Signer &s = signer();
    const Bytes content = pattern(5000);
    // With -nodetach openssl puts the content into the signature; without it there would be
    // nothing to locate.
    const std::vector<std::string> sign{"cms", "-sign", "-binary", "-nodetach", "-outform", "DER",
                                        "-signer", s.certPem.string(), "-inkey", s.keyPem.string()};
    const Bytes der = openssl(sign, content).out;
    std::vector<std::string> streamed = sign;
    // Makes openssl write BER with indefinite lengths in place of DER, from otherwise equal
    // arguments.
    streamed.push_back("-stream");
    const Bytes ber = openssl(streamed, content).out;
    ASSERT_FALSE(der.empty());
    ASSERT_FALSE(ber.empty());

    const Located d = locate(der);
    ASSERT_TRUE(d.found);
    // Definite lengths need no end-of-contents octets.
    EXPECT_EQ(d.eocCount, 0);
    EXPECT_EQ(der.at(static_cast<std::size_t>(d.seqStart)), 0x30);
    ASSERT_EQ(d.contentLength, 5000);
    EXPECT_EQ(Bytes(der.begin() + d.contentStart, der.begin() + d.contentStart + d.contentLength), content);

    // The streamed form: SEQUENCE, [0] and the chunked OCTET STRING are all indefinite.
    const Located b = locate(ber);
    ASSERT_TRUE(b.found);
    // The count is in bytes: three open indefinite levels, each closed by two zero bytes, make 6.
    EXPECT_EQ(b.eocCount, 6);
    EXPECT_EQ(ber.at(static_cast<std::size_t>(b.seqStart)), 0x30);
    EXPECT_EQ(ber.at(static_cast<std::size_t>(b.seqStart) + 1), 0x80);
    ASSERT_GT(b.contentLength, 0);
    // For chunked content the result describes the first chunk, so its length may be less than
    // 5000 and the comparison below uses just that much of the content.
    ASSERT_LE(b.contentLength, 5000);
    EXPECT_EQ(Bytes(ber.begin() + b.contentStart, ber.begin() + b.contentStart + b.contentLength),
              Bytes(content.begin(), content.begin() + b.contentLength));
}

TEST(LocateEncapsulatedContent, MalformedInputIsNoMatch) {
    // The complete object identifier, 11 bytes with tag and length. In the first row it sits at
    // offsets 2 to 12, followed by the [0] header at 13 and the string header at 15, so the
    // content starts at 17. The row with long-form lengths has one more byte before it and two
    // more after, which moves the start to 20.
    const std::string idData = "06092a864886f70d010701";
    const struct {
        const char *name;
        std::string hex;
        bool found;
        // In bytes: 4 when the SEQUENCE and [0] are indefinite, 6 when the string is chunked as
        // well.
        int eocCount;
        std::int64_t start, length;
    } rows[] = {
        {"definite", "3011" + idData + "a004" "0402abcd", true, 0, 17, 2},
        {"primitive in indefinite", "3080" + idData + "a080" "0402abcd00000000", true, 4, 17, 2},
        {"empty chunked", "3080" + idData + "a080" "2480000000000000", true, 6, 17, 0},
        {"long-form length", "3081" "12" + idData + "a0820004" "0402abcd", true, 0, 20, 2},
        {"no id-data", "3011060a2a864886f70d01070200a004" "0402abcd", false, 0, 0, 0},
        {"no sequence before", "0000" + idData + "a004" "0402abcd", false, 0, 0, 0},
        {"no [0]", "3011" + idData + "a104" "0402abcd", false, 0, 0, 0},
        {"definite [0] with a chunked string", "3011" + idData + "a004" "2402abcd", false, 0, 0, 0},
        {"chunked with a definite length", "3080" + idData + "a080" "2404" "0402abcd", false, 0, 0, 0},
        {"chunk indefinite", "3080" + idData + "a080" "24800480", false, 0, 0, 0},
        {"five length octets", "3011" + idData + "a004" "04850000000002abcd", false, 0, 0, 0},
        {"cut after the type", "3011" + idData, false, 0, 0, 0},
        {"cut in the length", "3011" + idData + "a08200", false, 0, 0, 0},
        {"not an octet string", "3011" + idData + "a004" "0c02abcd", false, 0, 0, 0},
        {"empty", "", false, 0, 0, 0},
    };
    for (const auto &row : rows) {
        const Located l = locate(orvalis::test::fromHex(row.hex));
        EXPECT_EQ(l.found, row.found) << row.name;
        // The positions are compared just for rows that should match; the zeros in the other rows
        // carry no meaning.
        if (!row.found || !l.found) continue;
        EXPECT_EQ(l.seqStart, 0) << row.name;
        EXPECT_EQ(l.eocCount, row.eocCount) << row.name;
        EXPECT_EQ(l.contentStart, row.start) << row.name;
        EXPECT_EQ(l.contentLength, row.length) << row.name;
    }
}

// ---- the message API ----

struct MsgCtxHandle {
    // Deletes the context on every way out, including an ASSERT that returns early, and skips a
    // handle whose creation failed. A handle must not be copied, since both copies would delete
    // the same object.
    ~MsgCtxHandle() {
        if (m) orvDeleteObject(m);
    }
    SMIMEctx *m = nullptr;
};

TEST(MessageApi, ArgumentsModesAndPermissions) {
    SigningContext c;
    // Declared after c, as the other handles are, so message contexts are destroyed while their
    // engine context still exists.
    MsgCtxHandle h;
    EXPECT_EQ(orvCreateMsgCtx(nullptr, &c.ctx), EORV_API_INV_PAR);
    EXPECT_EQ(orvCreateMsgCtx(&h.m, nullptr), EORV_API_INV_PAR);
    ASSERT_EQ(orvCreateMsgCtx(&h.m, &c.ctx), ORV_OK);
    const struct {
        int mode;
        int result;
    } modes[] = {
        {MSG_ENCAPS, EORV_API_INV_PAR},
        {MSG_ENCAPS | MSG_VER_SIGN, EORV_API_INV_PAR},
        {MSG_SIGN_SIG_ONLY | MSG_SIGN, EORV_INV_WRK_MODE},
        {MSG_SIGN_SIG_ONLY | MSG_SIGN_RAW, EORV_INV_WRK_MODE},
        {MSG_VER_SIG_ONLY | MSG_TIME_STAMP_REQ, EORV_INV_WRK_MODE},
        {MSG_VER_SIG_ONLY | MSG_SIGN_RAW, EORV_INV_WRK_MODE},
    };
    // All rows run on one handle, so a rejected mode must not change how the next one is judged.
    for (const auto &row : modes) EXPECT_EQ(orvProcessMsgInit(h.m, row.mode), row.result) << row.mode;
    MsgCtxHandle verify;
    ASSERT_EQ(orvCreateMsgCtx(&verify.m, &c.ctx), ORV_OK);
    // Initialised while all permissions are granted; this handle serves the step and finish checks
    // below.
    EXPECT_EQ(orvProcessMsgInit(verify.m, MSG_VER_SIG_ONLY), ORV_OK);

    // Signing needs the sign permission; decryption a prepared session key.
    c.ctx.keyUsage = 5;
    MsgCtxHandle sign;
    ASSERT_EQ(orvCreateMsgCtx(&sign.m, &c.ctx), ORV_OK);
    EXPECT_EQ(orvProcessMsgInit(sign.m, MSG_SIGN), EORV_KEYS_NOT_PRES);
    c.ctx.keyUsage = 0xF;
    MsgCtxHandle decrypt;
    ASSERT_EQ(orvCreateMsgCtx(&decrypt.m, &c.ctx), ORV_OK);
    // Nothing has prepared a session key on this new context, and the result differs from the
    // permission error above.
    EXPECT_EQ(orvProcessMsgInit(decrypt.m, MSG_DECRYPT), EORV_INV_WRK_MODE);
    c.ctx.keyUsage = 0;
    MemFile in, out;
    // Permissions are checked again at the step and the finish, so taking them away after a
    // successful init still stops the message.
    EXPECT_EQ(orvProcessMsgStep(verify.m, &in, &out), EORV_KEYS_NOT_PRES);
    EXPECT_EQ(orvProcessMsgFinish(verify.m, &out), EORV_KEYS_NOT_PRES);
    // Restored so that the errors below come from the arguments and not from missing permissions.
    c.ctx.keyUsage = 0xF;

    // A handle that is no message context, and null streams.
    SMIMEctx dead(false, &c.ctx.report);
    dead.orvCtx = &c.ctx;
    // Flipping one bit of the tag is enough for the handle to be refused. The object lives on the
    // stack and is therefore not passed to orvDeleteObject.
    dead.tag[0] ^= 1;
    EXPECT_EQ(orvProcessMsgInit(&dead, MSG_SIGN), EORV_API_INV_PAR);
    EXPECT_EQ(orvProcessMsgStep(&dead, &in, &out), EORV_API_INV_PAR);
    EXPECT_EQ(orvProcessMsgFinish(&dead, &out), EORV_API_INV_PAR);
    EXPECT_EQ(orvCreateMsgSignature(&dead, &out), EORV_API_INV_PAR);
    EXPECT_EQ(orvSetDigestAlgoFromMsgSignature(&dead, &in), EORV_API_INV_PAR);
    // The handle is valid here, so the null stream is what gets refused.
    EXPECT_EQ(orvProcessMsgStep(verify.m, nullptr, &out), EORV_API_INV_PAR);
    EXPECT_EQ(orvCreateMsgSignature(verify.m, nullptr), EORV_API_INV_PAR);
    EXPECT_EQ(orvSetDigestAlgoFromMsgSignature(verify.m, nullptr), EORV_API_INV_PAR);
    // A context whose engine context is gone.
    verify.m->orvCtx = nullptr;
    // Comes last because the handle cannot be used for further checks without its engine context.
    EXPECT_EQ(orvProcessMsgStep(verify.m, &in, &out), EORV_API_INV_PAR);
}

// A detached signature through the message API, the data fed in pieces of
// `piece` bytes (0: one step with the whole input).
Bytes apiSignature(SigningContext &c, int mode, const Bytes &data, std::size_t piece) {
    // Shows the full order of calls: create, init, one or more steps, finish, and then the
    // signature. Failures are recorded with EXPECT, and the caller sees a wrong or empty result.
    MsgCtxHandle h;
    EXPECT_EQ(orvCreateMsgCtx(&h.m, &c.ctx), ORV_OK);
    EXPECT_EQ(orvProcessMsgInit(h.m, mode), ORV_OK);
    // Takes whatever the steps and the finish write, so that the returned bytes come from
    // orvCreateMsgSignature alone.
    MemFile discard;
    if (piece == 0) {
        InputFile in(data);
        EXPECT_EQ(orvProcessMsgStep(h.m, &in, &discard), ORV_OK);
    } else {
        // The last piece may be shorter: 4097 bytes in pieces of 1000 make four full steps and one
        // of 97 bytes.
        for (std::size_t at = 0; at < data.size(); at += piece) {
            InputFile in(Bytes(data.begin() + at, data.begin() + std::min(data.size(), at + piece)));
            EXPECT_EQ(orvProcessMsgStep(h.m, &in, &discard), ORV_OK);
        }
    }
    EXPECT_EQ(orvProcessMsgFinish(h.m, &discard), ORV_OK);
    MemFile out;
    EXPECT_EQ(orvCreateMsgSignature(h.m, &out), ORV_OK);
    return contents(out);
}

// The signing time of every signature is the same second.
struct FixedClock {
    // Without a fixed clock two signatures made across a change of second would differ in their
    // signing time, and comparing them byte by byte would fail now and then. The destructor resets
    // the clock even when an assertion ends the test early, so later tests are not affected.
    FixedClock() { orvSetClock([] { return std::int64_t{1798761600}; }); }
    ~FixedClock() { orvSetClock(nullptr); }
};

TEST(MessageApi, ManyStepsEqualOneStep) {
    FixedClock clock;
    SigningContext c;
    for (std::size_t size : {1u, 4096u, 4097u}) {
        const Bytes data = pattern(size);
        const Bytes whole = apiSignature(c, MSG_SIGN, data, 0);
        ASSERT_FALSE(whole.empty());
        // For 4097 bytes, pieces of 4096 leave a second step with a single byte, and pieces of 1
        // make 4097 steps. The result must not depend on how the data was cut.
        for (std::size_t piece : {1u, 1000u, 4096u}) EXPECT_EQ(apiSignature(c, MSG_SIGN, data, piece), whole) << size;
        // The bare SignedData.
        EXPECT_EQ(whole.at(0), 0x30);
        // The length is definite, in contrast to the streamed messages of MessageContextOutput.
        EXPECT_NE(whole.at(1), 0x80);
    }
    // openssl expects the ContentInfo wrapper, so verification with it starts here and not in the
    // loop above.
    c.option(ORVOPT_CONTENT_INFO_OUTPUT, 1);
    for (std::size_t size : {1u, 4097u}) {
        const Bytes data = pattern(size);
        const Bytes whole = apiSignature(c, MSG_SIGN, data, 0);
        // 7 does not divide 4097, so the last of the 586 steps carries 2 bytes.
        EXPECT_EQ(apiSignature(c, MSG_SIGN, data, 7), whole);
        // The signature is detached, so the data has to be supplied separately; the attached one
        // below verifies without it.
        const Openssl v = verified(whole, "DER", &data);
        ASSERT_TRUE(v.ok) << size << v.err;
        EXPECT_EQ(v.out, data);
        // Encapsulated: the content travels in the signature.
        const Bytes attached = apiSignature(c, MSG_SIGN | MSG_ENCAPS, data, 1000);
        const Openssl a = verified(attached, "DER");
        ASSERT_TRUE(a.ok) << a.err;
        EXPECT_EQ(a.out, data);
    }
}

// The bare signature value of the content digest, as written by
// orvCreateMsgSignature, verifies with the signer's certificate.
TEST(MessageApi, BareSignatureIsWrittenAlone) {
    SigningContext c;
    const Bytes data = pattern(5000);
    const Bytes signature = apiSignature(c, MSG_SIGN_SIG_ONLY, data, 4096);
    // A 2048-bit RSA signature is 2048 / 8 = 256 bytes, so any wrapping structure would make it
    // longer.
    ASSERT_EQ(signature.size(), 256u);
    TempDir dir;
    writeFile(dir.file("data"), data);
    writeFile(dir.file("sig"), signature);
    // pkeyutl checks a signature over a finished digest, not over the data, so the raw SHA-256
    // value is computed first.
    runChecked({"openssl", "dgst", "-sha256", "-binary", "-out", dir.file("digest").string(), dir.file("data").string()});
    const orvalis::test::CommandResult r =
        runCommand({"openssl", "pkeyutl", "-verify", "-certin", "-inkey", signer().certPem.string(), "-in",
                    dir.file("digest").string(), "-sigfile", dir.file("sig").string(), "-pkeyopt", "digest:sha256"});
    EXPECT_TRUE(r.ok()) << r.out << r.err;
}

// Verification streams the data into both digest lists of the state.
TEST(MessageApi, VerificationDigestsTheStreamedData) {
    SigningContext c;
    const Bytes data = pattern(10000);
    TempDir dir;
    writeFile(dir.file("data"), data);
    MsgCtxHandle h;
    ASSERT_EQ(orvCreateMsgCtx(&h.m, &c.ctx), ORV_OK);
    ASSERT_EQ(orvProcessMsgInit(h.m, MSG_VER_SIGN), ORV_OK);
    MemFile discard;
    // 10000 bytes arrive as 4097, 4097 and 1806, so the digests have to continue correctly over
    // uneven steps.
    for (std::size_t at = 0; at < data.size(); at += 4097) {
        InputFile in(Bytes(data.begin() + static_cast<std::ptrdiff_t>(at),
                           data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), at + 4097))));
        ASSERT_EQ(orvProcessMsgStep(h.m, &in, &discard), ORV_OK);
    }
    ASSERT_EQ(orvProcessMsgFinish(h.m, &discard), ORV_OK);
    // The numbers are the library's digest identifiers, paired with the names that openssl uses; 1
    // and 3 are the two a new context starts with.
    for (const auto &[number, name] : {std::pair{1, "sha1"}, std::pair{3, "sha256"}}) {
        runChecked({"openssl", "dgst", std::string("-") + name, "-binary", "-out", dir.file("dgst").string(),
                    dir.file("data").string()});
        const Bytes expected = readFileBytes(dir.file("dgst"));
        EXPECT_EQ(finishedDigest(h.m->primaryMsgCtx()->digests, number), expected) << name;
        EXPECT_EQ(finishedDigest(h.m->primaryMsgCtx()->secondDigests(), number), expected) << name;
    }
}

// A timestamp token over `data` with a SHA-512 imprint from `openssl ts`,
// by an authority the signer certifies.
Bytes archiveToken(const Bytes &data) {
    Signer &s = signer();
    TempDir dir;
    const fs::path key = orvalis::test::opensslGenKey(dir.path(), "tsa", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
    // A timestamp signer needs the timeStamping extended key usage marked critical, or openssl ts
    // refuses the certificate.
    const orvalis::test::OpensslCert tsa = orvalis::test::opensslIssued(
        dir.path(), "tsa", key, "Orvalis TSA", "7", s.cert, "extendedKeyUsage = critical,timeStamping");
    writeFile(dir.file("data"), data);
    writeFile(dir.file("serial"), std::string("01\n"));
    // The digests entry lets the authority accept a SHA-512 imprint, while the token itself is
    // signed with SHA-256. SHA-512 therefore appears in the imprint and not in the signer's
    // digest, which is what the test wants to see picked up.
    writeFile(dir.file("ts.cnf"), "[tsa]\ndefault_tsa = t\n[t]\nserial = " + dir.file("serial").string() +
                                      "\nsigner_cert = " + tsa.certPem.string() + "\nsigner_key = " + key.string() +
                                      "\nsigner_digest = sha256\ndefault_policy = 1.2.3.4.1\ndigests = sha512\n"
                                      "ess_cert_id_alg = sha256\n");
    runChecked({"openssl", "ts", "-query", "-data", dir.file("data").string(), "-sha512", "-cert", "-out",
                dir.file("query").string()});
    // With -token_out openssl writes the bare token, which is what the attribute holds, and not
    // the response around it.
    runChecked({"openssl", "ts", "-reply", "-config", dir.file("ts.cnf").string(), "-queryfile",
                dir.file("query").string(), "-token_out", "-out", dir.file("token").string()});
    return readFileBytes(dir.file("token"));
}

// `signature` with an unsigned attribute of `type` holding `values` copies
// of `value` added to its first signer.
Bytes withUnsignedAttribute(const Bytes &signature, const ASNobjectId &type, const Bytes &value, int values) {
    ContentInfo<SignedData> info;
    // The return value is the number of bytes read, so comparing it with the size also rules out
    // trailing data.
    EXPECT_EQ(info.readFrom(signature, 0), static_cast<int>(signature.size()));
    SignerInfo *signerInfo = info.content.inner.signerInfos.GetHead();
    auto attribute = std::make_unique<Attribute>();
    attribute->attrType = type;
    // Two copies are enough to break the expectation of a single value, although each is a valid
    // token.
    for (int i = 0; i < values; ++i) {
        ASNany any;
        EXPECT_GT(any.readFrom(value, 0), 0);
        EXPECT_TRUE(attribute->addValue(any));
    }
    // release() hands the attribute over to the list, so it must not be used or deleted here
    // afterwards.
    EXPECT_EQ(signerInfo->unsignedAttrs.addItem(attribute.release()), 1);
    // Presence is a flag of its own beside the list, so it is set together with the new item.
    // Unsigned attributes are not covered by the signature, which stays valid.
    signerInfo->unsignedAttrsPresent = true;
    Bytes out;
    EXPECT_GT(info.encode(out), 0);
    return out;
}

TEST(MessageApi, DigestAlgorithmsOfAnExistingSignature) {
    SigningContext c;
    Signer &s = signer();
    const Bytes data = pattern(64);
    const Bytes der = openssl({"cms", "-sign", "-binary", "-outform", "DER", "-md", "sha512", "-signer",
                               s.certPem.string(), "-inkey", s.keyPem.string()},
                              data)
                          .out;
    ASSERT_FALSE(der.empty());
    // The same signature as Base64 text, to show that both forms of input are accepted.
    const std::string base64 = runChecked({"openssl", "base64", "-e"},
                                          std::string_view(reinterpret_cast<const char *>(der.data()), der.size()));
    for (const Bytes &signature : {der, Bytes(base64.begin(), base64.end())}) {
        MsgCtxHandle h;
        ASSERT_EQ(orvCreateMsgCtx(&h.m, &c.ctx), ORV_OK);
        EXPECT_EQ(h.m->primaryMsgCtx()->digests.algorithms(), (std::vector<std::int32_t>{1, 3}));
        InputFile in(signature);
        EXPECT_EQ(orvSetDigestAlgoFromMsgSignature(h.m, &in), ORV_OK);
        // The algorithm of the signature, 5 for SHA-512, joins the existing ones and does not
        // replace them.
        EXPECT_EQ(h.m->primaryMsgCtx()->digests.algorithms(), (std::vector<std::int32_t>{1, 3, 5}));
    }
    // An archive timestamp whose imprint is SHA-512 on a SHA-256 signature;
    // an attribute of two values is not read.
    const Bytes sha256 = openssl({"cms", "-sign", "-binary", "-outform", "DER", "-md", "sha256", "-signer",
                                  s.certPem.string(), "-inkey", s.keyPem.string()},
                                 data)
                             .out;
    const Bytes token = archiveToken(data);
    // SHA-256 is already in the list, so 5 can only come from the token: it appears with one value
    // and is missing with two.
    for (const auto &[values, expected] :
         {std::pair{1, std::vector<std::int32_t>{1, 3, 5}}, std::pair{2, std::vector<std::int32_t>{1, 3}}}) {
        const Bytes archived = withUnsignedAttribute(sha256, oids::id_aa_ets_archiveTimestampV2, token, values);
        MsgCtxHandle h;
        ASSERT_EQ(orvCreateMsgCtx(&h.m, &c.ctx), ORV_OK);
        InputFile in(archived);
        EXPECT_EQ(orvSetDigestAlgoFromMsgSignature(h.m, &in), ORV_OK);
        EXPECT_EQ(h.m->primaryMsgCtx()->digests.algorithms(), expected) << values;
    }

    MsgCtxHandle h;
    ASSERT_EQ(orvCreateMsgCtx(&h.m, &c.ctx), ORV_OK);
    // Six letters that are neither CMS nor a Base64 form of it must give an error and not an
    // unchanged success.
    InputFile junk(Bytes{'n', 'o', ' ', 'c', 'm', 's'});
    EXPECT_EQ(orvSetDigestAlgoFromMsgSignature(h.m, &junk), EORV_INV_ORV_MSG);

    // A SHA-1 context lists SHA-1 once.
    c.ctx.cfgManager.setHashAlgo(1, true, false);
    MsgCtxHandle sha1;
    ASSERT_EQ(orvCreateMsgCtx(&sha1.m, &c.ctx), ORV_OK);
    EXPECT_EQ(sha1.m->primaryMsgCtx()->digests.algorithms(), (std::vector<std::int32_t>{1}));
}

}  // namespace
