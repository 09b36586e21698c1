// CAdES signatures of the message context with keys in PKCS#12 key files:
// the EN 319 122-1 B-B attributes read back by python3-asn1crypto, the
// messages accepted by `openssl cms -verify -cades`, signature timestamps
// from an `openssl ts -reply` authority checked by `openssl ts -verify`,
// bare signatures by `openssl pkeyutl -verify`, and the refusals.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "libasn/asnoids.h"
#include "libutils/src/base64.h"
#include "libutils/src/memfile.h"
#include "libutils/src/vidid.h"
#include "libx509/rsapssparams.h"
#include "src/base/api/orvmsgflags.h"
#include "src/base/api/orvpin.h"
#include "src/base/orvresultcodes.h"
#include "src/core/orvclock.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/extsigctx.h"
#include "src/engine/keymanager.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/engine/tests/msg_fixture.h"
#include "src/engine/tests/p11token.h"
#include "src/engine/tests/shim_context.h"
#include "src/engine/tests/tsa_peers.h"
#include "src/keydevices/trvlib.h"
#include "src/messages/cadessignedattrs.h"
#include "src/messages/smimectx.h"
#include "src/messages/timestamptokenlist.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/hex.h"
#include "testsupport/issued_cert_oracle.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using namespace orvalis::test;
namespace fs = std::filesystem;

namespace {

// The letter outside ASCII takes two octets in UTF-8, so the ten characters are eleven octets. The
// context gets the length from strlen(), which counts octets, and `openssl pkcs12` is given the
// same octets as the password.
constexpr const char *kKeyFilePin = "Hasło-1234";
constexpr int kSha1 = 1, kSha256 = 3, kSha384 = 4, kSha512 = 5, kSha3_256 = 11;

// Turns the engine's hash numbers into the names that OpenSSL takes. A number not listed gives
// "?", which is no digest name, so a wrong table row fails and does not quietly use another hash.
const char *opensslDigestName(int hashId) {
    switch (hashId) {
        case kSha1: return "sha1";
        case 2: return "sha224";
        case kSha256: return "sha256";
        case kSha384: return "sha384";
        case kSha512: return "sha512";
        case kSha3_256: return "sha3-256";
        default: return "?";
    }
}

// Expected digests come from OpenSSL and not from the engine's own hash code, so an error there
// cannot confirm itself.
Bytes opensslDigest(int hashId, const Bytes &data) { return digest(opensslDigestName(hashId), data); }

// The SignedData of a DER (or BER) ContentInfo, one "key value" line per
// fact: the signed and unsigned attributes of each signer by name, the
// algorithms, and the structure's own fields.
const char kDescribeScript[] = R"PY(
import sys
from asn1crypto import cms, core, x509, algos

class IssuerSerial(core.Sequence):
    _fields = [('issuer', x509.GeneralNames), ('serial', core.Integer)]
class ESSCertID(core.Sequence):
    _fields = [('cert_hash', core.OctetString), ('issuer_serial', IssuerSerial, {'optional': True})]
class ESSCertIDv2(core.Sequence):
    _fields = [('hash_algorithm', algos.DigestAlgorithm, {'optional': True}), ('cert_hash', core.OctetString),
               ('issuer_serial', IssuerSerial, {'optional': True})]
class ESSCertIDs(core.SequenceOf):
    _child_spec = ESSCertID
class ESSCertIDv2s(core.SequenceOf):
    _child_spec = ESSCertIDv2
class SigningCertificate(core.Sequence):
    _fields = [('certs', ESSCertIDs), ('policies', core.Any, {'optional': True})]
class SigningCertificateV2(core.Sequence):
    _fields = [('certs', ESSCertIDv2s), ('policies', core.Any, {'optional': True})]
class OtherHash(core.Sequence):
    _fields = [('alg', algos.DigestAlgorithm), ('value', core.OctetString)]
class PolicyId(core.Sequence):
    _fields = [('id', core.ObjectIdentifier), ('hash', OtherHash), ('qualifiers', core.Any, {'optional': True})]
class Commitment(core.Sequence):
    _fields = [('id', core.ObjectIdentifier), ('qualifiers', core.Any, {'optional': True})]
class ContentHints(core.Sequence):
    _fields = [('description', core.UTF8String, {'optional': True}), ('type', core.ObjectIdentifier)]

def alg(a):
    p = a['parameters']
    return a['algorithm'].dotted + ' ' + (p.dump().hex() if p.native is not None or p.dump() else 'absent')

def issuer_serial(s):
    names = s['issuer']
    return '%d %s %s %d' % (len(names), names[0].name, names[0].chosen.human_friendly, s['serial'].native)

ci = cms.ContentInfo.load(open(sys.argv[1], 'rb').read())
sd = ci['content']
print('version', sd['version'].native)
print('eContentType', sd['encap_content_info']['content_type'].dotted)
for a in sd['digest_algorithms']:
    print('digestAlgorithms', alg(a))
print('certificates', len(sd['certificates']) if sd['certificates'].native is not None else 0)
for n, si in enumerate(sd['signer_infos']):
    p = 'signer%d.' % n
    print(p + 'version', si['version'].native)
    sid = si['sid'].chosen
    print(p + 'sid', sid['issuer'].human_friendly, sid['serial_number'].native)
    print(p + 'digestAlgorithm', alg(si['digest_algorithm']))
    print(p + 'signatureAlgorithm', alg(si['signature_algorithm']))
    print(p + 'signature', si['signature'].native.hex())
    for a in si['signed_attrs']:
        t = a['type'].dotted
        print(p + 'count.' + t, len(a['values']))
        raw = a['values'][0].dump()
        if t == '1.2.840.113549.1.9.3':
            print(p + 'contentType', core.ObjectIdentifier.load(raw).dotted)
        elif t == '1.2.840.113549.1.9.4':
            print(p + 'messageDigest', core.OctetString.load(raw).native.hex())
        elif t == '1.2.840.113549.1.9.5':
            print(p + 'signingTime', type(core.load(raw)).__name__, core.load(raw).native.strftime('%Y-%m-%d %H:%M:%S'))
        elif t == '1.2.840.113549.1.9.16.2.47':
            v = SigningCertificateV2.load(raw)
            e = v['certs'][0]
            explicit = e.contents[0] == 0x30
            print(p + 'signingCertificateV2', len(v['certs']), e['hash_algorithm']['algorithm'].dotted if explicit else 'absent',
                  e['cert_hash'].native.hex(), issuer_serial(e['issuer_serial']), v['policies'].native is not None)
        elif t == '1.2.840.113549.1.9.16.2.12':
            v = SigningCertificate.load(raw)
            e = v['certs'][0]
            print(p + 'signingCertificate', len(v['certs']), e['cert_hash'].native.hex(), issuer_serial(e['issuer_serial']),
                  v['policies'].native is not None)
        elif t == '1.2.840.113549.1.9.16.2.15':
            v = PolicyId.load(raw)
            print(p + 'sigPolicyId', v['id'].dotted, alg(v['hash']['alg']), v['hash']['value'].native.hex(),
                  v['qualifiers'].native is not None)
        elif t == '1.2.840.113549.1.9.16.2.16':
            v = Commitment.load(raw)
            print(p + 'commitmentType', v['id'].dotted, v['qualifiers'].native is not None)
        elif t == '1.2.840.113549.1.9.16.2.4':
            v = ContentHints.load(raw)
            print(p + 'contentHints', v['type'].dotted, v['description'].native)
        else:
            print(p + 'other', t)
    if si['unsigned_attrs'].native is not None:
        for a in si['unsigned_attrs']:
            for v in a['values']:
                print(p + 'unsigned', a['type'].dotted, v.dump().hex())
)PY";

// Runs the script on a message and keeps its "key value" lines as facts. A multimap is used since
// a key may repeat, for example signer0.unsigned once per value. A test looks at ok first, because
// a script that stopped half way leaves only a part of the facts.
class Description {
public:
    Description(const TempDir &dir, const Bytes &message) {
        // The script and the message are written under fixed names and replace those of an earlier
        // call, so one folder serves a whole loop. The facts are in memory once the constructor is
        // done.
        writeFile(dir.file("describe.py"), std::string(kDescribeScript));
        writeFile(dir.file("message.der"), message);
        const CommandResult r =
            runCommand({"/usr/bin/python3", dir.file("describe.py").string(), dir.file("message.der").string()});
        ok = r.ok();
        error = r.err;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            const std::size_t space = line.find(' ');
            // Only the first space separates. In "signer0.version v1" the key is signer0.version
            // and the value v1, while a value such as an algorithm with its parameters keeps its
            // inner spaces. A line without a space becomes a key with an empty value.
            facts.emplace(line.substr(0, space), space == std::string::npos ? "" : line.substr(space + 1));
        }
    }
    // The one value of `key` ("" when missing).
    std::string operator[](const std::string &key) const {
        auto it = facts.find(key);
        return it == facts.end() ? "" : it->second;
    }
    std::vector<std::string> all(const std::string &key) const {
        std::vector<std::string> out;
        // Equal keys stay in the order they were inserted, so the values come in the order the
        // script printed them.
        for (auto [it, end] = facts.equal_range(key); it != end; ++it) out.push_back(it->second);
        return out;
    }
    bool has(const std::string &key) const { return facts.count(key) != 0; }
    bool ok = false;
    std::string error;
    std::multimap<std::string, std::string> facts;
};

struct Signer {
    std::string name;
    fs::path key;
    OpensslCert cert;
    fs::path p12;
};

// The CA and one signer per key kind, each in a PKCS#12 file.
class Pki {
public:
    // Built at the first call and shared by all tests in the process, since generating the keys,
    // above all the DSA parameters, is slow. The signers are not changed after the constructor, so
    // references to them stay valid.
    static Pki &get() {
        static Pki pki;
        return pki;
    }
    const Signer &signer(const std::string &name) const {
        for (const Signer &s : signers)
            if (s.name == name) return s;
        // A mistyped name ends the test with an exception that names it, so no test goes on with
        // some other signer.
        throw std::runtime_error("no signer " + name);
    }
    TempDir dir;
    OpensslCert ca;
    std::vector<Signer> signers;

private:
    Pki() {
        const fs::path &d = dir.path();
        ca = opensslSelfSigned(d, "ca", opensslGenKey(d, "ca-key", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"}), {});
        // A DSA key needs its domain parameters first, so it takes two commands and is made
        // outside the table. The subgroup size of 256 bits is set explicitly.
        runChecked({"openssl", "genpkey", "-genparam", "-algorithm", "DSA", "-pkeyopt", "dsa_paramgen_bits:2048",
                    "-pkeyopt", "dsa_paramgen_q_bits:256", "-out", (d / "dsa.param").string()});
        runChecked({"openssl", "genpkey", "-paramfile", (d / "dsa.param").string(), "-out", (d / "dsa-key.pem").string()});
        // "pss384" carries restrictions in the key, namely SHA-384 for both hashes and a salt of
        // 48 octets, while "pss" has none. An empty algorithm marks the DSA row, whose key file
        // already exists.
        const struct {
            const char *name;
            std::vector<std::string> algorithm;
        } kinds[] = {
            {"rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"}},
            {"pss384", {"RSA-PSS", "-pkeyopt", "rsa_keygen_bits:2048", "-pkeyopt", "rsa_pss_keygen_md:sha384", "-pkeyopt",
                        "rsa_pss_keygen_mgf1_md:sha384", "-pkeyopt", "rsa_pss_keygen_saltlen:48"}},
            {"pss", {"RSA-PSS", "-pkeyopt", "rsa_keygen_bits:2048"}},
            {"p256", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"}},
            {"p384", {"EC", "-pkeyopt", "ec_paramgen_curve:P-384"}},
            {"p521", {"EC", "-pkeyopt", "ec_paramgen_curve:P-521"}},
            {"dsa", {}},
        };
        // 4660 is 1234 in hexadecimal, and each signer takes the next number: rsa has 4660, pss384
        // 4661, and so on up to dsa with 4666. Different serials under one issuer keep the signer
        // identifiers distinct.
        int serial = 4660;
        for (const auto &kind : kinds) {
            Signer s;
            s.name = kind.name;
            s.key = kind.algorithm.empty() ? d / "dsa-key.pem" : opensslGenKey(d, s.name + "-key", kind.algorithm);
            s.cert = opensslIssued(d, s.name, s.key, "Jan Podpisujący " + s.name, std::to_string(serial++), ca,
                                   "keyUsage = digitalSignature, nonRepudiation");
            s.p12 = d / (s.name + ".p12");
            std::vector<std::string> argv{"openssl", "pkcs12", "-export", "-inkey", s.key.string(), "-in",
                                          s.cert.certPem.string(), "-passout", std::string("pass:") + kKeyFilePin,
                                          "-out", s.p12.string()};
            // Only the DSA key file is written with the older PKCS#12 algorithms. The key-file
            // reader therefore meets both those and the current defaults of OpenSSL.
            if (s.name == "dsa") argv.push_back("-legacy");
            runChecked(argv);
            signers.push_back(std::move(s));
        }
    }
};

// An engine context over the signer's key file, loaded, with the servers given.
struct SigningContext {
    // The order matters: the key file is named in the profile before the context is bound to it,
    // loadKey() then opens that file, and copyUserCertificate() needs the certificate that was
    // loaded with the key. A constructor cannot use ASSERT, so failures are recorded and the first
    // signing shows the consequences.
    explicit SigningContext(const Signer &signer, const std::vector<ServerEntry> &servers = {}) {
        std::unique_ptr<OrvProfile> profile = keyFileProfile(servers);
        EXPECT_EQ(profile->setAttr(ORVPROFILE_ATTR_PKCS12_FILE, signer.p12.string()), 0);
        bindKeyFileContext(ctx, std::move(profile));
        ctx.netManager.init(&ctx);
        // The PIN is stored in the context as well as passed to loadKey(), so it is at hand when
        // the signing operation asks for it.
        ctx.storePin(ORV_PIN_SIGN, kKeyFilePin, std::strlen(kKeyFilePin));
        EXPECT_EQ(ctx.keyManager.loadKey(kKeyFilePin), EKM_OK);
        ctx.cfgManager.setOption(ORVOPT_SIGN_TS_REQUEST, 0, true);
        // As the login leaves it.
        EXPECT_EQ(ctx.copyUserCertificate(), 0);
    }
    std::string report() { return reportText(ctx); }
    ORVctx ctx;
};

// A plain-CMS signing context of `mode` with the content streamed through.
struct Signing {
    // The message keeps pointers to the context and its report buffer, so the context must outlive
    // this object. The fields are set after construction and before processInit(), which leaves a
    // test room to change them in between.
    Signing(ORVctx &ctx, int mode) : message(false, &ctx.report) {
        message.orvCtx = &ctx;
        message.cmsMode = true;
        message.rawCms = true;
        this->mode = mode;
    }
    int init() { return message.processInit(mode, &out); }
    // Stops at the first non-zero code and returns it. Tests that need to act between the two
    // halves call init() and stream() themselves, for instance to add another digest before the
    // content flows.
    int run(const Bytes &data) {
        if (const int rc = init()) return rc;
        return stream(data);
    }
    int stream(const Bytes &data) {
        MemFile in;
        if (!data.empty()) in.Write(static_cast<std::int32_t>(data.size()), data.data());
        // Writing leaves the position at the end, so without going back to the start processStep()
        // would find nothing to read. Empty content skips the write and gives an empty input.
        in.Seek(0);
        // The whole content goes in with a single step. The signer is added by processFinish(),
        // when the digest of the content is complete.
        if (const int rc = message.processStep(&in, &out)) return rc;
        return message.processFinish(&out);
    }
    SMIMEctx message;
    MemFile out;
    int mode = 0;
};

const Bytes kContent = [] {
    Bytes data(5000);
    // The octets go 7, 38, 69 and so on modulo 256: index 8 gives 255 and index 9 gives 30. As 31
    // is odd, each run of 256 octets holds every value once, including zero and both line-end
    // characters, so text handling anywhere on the way would spoil the comparison.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 31 + 7);
    return data;
}();

// `openssl cms -verify` of an attached message against the CA (with -cades):
// the content recovered, or empty with the failure.
std::string opensslCmsVerify(const TempDir &dir, const Bytes &message, bool cades, Bytes &content,
                             const fs::path &caPem = Pki::get().ca.certPem) {
    // The signer's certificate is not passed to the command, so it has to come from the message
    // itself. On failure the output of openssl is returned and content keeps its former value.
    writeFile(dir.file("verify.der"), message);
    std::vector<std::string> argv{"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in",
                                  dir.file("verify.der").string(), "-CAfile", caPem.string(),
                                  "-out", dir.file("verify.out").string()};
    // With -cades OpenSSL also requires a signing-certificate attribute and compares it with the
    // signer's certificate, which the plain verification does not do.
    if (cades) argv.push_back("-cades");
    const CommandResult r = runCommand(argv);
    if (!r.ok()) return r.err + r.out;
    content = readFileBytes(dir.file("verify.out"));
    return "";
}

// OpenSSL prints the serial in hexadecimal and the script prints it in decimal. For the rsa signer
// "serial=1234" becomes "4660". The conversion holds 64 bits, which is plenty for the small
// serials issued here.
std::string certSerialDecimal(const Signer &s) {
    const std::string out = runChecked({"openssl", "x509", "-in", s.cert.certPem.string(), "-noout", "-serial"});
    return std::to_string(std::stoull(out.substr(out.find('=') + 1), nullptr, 16));
}

// ---- signatures accepted by OpenSSL ----

TEST(CadesSignature, OpensslAcceptsEveryKeyKindAndHash) {
    const struct {
        const char *signer;
        int hash;
        const char *signatureOid;
    } rows[] = {
        {"rsa", kSha1, "1.2.840.113549.1.1.5"},
        {"rsa", kSha256, "1.2.840.113549.1.1.11"},
        {"rsa", kSha512, "1.2.840.113549.1.1.13"},
        {"rsa", kSha3_256, "2.16.840.1.101.3.4.3.14"},
        {"pss", kSha256, "1.2.840.113549.1.1.10"},
        // The certificate's parameters bind the hash whatever is configured.
        {"pss384", kSha256, "1.2.840.113549.1.1.10"},
        {"p256", kSha256, "1.2.840.10045.4.3.2"},
        {"p256", kSha3_256, "2.16.840.1.101.3.4.3.10"},
        {"p384", kSha384, "1.2.840.10045.4.3.3"},
        {"p521", kSha512, "1.2.840.10045.4.3.4"},
        {"p384", kSha1, "1.2.840.10045.4.1"},
        {"dsa", kSha1, "1.2.840.10040.4.3"},
    };
    TempDir dir;
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.signer) + " " + opensslDigestName(row.hash));
        const Signer &signer = Pki::get().signer(row.signer);
        SigningContext c(signer);
        // The hash is configured before the message is initialised, because processInit() sets up
        // the digests that the content then runs through.
        c.ctx.cfgManager.setHashAlgo(row.hash, true, false);
        // With option 2 at 1 the signer's certificate goes into the message, as the count at the
        // end of the loop confirms. OpenSSL needs it there to find the public key.
        c.ctx.cfgManager.setOption(2, 1, true);
        Signing s(c.ctx, MSG_SIGN);
        ASSERT_EQ(s.run(kContent), 0) << c.report();
        const Bytes message = contents(s.out);
        Bytes recovered;
        // The plain verification comes first, so a failure in the signature itself is told apart
        // from one that concerns only the signing-certificate attribute.
        EXPECT_EQ(opensslCmsVerify(dir, message, false, recovered), "");
        EXPECT_EQ(recovered, kContent);
        EXPECT_EQ(opensslCmsVerify(dir, message, true, recovered), "");

        const Description d(dir, message);
        ASSERT_TRUE(d.ok) << d.error;
        // For pss384 the configured SHA-256 gives way to the SHA-384 that the key's parameters
        // prescribe, and this must show in the message digest as well as in the signature.
        const int hash = std::string(row.signer) == "pss384" ? kSha384 : row.hash;
        EXPECT_EQ(d["signer0.messageDigest"], toHex(opensslDigest(hash, kContent)));
        // The comparison takes in the space after the identifier, so an identifier that merely
        // begins with the expected one does not pass. What follows the space are the parameters,
        // which differ between the schemes and are left to OpenSSL.
        EXPECT_EQ(d["signer0.signatureAlgorithm"].substr(0, std::strlen(row.signatureOid) + 1),
                  std::string(row.signatureOid) + " ");
        EXPECT_EQ(d["certificates"], "1");
    }
}

// ---- EN 319 122-1 B-B attributes ----

TEST(CadesSignature, BasicAttributesOfAnRsaSha256Signature) {
    TempDir dir;
    const Signer &signer = Pki::get().signer("rsa");
    SigningContext c(signer);
    // Option 52 at 0 leaves the signing time out. The test with a fixed clock sets it to 1 and
    // expects the attribute.
    c.ctx.cfgManager.setOption(52, 0, true);
    c.ctx.cfgManager.setOption(2, 0, true);
    Signing s(c.ctx, MSG_SIGN);
    ASSERT_EQ(s.run(kContent), 0) << c.report();
    const Description d(dir, contents(s.out));
    ASSERT_TRUE(d.ok) << d.error;

    // CMS prescribes version 1 when the content is plain data and the signer is identified by
    // issuer and serial number.
    EXPECT_EQ(d["version"], "v1");
    EXPECT_EQ(d["eContentType"], "1.2.840.113549.1.7.1");
    // 0500 is an encoded NULL. The script prints "absent" when there are no parameters at all, so
    // the two ways of writing an algorithm are told apart.
    EXPECT_EQ(d.all("digestAlgorithms"), (std::vector<std::string>{"2.16.840.1.101.3.4.2.1 0500"}));
    EXPECT_EQ(d["signer0.version"], "v1");
    EXPECT_EQ(d["signer0.digestAlgorithm"], "2.16.840.1.101.3.4.2.1 0500");
    EXPECT_EQ(d["signer0.signatureAlgorithm"], "1.2.840.113549.1.1.11 0500");
    EXPECT_EQ(d["signer0.contentType"], "1.2.840.113549.1.7.1");
    EXPECT_EQ(d["signer0.messageDigest"], toHex(opensslDigest(kSha256, kContent)));
    // Explicit SHA-256 in the ESSCertIDV2 and the issuer as one directoryName.
    const std::string serial = certSerialDecimal(signer);
    // The parts in order are: the number of certificate identifiers, the hash algorithm, the
    // certificate's hash, the number of issuer names, the kind of name, the name, the serial
    // number, and whether policies are present. The script reads whether the algorithm was written
    // out, so a default that was left out would show as "absent".
    EXPECT_EQ(d["signer0.signingCertificateV2"],
              "1 2.16.840.1.101.3.4.2.1 " + toHex(opensslDigest(kSha256, signer.cert.der)) +
                  " 1 directory_name Common Name: Orvalis Test " + serial + " False")
        << d["signer0.signingCertificateV2"];
    EXPECT_TRUE(d.has("signer0.sid"));
    // Nothing optional without its option; every attribute has one value.
    for (const char *absent : {"signer0.signingTime", "signer0.sigPolicyId", "signer0.commitmentType",
                               "signer0.contentHints", "signer0.signingCertificate", "signer0.other",
                               "signer0.unsigned"})
        EXPECT_FALSE(d.has(absent)) << absent;
    // The script prints one count line per signed attribute with the type in the key. Going over
    // all facts with that prefix covers attributes that this test does not name.
    for (const auto &[key, value] : d.facts) {
        if (key.rfind("signer0.count.", 0) == 0) {
            EXPECT_EQ(value, "1") << key;
        }
    }
    // Option 2 at 0 leaves the certificate out.
    EXPECT_EQ(d["certificates"], "0");
}

// With SHA-1 or SHA3-256 configured, the signer writes the older signingCertificate attribute in
// place of the second version. That attribute has no field for an algorithm and always means
// SHA-1, so the expected certificate hash is the same in both rounds while the message digest
// follows the configured hash.
TEST(CadesSignature, VersionOneSigningCertificateForSha1AndSha3) {
    TempDir dir;
    const Signer &signer = Pki::get().signer("rsa");
    for (int hash : {kSha1, kSha3_256}) {
        SCOPED_TRACE(hash);
        SigningContext c(signer);
        c.ctx.cfgManager.setHashAlgo(hash, true, false);
        Signing s(c.ctx, MSG_SIGN);
        ASSERT_EQ(s.run(kContent), 0) << c.report();
        const Description d(dir, contents(s.out));
        ASSERT_TRUE(d.ok) << d.error;
        EXPECT_FALSE(d.has("signer0.signingCertificateV2"));
        EXPECT_EQ(d["signer0.signingCertificate"], "1 " + toHex(opensslDigest(kSha1, signer.cert.der)) +
                                                       " 1 directory_name Common Name: Orvalis Test " +
                                                       certSerialDecimal(signer) + " False");
        // The signature itself keeps the configured hash.
        EXPECT_EQ(d["signer0.messageDigest"], toHex(opensslDigest(hash, kContent)));
    }
}

// The engine's clock at 2027-01-01 01:01:01 UTC while it lives.
struct FixedClock {
    // 1798761600 is midnight UTC on 2027-01-01, and 3661 seconds are one hour, one minute and one
    // second. The clock is set for the whole process, so the destructor puts the default back,
    // also when an ASSERT leaves the test early.
    FixedClock() { orvSetClock([] { return std::int64_t{1798761600 + 3661}; }); }
    ~FixedClock() { orvSetClock(nullptr); }
};

TEST(CadesSignature, SigningTimePolicyCommitmentsUnderTheirOptions) {
    TempDir dir;
    const Signer &signer = Pki::get().signer("p256");
    // Declared before the loop so that it covers all six signatures.
    FixedClock clock;
    const Bytes policyHash = opensslDigest(kSha256, Bytes{'p', 'o', 'l'});
    // The policy hash is configured as Base64 text. 32 octets encode to 44 characters, so the 64
    // character buffer has room, and it is cut to the length the encoder returns before c_str() is
    // taken.
    std::string policyHashText(64, '\0');
    policyHashText.resize(static_cast<std::size_t>(
        base64Encode(policyHash.data(), static_cast<std::int32_t>(policyHash.size()), policyHashText.data())));
    // The option value becomes the last number of the commitment identifier, so 3 gives
    // 1.2.840.113549.1.9.16.6.3. The values 1 to 6 are accepted, and the next test covers 7.
    for (int commitment = 1; commitment <= 6; ++commitment) {
        SCOPED_TRACE(commitment);
        SigningContext c(signer);
        c.ctx.cfgManager.setOption(52, 1, true);
        c.ctx.cfgManager.setOption(28, commitment, true);
        c.ctx.cfgManager.setSignaturePolicy("1.2.616.1.113527.2.4.1.1", kSha256, policyHashText.c_str(), nullptr);
        // A warning bit is planted before the operation. It must be there afterwards and alone, so
        // reading the options may neither clear the warnings nor add to them.
        c.ctx.warnings = 0x10000;
        Signing s(c.ctx, MSG_SIGN);
        ASSERT_EQ(s.run(kContent), 0) << c.report();
        // The option reads keep the warnings of the operation.
        EXPECT_EQ(c.ctx.warnings, 0x10000u);
        const Description d(dir, contents(s.out));
        ASSERT_TRUE(d.ok) << d.error;
        EXPECT_EQ(d["signer0.signingTime"], "UTCTime 2027-01-01 01:01:01");
        // The hash algorithm in the policy identifier is written without parameters, unlike the
        // digest algorithms of an RSA signer, which carry a NULL. The last word says that no
        // qualifiers are present, matching the null argument above.
        EXPECT_EQ(d["signer0.sigPolicyId"],
                  "1.2.616.1.113527.2.4.1.1 2.16.840.1.101.3.4.2.1 absent " + toHex(policyHash) + " False");
        EXPECT_EQ(d["signer0.commitmentType"], "1.2.840.113549.1.9.16.6." + std::to_string(commitment) + " False");
        Bytes recovered;
        // Option 2 is not set in this test, and the verification gets no certificate from outside.
        // Success therefore also shows that the message carries the certificate by default.
        EXPECT_EQ(opensslCmsVerify(dir, contents(s.out), true, recovered), "");
    }
}

TEST(CadesSignature, CommitmentTypeSevenIsAnInternalError) {
    SigningContext c(Pki::get().signer("rsa"));
    c.ctx.cfgManager.setOption(28, 7, true);
    Signing s(c.ctx, MSG_SIGN);
    // The initialisation accepts the value. The commitment is turned into an attribute only when
    // the signer is built, so the refusal comes out of stream().
    ASSERT_EQ(s.init(), 0);
    int rc = 0;
    // The error may arrive as a return code or as an exception. Both are brought to one code, so
    // the test does not depend on the layer in which the exception is caught.
    try {
        rc = s.stream(kContent);
    } catch (const VididException &) {
        rc = EORV_INTERNAL_ERROR;
    }
    EXPECT_EQ(rc, EORV_INTERNAL_ERROR);
}

TEST(CadesSignature, ContentHintsAttribute) {
    TempDir dir;
    // The builder as the signer calls it for options 42 and 43.
    SignerInfo info;
    appendContentHints(info.signedAttrs, "1.2.840.113549.1.7.1", "Umowa kupna-sprzedaży");
    // A null description leaves the optional text out, which the script shows as None. An empty
    // UTF8String in its place would print an empty text.
    appendContentHints(info.signedAttrs, "1.3.6.1.4.1.32473.9", nullptr);
    std::vector<std::string> values;
    for (ListPosition pos = info.signedAttrs.GetHeadPosition(); pos;) {
        Attribute *attribute = info.signedAttrs.GetNext(pos);
        EXPECT_EQ(attribute->attrType, oids::id_aa_contentHint);
        Bytes der;
        ASSERT_GT(attribute->attrValues.GetHead()->encode(der), 0);
        writeFile(dir.file("hints.der"), der);
        // A small script reads the attribute value with its own definition of the structure. The
        // text compared below keeps the newline that print adds.
        values.push_back(runChecked({"/usr/bin/python3", "-c",
                                     "import sys\nfrom asn1crypto import core\n"
                                     "class H(core.Sequence):\n"
                                     "    _fields=[('d',core.UTF8String,{'optional':True}),('t',core.ObjectIdentifier)]\n"
                                     "h=H.load(open(sys.argv[1],'rb').read())\nprint(h['t'].dotted, h['d'].native)",
                                     dir.file("hints.der").string()}));
    }
    EXPECT_EQ(values, (std::vector<std::string>{"1.2.840.113549.1.7.1 Umowa kupna-sprzedaży\n",
                                                "1.3.6.1.4.1.32473.9 None\n"}));
}

TEST(CadesSignature, TimestampRequestCarriesTheCertificateAndNoToken) {
    TempDir dir;
    SigningContext c(Pki::get().signer("rsa"));
    // Option 2 at 0 would leave the certificate out of an ordinary signature. For a timestamp
    // request it is put in all the same, which the count of 1 below shows.
    c.ctx.cfgManager.setOption(2, 0, true);
    Signing s(c.ctx, MSG_SIGN | MSG_TIME_STAMP_REQ | MSG_ADD_TIME_STAMP);
    // No timestamp server: a timestamp request never asks for a token.
    ASSERT_EQ(s.run(kContent), 0) << c.report();
    const Description d(dir, contents(s.out));
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d["certificates"], "1");
    EXPECT_EQ(d["signer0.contentType"], "1.2.840.113549.1.7.1");
    EXPECT_FALSE(d.has("signer0.unsigned"));
}

TEST(CadesSignature, TstInfoContentType) {
    TempDir dir;
    SigningContext c(Pki::get().signer("rsa"));
    // The flag changes the type of the content. CMS asks for version 3 when the content is not
    // plain data, and the signed contentType attribute has to repeat the type of the encapsulated
    // content, so all three values are checked together.
    Signing s(c.ctx, MSG_SIGN | MSG_IS_TIME_STAMP);
    ASSERT_EQ(s.run(kContent), 0) << c.report();
    const Description d(dir, contents(s.out));
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d["version"], "v3");
    EXPECT_EQ(d["eContentType"], "1.2.840.113549.1.9.16.1.4");
    EXPECT_EQ(d["signer0.contentType"], "1.2.840.113549.1.9.16.1.4");
}

// An outside signer: the first pass hands out the digest of the signed
// attributes, the second puts the outside value into the prepared SignerInfo;
// the context's own (RSA) key signs nothing.
TEST(CadesSignature, OutsideSignerInTwoPasses) {
    TempDir dir;
    const Signer &outside = Pki::get().signer("p256");
    SigningContext c(Pki::get().signer("rsa"));
    // The context takes ownership, and the reference stays valid because the same object serves
    // both passes. It holds the outside certificate, then receives the prepared SignerInfo and the
    // digest, and finally brings the signature value back.
    c.ctx.extSigCtx = std::make_unique<ExtSigCtx>();
    ExtSigCtx &ext = *c.ctx.extSigCtx;
    ext.certificate = std::make_unique<SignedCertificate>();
    ASSERT_GT(ext.certificate->readFrom(outside.cert.der, 0), 0);
    {
        // The first message object ends with this block. What the second pass needs survives in
        // the outside context alone, not in a message that happens to be still alive.
        Signing first(c.ctx, MSG_SIGN);
        ASSERT_EQ(first.run(kContent), 0) << c.report();
    }
    ASSERT_NE(ext.signerInfo, nullptr);
    // 32 octets is the length of SHA-256, the hash in use when none is configured.
    ASSERT_EQ(ext.digest.size(), 32u);
    writeFile(dir.file("tbs"), Bytes(ext.digest.begin(), ext.digest.end()));
    // The input is already a digest, so pkeyutl signs it as it stands. The digest option only
    // tells it which hash the 32 octets come from.
    runChecked({"openssl", "pkeyutl", "-sign", "-inkey", outside.key.string(), "-in", dir.file("tbs").string(),
                "-out", dir.file("sig").string(), "-pkeyopt", "digest:sha256"});
    const Bytes value = readFileBytes(dir.file("sig"));
    // With a signature value present, the next run finishes the prepared signer and does not start
    // a new one. The same content is streamed again, as the signed attributes already hold its
    // digest.
    ext.signatureValue.assign(value.begin(), value.end());

    Signing second(c.ctx, MSG_SIGN);
    ASSERT_EQ(second.run(kContent), 0) << c.report();
    Bytes recovered;
    EXPECT_EQ(opensslCmsVerify(dir, contents(second.out), true, recovered), "");
    const Description d(dir, contents(second.out));
    // The algorithm is the ECDSA one of the outside key, and the signature equals the outside
    // value octet for octet, so the RSA key loaded in the context had no part in it.
    EXPECT_EQ(d["signer0.signatureAlgorithm"], "1.2.840.10045.4.3.2 absent");
    EXPECT_EQ(d["signer0.signature"], toHex(value));
}

// The same signatures with the keys on a softhsm2 token.
TEST(CadesSignature, KeysOnASofthsmToken) {
    // The test needs the token software on the machine. Where it could not be set up, the test is
    // skipped with the reason and does not fail.
    if (!token().ready) GTEST_SKIP() << token().why;
    Shim shim;
    std::unique_ptr<ORVctx> ctx;
    ASSERT_NO_FATAL_FAILURE(openShimContext(ctx));
    KeyManager &keys = ctx->keyManager;
    std::memcpy(keys.tokenIdentities[KeyManager::TOKEN_SIGNING], "orv", 3);
    keys.sgnPIN = orvalis::test::kPin;
    ASSERT_EQ(keys.openPKCS11TokenSession(keys.tokenIdentities[KeyManager::TOKEN_SIGNING], -1, false), EKM_OK);
    TempDir dir;
    const struct {
        std::uint8_t id;
        const OpensslCert *cert;
        int hash;
    } rows[] = {{0x01, &token().rsa, kSha256}, {0x01, &token().rsa, kSha512}, {0x02, &token().ec, kSha256}};
    for (const auto &row : rows) {
        SCOPED_TRACE(static_cast<int>(row.id) * 100 + row.hash);
        // Each round installs the certificate and the identifier of the matching key and empties
        // the cached identifiers. Otherwise the third row, which changes to key 0x02, could go on
        // with the key found for 0x01. The user certificate is copied again afterwards, since the
        // copy belongs to the former signer.
        keys.sgnCert = std::make_shared<SignedCertificate>();
        ASSERT_GT(keys.sgnCert->readFrom(row.cert->der, 0), 0);
        keys.signingKeyIds = {{row.id}};
        keys.signingKeyIdCache.clear();
        keys.flags = KeyManager::FLAG_SIGN_KEY | KeyManager::FLAG_SIGN_CERT;
        ASSERT_EQ(ctx->copyUserCertificate(), 0);
        ctx->cfgManager.setHashAlgo(row.hash, true, false);
        Signing s(*ctx, MSG_SIGN);
        ASSERT_EQ(s.run(kContent), 0);
        Bytes recovered;
        // The token's certificate is given as its own trust anchor in place of the default, which
        // is the CA of the key files.
        EXPECT_EQ(opensslCmsVerify(dir, contents(s.out), true, recovered, row.cert->certPem), "");
        EXPECT_EQ(recovered, kContent);
    }
    // The token refuses the PIN: 46, the context's PIN cache emptied, no signer.
    keys.device.logout();
    // The wrong PIN is put in both places, the key manager and the context's cache, after the
    // token has been logged out. A session still logged in would sign without asking for it.
    keys.sgnPIN = "0000";
    ctx->storePin(ORV_PIN_SIGN, "0000", 4);
    Signing s(*ctx, MSG_SIGN);
    EXPECT_EQ(s.run(kContent), EORV_PASSWORD);
    // The cache has to be emptied on a refusal. If the wrong PIN stayed, later operations would
    // present it to the token again, and tokens commonly lock after several wrong attempts.
    EXPECT_EQ(ctx->pinPresent[orvPinSlot(ORV_PIN_SIGN)], 0);
    EXPECT_EQ(s.message.signedMsg.content.inner.signerInfos.GetCount(), 0);
}

// On the Tirva device the signed attributes go to the device, which hashes
// and signs them itself (the simulator's signature is the SHA-1 of what it read).
TEST(CadesSignature, TirvaDeviceHashesTheSignedAttributes) {
    ASSERT_EQ(loadTirvaLibrary(TRVSIM_LIBRARY), 0);
    ORVctx ctx;
    ctx.cfgManager.setContext(&ctx);
    ASSERT_EQ(ctx.cfgManager.setProfile(createProfile(ORVPROFILE_TIRVA23)), 0);
    ctx.keyManager.setContext(&ctx);
    const Signer &signer = Pki::get().signer("rsa");
    // No key file or session is opened here. The certificate is put in by hand and also serves as
    // the encryption certificate, so the context looks like one with a device ready.
    ctx.keyManager.sgnCert = std::make_shared<SignedCertificate>();
    ASSERT_GT(ctx.keyManager.sgnCert->readFrom(signer.cert.der, 0), 0);
    ctx.keyManager.encCert = ctx.keyManager.sgnCert;
    ASSERT_EQ(ctx.copyUserCertificate(), 0);
    ctx.cfgManager.setHashAlgo(kSha1, true, false);
    Signing s(ctx, MSG_SIGN);
    ASSERT_EQ(s.run(kContent), 0);

    SignerInfo *info = s.message.signedMsg.content.inner.signerInfos.GetHead();
    ASSERT_NE(info, nullptr);
    // CMS signs the attributes under the SET tag, while the message carries them under the context
    // tag A0. The tag is changed for this one encoding and put back afterwards, so the structure
    // stays as it was written.
    info->signedAttrs.tag = TAG_SET;
    Bytes attributes;
    ASSERT_GT(info->signedAttrs.encode(attributes), 0);
    info->signedAttrs.tag = 0xA0;
    TempDir dir;
    // The simulator returns the SHA-1 of the octets it was given. Equality with the hash of the
    // encoded attributes shows that the device received the attributes themselves and not a digest
    // computed beforehand.
    EXPECT_EQ(Bytes(info->signature.valueData(), info->signature.valueData() + info->signature.length),
              opensslDigest(kSha1, attributes));
    const Description d(dir, contents(s.out));
    EXPECT_EQ(d["signer0.messageDigest"], toHex(opensslDigest(kSha1, kContent)));
}

// An RSASSA-PSS signature algorithm configured for an rsaEncryption key.
TEST(CadesSignature, ConfiguredPssWithAnRsaKey) {
    TempDir dir;
    SigningContext c(Pki::get().signer("rsa"));
    RsaPssParams params;
    ASSERT_TRUE(params.set(kSha256, 1, kSha256, 32, 1));
    AlgorithmIdentifier algorithm(TAG_SEQUENCE);
    ASSERT_TRUE(algorithm.set(oids::id_RSASSA_PSS, &params));
    // The scheme is configured in the context while the key and its certificate stay plain RSA.
    // The signature algorithm in the message must follow the configuration, and OpenSSL verifies
    // with the parameters it finds there.
    ASSERT_TRUE(c.ctx.cfgManager.setSignatureAlgorithm(algorithm, true, true));
    Signing s(c.ctx, MSG_SIGN);
    ASSERT_EQ(s.run(kContent), 0) << c.report();
    const Description d(dir, contents(s.out));
    // The identifier has 21 characters. The encoded parameters after it are not compared here but
    // are exercised by the verification.
    EXPECT_EQ(d["signer0.signatureAlgorithm"].substr(0, 21), "1.2.840.113549.1.1.10");
    Bytes recovered;
    EXPECT_EQ(opensslCmsVerify(dir, contents(s.out), true, recovered), "");
}

// ---- refusals ----

TEST(CadesSignature, SchemeAndHashRefusals) {
    // Both rows end in the same code, so only the entry in the report tells the causes apart: a
    // DSA key with a hash that has no supported scheme, and an RSA scheme configured for an
    // elliptic-curve key.
    const struct {
        const char *signer;
        int hash;
        const char *configured;  // signature algorithm set for the context, or null
        int result;
        const char *entry;
    } rows[] = {
        {"dsa", kSha256, nullptr, EORV_INV_WRK_MODE, "Funkcja skrótu niewspierana z używanym algorytmem klucza prywatnego"},
        {"p256", kSha256, "1.2.840.113549.1.1.11", EORV_INV_WRK_MODE,
         "Schemat podpisu użytkownika niezgodny z algorytmem klucza do podpisywania"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.signer);
        SigningContext c(Pki::get().signer(row.signer));
        c.ctx.cfgManager.setHashAlgo(row.hash, true, false);
        if (row.configured) {
            AlgorithmIdentifier algorithm(TAG_SEQUENCE);
            ASSERT_TRUE(algorithm.set(ASNobjectId(row.configured), nullptr));
            ASSERT_TRUE(c.ctx.cfgManager.setSignatureAlgorithm(algorithm, false, true));
        }
        Signing s(c.ctx, MSG_SIGN);
        EXPECT_EQ(s.run(kContent), row.result);
        EXPECT_NE(c.report().find(std::string("<E>") + row.entry + "</E>"), std::string::npos) << c.report();
        // A refusal must not leave a half-built signer in the message.
        EXPECT_EQ(s.message.signedMsg.content.inner.signerInfos.GetCount(), 0);
    }
}

// ---- the kept content digest ----

// A second signer of another hash digests the content with that hash; one
// whose hash was not computed is refused.
TEST(CadesSignature, SecondSignerWithAnotherHashTakesItsOwnDigest) {
    SigningContext c(Pki::get().signer("rsa"));
    Signing s(c.ctx, MSG_SIGN);
    // The steps are split because the extra digest can be added only after the initialisation has
    // set up the list, and must be there before the content flows. A digest added later would have
    // missed the data.
    ASSERT_EQ(s.init(), 0);
    ASSERT_NE(s.message.stage1.msgCtx.digests.add(kSha512), nullptr);
    ASSERT_EQ(s.stream(kContent), 0) << c.report();
    SignedData &signedData = s.message.signedMsg.content.inner;
    ASSERT_EQ(signedData.signerInfos.GetCount(), 1);

    c.ctx.cfgManager.setHashAlgo(kSha512, true, false);
    // The content is no longer streamed at this point. The signer takes its message digest from
    // the digests kept since the first pass, picked by the configured hash. Going back to SHA-256
    // afterwards shows that taking a digest does not use it up.
    ASSERT_EQ(s.message.addSignerInfo(signedData), 0) << c.report();
    c.ctx.cfgManager.setHashAlgo(kSha256, true, false);
    ASSERT_EQ(s.message.addSignerInfo(signedData), 0) << c.report();
    ASSERT_EQ(signedData.signerInfos.GetCount(), 3);

    // The signers stand in the order they were added, so the index in the list selects the hash
    // that each one must carry.
    const int hashes[] = {kSha256, kSha512, kSha256};
    int index = 0;
    for (ListPosition pos = signedData.signerInfos.GetHeadPosition(); pos; ++index) {
        SignerInfo *info = signedData.signerInfos.GetNext(pos);
        Attribute *digest = findAttribute(info->signedAttrs, oids::messageDigest);
        ASSERT_NE(digest, nullptr);
        // The attribute value is held as a generic element and is decoded to an octet string
        // first, so that only the digest is compared, without tag and length.
        ASNoctstr value;
        ASSERT_EQ(value.decodeFromAny(*digest->attrValues.GetHead()), 1);
        EXPECT_EQ(Bytes(value.valueData(), value.valueData() + value.length),
                  opensslDigest(hashes[index], kContent))
            << index;
    }

    // SHA-384 was neither the configured hash nor added before streaming. The content cannot be
    // hashed after the fact, so the signer is refused and the three existing ones stay.
    c.ctx.cfgManager.setHashAlgo(kSha384, true, false);
    EXPECT_EQ(s.message.addSignerInfo(signedData), EORV_INV_WRK_MODE);
    EXPECT_NE(c.report().find("<E>Brak obliczonego skrótu z wiadomości</E>"), std::string::npos) << c.report();
    EXPECT_EQ(signedData.signerInfos.GetCount(), 3);
}

// ---- bare signatures ----

TEST(CadesSignature, BareSignatureOfTheContentDigest) {
    TempDir dir;
    for (const char *name : {"rsa", "p256"}) {
        SCOPED_TRACE(name);
        const Signer &signer = Pki::get().signer(name);
        SigningContext c(signer);
        Signing s(c.ctx, MSG_SIGN_SIG_ONLY);
        // Set before run(), because the constructor of Signing has chosen the CMS mode and this
        // operation is to give a bare signature.
        s.message.rawCms = true;
        s.message.cmsMode = false;
        ASSERT_EQ(s.run(kContent), 0) << c.report();
        // The result is in signatureValue and not in the output stream.
        ASSERT_FALSE(s.message.signatureValue.empty());
        // There are no signed attributes in this mode, so the signature covers the digest of the
        // content directly. OpenSSL is given that digest and the public key from the certificate.
        writeFile(dir.file("digest"), opensslDigest(kSha256, kContent));
        writeFile(dir.file("sig"), Bytes(s.message.signatureValue.begin(), s.message.signatureValue.end()));
        const CommandResult r = runCommand({"openssl", "pkeyutl", "-verify", "-certin", "-inkey",
                                            signer.cert.certPem.string(), "-in", dir.file("digest").string(),
                                            "-sigfile", dir.file("sig").string(), "-pkeyopt", "digest:sha256"});
        EXPECT_TRUE(r.ok()) << r.out << r.err;
    }
}

// ---- signature timestamps ----

class CadesTimestamp : public TsaSuite {
protected:
    // `openssl ts -verify` of the token against the signature value's SHA-256.
    static std::string tokenVerifies(const TempDir &dir, const std::string &tokenHex, const std::string &signatureHex) {
        // Both values come from the description as hex text and are turned back into octets. The
        // two output streams are joined, so the caller can look for the verdict wherever it was
        // printed.
        const CommandResult r = opensslTokenVerify(dir, fromHex(tokenHex), fromHex(signatureHex));
        return r.out + r.err;
    }
};

TEST_F(CadesTimestamp, OneTokenOverTheSignatureValue) {
    // The check is installed for the whole process by pointer to this local object. It must be in
    // place before the token arrives and is taken out after the signing is done.
    OpensslTokenCheck check(tsa->file("ca.pem"));
    setTimeStampSignatureCheck(&check);
    TempDir dir;
    SigningContext c(Pki::get().signer("rsa"), tsaServers());
    Signing s(c.ctx, MSG_SIGN | MSG_ADD_TIME_STAMP);
    ASSERT_EQ(s.run(kContent), 0) << c.report();
    setTimeStampSignatureCheck(nullptr);
    const Bytes message = contents(s.out);
    const Description d(dir, message);
    ASSERT_TRUE(d.ok) << d.error;
    const std::vector<std::string> unsignedAttrs = d.all("signer0.unsigned");
    ASSERT_EQ(unsignedAttrs.size(), 1u);
    // The type and the space after it make 27 characters, so substr(27) below starts exactly at
    // the hex text of the token.
    ASSERT_EQ(unsignedAttrs[0].rfind("1.2.840.113549.1.9.16.2.14 ", 0), 0u);
    const std::string out = tokenVerifies(dir, unsignedAttrs[0].substr(27), d["signer0.signature"]);
    EXPECT_NE(out.find("Verification: OK"), std::string::npos) << out;
    Bytes recovered;
    // The token was added after signing and is not covered by the signature, so the message must
    // still verify.
    EXPECT_EQ(opensslCmsVerify(dir, message, true, recovered), "");
}

// On a stored SignedData: each signer and each countersignature gets one.
TEST_F(CadesTimestamp, EverySignerAndCountersignatureOfAStoredMessage) {
    OpensslTokenCheck check(tsa->file("ca.pem"));
    setTimeStampSignatureCheck(&check);
    SigningContext c(Pki::get().signer("rsa"), tsaServers());
    Signing s(c.ctx, MSG_SIGN);
    ASSERT_EQ(s.run(kContent), 0) << c.report();
    SignedData &signedData = s.message.signedMsg.content.inner;
    SignerInfo *signer = signedData.signerInfos.GetHead();
    // A countersignature: a copy of the signer under the counterSignature type.
    SignerInfo counter;
    // The copy is taken while the signer has neither a countersignature nor a timestamp, so the
    // tokens counted later come from the call under test. The copied value is no real
    // countersignature, which does not matter here, since only its place in the structure is used
    // and nothing verifies it.
    counter.assign(*signer);
    counter.signedAttrsPresent = true;
    appendAttribute(signer->unsignedAttrs, oids::countersignature, counter);
    signer->unsignedAttrsPresent = true;

    ASSERT_EQ(s.message.addTimestampsToAll(signedData), 0) << c.report();
    setTimeStampSignatureCheck(nullptr);
    // The authority numbers its tokens: the countersignature's came first.
    const auto serialOf = [](Attribute *token) -> std::uint64_t {
        // Gives 0 when there is no token or it cannot be decoded. The check for a serial above 0
        // below turns that into a failure and does not take it for an early token.
        ContentInfo<SignedData> decoded;
        TimeStampTokenInfo info;
        int algorithm = 0;
        if (!token || decoded.decodeFromAny(*token->attrValues.GetHead()) != 1 ||
            !decodeTimeStampTokenInfo(decoded.content.inner, info, algorithm))
            return 0;
        return info.serialNumber.toUint64();
    };
    int tokens = 0, countersignatures = 0;
    std::uint64_t signerSerial = 0, counterSerial = 0;
    for (ListPosition pos = signer->unsignedAttrs.GetHeadPosition(); pos;) {
        Attribute *attribute = signer->unsignedAttrs.GetNext(pos);
        if (attribute->attrType == oids::id_aa_timeStampToken) {
            ++tokens;
            signerSerial = serialOf(attribute);
        }
        if (attribute->attrType != oids::countersignature) continue;
        ++countersignatures;
        SignerInfo decoded;
        ASSERT_EQ(decoded.decodeFromAny(*attribute->attrValues.GetHead()), 1);
        // The countersignature is decoded from the attribute value, and its token is looked up
        // among its own unsigned attributes, not among those of the outer signer.
        counterSerial = serialOf(findAttribute(decoded.unsignedAttrs, oids::id_aa_timeStampToken));
    }
    EXPECT_EQ(tokens, 1);
    EXPECT_EQ(countersignatures, 1);
    EXPECT_GT(counterSerial, 0u);
    // The authority counts upwards, so the smaller serial is the earlier token. The times could
    // not show the order reliably, because both tokens may be issued within the same second.
    EXPECT_GT(signerSerial, counterSerial);
}

TEST_F(CadesTimestamp, NetworkOffOrNoServerGives125) {
    // Reading the request log also empties it, which drops the entries of earlier tests. The last
    // line can then demand that nothing at all was sent.
    tsa->requests();
    for (bool networkOff : {true, false}) {
        SCOPED_TRACE(networkOff);
        // Two causes lead to the same refusal: servers are configured but the network is switched
        // off, or the network is on and the list of servers is empty.
        SigningContext c(Pki::get().signer("rsa"), networkOff ? tsaServers() : std::vector<ServerEntry>{});
        if (networkOff) c.ctx.cfgManager.setOption(ORVOPT_NO_NET, 1, true);
        Signing s(c.ctx, MSG_SIGN | MSG_ADD_TIME_STAMP);
        EXPECT_EQ(s.run(kContent), EORV_TS_NO_SERVER_DEF);
        EXPECT_NE(c.report().find("<E>brak zdefiniowanych serwerów znakowania czasem.</E>"), std::string::npos)
            << c.report();
        EXPECT_EQ(s.message.signedMsg.content.inner.signerInfos.GetCount(), 0);
        // The message has no signers at this point, and the call still returns the error. The
        // servers are therefore checked before the signers are gone through, and an empty message
        // does not count as success.
        EXPECT_EQ(s.message.addTimestampsToAll(s.message.signedMsg.content.inner), EORV_TS_NO_SERVER_DEF);
    }
    EXPECT_EQ(tsa->requests(), "");
}

}  // namespace
