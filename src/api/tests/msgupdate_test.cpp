// Updating and decoding stored messages: openssl-made signatures read back
// and extended, the encapsulated content info traced as python3-asn1crypto
// cuts it out.

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "libutils/src/b64file.h"
#include "libutils/src/memfile.h"
#include "libx509/certificate.h"
#include "src/api/apiint.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/engine/tests/msg_fixture.h"
#include "src/engine/tests/tsa_peers.h"
#include "src/messages/econtenttrace.h"
#include "src/messages/smimectx.h"
#include "src/messages/timestamptokenlist.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using namespace orvalis::test;
namespace fs = std::filesystem;

namespace {

// Algorithm index handed to finishedDigest. Its results are compared with digest("SHA256", ...),
// so both must name the same algorithm.
constexpr int kSha256 = 3;

// The same length gives the same bytes in each test. i * 13 alone repeats every 256 bytes, so i /
// 251 is added to make equal offsets in neighbouring blocks differ: a byte 4096 places further on
// is larger by 16 or 17 (modulo 256), so a lost, doubled or swapped 4096-byte block shows up in a
// comparison. For example, byte 251 is 3263 + 1 = 3264, stored as 192.
Bytes pattern(std::size_t length) {
    Bytes data(length);
    for (std::size_t i = 0; i < length; ++i) data[i] = static_cast<std::uint8_t>(i * 13 + i / 251);
    return data;
}

// The write leaves the position behind the data, so the seek back is what lets the next reader
// start at the first byte. Empty data skips the write and leaves the file as it was. The returned
// reference is the caller's own file.
MemFile &load(MemFile &file, const Bytes &data) {
    if (!data.empty()) file.Write(static_cast<std::int32_t>(data.size()), data.data());
    file.Seek(0);
    return file;
}

// The encoding of the encapsulated content info as it stands in the message
// (indefinite lengths kept), cut out by python3-asn1crypto.
Bytes encapContentInfo(const fs::path &message) {
    // Header, contents and trailer are joined as they were read, without encoding the value again.
    // For an indefinite length the trailer is the two end-of-contents octets; leaving it out would
    // make the digests and comparisons built on these bytes fail. The octets travel as hex because
    // the command's output is handled as text.
    const std::string hex = runChecked(
        {"/usr/bin/python3", "-c",
         "import sys\nfrom asn1crypto import cms\nci = cms.ContentInfo.load(open(sys.argv[1], 'rb').read())\n"
         "e = ci['content']['encap_content_info']\nsys.stdout.write((e._header + e.contents + e._trailer).hex())",
         message.string()});
    return fromHex(hex);
}

// What python3-asn1crypto reads of the SignedData: `expression` over `sd`.
std::string signedDataQuery(const fs::path &message, const std::string &expression) {
    // The expression is pasted into the script as Python source, so it must be one expression that
    // fits inside print(). The file must hold DER or BER; Base64 and S/MIME output has to be
    // converted by the caller first.
    std::string out = runChecked({"/usr/bin/python3", "-c",
                                  "import sys\nfrom asn1crypto import cms\n"
                                  "sd = cms.ContentInfo.load(open(sys.argv[1], 'rb').read())['content']\n"
                                  "print(" + expression + ")",
                                  message.string()});
    while (!out.empty() && out.back() == '\n') out.pop_back();
    // Only newlines are trimmed. A blank at the end of a line survives, and the parser in
    // UpdateTimestamps::signers counts on that for a signer without tokens.
    return out;
}

// std::stoi throws if the query printed no number, so unreadable output cannot pass for a count of
// zero.
int signerCount(const fs::path &message) { return std::stoi(signedDataQuery(message, "len(sd['signer_infos'])")); }

// The signer made by openssl and the one the engine adds, with the signed
// messages openssl makes over one content.
class Peers {
public:
    // Built on the first call and shared by the tests of the process, so the two RSA key pairs are
    // generated only once. The certificates, the keys and the messages signed so far stay in its
    // directory until the process ends.
    static Peers &get() {
        static Peers peers;
        return peers;
    }
    // One flat directory serves all tests, so using a name again overwrites the earlier file.
    // Callers that read a file back, such as encapContentInfo on "<name>.p7", must do so before
    // the name is signed again.
    fs::path file(const std::string &name) const { return dir.file(name); }

    // `openssl cms -sign` of `content` with the extra options, DER output.
    Bytes sign(const std::string &name, const Bytes &content, const std::vector<std::string> &options) const {
        // The content goes to "<name>.in" and the message to "<name>.p7", where tests pick it up
        // again. Without "-nodetach" openssl leaves the content out, so empty options mean a
        // detached signature. "-stream" switches to indefinite lengths with the content cut into
        // pieces. "-binary" keeps openssl from rewriting line ends, which would change the bytes
        // that pattern() produced.
        writeFile(file(name + ".in"), content);
        std::vector<std::string> argv{"openssl", "cms", "-sign", "-binary", "-md", "sha256",
                                      "-in", file(name + ".in").string(), "-signer", theirs.certPem.string(),
                                      "-inkey", theirs.keyPem.string(), "-outform", "DER",
                                      "-out", file(name + ".p7").string()};
        argv.insert(argv.end(), options.begin(), options.end());
        runChecked(argv);
        return readFileBytes(file(name + ".p7"));
    }

    // Declared first, so it exists before the constructor body writes files and is removed only
    // after the other members are gone.
    TempDir dir;
    OpensslCert theirs, ours;
    // Private key of `ours` in DER, the form in which the Engine constructor hands it to the key
    // manager. The openssl commands use the PEM file instead.
    Bytes ourKeyDer;

private:
    Peers() {
        theirs = selfSigned("theirs", "/CN=Their Signer", "0x51");
        ours = selfSigned("ours", "/CN=Our Signer", "0x52");
        ourKeyDer = opensslPrivateKeyDer(ours.keyPem, "rsa", file("ours-key.der"));
        // Both certificates are self-signed, so each is its own trust anchor. A message that
        // carries both signers verifies against this file only because both are in it.
        writeFile(file("anchors.pem"), theirs.pem + ours.pem);
    }
    // Signers told apart by issuer and serial number.
    OpensslCert selfSigned(const std::string &name, const std::string &subject, const std::string &serial) {
        // Leaves each certificate in two forms: PEM files for openssl's command line and DER bytes
        // for the engine. "-nodes" stores the key without a passphrase, so later commands can run
        // without a prompt.
        OpensslCert cert;
        cert.keyPem = file(name + ".key");
        cert.certPem = file(name + ".pem");
        runChecked({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", cert.keyPem.string(),
                    "-out", cert.certPem.string(), "-subj", subject, "-set_serial", serial, "-days", "30"});
        runChecked({"openssl", "x509", "-in", cert.certPem.string(), "-outform", "DER", "-out", file(name + ".der").string()});
        cert.der = readFileBytes(file(name + ".der"));
        // The PEM text is kept in memory as well, since the constructor joins the texts of both
        // certificates into anchors.pem.
        const Bytes pem = readFileBytes(cert.certPem);
        cert.pem.assign(pem.begin(), pem.end());
        return cert;
    }
};

// An engine context whose key file holds our key and certificate.
struct Engine {
    // With the default empty list the profile names no timestamp server, and
    // NoServerGives125AndNothingMore depends on that. Tests that need tokens pass tsaServers().
    explicit Engine(const std::vector<ServerEntry> &servers = {}) {
        bindKeyFileContext(ctx, keyFileProfile(servers));
        ctx.netManager.init(&ctx);
        // Timestamp requests go out unsigned unless a test turns the option on again, as
        // EngineRefusals does to reach the missing-key answer.
        ctx.cfgManager.setOption(ORVOPT_SIGN_TS_REQUEST, 0, true);
        const Peers &peers = Peers::get();
        // timeStampMessage answers EORV_CONF_NOT_PRES without this flag; the last case of
        // EngineRefusals clears it to show that.
        ctx.keyManager.flags |= KeyManager::FLAG_CONFIGURATION;
        holdRsaSigningKey(ctx.keyManager, engineCertificate(peers.ours.der), peers.ourKeyDer);
    }
    // A context on a stored message: plain CMS unless `smime`.
    std::unique_ptr<SMIMEctx> message(bool smime = false) {
        // The result keeps pointers to this engine's report and context, so the Engine must
        // outlive it. Each call gives a fresh context, so one Engine can serve many messages in
        // turn.
        auto m = std::make_unique<SMIMEctx>(false, &ctx.report);
        m->orvCtx = &ctx;
        // updateInit refuses a context without this mode, as ModesAndOrder shows by switching it
        // off.
        m->cmsMode = true;
        m->rawCms = !smime;
        return m;
    }
    ORVctx ctx;
};

// A stage still at -1 was not run because an earlier one failed. A test that finds the expected
// value in `finish` has therefore also proved that init and step returned 0.
struct Updated {
    int init = -1, step = -1, finish = -1;
    Bytes output;
};

// Runs the three update stages in their required order and stops at the first that does not return
// 0. The output is collected in any case, so after a failure it holds whatever had been written by
// then.
Updated update(Engine &engine, int mode, const Bytes &message) {
    auto m = engine.message();
    Updated run;
    MemFile in, out;
    load(in, message);
    run.init = m->updateInit(mode, &out);
    if (run.init == 0) run.step = m->updateStep(&in, &out);
    if (run.step == 0) run.finish = m->updateFinish(&out);
    run.output = contents(out);
    return run;
}

// ---- readDerLength ----

class FailingRead : public MemFile {
public:
    // Reports an error without touching the buffer or the count, which a MemFile that merely runs
    // out of data does not do. It separates a failed read (-1) from missing octets (0) in
    // readDerLength.
    std::int16_t Read(std::int32_t, void *, std::int32_t *) override { return -1; }
};

// `budget` goes in as the number of octets that may be read and comes back as the decoded length.
// The result is the number of octets used, or 0 when the length is refused. Octets 82 01 00 with a
// budget of 16 return 3 and leave 0x0100 = 256; with a budget of 2 they are refused, as three
// octets are needed.
TEST(ReadDerLength, Table) {
    const struct {
        Bytes octets;
        int budget;
        int result;
        // For the indefinite form, octet 0x80, this is -1, which keeps it apart from a real length
        // of 0.
        int length;  // the budget afterwards
    } rows[] = {
        {{0x82, 0x01, 0x00}, 16, 3, 256},
        {{0x80}, 16, 1, -1},
        {{0x85, 1, 2, 3, 4, 5}, 16, 0, 16},
        {{0x00}, 16, 1, 0},
        {{0x7F}, 1, 1, 127},
        {{0x81, 0x80}, 2, 2, 128},
        {{0x84, 0x01, 0x02, 0x03, 0x04}, 5, 5, 0x01020304},
        // Budget: none, or too small for the announced octets.
        {{0x05}, 0, 0, 0},
        {{0x82, 0x01, 0x00}, 2, 0, 2},
        // Nothing there, or fewer octets than announced.
        {{}, 16, 0, 16},
        {{0x82, 0x01}, 16, 0, 16},
        // A length no stream of the engine can hold.
        {{0x84, 0x80, 0x00, 0x00, 0x00}, 16, 0, 16},
    };
    for (const auto &row : rows) {
        MemFile in;
        load(in, row.octets);
        int budget = row.budget;
        EXPECT_EQ(readDerLength(in, budget), row.result) << toHex(row.octets);
        // The budget is compared only when a length was accepted; a refused row is judged by its
        // result alone.
        if (row.result > 0) {
            EXPECT_EQ(budget, row.length) << toHex(row.octets);
        }
    }
    FailingRead failing;
    int budget = 4;
    // A read error must stay distinct from 0, or a broken stream would look like a malformed
    // length.
    EXPECT_EQ(readDerLength(failing, budget), -1);
}

// ---- the encapsulated content info ----

// The bytes a trace hands its sink when `message` arrives in blocks of `block`.
struct Traced {
    Bytes bytes;
    // `located` tells that the start of the content info was found, `ended` that its last octet
    // was seen, and `failed` that the trace gave up. A cut message is both located and failed.
    bool located = false, ended = false, failed = false;
};

// `block` must be greater than 0, since the loop advances by it. The last block may be shorter: 20
// bytes in blocks of 7 arrive as 7, 7 and 6.
Traced trace(const Bytes &message, std::size_t block) {
    Traced t;
    EContentTrace trace;
    // Collects in order everything the trace hands out, whether it comes from begin(), feed() or
    // endOfInput(). An octet delivered twice or left out would show in the comparison with
    // asn1crypto's cut.
    const EContentTrace::Sink sink = [&t](const std::uint8_t *data, int length) {
        t.bytes.insert(t.bytes.end(), data, data + length);
    };
    Bytes seen;
    for (std::size_t at = 0; at < message.size(); at += block) {
        const std::size_t n = std::min(block, message.size() - at);
        if (trace.located()) {
            trace.feed(message.data() + at, static_cast<int>(n), sink);
        } else {
            // Until the content info is located, begin() gets the whole message so far and not
            // just the new block: with blocks of 7 it sees 7, then 14, then 21 octets. The call
            // that succeeds also gets the sink, so the octets of that block are not fed again;
            // feed() takes over with the next block.
            seen.insert(seen.end(), message.begin() + at, message.begin() + at + n);
            trace.begin(seen.data(), static_cast<int>(seen.size()), sink);
        }
    }
    // Tells the trace that no more data will come, and has to precede the reading of the flags.
    // For a message cut inside its content there is no other sign that the rest is missing.
    trace.endOfInput(sink);
    t.located = trace.located();
    t.ended = trace.ended();
    t.failed = trace.failed();
    return t;
}

// The same message must give the same bytes however it is divided. Blocks of 1 split every tag and
// length across calls, 7 shifts the borders against the structure, 4096 cuts the content several
// times, and the full size delivers everything through begin().
TEST(EContentTrace, FollowsTheContentInfoOfOpensslMessagesInAnyBlocks) {
    Peers &peers = Peers::get();
    const Bytes content = pattern(20000);
    const struct {
        const char *name;
        std::vector<std::string> options;
    } kinds[] = {{"der", {"-nodetach"}}, {"ber", {"-nodetach", "-stream"}}};
    for (const auto &kind : kinds) {
        const Bytes message = peers.sign(kind.name, content, kind.options);
        const Bytes expected = encapContentInfo(peers.file(std::string(kind.name) + ".p7"));
        // Guards the comparison below: the expected bytes must include the content with its
        // headers, so two empty or detached results cannot match by accident.
        ASSERT_GT(expected.size(), content.size());
        for (std::size_t block : {std::size_t(1), std::size_t(7), std::size_t(4096), message.size()}) {
            const Traced t = trace(message, block);
            EXPECT_TRUE(t.ended) << kind.name << " " << block;
            EXPECT_EQ(t.bytes, expected) << kind.name << " " << block;
        }
    }
}

TEST(EContentTrace, ContentInfoMissingOrCut) {
    Peers &peers = Peers::get();
    const Bytes content = pattern(3000);
    // A detached signature, and content of another type, have no id-data content to trace.
    for (const Traced &t : {trace(peers.sign("detached", content, {}), 4096),
                            trace(peers.sign("other", content, {"-nodetach", "-econtent_type", "1.2.3.4"}), 4096)}) {
        EXPECT_FALSE(t.located);
        EXPECT_TRUE(t.bytes.empty());
    }
    // Cut inside the content: the content never ends.
    const Bytes message = peers.sign("cut", content, {"-nodetach", "-stream"});
    // 1000 octets reach past the message header into the 3000 bytes of content. The start is
    // therefore found, while the end is missing when the input stops.
    const Traced cut = trace(Bytes(message.begin(), message.begin() + 1000), 4096);
    EXPECT_TRUE(cut.located);
    EXPECT_TRUE(cut.failed);
    EXPECT_FALSE(cut.ended);
    // A piece header whose length needs more than four octets.
    Bytes broken = message;
    // Peers::sign stored the full message as cut.p7; only the in-memory copy above was shortened,
    // so this is the complete content info.
    const Bytes expected = encapContentInfo(peers.file("cut.p7"));
    ASSERT_EQ(expected[0], 0x30);
    // 30 80 06 09 <9> A0 80 24 80 04 L...: the first piece header follows 17 octets.
    const std::size_t start = static_cast<std::size_t>(
        std::search(message.begin(), message.end(), expected.begin(), expected.begin() + 17) - message.begin());
    // std::search returns the end of the message when nothing matches, which makes `start` equal
    // to the size. The 17 octets are 2 for the sequence, 11 for the type, 2 for the explicit tag
    // and 2 for the outer octet string.
    ASSERT_LT(start, message.size());
    const std::size_t firstPiece = start + 17;
    ASSERT_EQ(message[firstPiece], 0x04);
    // Skip the first piece, break the header of the second.
    int budget = 8;
    // A view of eight octets that starts right behind the tag of the first piece. It lies directly
    // over `message`, hence the cast; readDerLength only reads from it.
    MemFile lengthOctets(const_cast<std::uint8_t *>(message.data()) + firstPiece + 1, 8, false);
    const int octets = readDerLength(lengthOctets, budget);
    ASSERT_GT(octets, 0);
    // After the call `budget` holds the length of the piece. With a header of 04 82 08 00, for
    // instance, three length octets were used and the budget is 2048, so the next header lies 1 +
    // 3 + 2048 = 2052 octets after the first.
    const std::size_t second = firstPiece + 1 + static_cast<std::size_t>(octets) + static_cast<std::size_t>(budget);
    ASSERT_LT(second + 1, broken.size());
    // If openssl wrote the content as a single piece, the end-of-contents octets stand here
    // instead of another octet string, and there is no second header to break.
    if (broken[second] == 0x04) {
        // 0x85 announces five length octets, the form readDerLength refuses with 0. The trace has
        // to give up in the middle of content it had already located.
        broken[second + 1] = 0x85;
        const Traced t = trace(broken, 4096);
        EXPECT_TRUE(t.failed);
    }
}

// Declared ahead of its definition in the S/MIME section because the decoding tests already use
// it.
std::string smimeSign(const std::string &name, const std::string &content, bool opaque, const std::string &md);

// ---- decoding ----

struct Decoded {
    // As in Updated, -1 marks a stage that was not reached.
    int init = -1, step = -1, finish = -1;
    // The two digests come from different sets of the verifying stage: `digests` covers the bare
    // content, `digests2` the encoded content info with its tags, lengths and end octets.
    Bytes output, contentDigest, contentInfoDigest;
    std::size_t signers = 0;
};

// Takes any GenericFile, so a Base64File can be put in front of the stored text. The digests and
// the signer count are copied out of the message context before it is destroyed on return.
Decoded decode(Engine &engine, GenericFile &in, int mode = MSG_VER_SIGN) {
    auto m = engine.message();
    Decoded d;
    MemFile out;
    d.init = m->decodeInit(mode);
    if (d.init == 0) d.step = m->decodeStep(&in, &out);
    if (d.step == 0) d.finish = m->decodeFinish(&out);
    d.output = contents(out);
    // The verifying stage: the second one behind a decryption.
    ProtMsgPipe &verifying = mode & MSG_DECRYPT ? m->stage2 : m->stage1;
    d.contentDigest = finishedDigest(verifying.msgCtx.digests, kSha256);
    d.contentInfoDigest = finishedDigest(verifying.msgCtx.digests2, kSha256);
    d.signers = static_cast<std::size_t>(m->existingMsg.content.inner.signerInfos.GetCount());
    return d;
}

TEST(MessageDecode, OpensslSignedDataInDerBerAndBase64) {
    Peers &peers = Peers::get();
    // One engine decodes all six messages in turn; decode() makes a new message context for each,
    // so no digest state carries over.
    Engine engine;
    // Beyond one 65536-byte decoding block; the larger beyond the content
    // info the verification holds back for its second digests.
    for (const std::size_t size : {std::size_t{150000}, std::size_t{300000}}) {
        const Bytes content = pattern(size);
        const Bytes contentDigest = digest("SHA256", content);
        for (const char *name : {"der", "ber", "base64"}) {
            const std::string label = std::string(name) + "-" + std::to_string(size);
            const bool base64 = std::string(name) == "base64";
            const std::vector<std::string> options = std::string(name) == "der"
                                                         ? std::vector<std::string>{"-nodetach"}
                                                         : std::vector<std::string>{"-nodetach", "-stream"};
            const Bytes message = peers.sign("decode-" + label, content, options);
            const Bytes contentInfo = encapContentInfo(peers.file("decode-" + label + ".p7"));
            MemFile in;
            Decoded d;
            if (base64) {
                const std::string text = runChecked({"openssl", "base64", "-in", peers.file("decode-" + label + ".p7").string()});
                load(in, Bytes(text.begin(), text.end()));
                // Decodes while it is being read and draws on `in`, so decode() has to run inside
                // this block, while both objects exist.
                Base64File decoding(&in, 64);
                d = decode(engine, decoding);
            } else {
                load(in, message);
                d = decode(engine, in);
            }
            EXPECT_EQ(d.init, 0) << label;
            EXPECT_EQ(d.step, 0) << label;
            EXPECT_EQ(d.finish, 0) << label;
            EXPECT_EQ(d.output, content) << label;
            EXPECT_EQ(d.contentDigest, contentDigest) << label;
            // The digest must cover the encoding exactly as it was stored. A version rewritten
            // with definite lengths would hold the same content and still give another value for
            // the streamed messages.
            EXPECT_EQ(d.contentInfoDigest, digest("SHA256", contentInfo)) << label;
            EXPECT_EQ(d.signers, 1u) << label;
        }
    }
}

// Signed, then encrypted for our certificate: each decrypted block is
// verified in the same step, the rest at the finish.
TEST(MessageDecode, OpensslSignedThenEnveloped) {
    Peers &peers = Peers::get();
    Engine engine;
    KeyManager &km = engine.ctx.keyManager;
    // The Engine constructor prepares the key for signing. Decryption needs these flags and the
    // extra key usage in addition, set before decode() starts.
    km.flags |= KeyManager::FLAG_DECRYPT_KEY | KeyManager::FLAG_DECRYPT_CERT;
    engine.ctx.keyUsage |= MSG_DECRYPT;
    const Bytes content = pattern(100000);
    peers.sign("inner", content, {"-nodetach", "-stream"});
    // The recipient is `ours`, the certificate whose private key the engine holds. What gets
    // encrypted is the complete signed message inner.p7, not the bare content.
    runChecked({"openssl", "cms", "-encrypt", "-binary", "-aes256", "-stream", "-in", peers.file("inner.p7").string(),
                "-outform", "DER", "-out", peers.file("enveloped.p7").string(), peers.ours.certPem.string()});
    MemFile in;
    load(in, readFileBytes(peers.file("enveloped.p7")));
    const Decoded d = decode(engine, in, MSG_VER_SIGN | MSG_DECRYPT);
    EXPECT_EQ(d.init, 0);
    EXPECT_EQ(d.step, 0);
    EXPECT_EQ(d.finish, 0);
    // The output is the innermost content: both layers are removed in one pass, and the signed
    // message between them does not appear in it.
    EXPECT_EQ(d.output, content);
    EXPECT_EQ(d.contentDigest, digest("SHA256", content));
    EXPECT_EQ(d.signers, 1u);
}

// S/MIME goes to the context's reader, which finds the mode in the message.
TEST(MessageDecode, OpensslSmimeSignedData) {
    Engine engine;
    // One unbroken run of 70000 characters is longer than a 65536-byte block. Finding it whole in
    // the output shows that nothing was lost or inserted at a block border.
    const std::string content = "Content-Type: text/plain\r\n\r\n" + std::string(70000, 'z') + "\r\n";
    for (bool opaque : {false, true}) {
        const std::string message = smimeSign(opaque ? "decode-opaque" : "decode-clear", content, opaque, "sha256");
        auto m = engine.message(true);
        MemFile in, out;
        load(in, Bytes(message.begin(), message.end()));
        EXPECT_EQ(m->decodeInit(0), 0) << opaque;
        EXPECT_EQ(m->decodeStep(&in, &out), 0) << opaque;
        EXPECT_EQ(m->decodeFinish(&out), 0) << opaque;
        const Bytes written = contents(out);
        // A search instead of a full comparison, so the test does not depend on which header lines
        // or line ends surround the text in the output.
        EXPECT_NE(std::string(written.begin(), written.end()).find(std::string(70000, 'z')), std::string::npos) << opaque;
        EXPECT_EQ(m->existingMsg.content.inner.signerInfos.GetCount(), 1) << opaque;
    }
}

TEST(MessageDecode, CutMessageFailsAtTheLastBlock) {
    Peers &peers = Peers::get();
    Engine engine;
    const Bytes message = peers.sign("decode-cut", pattern(5000), {"-nodetach"});
    MemFile in;
    // The 40 octets come off the end of the 256-octet RSA signature value. The content itself is
    // complete, so the header is accepted by init and the fault appears only when the step reaches
    // the signer's data.
    load(in, Bytes(message.begin(), message.end() - 40));
    const Decoded d = decode(engine, in);
    EXPECT_EQ(d.init, 0);
    EXPECT_EQ(d.step, EORV_INV_ORV_MSG);
}

// ---- updating ----

bool opensslVerifiesAll(const fs::path &dir, const Bytes &message, const Bytes &content) {
    // Leaves the message in verify.p7, which callers read afterwards for the signer count, the
    // content type or the tokens. They must call this function first, or they would read the
    // message of an earlier round.
    writeFile(dir / "verify.p7", message);
    const CommandResult r = runCommand({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in",
                                        (dir / "verify.p7").string(), "-CAfile",
                                        Peers::get().file("anchors.pem").string(), "-out", (dir / "verify.out").string()});
    if (!r.ok()) {
        // Records openssl's error text as a test failure, since the caller's own expectation would
        // only show true or false.
        ADD_FAILURE() << r.err;
        return false;
    }
    // A successful verification is not enough: the content openssl extracts must also match byte
    // for byte.
    return readFileBytes(dir / "verify.out") == content;
}

TEST(MessageUpdate, SignerAddedToOpensslSignatures) {
    Peers &peers = Peers::get();
    Engine engine;
    TempDir dir;
    // One byte, exactly one 4096-byte block, and several blocks with a remainder.
    for (std::size_t size : {std::size_t(1), std::size_t(4096), std::size_t(20000)}) {
        const Bytes content = pattern(size);
        for (const char *name : {"der", "ber"}) {
            const Bytes message = peers.sign(std::string("add-") + name, content,
                                             name[0] == 'b' ? std::vector<std::string>{"-nodetach", "-stream"}
                                                            : std::vector<std::string>{"-nodetach"});
            // openssl's signature must survive the rewriting while the engine's is added, so two
            // signers are expected and openssl has to accept both.
            const Updated run = update(engine, MSG_SIGN, message);
            ASSERT_EQ(run.init, 0) << name << size;
            ASSERT_EQ(run.step, 0) << name << size;
            ASSERT_EQ(run.finish, 0) << name << size;
            EXPECT_TRUE(opensslVerifiesAll(dir.path(), run.output, content)) << name << size;
            EXPECT_EQ(signerCount(dir.file("verify.p7")), 2) << name << size;
        }
    }
}

// The new header carries the existing content type, so the existing signer
// still verifies.
TEST(MessageUpdate, SignerAddedKeepsTheContentType) {
    Peers &peers = Peers::get();
    Engine engine;
    TempDir dir;
    const Bytes content = pattern(5000);
    const Updated run = update(engine, MSG_SIGN, peers.sign("add-other", content, {"-nodetach", "-econtent_type", "1.2.3.4"}));
    // Checking `finish` alone is enough, as update() leaves it at -1 unless init and step returned
    // 0.
    ASSERT_EQ(run.finish, 0);
    EXPECT_TRUE(opensslVerifiesAll(dir.path(), run.output, content));
    EXPECT_EQ(signerCount(dir.file("verify.p7")), 2);
    EXPECT_EQ(signedDataQuery(dir.file("verify.p7"), "sd['encap_content_info']['content_type'].dotted"), "1.2.3.4");
}

TEST(MessageUpdate, ModesAndOrder) {
    Peers &peers = Peers::get();
    Engine engine;
    const Bytes message = peers.sign("modes", pattern(100), {"-nodetach"});
    MemFile out;
    // Verification is no adding mode; the message API cannot update.
    EXPECT_EQ(engine.message()->updateInit(MSG_VER_SIGN, &out), EORV_API_INV_PAR);
    auto api = engine.message();
    api->cmsMode = false;
    EXPECT_EQ(api->updateInit(MSG_SIGN, &out), EORV_API_INV_PAR);
    MemFile in;
    load(in, message);
    // A context without updateInit: both later stages must refuse instead of working on an update
    // that was not set up.
    auto early = engine.message();
    EXPECT_EQ(early->updateStep(&in, &out), EORV_API_INV_PAR);
    EXPECT_EQ(early->updateFinish(&out), EORV_API_INV_PAR);
    // All refused calls above shared this output, so a size of 0 proves that none of them wrote
    // even a header.
    EXPECT_EQ(out.GetSize(), 0);
}

// The "eContentInfo" digest of the archive form covers the content info as
// written, its chunked content spread over many 4096-byte blocks. A signer
// added in the same run completes the message, so that asn1crypto can cut
// the content info out of it.
TEST(MessageUpdate, ArchiveDigestsTheWrittenContentInfo) {
    Peers &peers = Peers::get();
    Engine engine;
    TempDir dir;
    for (std::size_t size : {std::size_t(0), std::size_t(5000), std::size_t(50000)}) {
        const Bytes content = pattern(size);
        const Bytes message = peers.sign("archive-digest", content,
                                         size ? std::vector<std::string>{"-nodetach", "-stream"}
                                              : std::vector<std::string>{"-nodetach"});
        // The stages are called by hand instead of through update(), because the trace and the
        // second digests have to be read from the context after the finish.
        auto m = engine.message();
        MemFile in, out;
        load(in, message);
        ASSERT_EQ(m->updateInit(MSG_SIGN | MSG_ADD_ARCHIVE, &out), 0) << size;
        ASSERT_EQ(m->updateStep(&in, &out), 0) << size;
        ASSERT_EQ(m->updateFinish(&out), 0) << size;
        EXPECT_TRUE(m->eContentTrace.ended()) << size;
        writeFile(dir.file("archived.p7"), contents(out));
        // The expected value is cut from the written message, not from the openssl input, since
        // the update may encode the content info differently. With 50000 bytes the content fills
        // twelve blocks of 4096 and part of a thirteenth, so the digest must run on across all of
        // them.
        EXPECT_EQ(finishedDigest(m->stage1.msgCtx.digests2, kSha256), digest("SHA256", encapContentInfo(dir.file("archived.p7"))))
            << size;
        EXPECT_TRUE(opensslVerifiesAll(dir.path(), contents(out), content)) << size;
    }
}

// Without an encapsulated id-data content the archive timestamp would cover
// a wrong input: 89 and no byte written. The long form goes on.
TEST(MessageUpdate, ArchiveNeedsTheWholeContentInfo) {
    Peers &peers = Peers::get();
    Engine engine;
    const Bytes content = pattern(3000);
    for (const Bytes &message : {peers.sign("archive-detached", content, {}),
                                 peers.sign("archive-other", content, {"-nodetach", "-econtent_type", "1.2.3.4"})}) {
        auto m = engine.message();
        MemFile in, out;
        load(in, message);
        // Init succeeds because it has not seen the message yet; whether the content info is
        // usable shows only once the data is read.
        ASSERT_EQ(m->updateInit(MSG_ADD_ARCHIVE, &out), 0);
        // Refused at the step that meets a written header without the content
        // info, or, when the steps write nothing (no content), at the finish.
        const int step = m->updateStep(&in, &out);
        EXPECT_TRUE(step == 0 || step == EORV_INV_ORV_MSG) << step;
        // The finish must refuse even after a step that returned 0, otherwise the detached message
        // would slip through.
        EXPECT_EQ(m->updateFinish(&out), EORV_INV_ORV_MSG);
        // Nothing may be left behind, not even the copied header, since a caller could take a
        // partial output for a finished message.
        EXPECT_EQ(out.GetSize(), 0);

        // The long form's steps copy the message whatever its content info
        // (its finish verifies the signers: addforms_test).
        auto longForm = engine.message();
        MemFile longIn, longOut;
        load(longIn, message);
        ASSERT_EQ(longForm->updateInit(MSG_ADD_LONG, &longOut), 0);
        EXPECT_EQ(longForm->updateStep(&longIn, &longOut), 0);
    }
}

// ---- S/MIME ----

// `openssl smime -sign` of `content` (clear-signed unless `opaque`).
std::string smimeSign(const std::string &name, const std::string &content, bool opaque, const std::string &md) {
    // The input goes to "<name>.txt" and the message to "<name>.eml". "-crlfeol" makes openssl
    // write CRLF line ends, and "-nodetach" moves the text into the signature instead of leaving
    // it readable beside it.
    Peers &peers = Peers::get();
    writeFile(peers.file(name + ".txt"), content);
    std::vector<std::string> argv{"openssl", "smime", "-sign", "-md", md, "-in", peers.file(name + ".txt").string(),
                                  "-signer", peers.theirs.certPem.string(), "-inkey", peers.theirs.keyPem.string(),
                                  "-out", peers.file(name + ".eml").string(), "-crlfeol"};
    if (opaque) argv.push_back("-nodetach");
    runChecked(argv);
    const Bytes bytes = readFileBytes(peers.file(name + ".eml"));
    return std::string(bytes.begin(), bytes.end());
}

// The header line of `name` (unfolded), empty when absent.
std::string headerLine(const std::string &message, const std::string &name) {
    // The header ends at the first blank line, written with LF or with CRLF. If neither is found,
    // the position is npos and substr takes the whole message as header.
    const std::size_t end = message.find("\n\n") == std::string::npos ? message.find("\r\n\r\n") : message.find("\n\n");
    std::string head = message.substr(0, end);
    std::string unfolded;
    for (std::size_t i = 0; i < head.size(); ++i) {
        if (head[i] == '\r') continue;
        // A line end followed by a blank or tab continues the header, so only the line end is
        // dropped and the blank stays: "a;\r\n b" becomes "a; b". Carriage returns were removed
        // just before, so the result has plain LF between headers.
        if (head[i] == '\n' && i + 1 < head.size() && (head[i + 1] == ' ' || head[i + 1] == '\t')) continue;
        unfolded += head[i];
    }
    const std::size_t at = unfolded.find(name + ":");
    if (at == std::string::npos) return {};
    // For the last header there is no further newline; the count then becomes very large and
    // substr stops at the end of the text.
    return unfolded.substr(at, unfolded.find('\n', at) - at);
}

TEST(MessageUpdate, SignerAddedToOpensslSmime) {
    Peers &peers = Peers::get();
    Engine engine;
    TempDir dir;
    const std::string content = "Content-Type: text/plain\r\n\r\nTre\xc5\x9b\xc4\x87 podpisana\r\n" + std::string(6000, 'x') + "\r\n";
    for (bool opaque : {false, true}) {
        // The existing signer uses SHA-1 and the engine adds SHA-256, so the micalg check below
        // can tell the two entries apart.
        const std::string message = smimeSign(opaque ? "opaque" : "clear", content, opaque, "sha1");
        auto m = engine.message(true);
        MemFile in, out;
        load(in, Bytes(message.begin(), message.end()));
        ASSERT_EQ(m->updateInit(MSG_SIGN, &out), 0) << opaque;
        ASSERT_EQ(m->updateStep(&in, &out), 0) << opaque;
        ASSERT_EQ(m->updateFinish(&out), 0) << opaque;
        const Bytes written = contents(out);
        writeFile(dir.file("signed.eml"), written);
        const CommandResult r =
            runCommand({"openssl", "smime", "-verify", "-in", dir.file("signed.eml").string(), "-CAfile",
                        peers.file("anchors.pem").string(), "-out", dir.file("content.txt").string()});
        EXPECT_TRUE(r.ok()) << opaque << r.err;
        const Bytes recovered = readFileBytes(dir.file("content.txt"));
        // openssl must return the original text unchanged, including its UTF-8 bytes and the
        // 6000-character line, which the update must not wrap or recode.
        EXPECT_EQ(std::string(recovered.begin(), recovered.end()), content) << opaque;
        // Both signers stand in the signature.
        runChecked({"openssl", "cms", "-cmsout", "-inform", "SMIME", "-in", dir.file("signed.eml").string(), "-outform",
                    "DER", "-out", dir.file("signature.p7").string()});
        EXPECT_EQ(signerCount(dir.file("signature.p7")), 2) << opaque;
        // Only the clear-signed form announces its digest algorithms in micalg. The added signer's
        // algorithm must join the existing one there, not replace it.
        if (!opaque) {
            const std::string text(written.begin(), written.end());
            EXPECT_NE(headerLine(text, "Content-Type").find("micalg=\"sha256,sha1\""), std::string::npos)
                << headerLine(text, "Content-Type");
        }
    }
}

// ---- signature timestamps ----

class UpdateTimestamps : public TsaSuite {
protected:
    // Per signer of `message` (DER): its signature value and its timestamp tokens.
    struct Signer {
        Bytes signature;
        std::vector<Bytes> tokens;
    };
    static std::vector<Signer> signers(const fs::path &message) {
        // Prints one line per signer: the signature value in hex, a blank, then the tokens in hex
        // separated by commas. The object identifier is that of the signature timestamp attribute.
        // A signer without unsigned attributes gives an empty list, so its line ends with the
        // blank.
        const std::string text = signedDataQuery(
            message,
            "'\\n'.join(si['signature'].native.hex() + ' ' + ','.join(a['values'][0].dump().hex() for a in "
            "(si['unsigned_attrs'] if si['unsigned_attrs'].native is not None else []) "
            "if a['type'].dotted == '1.2.840.113549.1.9.16.2.14') for si in sd['signer_infos'])");
        std::vector<Signer> out;
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t end = text.find('\n', at);
            // The last line has no newline, because signedDataQuery trims it.
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(at, end - at);
            at = end + 1;
            Signer signer;
            const std::size_t blank = line.find(' ');
            signer.signature = fromHex(line.substr(0, blank));
            // For "0a0b 3001,3002" the blank is at 4, the first token runs from 5 to the comma at
            // 9, and the second from 10 to the end at 14. With nothing behind the blank the loop
            // does not run and the signer has no tokens.
            for (std::size_t t = blank + 1; t < line.size();) {
                std::size_t comma = line.find(',', t);
                if (comma == std::string::npos) comma = line.size();
                signer.tokens.push_back(fromHex(line.substr(t, comma - t)));
                t = comma + 1;
            }
            out.push_back(std::move(signer));
        }
        return out;
    }
    // `openssl ts -verify` of the token over the SHA-256 of the signature value.
    static bool tokenVerifies(const TempDir &dir, const Signer &signer) {
        // Exactly one token is required, so a signer that was stamped twice fails just like one
        // that was not stamped.
        if (signer.tokens.size() != 1) return false;
        const CommandResult r = opensslTokenVerify(dir, signer.tokens[0], signer.signature);
        EXPECT_TRUE(r.ok()) << r.out << r.err;
        return r.ok() && r.out.find("Verification: OK") != std::string::npos;
    }
};

// Alone, MSG_ADD_TIME_STAMP gives every signer of an openssl-made signature
// one token over its value; with MSG_SIGN only the added signer gets one.
TEST_F(UpdateTimestamps, OpensslDerSignature) {
    Peers &peers = Peers::get();
    OpensslTokenCheck check(tsa->file("ca.pem"));
    setTimeStampSignatureCheck(&check);
    TempDir dir;
    const Bytes content = pattern(7000);
    for (int mode : {MSG_ADD_TIME_STAMP, MSG_SIGN | MSG_ADD_TIME_STAMP}) {
        // A fresh engine for each mode, so nothing from the first timestamping can influence the
        // second.
        Engine engine(tsaServers());
        const Updated run = update(engine, mode, peers.sign("ts", content, {"-nodetach", "-stream"}));
        ASSERT_EQ(run.finish, 0) << mode;
        EXPECT_TRUE(opensslVerifiesAll(dir.path(), run.output, content)) << mode;
        const std::vector<Signer> all = signers(dir.file("verify.p7"));
        // The signer the engine adds stands last. With MSG_SIGN, all[0] is openssl's and must have
        // stayed without a token; without it the only signer is both first and last, so all.back()
        // is the stamped one in either mode.
        ASSERT_EQ(all.size(), mode & MSG_SIGN ? 2u : 1u) << mode;
        if (mode & MSG_SIGN) {
            EXPECT_TRUE(all[0].tokens.empty());
        }
        EXPECT_TRUE(tokenVerifies(dir, all.back())) << mode;
    }
    setTimeStampSignatureCheck(nullptr);
}

TEST_F(UpdateTimestamps, OpensslSmimeSignature) {
    Peers &peers = Peers::get();
    OpensslTokenCheck check(tsa->file("ca.pem"));
    setTimeStampSignatureCheck(&check);
    TempDir dir;
    const std::string content = "Content-Type: text/plain\r\n\r\nZnakowany czasem\r\n";
    const std::string message = smimeSign("ts-clear", content, false, "sha256");
    Engine engine(tsaServers());
    auto m = engine.message(true);
    MemFile in, out;
    load(in, Bytes(message.begin(), message.end()));
    ASSERT_EQ(m->updateInit(MSG_ADD_TIME_STAMP, &out), 0);
    ASSERT_EQ(m->updateStep(&in, &out), 0);
    ASSERT_EQ(m->updateFinish(&out), 0);
    setTimeStampSignatureCheck(nullptr);
    writeFile(dir.file("signed.eml"), contents(out));
    const CommandResult r = runCommand({"openssl", "smime", "-verify", "-in", dir.file("signed.eml").string(), "-CAfile",
                                        peers.file("anchors.pem").string(), "-out", dir.file("content.txt").string()});
    EXPECT_TRUE(r.ok()) << r.err;
    // signers() reads only DER, so openssl first takes the signature out of the S/MIME message.
    runChecked({"openssl", "cms", "-cmsout", "-inform", "SMIME", "-in", dir.file("signed.eml").string(), "-outform",
                "DER", "-out", dir.file("signature.p7").string()});
    const std::vector<Signer> all = signers(dir.file("signature.p7"));
    ASSERT_EQ(all.size(), 1u);
    EXPECT_TRUE(tokenVerifies(dir, all[0]));
}

TEST_F(UpdateTimestamps, NoServerGives125AndNothingMore) {
    Peers &peers = Peers::get();
    Engine engine;
    const Updated run = update(engine, MSG_ADD_TIME_STAMP, peers.sign("ts-none", pattern(100), {"-nodetach"}));
    // This value also proves that init and step returned 0, as update() would otherwise not have
    // run the finish: the missing server is noticed only when the token is requested.
    EXPECT_EQ(run.finish, EORV_TS_NO_SERVER_DEF);
}

// ---- the engine's timestamping of a signed file ----

struct Stamped {
    int result = -1;
    Bytes output;
};

// Marks the context as authenticated before the call. `second` is an optional context that serves
// the timestamps in place of the engine's own.
Stamped timeStamp(Engine &engine, const Bytes &message, ORVctx *second = nullptr) {
    engine.ctx.authenticated = 1;
    MemFile in, out;
    load(in, message);
    Stamped s;
    s.result = timeStampMessage(&engine.ctx, second, in, out);
    s.output = contents(out);
    return s;
}

// DER, BER, Base64 and S/MIME signatures get a token on their signer; the
// Base64 form stays Base64.
TEST_F(UpdateTimestamps, EngineTimestampsSignedFiles) {
    Peers &peers = Peers::get();
    OpensslTokenCheck check(tsa->file("ca.pem"));
    setTimeStampSignatureCheck(&check);
    TempDir dir;
    const Bytes content = pattern(5000);
    const Bytes der = peers.sign("engine-der", content, {"-nodetach"});
    const std::string base64 = runChecked({"openssl", "base64", "-in", peers.file("engine-der.p7").string()});
    const std::string smime = smimeSign("engine-smime", "Content-Type: text/plain\r\n\r\nabc\r\n", false, "sha256");
    const struct {
        const char *name;
        Bytes message;
    } rows[] = {
        {"der", der},
        {"ber", peers.sign("engine-ber", content, {"-nodetach", "-stream"})},
        {"base64", Bytes(base64.begin(), base64.end())},
        {"smime", Bytes(smime.begin(), smime.end())},
    };
    for (const auto &row : rows) {
        // Each form gets its own engine and must be recognised from the data alone, since
        // timeStamp() passes no hint about the format.
        Engine engine(tsaServers());
        const Stamped s = timeStamp(engine, row.message);
        ASSERT_EQ(s.result, 0) << row.name;
        Bytes signedData = s.output;
        const std::string name = row.name;
        // The output has to be in the form of the input. Decoding it with openssl shows that the
        // Base64 row really came back as Base64, and yields the DER that the checks below need.
        if (name == "base64") {
            writeFile(dir.file("stamped.b64"), s.output);
            runChecked({"openssl", "base64", "-d", "-in", dir.file("stamped.b64").string(), "-out",
                        dir.file("stamped.p7").string()});
            signedData = readFileBytes(dir.file("stamped.p7"));
        } else if (name == "smime") {
            writeFile(dir.file("stamped.eml"), s.output);
            runChecked({"openssl", "cms", "-cmsout", "-inform", "SMIME", "-in", dir.file("stamped.eml").string(),
                        "-outform", "DER", "-out", dir.file("stamped.p7").string()});
            signedData = readFileBytes(dir.file("stamped.p7"));
        }
        // The clear-signed row is left out because its content lies outside the signature and is a
        // different text, so there would be nothing in signedData to compare with `content`.
        if (name != "smime") {
            EXPECT_TRUE(opensslVerifiesAll(dir.path(), signedData, content)) << name;
        }
        writeFile(dir.file("stamped.p7"), signedData);
        const std::vector<Signer> all = signers(dir.file("stamped.p7"));
        ASSERT_EQ(all.size(), 1u) << name;
        EXPECT_TRUE(tokenVerifies(dir, all[0])) << name;
    }
    setTimeStampSignatureCheck(nullptr);
}

TEST_F(UpdateTimestamps, EngineRefusals) {
    Peers &peers = Peers::get();
    writeFile(peers.file("plain.txt"), std::string("zaszyfrowane"));
    // A well-formed CMS message that is encrypted but carries no signature, so there is no
    // signature value to stamp.
    runChecked({"openssl", "cms", "-encrypt", "-binary", "-aes256", "-in", peers.file("plain.txt").string(), "-outform",
                "DER", "-out", peers.file("enveloped.p7").string(), peers.theirs.certPem.string()});
    runChecked({"/usr/bin/python3", "-c",
                "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n"
                "z.writestr('mimetype', 'application/vnd.etsi.asic-s+zip')\nz.writestr('a.txt', 'x')\nz.close()",
                peers.file("container.zip").string()});
    {
        // Each refusal has its own block and engine, so an option or flag changed for one case
        // does not reach the next.
        Engine engine(tsaServers());
        EXPECT_EQ(timeStamp(engine, readFileBytes(peers.file("enveloped.p7"))).result, EORV_INV_ORV_MSG);
    }
    {
        Engine engine(tsaServers());
        // A ZIP container gets its own answer, an unsupported format, instead of being reported as
        // a damaged message.
        EXPECT_EQ(timeStamp(engine, readFileBytes(peers.file("container.zip"))).result, EORV_NOT_IMPL_FORMAT);
    }
    const Bytes signedData = peers.sign("engine-refused", pattern(10), {"-nodetach"});
    {
        // Signed requests need the context's signing key, unless a second context serves the timestamps.
        Engine engine(tsaServers());
        engine.ctx.cfgManager.setOption(ORVOPT_SIGN_TS_REQUEST, 1, true);
        EXPECT_EQ(timeStamp(engine, signedData).result, EORV_SKEYS_NOT_PRES);
        Engine serving(tsaServers());
        OpensslTokenCheck check(tsa->file("ca.pem"));
        setTimeStampSignatureCheck(&check);
        // The same engine that was just refused now succeeds, so the second context alone makes
        // the difference. `serving` keeps the unsigned-request setting from its constructor.
        EXPECT_EQ(timeStamp(engine, signedData, &serving.ctx).result, 0);
        // `check` is local to this block, so its pointer is withdrawn before the object is
        // destroyed.
        setTimeStampSignatureCheck(nullptr);
    }
    {
        Engine engine(tsaServers());
        // Only this flag is taken away; the servers and the key stay in place, so the answer can
        // only come from the missing configuration.
        engine.ctx.keyManager.flags &= ~KeyManager::FLAG_CONFIGURATION;
        EXPECT_EQ(timeStamp(engine, signedData).result, EORV_CONF_NOT_PRES);
    }
}

}  // namespace
