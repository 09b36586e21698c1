// Countersignatures added to stored signed messages: every signature, one
// chosen by its digest at any nesting level, through the update of a
// message context and through the engine's file functions. Each
// countersignature is read back by python3-asn1crypto and checked by
// openssl: its signature over the signed attributes as a DER SET, its
// messageDigest over the parent's signature value, no content type.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "libcms/continfo.h"
#include "libcms/sgndata.h"
#include "libutils/src/memfile.h"
#include "libx509/certificate.h"
#include "src/base/api/orvapi.h"
#include "src/base/api/orvmsgflags.h"
#include "src/base/api/orvpin.h"
#include "src/api/tests/updaterun.h"
#include "src/api/tests/verifypki.h"
#include "src/base/orvresultcodes.h"
#include "src/validation/certmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/validation/sgcrtdsc.h"
#include "src/engine/siginfo.h"
#include "src/messages/signaturepropertiespkcs7.h"
#include "src/messages/signatureverifier.h"
#include "src/messages/smimectx.h"
#include "src/messages/timestamptokenlist.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/hex.h"
#include "testsupport/issued_cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/softhsm.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using namespace orvalis::test;

constexpr const char *kPin = "Kontra-1234";
constexpr const char *kContentType = "1.2.840.113549.1.9.3";

// One SignerInfo of a message as python3-asn1crypto reads it: the signers
// by index ("0", "1"), countersignatures below them ("0.1.0").
struct Node {
    std::string path;
    Bytes sha1;           // of its DER
    Bytes signature;      // its signature value
    Bytes parent;         // the signature value it countersigns, empty for a signer
    std::string types;    // dotted types of the signed attributes, comma-separated
    Bytes messageDigest;  // empty when absent
    Bytes signedSet;      // the signed attributes re-encoded as a DER SET
    std::string digest;   // the digest algorithm's name
    int children = 0;
};

constexpr const char *kTreeScript = R"(
import sys, hashlib
from asn1crypto import cms
sd = cms.ContentInfo.load(open(sys.argv[1], 'rb').read())['content']
def walk(si, path, parent):
    attrs = si['signed_attrs']
    types, md, signed = [], '', ''
    if attrs.native is not None:
        for a in attrs:
            types.append(a['type'].dotted)
            if a['type'].dotted == '1.2.840.113549.1.9.4':
                md = a['values'][0].native.hex()
        signed = (b'\x31' + attrs.dump()[1:]).hex()
    kids = []
    if si['unsigned_attrs'].native is not None:
        for a in si['unsigned_attrs']:
            if a['type'].dotted == '1.2.840.113549.1.9.6':
                kids.extend(a['values'])
    print('\t'.join([path, hashlib.sha1(si.dump()).hexdigest(), si['signature'].native.hex(), parent.hex(),
                     ','.join(types) or '-', md or '-', signed or '-', si['digest_algorithm']['algorithm'].native,
                     str(len(kids))]))
    for i, kid in enumerate(kids):
        walk(kid, path + '.' + str(i), si['signature'].native)
for i, si in enumerate(sd['signer_infos']):
    walk(si, str(i), b'')
)";

Bytes hexOrEmpty(const std::string &field) { return field == "-" ? Bytes() : fromHex(field); }

std::map<std::string, Node> readTree(const fs::path &message) {
    const std::string text = runChecked({"/usr/bin/python3", "-c", kTreeScript, message.string()});
    std::map<std::string, Node> tree;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
        EXPECT_EQ(fields.size(), 9u) << line;
        if (fields.size() != 9) continue;
        Node node{fields[0], fromHex(fields[1]), fromHex(fields[2]), hexOrEmpty(fields[3]), fields[4],
                  hexOrEmpty(fields[5]), hexOrEmpty(fields[6]), fields[7], std::stoi(fields[8])};
        tree[node.path] = node;
    }
    return tree;
}

int countersignatureCount(const std::map<std::string, Node> &tree) {
    int count = 0;
    for (const auto &[path, node] : tree) count += node.parent.empty() ? 0 : 1;
    return count;
}

// A signing key in a key file and openssl's signers, issued by one CA.
class Keys {
public:
    static Keys &get() {
        static Keys *keys = new Keys;
        return *keys;
    }
    // `openssl cms -sign` of the content by `signers` with the options, DER.
    Bytes sign(const std::vector<const OpensslCert *> &signers, const std::vector<std::string> &options) const {
        std::vector<std::string> argv{"openssl", "cms", "-sign", "-binary", "-md", "sha256",
                                      "-in", dir.file("content.txt").string(), "-outform", "DER",
                                      "-out", dir.file("signed.p7").string()};
        for (const OpensslCert *signer : signers)
            argv.insert(argv.end(), {"-signer", signer->certPem.string(), "-inkey", signer->keyPem.string()});
        argv.insert(argv.end(), options.begin(), options.end());
        runChecked(argv);
        return readFileBytes(dir.file("signed.p7"));
    }

    // A countersigner's key file and public key.
    struct Countersigner {
        OpensslCert cert;
        fs::path p12, publicKey;
    };

    TempDir dir;
    OpensslCert ca, first, second;
    // ECDSA: two countersignatures over one value differ; RSA PKCS#1 v1.5
    // without a signing time: they differ only in their unsigned attributes.
    Countersigner ours, oursRsa;
    const std::string content = "Umowa do kontrasygnaty.\r\n";

private:
    Keys() {
        const fs::path d = dir.path();
        ca = opensslSelfSigned(d, "ca", opensslGenKey(d, "ca", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"}), {});
        const std::string usage = "keyUsage = digitalSignature, nonRepudiation\n";
        first = opensslIssued(d, "first", opensslGenKey(d, "first", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"}),
                              "Jan Pierwszy", "301", ca, usage);
        second = opensslIssued(d, "second", opensslGenKey(d, "second", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"}),
                               "Anna Druga", "302", ca, usage);
        ours = countersigner("ours", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"}, "Kontrasygnata Testowa", "303");
        oursRsa = countersigner("ours-rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"}, "Kontrasygnata RSA", "304");
        writeFile(dir.file("content.txt"), content);
        writeFile(dir.file("anchors.pem"), ca.pem);
    }
    Countersigner countersigner(const std::string &name, const std::vector<std::string> &key,
                                const std::string &commonName, const std::string &serial) {
        const fs::path d = dir.path();
        Countersigner who;
        who.cert = opensslIssued(d, name, opensslGenKey(d, name, key), commonName, serial, ca,
                                 "keyUsage = digitalSignature, nonRepudiation, keyEncipherment\n");
        who.p12 = dir.file(name + ".p12");
        runChecked({"openssl", "pkcs12", "-export", "-inkey", who.cert.keyPem.string(), "-in", who.cert.certPem.string(),
                    "-certfile", ca.certPem.string(), "-passout", std::string("pass:") + kPin, "-out", who.p12.string()});
        who.publicKey = dir.file(name + ".pub.pem");
        runChecked({"openssl", "x509", "-in", who.cert.certPem.string(), "-pubkey", "-noout", "-out",
                    who.publicKey.string()});
        return who;
    }
};

// The countersigner's key and certificate on a softhsm2 token (id 01),
// made once for the process; `why` tells why not where softhsm2 cannot serve.
struct CountersignerToken {
    static constexpr const char *kLabel = "kontrasygnata";
    static constexpr const char *kTokenPin = "1234";
    static CountersignerToken &get() {
        static CountersignerToken *token = new CountersignerToken;
        return *token;
    }

    TempDir dir;
    std::string why;

private:
    CountersignerToken() {
        why = SoftHsm::unavailable();
        if (!why.empty()) return;
        const SoftHsm hsm(dir.path());
        const OpensslCert &who = Keys::get().ours.cert;
        hsm.initToken(kLabel, kTokenPin);
        hsm.importKey(kLabel, kTokenPin, who.keyPem, "01", kLabel);
        writeFile(dir.file("cert.der"), who.der);
        hsm.writeCertificate(kLabel, kTokenPin, dir.file("cert.der"), "01", kLabel);
    }
};

// A PKCS#11 profile over the countersigner's token.
std::unique_ptr<OrvProfile> tokenProfile(bool keepSession) {
    std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_PKCS11);
    profile->name = "Kontrasygnata na tokenie";
    profile->dbConfig->setParam("dbtype", "w pamieci");
    profile->dbConfig->setParam("dbname", "countersign-token");
    EXPECT_EQ(profile->setAttr(ORVPROFILE_ATTR_PKCS11_LIB, std::string(kSoftHsmModule)), 0);
    EXPECT_EQ(profile->setAttr(ORVPROFILE_ATTR_SKEY_TOK, std::string(CountersignerToken::kLabel)), 0);
    const std::int32_t keep = keepSession ? 1 : 0;
    EXPECT_EQ(profile->setAttr(ORVPROFILE_ATTR_KEEP_SESSION_OPEN, &keep, sizeof keep), 0);
    return profile;
}

std::unique_ptr<OrvProfile> keyFileProfile(const std::vector<ServerEntry> &servers, const Keys::Countersigner &who) {
    std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_PKCS12);
    profile->name = "Kontrasygnata";
    for (const ServerEntry &entry : servers) profile->addSrv(entry);
    profile->dbConfig->setParam("dbtype", "w pamieci");
    profile->dbConfig->setParam("dbname", "countersign");
    EXPECT_EQ(profile->setAttr(ORVPROFILE_ATTR_PKCS12_FILE, who.p12.string()), 0);
    return profile;
}

// An authenticated engine context, deinitialised with the object.
class Engine {
public:
    // On the countersigner's key file.
    explicit Engine(const std::vector<ServerEntry> &servers = {}, const Keys::Countersigner &who = Keys::get().ours)
        : Engine(keyFileProfile(servers, who), kPin, ORV_OK) {}
    // On `profile` with the signing PIN `pin`; `initialised` is what
    // orvInitEx answers for it.
    Engine(std::unique_ptr<OrvProfile> profile, const char *pin, int initialised) {
        EXPECT_EQ(orvInitEx(&ctx, profile.release()), initialised);
        EXPECT_EQ(orvStorePINUtf8(ctx, ORV_PIN_SIGN, pin), ORV_OK);
        EXPECT_EQ(orvAuthenticateEx(ctx, 0), ORV_OK);
        EXPECT_EQ(orvSetOption(ctx, ORVOPT_SIGN_TS_REQUEST, 0), ORV_OK);
    }
    ~Engine() { EXPECT_EQ(orvDeinit(ctx), ORV_OK); }
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    std::string report() const {
        const char *text = orvReportText(ctx);
        return text ? text : "";
    }
    int option(int type) const {
        int value = -1;
        EXPECT_EQ(orvGetOption(ctx, type, &value), ORV_OK);
        return value;
    }

    ORVctx *ctx = nullptr;
};

// Which signature the update countersigns.
struct Target {
    int level = 0;
    Bytes digest;
    Bytes parent;
};


// The update of `message` (plain DER CMS) in `mode` aimed at `target`.
UpdateRun countersign(Engine &engine, const Bytes &message, const Target &target = {},
                    int mode = MSG_COUNTER_SIGN) {
    SMIMEctx m(false, &engine.ctx->report);
    useRawCms(m, *engine.ctx);
    m.countersignTarget = target.level;
    if (target.digest.size() == sizeof m.targetDigest)
        std::copy(target.digest.begin(), target.digest.end(), m.targetDigest);
    m.targetParentValue = target.parent;
    return runUpdate(m, message, mode);
}

class Countersigning : public testing::Test {
protected:
    void SetUp() override {
        ::setenv("ORVALIS_REGISTRY_ROOT", root.path().c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", root.path().c_str(), 1);
    }

    std::map<std::string, Node> tree(const Bytes &message) {
        writeFile(root.file("tree.p7"), message);
        return readTree(root.file("tree.p7"));
    }

    // Every countersignature of `nodes`: ours by openssl's check of the
    // signature over its signed attributes as a DER SET, its messageDigest
    // openssl's SHA-256 of the parent's signature value, no content type.
    void expectSound(const std::map<std::string, Node> &nodes, const Keys::Countersigner &who = Keys::get().ours) {
        for (const auto &[path, node] : nodes) {
            if (node.parent.empty()) continue;
            EXPECT_EQ(node.types.find(kContentType), std::string::npos) << path << " " << node.types;
            EXPECT_EQ(node.digest, "sha256") << path;
            writeFile(root.file("parent.bin"), node.parent);
            const std::string hex = runChecked(
                {"openssl", "dgst", "-sha256", "-r", root.file("parent.bin").string()});
            EXPECT_EQ(toHex(node.messageDigest), hex.substr(0, 64)) << path;
            writeFile(root.file("signed.der"), node.signedSet);
            writeFile(root.file("signature.bin"), node.signature);
            const CommandResult verified =
                runCommand({"openssl", "dgst", "-sha256", "-verify", who.publicKey.string(), "-signature",
                            root.file("signature.bin").string(), root.file("signed.der").string()});
            EXPECT_TRUE(verified.ok() && verified.out.find("Verified OK") != std::string::npos)
                << path << verified.out << verified.err;
        }
    }

    // The signers of the content still verify by openssl.
    void expectSignersVerify(const Bytes &message) {
        writeFile(root.file("verify.p7"), message);
        const CommandResult r =
            runCommand({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", root.file("verify.p7").string(),
                        "-CAfile", Keys::get().dir.file("anchors.pem").string(), "-purpose", "any", "-out",
                        root.file("verify.out").string()});
        EXPECT_TRUE(r.ok()) << r.err;
        const Bytes out = readFileBytes(root.file("verify.out"));
        EXPECT_EQ(std::string(out.begin(), out.end()), Keys::get().content);
    }

    TempDir root;
};

// Countersigning every signature: each pass gives every signer and every
// countersignature one more, also a countersignature with two or more below
// it (all of its children updated and one new countersignature of its own),
// and also where a deterministic key's countersignatures over one value
// differ only in what hangs below them.
TEST_F(Countersigning, EverySignatureOnEachPass) {
    Keys &keys = Keys::get();
    for (const Keys::Countersigner *who : {&keys.ours, &keys.oursRsa}) {
        const std::string name = who->cert.certPem.stem().string();
        Engine engine({}, *who);
        Bytes message = keys.sign({&keys.first, &keys.second}, {"-nodetach"});
        // The pass that made each signature, by its value (ECDSA values differ).
        std::map<Bytes, int> madeIn;
        for (const auto &[path, node] : tree(message)) madeIn[node.signature] = 0;
        for (int pass = 1; pass <= 4; ++pass) {
            const UpdateRun run = countersign(engine, message);
            ASSERT_EQ(run.result, ORV_OK) << name << pass << engine.report();
            message = run.output;
            const std::map<std::string, Node> nodes = tree(message);
            EXPECT_EQ(nodes.size(), 2u << pass) << name << pass;
            int children = 0;
            for (const auto &[path, node] : nodes) {
                children += node.children;
                if (who != &keys.ours) continue;
                const auto known = madeIn.emplace(node.signature, pass).first;
                EXPECT_EQ(node.children, pass - known->second) << pass << " " << path;
            }
            EXPECT_EQ(children + 2, static_cast<int>(nodes.size())) << name << pass;
            // Every signature got exactly one more below it.
            for (const auto &[path, node] : nodes) {
                if (node.children == 0) continue;
                bool newest = false;
                for (const auto &[p, child] : nodes)
                    newest |= p.rfind(path + ".", 0) == 0 && p.find('.', path.size() + 1) == std::string::npos &&
                              child.children == 0;
                EXPECT_TRUE(newest) << name << pass << " " << path;
            }
            expectSound(nodes, *who);
        }
        expectSignersVerify(message);
        // The countersigner's certificate stands once among the message's certificates.
        writeFile(root.file("certs.p7"), message);
        const std::string commonName = who == &keys.ours ? "Kontrasygnata Testowa" : "Kontrasygnata RSA";
        EXPECT_EQ(runChecked({"/usr/bin/python3", "-c",
                              "import sys\nfrom asn1crypto import cms\n"
                              "sd = cms.ContentInfo.load(open(sys.argv[1], 'rb').read())['content']\n"
                              "print(sum(1 for c in sd['certificates'] if c.chosen.subject.native['common_name'] == sys.argv[2]))",
                              root.file("certs.p7").string(), commonName}),
                  "1\n")
            << name;
    }
}

// One signature chosen by its digest (and below the signers by the value
// it countersigns) gets a countersignature; nothing else changes.
TEST_F(Countersigning, ChosenSignatureAtEachLevel) {
    Keys &keys = Keys::get();
    Engine engine;
    const UpdateRun base = countersign(engine, countersign(engine, keys.sign({&keys.first, &keys.second}, {"-nodetach"})).output);
    ASSERT_EQ(base.result, ORV_OK) << engine.report();
    const std::map<std::string, Node> before = tree(base.output);
    ASSERT_EQ(before.size(), 8u);

    for (const auto &[path, chosen] : before) {
        const int level = static_cast<int>(std::count(chosen.path.begin(), chosen.path.end(), '.')) + 1;
        const UpdateRun run = countersign(engine, base.output, {level, chosen.sha1, chosen.parent});
        ASSERT_EQ(run.result, ORV_OK) << path << engine.report();
        const std::map<std::string, Node> after = tree(run.output);
        EXPECT_EQ(after.size(), before.size() + 1) << path;
        expectSound(after);
        // The new countersignature hangs below the chosen one.
        int below = 0;
        for (const auto &[p, node] : after) below += node.parent == chosen.signature ? 1 : 0;
        EXPECT_EQ(below, chosen.children + 1) << path;
        // The signatures beside and below the chosen one keep their encoding.
        for (const auto &[p, node] : before) {
            const bool onTheWay = path.rfind(p, 0) == 0;
            if (onTheWay) continue;
            bool kept = false;
            for (const auto &[q, other] : after) kept |= other.sha1 == node.sha1;
            EXPECT_TRUE(kept) << path << " changed " << p;
        }
        expectSignersVerify(run.output);
    }
}

// RSA PKCS#1 v1.5 twins: countersignatures of one value by one key that
// differ only in what hangs below them. Countersigning a twin without
// children leaves the others and their subtrees as they were.
TEST_F(Countersigning, ChosenTwinOfADeterministicKey) {
    Keys &keys = Keys::get();
    Engine engine({}, keys.oursRsa);
    Bytes message = keys.sign({&keys.first}, {"-nodetach"});
    for (int pass = 0; pass < 3; ++pass) {
        const UpdateRun run = countersign(engine, message);
        ASSERT_EQ(run.result, ORV_OK) << engine.report();
        message = run.output;
    }
    const std::map<std::string, Node> before = tree(message);
    ASSERT_EQ(before.size(), 8u);
    const Node *bare = nullptr;
    for (const auto &[path, node] : before)
        if (std::count(path.begin(), path.end(), '.') == 1 && node.children == 0) bare = &node;
    ASSERT_NE(bare, nullptr);

    const UpdateRun run = countersign(engine, message, {2, bare->sha1, bare->parent});
    ASSERT_EQ(run.result, ORV_OK) << engine.report();
    const std::map<std::string, Node> after = tree(run.output);
    EXPECT_EQ(after.size(), before.size() + 1);
    expectSound(after, keys.oursRsa);
    // The twins with countersignatures below them keep their encoding.
    for (const auto &[path, node] : before) {
        if (std::count(path.begin(), path.end(), '.') != 1 || node.children == 0) continue;
        bool kept = false;
        for (const auto &[p, other] : after) kept |= other.sha1 == node.sha1;
        EXPECT_TRUE(kept) << path;
    }
}

// A target that matches nothing (digest, value countersigned or level) is
// no success: 89 with its entry and nothing written.
TEST_F(Countersigning, TargetMatchingNothing) {
    Keys &keys = Keys::get();
    Engine engine;
    const UpdateRun base = countersign(engine, keys.sign({&keys.first}, {"-nodetach"}));
    ASSERT_EQ(base.result, ORV_OK);
    const std::map<std::string, Node> nodes = tree(base.output);
    const Node &signer = nodes.at("0"), &counter = nodes.at("0.0");
    Bytes otherDigest = signer.sha1;
    otherDigest[0] ^= 1;
    const struct {
        const char *name;
        Target target;
    } cases[] = {
        {"signer digest", {1, otherDigest, {}}},
        {"countersignature digest", {2, otherDigest, signer.signature}},
        {"parent value", {2, counter.sha1, counter.signature}},
        {"too deep", {3, counter.sha1, signer.signature}},
    };
    for (const auto &c : cases) {
        const UpdateRun run = countersign(engine, base.output, c.target);
        EXPECT_EQ(run.result, EORV_INV_ORV_MSG) << c.name;
        // The finish writes nothing; the file functions remove what the steps wrote.
        EXPECT_EQ(run.output.size(), run.stepped) << c.name;
        EXPECT_NE(engine.report().find("Nie znaleziono podpisu do kontrasygnowania"), std::string::npos) << c.name;
    }
}

// Option 7 has its value again after a countersignature, made or failed
// (the timestamp that follows the signature has no server).
TEST_F(Countersigning, PlainOutputOptionRestored) {
    Keys &keys = Keys::get();
    const Bytes message = keys.sign({&keys.first}, {"-nodetach"});
    for (int value : {0, 1}) {
        Engine engine;
        ASSERT_EQ(orvSetOption(engine.ctx, ORVOPT_RAW_CMS, value), ORV_OK);
        EXPECT_EQ(countersign(engine, message).result, ORV_OK) << value;
        EXPECT_EQ(engine.option(ORVOPT_RAW_CMS), value);
        const UpdateRun failed = countersign(engine, message, {}, MSG_COUNTER_SIGN | MSG_ADD_TIME_STAMP);
        EXPECT_EQ(failed.result, EORV_TS_NO_SERVER_DEF) << value;
        EXPECT_EQ(failed.output.size(), failed.stepped);
        EXPECT_EQ(engine.option(ORVOPT_RAW_CMS), value);
        EXPECT_FALSE(engine.ctx->counterSigning);
    }
}

// The engine's file functions: the streamed update of an attached, Base64
// or S/MIME signature, the in-memory one of a detached signature; an
// enveloped file is refused and leaves no output.
TEST_F(Countersigning, EngineFileFunctions) {
    Keys &keys = Keys::get();
    Engine engine;
    MsgInfoPkcs7 info;
    info.format = SIG_PKCS7_SIGNED_DATA;
    const fs::path in = root.file("in.p7s"), out = root.file("out.p7s");
    using CountersignFile = int (*)(ORVctx *, MsgInfo *, const char *, const char *, int);
    const struct {
        const char *name;
        CountersignFile function;
        std::vector<std::string> options;
        bool base64;
    } cases[] = {
        {"attached", orvCounterSignAllSignaturesFile, {"-nodetach"}, false},
        {"attached Base64", orvCounterSignAllSignaturesFile, {"-nodetach"}, true},
        {"detached", orvCounterSignAllDetachedSignaturesFile, {}, false},
        {"detached Base64", orvCounterSignAllDetachedSignaturesFile, {}, true},
    };
    for (const auto &c : cases) {
        const Bytes signature = keys.sign({&keys.first, &keys.second}, c.options);
        if (c.base64) {
            writeFile(root.file("raw.p7s"), signature);
            runChecked({"openssl", "base64", "-in", root.file("raw.p7s").string(), "-out", in.string()});
        } else {
            writeFile(in, signature);
        }
        ASSERT_EQ(c.function(engine.ctx, &info, in.c_str(), out.c_str(), 0), ORV_OK) << c.name << engine.report();
        Bytes written = readFileBytes(out);
        if (c.base64) {
            writeFile(root.file("written.b64"), written);
            runChecked({"openssl", "base64", "-d", "-in", root.file("written.b64").string(), "-out",
                        root.file("written.der").string()});
            written = readFileBytes(root.file("written.der"));
        }
        const std::map<std::string, Node> nodes = tree(written);
        EXPECT_EQ(countersignatureCount(nodes), 2) << c.name;
        EXPECT_EQ(nodes.at("0").children, 1) << c.name;
        EXPECT_EQ(nodes.at("1").children, 1) << c.name;
        expectSound(nodes);
        if (c.options.empty()) {
            writeFile(root.file("detached.p7"), written);
            const CommandResult r = runCommand(
                {"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", root.file("detached.p7").string(),
                 "-content", keys.dir.file("content.txt").string(), "-CAfile",
                 keys.dir.file("anchors.pem").string(), "-purpose", "any", "-out", root.file("verify.out").string()});
            EXPECT_TRUE(r.ok()) << c.name << r.err;
        } else {
            expectSignersVerify(written);
        }
    }

    // A clear-signed S/MIME message keeps its form; openssl reads both
    // signers and their countersignatures back.
    runChecked({"openssl", "cms", "-sign", "-md", "sha256", "-in", keys.dir.file("content.txt").string(), "-signer",
                keys.first.certPem.string(), "-inkey", keys.first.keyPem.string(), "-signer",
                keys.second.certPem.string(), "-inkey", keys.second.keyPem.string(), "-crlfeol", "-out", in.string()});
    MsgInfoPkcs7 smime;
    smime.format = SIG_SMIME;
    ASSERT_EQ(orvCounterSignAllSignaturesFile(engine.ctx, &smime, in.c_str(), out.c_str(), 0), ORV_OK) << engine.report();
    const CommandResult clear = runCommand({"openssl", "cms", "-verify", "-in", out.string(), "-CAfile",
                                            keys.dir.file("anchors.pem").string(), "-purpose", "any", "-out",
                                            root.file("smime.out").string()});
    EXPECT_TRUE(clear.ok()) << clear.err;
    runChecked({"openssl", "cms", "-cmsout", "-inform", "SMIME", "-in", out.string(), "-outform", "DER", "-out",
                root.file("smime.p7").string()});
    const std::map<std::string, Node> smimeNodes = tree(readFileBytes(root.file("smime.p7")));
    EXPECT_EQ(countersignatureCount(smimeNodes), 2);
    expectSound(smimeNodes);

    runChecked({"openssl", "cms", "-encrypt", "-binary", "-aes256", "-in", keys.dir.file("content.txt").string(),
                "-outform", "DER", "-out", in.string(), keys.ours.cert.certPem.string()});
    fs::remove(out);
    EXPECT_EQ(orvCounterSignAllSignaturesFile(engine.ctx, &info, in.c_str(), out.c_str(), 0),
              EORV_FILE_NOT_SGN_FOR_COUNTERSGN);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(orvCounterSignAllDetachedSignaturesFile(engine.ctx, &info, in.c_str(), out.c_str(), 0),
              EORV_FILE_NOT_SGN_FOR_COUNTERSGN);
    EXPECT_FALSE(fs::exists(out));
}

// With the key on a token, whether the profile keeps the device session or
// not, countersigning leaves the context able to sign again: a parallel
// signature after a countersignature, a second countersignature over it
// and a new signed message, one after the other on one context, each
// checked by openssl.
TEST_F(Countersigning, TokenKeySignsAgainAfterCountersigning) {
    const CountersignerToken &token = CountersignerToken::get();
    if (!token.why.empty()) GTEST_SKIP() << token.why;
    Keys &keys = Keys::get();
    MsgInfoPkcs7 info;
    info.format = SIG_PKCS7_SIGNED_DATA;
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "session kept" : "session closed after each call");
        Engine engine(tokenProfile(keep), CountersignerToken::kTokenPin, ORV_OK_NEED_CRYPTO_CARD);
        const fs::path signedFile = root.file("signed.p7s"), countersigned = root.file("countersigned.p7s"),
                       added = root.file("added.p7s"), again = root.file("again.p7s"), fresh = root.file("fresh.p7s");
        writeFile(signedFile, keys.sign({&keys.first}, {"-nodetach"}));

        ASSERT_EQ(orvCounterSignAllSignaturesFile(engine.ctx, &info, signedFile.c_str(), countersigned.c_str(), 0),
                  ORV_OK)
            << engine.report();
        EXPECT_EQ(countersignatureCount(tree(readFileBytes(countersigned))), 1);

        ASSERT_EQ(orvAddMessageSignatureFile(engine.ctx, countersigned.c_str(), added.c_str(), 0), ORV_OK)
            << engine.report();
        const Bytes withSecondSigner = readFileBytes(added);
        EXPECT_EQ(tree(withSecondSigner).count("1"), 1u);
        expectSignersVerify(withSecondSigner);

        ASSERT_EQ(orvCounterSignAllSignaturesFile(engine.ctx, &info, added.c_str(), again.c_str(), 0), ORV_OK)
            << engine.report();
        const std::map<std::string, Node> nodes = tree(readFileBytes(again));
        // Both signers and the first countersignature got one each.
        EXPECT_EQ(countersignatureCount(nodes), 4);
        expectSound(nodes);

        ASSERT_EQ(orvSetOption(engine.ctx, ORVOPT_RAW_CMS, 1), ORV_OK);
        ASSERT_EQ(orvProtectMessageFile(engine.ctx, nullptr, keys.dir.file("content.txt").c_str(), fresh.c_str(),
                                        MSG_SIGN),
                  ORV_OK)
            << engine.report();
        expectSignersVerify(readFileBytes(fresh));
    }
}

// The engine verifies a countersignature of a record at the context's
// verification time: over the value it countersigns (another value is a
// changed content), by the certificate the message now carries.
TEST_F(Countersigning, CountersignatureVerified) {
    Keys &keys = Keys::get();
    Engine engine;
    auto anchor = std::make_shared<SignedCertificate>();
    ASSERT_GT(anchor->readFrom(keys.ca.der, 0), 0);
    engine.ctx->keyManager.certificateList.AddTail(new SignedCertificateWithDesc(anchor, 1));
    const UpdateRun run = countersign(engine, keys.sign({&keys.first}, {"-nodetach"}));
    ASSERT_EQ(run.result, ORV_OK);

    for (bool changed : {false, true}) {
        ContentInfo<SignedData> message;
        ASSERT_GT(message.readFrom(run.output, 0), 0);
        SignedData &signedData = message.content.inner;
        SignaturePropertiesPkcs7 signer(engine.ctx, &signedData, signedData.signerInfos.GetHead(), false, false);
        ASSERT_EQ(signer.analyzeUnsignedAttributes(true), ORV_OK);
        SigInfo *counter = signer.getCounterSigInfo(0);
        ASSERT_NE(counter, nullptr);
        auto *properties = dynamic_cast<SignaturePropertiesPkcs7 *>(counter->properties.get());
        ASSERT_NE(properties, nullptr);
        if (changed) properties->parentSignatureValue[0] ^= 1;
        EXPECT_EQ(orvVerifyCounterSignature(engine.ctx, counter), ORV_OK) << changed;
        if (changed) {
            EXPECT_EQ(counter->status, SGN_INV);
            EXPECT_EQ(counter->reason, 5);
        } else {
            // The test CA publishes no CRL: at best incomplete.
            EXPECT_TRUE(counter->status == SGN_OK || counter->status == SGN_PART_OK)
                << counter->status << " " << counter->reason << engine.report().substr(0, 3000);
        }
    }
}

// With MSG_ADD_TIME_STAMP each new countersignature gets a signature
// timestamp of the authority over its own value (openssl ts -verify); the
// signatures it countersigns get none.
class TimestampedCountersigning : public verifypki::VerifyPkiSuite<> {
protected:
    // The engine trusts the PKI's root and knows its CA and CRLs (the CA
    // certificate is in the suite's database from the first test on).
    static void trustThePki(Engine &engine) {
        engine.ctx->keyManager.certificateList.AddTail(new SignedCertificateWithDesc(verifypki::decoded(pki->root), 1));
        const int inserted = engine.ctx->certManager.insertCertificate(*verifypki::decoded(pki->ca));
        EXPECT_TRUE(inserted == 0 || inserted == 13) << inserted;
        EXPECT_EQ(pki->installCrl(*engine.ctx, pki->rootCrl), ORV_OK);
        EXPECT_EQ(pki->installCrl(*engine.ctx, pki->caCrl), ORV_OK);
    }
};

TEST_F(TimestampedCountersigning, EachNewCountersignatureGetsAToken) {
    Keys &keys = Keys::get();
    Engine engine(pki->tsaServers());
    trustThePki(engine);
    const UpdateRun run =
        countersign(engine, keys.sign({&keys.first, &keys.second}, {"-nodetach"}), {}, MSG_COUNTER_SIGN | MSG_ADD_TIME_STAMP);
    ASSERT_EQ(run.result, ORV_OK) << engine.report().substr(0, 3000);

    TempDir dir;
    writeFile(dir.file("signed.p7"), run.output);
    writeFile(dir.file("chain.pem"), pki->tsa.pem + pki->ca.pem);
    // Per SignerInfo: its path, its signature value and its tokens.
    const std::string text = runChecked(
        {"/usr/bin/python3", "-c",
         "import sys\nfrom asn1crypto import cms\n"
         "sd = cms.ContentInfo.load(open(sys.argv[1], 'rb').read())['content']\n"
         "def walk(si, path):\n"
         "    attrs = list(si['unsigned_attrs']) if si['unsigned_attrs'].native is not None else []\n"
         "    tokens = [a['values'][0].dump().hex() for a in attrs if a['type'].dotted == '1.2.840.113549.1.9.16.2.14']\n"
         "    print(path, si['signature'].native.hex(), ','.join(tokens) or '-')\n"
         "    kids = [v for a in attrs if a['type'].dotted == '1.2.840.113549.1.9.6' for v in a['values']]\n"
         "    for i, kid in enumerate(kids): walk(kid, path + '.' + str(i))\n"
         "for i, si in enumerate(sd['signer_infos']): walk(si, str(i))\n",
         dir.file("signed.p7").string()});
    std::istringstream lines(text);
    int countersignatures = 0;
    for (std::string path, signature, tokens; lines >> path >> signature >> tokens;) {
        if (path.find('.') == std::string::npos) {
            EXPECT_EQ(tokens, "-") << path;
            continue;
        }
        ++countersignatures;
        ASSERT_NE(tokens, "-") << path;
        ASSERT_EQ(tokens.find(','), std::string::npos) << path;
        writeFile(dir.file("token.der"), fromHex(tokens));
        writeFile(dir.file("value.bin"), fromHex(signature));
        const std::string digest = runChecked({"openssl", "dgst", "-sha256", "-r", dir.file("value.bin").string()});
        const CommandResult verified =
            runCommand({"openssl", "ts", "-verify", "-token_in", "-in", dir.file("token.der").string(), "-digest",
                        digest.substr(0, 64), "-CAfile", pki->root.certPem.string(), "-untrusted",
                        dir.file("chain.pem").string()});
        EXPECT_TRUE(verified.ok() && verified.out.find("Verification: OK") != std::string::npos)
            << path << verified.out << verified.err;
    }
    EXPECT_EQ(countersignatures, 2);
}

// Twins (two countersignatures by one deterministic key over one value, one
// of them countersigned again) each get their own token when timestamps are
// added to a stored message: none takes the other's place.
TEST_F(TimestampedCountersigning, TwinsKeepTheirPlacesWhenTimestamped) {
    Keys &keys = Keys::get();
    Engine engine(pki->tsaServers(), keys.oursRsa);
    trustThePki(engine);
    Bytes message = keys.sign({&keys.first}, {"-nodetach"});
    for (int pass = 0; pass < 2; ++pass) {
        const UpdateRun run = countersign(engine, message);
        ASSERT_EQ(run.result, ORV_OK) << engine.report();
        message = run.output;
    }
    TempDir dir;
    writeFile(dir.file("before.p7"), message);
    const std::map<std::string, Node> before = readTree(dir.file("before.p7"));
    ASSERT_EQ(before.size(), 4u);

    const UpdateRun run = countersign(engine, message, {}, MSG_ADD_TIME_STAMP);
    ASSERT_EQ(run.result, ORV_OK) << engine.report().substr(0, 3000);
    writeFile(dir.file("after.p7"), run.output);
    const std::map<std::string, Node> after = readTree(dir.file("after.p7"));
    ASSERT_EQ(after.size(), before.size());
    for (const auto &[path, node] : before) {
        ASSERT_EQ(after.count(path), 1u) << path;
        EXPECT_EQ(after.at(path).signature, node.signature) << path;
        EXPECT_EQ(after.at(path).children, node.children) << path;
    }
}

}  // namespace

