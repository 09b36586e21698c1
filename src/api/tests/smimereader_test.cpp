// The S/MIME reader on a real message context: openssl-made signed
// (opaque, clear, folded headers) and encrypted messages read in many
// chunkings with the content digest equal to `openssl dgst`, the
// decrypt-only option, the nesting limit, probeSmime's kinds, and a
// signature added to S/MIME messages (micalg extended) that openssl accepts.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "libutils/src/memfile.h"
#include "libx509/certificate.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/engine/tests/msg_fixture.h"
#include "src/messages/mimeheader.h"
#include "src/messages/smimectx.h"
#include "src/messages/smimemessagereader.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/random_data.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using namespace orvalis::test;
namespace fs = std::filesystem;

namespace {

// The id under which `decode` looks up the message digest; the tests compare what it finds with
// `sha256`.
constexpr int kSha256 = 3;

std::string str(const Bytes &bytes) { return std::string(bytes.begin(), bytes.end()); }

// A MIME entity of about `size` bytes: its header and its body.
struct Entity {
    std::string header = "Content-Type: text/plain; charset=utf-8\r\n\r\n";
    std::string body;
    // What gets signed and digested. Decoded output is compared with `body` alone, because the
    // reader consumes the entity's header while the signature covers it too.
    std::string whole() const { return header + body; }
};

// Whole numbered lines are added until `size` is reached, so the body runs slightly over. For 100,
// six lines of 18 bytes give 108, and the closing word makes 114.
Entity entity(std::size_t size) {
    Entity e;
    // The literal is split after \x9b because a hex escape takes every hex digit that follows, and
    // the "c" of "ci" is one.
    for (std::size_t i = 0; e.body.size() < size; ++i) e.body += "Wiersz " + std::to_string(i) + " tre\xc5\x9b" "ci\r\n";
    // The body ends without a line end, so the CR LF that precedes a multipart delimiter cannot be
    // mistaken for a part of the content: one dropped or added byte changes both output and
    // digest.
    e.body += "koniec";
    return e;
}

// The openssl peer that signs and the key pair of the engine (signing and decryption).
class Peers {
public:
    // Created on the first call and shared by all tests of the process, so the two RSA keys are
    // generated once. The directory is shared as well: files are told apart by the `name` passed
    // to the methods, and reusing a name overwrites the earlier files.
    static Peers &get() {
        static Peers peers;
        return peers;
    }
    fs::path file(const std::string &name) const { return dir.file(name); }

    // `openssl <tool> -sign` of `content` in S/MIME with CR LF line ends.
    std::string sign(const std::string &name, const std::string &content, const std::vector<std::string> &options,
                     const std::string &tool = "smime") const {
        writeFile(file(name + ".in"), content);
        std::vector<std::string> argv{"openssl", tool, "-sign", "-binary", "-crlfeol",
                                      "-in", file(name + ".in").string(), "-signer", theirs.certPem.string(),
                                      "-inkey", theirs.keyPem.string(), "-out", file(name + ".eml").string()};
        argv.insert(argv.end(), options.begin(), options.end());
        runChecked(argv);
        return str(readFileBytes(file(name + ".eml")));
    }
    // `openssl <tool> -encrypt` of `content` for the engine's certificate.
    std::string encrypt(const std::string &name, const std::string &content, const std::string &tool = "smime") const {
        // `content` is encrypted as it stands with its own header, so passing the result of `sign`
        // gives a signed message nested in an encrypted one.
        writeFile(file(name + ".in"), content);
        runChecked({"openssl", tool, "-encrypt", "-aes256", "-binary", "-crlfeol", "-in", file(name + ".in").string(),
                    "-out", file(name + ".eml").string(), ours.certPem.string()});
        return str(readFileBytes(file(name + ".eml")));
    }
    // `openssl smime -verify` of every signer (no path check): the content, or "" when it refuses.
    std::string verify(const std::string &name, const std::string &message) const {
        writeFile(file(name + ".eml"), message);
        const CommandResult r = runCommand({"openssl", "smime", "-verify", "-noverify", "-binary", "-in",
                                            file(name + ".eml").string(), "-out", file(name + ".out").string()});
        return r.ok() ? str(readFileBytes(file(name + ".out"))) : std::string();
    }
    // The number of SignerInfos in the message's PKCS#7 structure.
    int signerCount(const std::string &name, const std::string &message) const {
        // Writes the message itself, so it does not depend on an earlier `verify`, and the two can
        // share a `name`. The structure has to be signed data, as the script reads its
        // signer_infos.
        writeFile(file(name + ".eml"), message);
        runChecked({"openssl", "smime", "-pk7out", "-in", file(name + ".eml").string(), "-out",
                    file(name + ".p7").string()});
        // stoi stops at the first character that is not a digit, so the newline added by print
        // does no harm.
        return std::stoi(runChecked({"/usr/bin/python3", "-c",
                                     "import sys\nfrom asn1crypto import cms, pem\n"
                                     "_, _, der = pem.unarmor(open(sys.argv[1], 'rb').read())\n"
                                     "print(len(cms.ContentInfo.load(der)['content']['signer_infos']))",
                                     file(name + ".p7").string()}));
    }

    TempDir dir;
    OpensslCert theirs, ours;
    Bytes ourKeyDer;

private:
    // Fills the members that `Engine` and the openssl calls read later. The peer's pair signs the
    // incoming messages; our pair receives the encrypted ones and makes the added signatures.
    Peers() {
        // A distinct issuer, so that each signer names its own certificate.
        theirs = opensslSelfSigned(dir.path(), "theirs",
                                   opensslGenKey(dir.path(), "theirs", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"}),
                                   {"-subj", "/CN=Peer signer"});
        ours = opensslSelfSigned(dir.path(), "ours",
                                 opensslGenKey(dir.path(), "ours", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"}), {});
        // The engine is handed its key as DER, while the openssl commands use the PEM file, so
        // `ours` has to exist before this conversion.
        ourKeyDer = opensslPrivateKeyDer(ours.keyPem, "rsa", file("ours.der"));
    }
};

// With -binary the result is the 32 raw bytes, not hex text, which is the form `Decoded::digest`
// is compared in.
std::string sha256(const std::string &data) { return runChecked({"openssl", "dgst", "-sha256", "-binary"}, data); }

// An engine context whose key file holds our key and certificate for signing and decryption.
struct Engine {
    // One RSA pair serves both purposes, so the flags mark it as present for signing and for
    // decryption. RefusalsOfTheReader clears one of them to take the decryption certificate away.
    Engine() {
        bindKeyFileContext(ctx);
        const Peers &peers = Peers::get();
        KeyManager &km = ctx.keyManager;
        holdRsaSigningKey(km, engineCertificate(peers.ours.der), peers.ourKeyDer);
        km.flags |= KeyManager::FLAG_SIGN_KEY | KeyManager::FLAG_SIGN_CERT | KeyManager::FLAG_DECRYPT_KEY |
                    KeyManager::FLAG_DECRYPT_CERT | KeyManager::FLAG_CONFIGURATION;
    }
    // A context on an S/MIME message, as the unprotect and update operations make it.
    std::unique_ptr<SMIMEctx> message(bool decryptOnly = false) {
        auto m = std::make_unique<SMIMEctx>(decryptOnly, &ctx.report);
        m->orvCtx = &ctx;
        m->cmsMode = true;
        m->rawCms = false;
        return m;
    }
    ORVctx ctx;
};

struct Decoded {
    // `decodeInit` overwrites the -1, and the first code other than 0 ends the decoding and stays
    // here.
    int result = -1;  // the first failure, or 0
    std::string output;
    std::string digest;  // SHA-256 of the verifying stage
    // Bits read from the context after decoding: MSG_VER_SIGN, MSG_DECRYPT, or both for a signed
    // message inside an encrypted one.
    int mode = 0;
};

// Returns ascending offsets from 0 to `length`; chunk i lies between offsets i and i + 1. cuts(10,
// 4) gives 0, 4, 8, 10, which is three chunks. A length of 0 gives the single offset 0 and no
// chunk. `size` must be above 0, or the last offset would not advance and the loop would not end.
std::vector<std::size_t> cuts(std::size_t length, std::size_t size) {
    // Braces make a vector with the one element 0; with parentheses it would be empty and back()
    // undefined.
    std::vector<std::size_t> bounds{0};
    while (bounds.back() < length) bounds.push_back(std::min(length, bounds.back() + size));
    return bounds;
}

// Decodes `message` with one decodeStep per chunk of `bounds`.
Decoded decode(Engine &engine, const std::string &message, const std::vector<std::size_t> &bounds,
               bool decryptOnly = false, int readerCounter = 1) {
    auto m = engine.message(decryptOnly);
    m->readerCounter = readerCounter;
    Decoded d;
    MemFile out;
    d.result = m->decodeInit(0);
    for (std::size_t i = 0; d.result == 0 && i + 1 < bounds.size(); ++i) {
        // The chunk and its MemFile last for a single step, so whatever the reader needs from
        // earlier input it must have kept itself.
        std::string chunk = message.substr(bounds[i], bounds[i + 1] - bounds[i]);
        MemFile in(chunk.data(), static_cast<std::int32_t>(chunk.size()), false);
        d.result = m->decodeStep(&in, &out);
    }
    if (d.result == 0) d.result = m->decodeFinish(&out);
    d.output = str(contents(out));
    d.mode = m->mode;
    // The digest belongs to the second stage and is closed here, once decoding is over. If that
    // stage computed no SHA-256, as for a message that is just encrypted, `digest` stays empty.
    if (MessageDigestCtx *digest = m->stage2.msgCtx.digests.find(kSha256)) {
        digest->finish();
        EXPECT_TRUE(digest->result(d.digest));
    }
    return d;
}

// Gives the ways to cut one message: each block size with its neighbours one byte below and above,
// so that an error by one at a buffer edge shows, then the whole message as one chunk and two
// random splits. Without single bytes that makes 9 + 1 + 2 = 12 chunkings.
std::vector<std::vector<std::size_t>> chunkings(std::size_t length, bool withSingleBytes) {
    std::vector<std::vector<std::size_t>> all;
    if (withSingleBytes) all.push_back(cuts(length, 1));
    for (std::size_t size : {4095, 4096, 4097, 6143, 6144, 6145, 65535, 65536, 65537}) all.push_back(cuts(length, size));
    all.push_back({0, length});
    TestRandom rng;
    // Both splits come from the same generator, so the second continues its sequence instead of
    // repeating the first.
    for (int i = 0; i < 2; ++i) all.push_back(rng.splitPoints(length, 300));
    return all;
}

// Folds every parameter of the outer header's Content-Type onto its own line.
std::string foldHeader(const std::string &message) {
    const std::size_t end = message.find("\r\n\r\n");
    std::string header = message.substr(0, end);
    // The search resumes at the replaced position. The inserted text contains no "; ", so every
    // round leaves one fewer and the loop ends.
    for (std::size_t at = header.find("; "); at != std::string::npos; at = header.find("; ", at))
        header.replace(at, 2, ";\r\n\t");
    return header + message.substr(end);
}

// The message without the Content-Disposition line of its outer header.
std::string withoutDisposition(const std::string &message) {
    const std::size_t at = message.find("Content-Disposition:");
    // A match after the first empty line belongs to an inner part, so the message is returned
    // unchanged.
    if (at == std::string::npos || at > message.find("\r\n\r\n")) return message;
    return message.substr(0, at) + message.substr(message.find("\r\n", at) + 2);
}

// Five forms of the same content must give the same digest, body and mode whatever the chunking.
// At 150000 bytes the content spans several chunks even at the largest fixed size.
TEST(SmimeReader, OpensslSignedMessagesDigestedInEveryChunking) {
    Peers &peers = Peers::get();
    const Entity content = entity(150000);
    const std::string digest = sha256(content.whole());
    const std::string clear = peers.sign("clear", content.whole(), {"-md", "sha256"});
    const struct {
        const char *name;
        std::string message;
    } rows[] = {
        {"opaque", peers.sign("opaque", content.whole(), {"-nodetach", "-md", "sha256"})},
        {"opaque cms", peers.sign("opaque-cms", content.whole(), {"-nodetach", "-md", "sha256"}, "cms")},
        {"clear", clear},
        {"clear cms", peers.sign("clear-cms", content.whole(), {"-md", "sha256"}, "cms")},
        {"clear, folded header", foldHeader(clear)},
    };
    Engine engine;
    for (const auto &row : rows) {
        // Confirms that openssl produced a message with a MIME header before the decodings start.
        ASSERT_NE(row.message.find("Content-Type"), std::string::npos);
        for (const auto &bounds : chunkings(row.message.size(), false)) {
            const Decoded d = decode(engine, row.message, bounds);
            ASSERT_EQ(d.result, 0) << row.name << ", " << bounds.size() << " chunks";
            EXPECT_EQ(d.digest, digest) << row.name << ", " << bounds.size() << " chunks";
            EXPECT_EQ(d.output, content.body) << row.name << ", " << bounds.size() << " chunks";
            EXPECT_EQ(d.mode, MSG_VER_SIGN) << row.name;
        }
    }
    // Byte by byte on a smaller message.
    const Entity small = entity(3000);
    for (const std::string &message : {peers.sign("small-clear", small.whole(), {"-md", "sha256"}),
                                       peers.sign("small-opaque", small.whole(), {"-nodetach", "-md", "sha256"})}) {
        // A cut after every byte means that each CR LF, header name and delimiter reaches the
        // reader in pieces.
        const Decoded d = decode(engine, message, cuts(message.size(), 1));
        ASSERT_EQ(d.result, 0);
        EXPECT_EQ(d.digest, sha256(small.whole()));
        EXPECT_EQ(d.output, small.body);
    }
}

// Covers encryption alone, encryption around both signed forms, a reduced outer header and the
// decrypt-only option. In the nested cases the decrypted text is itself an S/MIME message that has
// to be read in turn.
TEST(SmimeReader, EncryptedMessagesDecryptedAndInnerSignaturesDigested) {
    Peers &peers = Peers::get();
    Engine engine;
    const Entity content = entity(70000);
    const std::string signedClear = peers.sign("inner-clear", content.whole(), {"-md", "sha256"});
    const std::string signedOpaque = peers.sign("inner-opaque", content.whole(), {"-nodetach", "-md", "sha256"});
    const std::string plain = peers.encrypt("enc-plain", content.whole(), "cms");
    const std::string aroundClear = peers.encrypt("enc-clear", signedClear);
    const std::string aroundOpaque = peers.encrypt("enc-opaque", signedOpaque);
    for (const auto &bounds : chunkings(plain.size(), false)) {
        const Decoded d = decode(engine, plain, bounds);
        ASSERT_EQ(d.result, 0) << bounds.size();
        EXPECT_EQ(d.output, content.body) << bounds.size();
        // No signature was found, so the verify bit must stay clear.
        EXPECT_EQ(d.mode, MSG_DECRYPT);
    }
    // The clear-signed message inside is digested while the primary stage decrypts.
    for (const std::string *message : {&aroundClear, &aroundOpaque}) {
        for (const auto &bounds : chunkings(message->size(), false)) {
            const Decoded d = decode(engine, *message, bounds);
            ASSERT_EQ(d.result, 0) << bounds.size();
            EXPECT_EQ(d.output, content.body) << bounds.size();
            EXPECT_EQ(d.digest, sha256(content.whole())) << bounds.size();
            // Both layers leave their bit in the same context.
            EXPECT_EQ(d.mode, MSG_DECRYPT | MSG_VER_SIGN);
        }
    }
    // Without a Content-Disposition the pkcs7-mime body is decrypted and verified all the same.
    for (const std::string *message : {&plain, &aroundOpaque}) {
        const std::string undisposed = withoutDisposition(*message);
        // Proves that the line was really removed; otherwise the decoding below would repeat the
        // ordinary case.
        ASSERT_NE(undisposed, *message);
        const Decoded d = decode(engine, undisposed, {0, undisposed.size()});
        ASSERT_EQ(d.result, 0);
        // With the comparison inside EXPECT_TRUE, a failure does not print two strings of 70000
        // bytes.
        EXPECT_TRUE(d.output == content.body);
    }
    // Decrypt only: the inner signed message is written out as it stands.
    const Decoded only = decode(engine, aroundClear, {0, aroundClear.size()}, true);
    ASSERT_EQ(only.result, 0);
    // Here the output includes the inner headers, delimiters and signature, unlike the cases
    // above, where just the body comes out.
    EXPECT_EQ(only.output, signedClear);
}

// Each block makes its own `Engine`, so a report text or a cleared flag does not carry over to the
// next one.
TEST(SmimeReader, RefusalsOfTheReader) {
    Peers &peers = Peers::get();
    const Entity content = entity(500);
    const std::string signedOpaque = peers.sign("refuse-opaque", content.whole(), {"-nodetach", "-md", "sha256"});
    {
        Engine engine;
        const Decoded d = decode(engine, signedOpaque, {0, signedOpaque.size()}, true);
        EXPECT_EQ(d.result, EORV_INV_WRK_MODE);
        EXPECT_NE(reportText(engine.ctx).find("Aktywna jest opcja 'TYLKO DESZYFRUJ' podczas gdy wiadomość nie jest zaszyfrowana"),
                  std::string::npos);
    }
    {
        // The context made two nested readers already.
        Engine engine;
        // The two calls pin the limit from both sides: a counter of 3 is refused and 2 still
        // decodes. The counter belongs to the message context, so the first refusal does not
        // affect the second call.
        EXPECT_EQ(decode(engine, signedOpaque, {0, signedOpaque.size()}, false, 3).result, EORV_INV_ORV_MSG);
        EXPECT_EQ(decode(engine, signedOpaque, {0, signedOpaque.size()}, false, 2).result, 0);
    }
    {
        // Without the decryption key and its certificate nothing is decrypted.
        Engine engine;
        // The key's flag stays set, so this shows that the key without its certificate is not
        // enough.
        engine.ctx.keyManager.flags &= ~KeyManager::FLAG_DECRYPT_CERT;
        const std::string encrypted = peers.encrypt("refuse-enc", content.whole());
        EXPECT_EQ(decode(engine, encrypted, {0, encrypted.size()}).result, EORV_EKEYS_NOT_PRES);
    }
    {
        Engine engine;
        // A well-formed header, but of a type that the reader does not take.
        const std::string header = "Content-Type: image/png\r\n\r\nxx";
        EXPECT_EQ(decode(engine, header, {0, header.size()}).result, EORV_INV_ORV_MSG);
        // A quoted-printable signature part.
        const std::string clear = peers.sign("refuse-qp", content.whole(), {"-md", "sha256"});
        std::string qp = clear;
        // The last match is the header of the signature part, which comes after the content.
        const std::size_t at = qp.rfind("Content-Transfer-Encoding: base64");
        ASSERT_NE(at, std::string::npos);
        // 33 is the length of the replaced text. The declared encoding alone changes; the base64
        // data below it stays.
        qp.replace(at, 33, "Content-Transfer-Encoding: quoted-printable");
        EXPECT_EQ(decode(engine, qp, {0, qp.size()}).result, EORV_INV_ORV_MSG);
    }
}

TEST(SmimeReader, ProbeKinds) {
    Peers &peers = Peers::get();
    const Entity content = entity(100);
    const struct {
        const char *name;
        std::string message;
        // What `probeSmime` returns; `kind` is compared just for the rows where this is true.
        bool expected;
        // In these rows 1 stands for an encrypted message and also for pkcs7-mime without
        // smime-type, 2 for either signed form, and 0 for text, even when its header has not ended
        // yet. The -1 of the refused rows is not compared.
        int kind;
    } rows[] = {
        {"enveloped", peers.encrypt("probe-enc", content.whole()), true, 1},
        {"opaque signed", peers.sign("probe-opaque", content.whole(), {"-nodetach"}), true, 2},
        {"clear signed", peers.sign("probe-clear", content.whole(), {}), true, 2},
        {"pkcs7-mime without smime-type", "Content-Type: application/pkcs7-mime\r\n\r\nMIIB", true, 1},
        {"text", content.whole(), true, 0},
        {"header still open", "Content-Type: text/plain\r\nX-Long: 1\r\n", true, 0},
        {"octet-stream", "Content-Type: application/octet-stream\r\n\r\nx", false, -1},
        {"multipart/mixed", "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b", false, -1},
        {"no Content-Type", "Subject: x\r\n\r\nx", false, -1},
        {"bare LF", "Content-Type: text/plain\n\n", false, -1},
        {"DER", std::string("\x30\x80\x06\x09", 4), false, -1},
    };
    for (const auto &row : rows) {
        // The rows are const, so the copy gives MemFile a writable buffer.
        std::string data = row.message;
        MemFile in(data.data(), static_cast<std::int32_t>(data.size()), false);
        int kind = -1;
        EXPECT_EQ(probeSmime(&in, kind), row.expected) << row.name;
        if (row.expected) {
            EXPECT_EQ(kind, row.kind) << row.name;
        }
        // The position must be back at 0 after acceptance and refusal alike, so that a caller can
        // read the message from its start.
        EXPECT_EQ(in.Tell(), 0) << row.name;
    }
    std::string text = content.whole();
    MemFile moved(text.data(), static_cast<std::int32_t>(text.size()), false);
    // The same content is accepted at position 0 in the "text" row, so the offset of 1 is what
    // makes the probe refuse.
    moved.Seek(1);
    int kind = -1;
    EXPECT_FALSE(probeSmime(&moved, kind));
}

struct Added {
    // -1 marks a call that was not made: `step` runs after a successful `init`, and `finish` after
    // a successful `step`. A `finish` of 0 therefore proves that all three succeeded.
    int init = -1, step = -1, finish = -1;
    std::string output;
};

// A signature added to the S/MIME `message`, read in blocks of 4096.
Added addSignature(Engine &engine, const std::string &message) {
    auto m = engine.message();
    Added a;
    std::string copy = message;
    MemFile in(copy.data(), static_cast<std::int32_t>(copy.size()), false);
    MemFile out;
    a.init = m->updateInit(MSG_SIGN, &out);
    if (a.init == 0) a.step = m->updateStep(&in, &out);
    if (a.step == 0) a.finish = m->updateFinish(&out);
    a.output = str(contents(out));
    return a;
}

std::string boundaryOf(const std::string &message) {
    std::string copy = message;
    MemFile in(copy.data(), static_cast<std::int32_t>(copy.size()), false);
    std::string value;
    // The value comes without the quotes that surround it in the header.
    EXPECT_TRUE(getHeaderParameter(&in, "boundary", value));
    return value;
}

std::string micalgOf(const std::string &message) {
    std::string copy = message;
    MemFile in(copy.data(), static_cast<std::int32_t>(copy.size()), false);
    std::string value;
    EXPECT_TRUE(getHeaderParameter(&in, "micalg", value));
    return value;
}

TEST(SmimeReader, SignatureAddedToOpensslMessages) {
    Peers &peers = Peers::get();
    Engine engine;
    const Entity content = entity(20000);
    // Clear-signed with SHA-1: micalg names SHA-256 first, then SHA-1.
    const std::string clear = peers.sign("add-clear", content.whole(), {"-md", "sha1"});
    ASSERT_EQ(micalgOf(clear), "sha1");
    const Added once = addSignature(engine, clear);
    ASSERT_EQ(once.init, 0);
    ASSERT_EQ(once.step, 0);
    ASSERT_EQ(once.finish, 0);
    EXPECT_EQ(micalgOf(once.output), "sha256,sha1");
    // The name differs from "add-clear", so the peer's original file is not overwritten.
    EXPECT_EQ(peers.verify("add-clear-1", once.output), content.whole());
    EXPECT_EQ(peers.signerCount("add-clear-1", once.output), 2);
    // The header with the extended micalg, an empty line, the first delimiter,
    // the signed content unchanged, a delimiter, the signature part's header,
    // the new signature and the close delimiter.
    const std::string boundary = boundaryOf(clear);
    const std::string delimiter = "--" + boundary;
    // The 4 takes in the empty line, so `header` below ends with it.
    const std::size_t clearHeaderEnd = clear.find("\r\n\r\n") + 4;
    std::string header = clear.substr(0, clearHeaderEnd);
    // 13 is the length of the quoted parameter. The replacement makes the header longer, which is
    // harmless as `header` is a copy.
    header.replace(header.find("micalg=\"sha1\""), 13, "micalg=\"sha256,sha1\"");
    // The search starts at the content, so it skips the first delimiter and finds the one before
    // the signature part. Adding the delimiter's length and 2 for CR LF leads to the first byte of
    // that part's header.
    const std::size_t partAt = clear.find(delimiter + "\r\n", clear.find(content.whole())) + delimiter.size() + 2;
    const std::string partHeader = clear.substr(partAt, clear.find("\r\n\r\n", partAt) + 4 - partAt);
    // Just one CR LF is expected between the header and the first delimiter, so text that `clear`
    // has there is not carried over. The CR LF after the content belongs to the delimiter and is
    // not signed.
    const std::string expectedHead =
        header + "\r\n" + delimiter + "\r\n" + content.whole() + "\r\n" + delimiter + "\r\n" + partHeader;
    EXPECT_TRUE(once.output.compare(0, expectedHead.size(), expectedHead) == 0);
    const std::string close = "\r\n" + delimiter + "--\r\n";
    // Keeps the subtraction below from wrapping around, and shows that something stands between
    // the part header and the close delimiter.
    ASSERT_GT(once.output.size(), expectedHead.size() + close.size());
    EXPECT_EQ(once.output.substr(once.output.size() - close.size()), close);
    // A second SHA-256 signature leaves micalg as it was.
    const Added twice = addSignature(engine, once.output);
    ASSERT_EQ(twice.finish, 0);
    EXPECT_EQ(micalgOf(twice.output), "sha256,sha1");
    EXPECT_EQ(peers.verify("add-clear-2", twice.output), content.whole());
    // One signature of the peer and two made with the same engine key: a repeated signer is added
    // again, not merged.
    EXPECT_EQ(peers.signerCount("add-clear-2", twice.output), 3);

    // Opaque signed data: the signer joins the encapsulated message.
    const std::string opaque = peers.sign("add-opaque", content.whole(), {"-nodetach", "-md", "sha256"});
    const Added added = addSignature(engine, opaque);
    ASSERT_EQ(added.finish, 0);
    EXPECT_EQ(peers.verify("add-opaque-1", added.output), content.whole());
    EXPECT_EQ(peers.signerCount("add-opaque-1", added.output), 2);

    // Only signed messages take a signature.
    const std::string encrypted = peers.encrypt("add-enc", content.whole());
    // An error in `step` implies that `init` returned 0: the refusal comes when the input is read.
    EXPECT_EQ(addSignature(engine, encrypted).step, EORV_INV_ORV_MSG);
}

}  // namespace
