#pragma once

// A test PKI for the verification tests, made by openssl in a temporary
// folder: a root CA, an intermediate CA and the certificates it issued
// (signers of every key type, a keyEncipherment-only one, an expired one,
// one not yet valid, a revoked one, one on hold, a time-stamping
// authority), CRLs from `openssl ca -gencrl`, optionally served through the
// certificates' distribution points by a loopback HTTP server and answered
// by `openssl ocsp -index -port` responders named in their AIA; engine
// contexts trusting the root; signatures from `openssl cms -sign` and
// signature timestamps from `openssl ts -reply`.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "libx509/certificate.h"
#include "src/base/api/orvapi.h"
#include "src/api/tests/cmsfixtures.h"
#include "src/base/orvresultcodes.h"
#include "src/config/srvparams.h"
#include "src/validation/certmgr.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/validation/revmgr.h"
#include "src/validation/sgcrtdsc.h"
#include "src/engine/tests/crl_peers.h"
#include "src/engine/tests/crl_pki.h"
#include "src/engine/tests/tsa_peers.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/peer_process.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace verifypki {

namespace fs = std::filesystem;
using crlpeers::ContextPtr;
using orvalis::test::Bytes;
using orvalis::test::OpensslCert;
using orvalis::test::readFileBytes;
using orvalis::test::reportText;
using orvalis::test::runChecked;
using orvalis::test::writeFile;

inline constexpr std::int64_t kHour = 3600;
inline constexpr std::int64_t kDay = 86400;

// `openssl cms -sign` options the tests combine.
inline const std::vector<std::string> kAttached{"-nodetach"};
inline const std::vector<std::string> kCades{"-cades"};
inline const std::vector<std::string> kNoAttributes{"-noattr"};
inline const std::vector<std::string> kKeyId{"-keyid"};
inline const std::vector<std::string> kSha1{"-md", "sha1"};
// RSASSA-PSS by an RSA key (one signer: the option follows it).
inline const std::vector<std::string> kPss{"-keyopt", "rsa_padding_mode:pss"};

inline std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto &part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A certificate of the PKI: its openssl files, its name in the PKI and its
// serial in hexadecimal as the CA's index writes it.
struct Issued : OpensslCert {
    std::string name;
    std::string serialHex;
    // The name of the issuing CA ("root" or "ca").
    std::string issuerName;
    // `openssl cms -sign` options after its -signer ("-keyopt
    // rsa_padding_mode:pss" for the RSA-PSS key, without which openssl does
    // not verify its own signature).
    std::vector<std::string> signerOptions;
};

// The decoded certificate.
inline std::shared_ptr<SignedCertificate> decoded(const Issued &cert) {
    auto certificate = std::make_shared<SignedCertificate>();
    EXPECT_TRUE(crlpki::decodeCertificate(cert.der, *certificate)) << cert.name;
    return certificate;
}

// How the PKI publishes its revocation data.
struct PkiOptions {
    // crlDistributionPoints in the intermediate and the end-entity
    // certificates, served by a loopback HTTP server.
    bool distributionPoints = true;
    // An AIA OCSP responder for each CA, `openssl ocsp` on loopback.
    bool ocsp = false;
    // An AIA caIssuers URL in the certificates the intermediate issued,
    // its DER served by the HTTP server ("ca.der"; needs
    // distributionPoints).
    bool caIssuers = false;
};

// What a context made by VerifyPki::context holds.
struct ContextOptions {
    // The intermediate CA in the certificate store (otherwise only a
    // message that carries it gives the path).
    bool intermediateInStore = true;
    // The current CRLs of both CAs installed in the CRL database (the
    // intermediate's only with the intermediate in the store).
    bool installCrls = true;
    // Option ORVOPT_NO_NET set.
    bool networkOff = false;
    // Configured servers (OCSP responders: type 4).
    std::vector<ServerEntry> servers = {};
    // The kind of the profile (ORVPROFILE_PKCS12: a key file, which decrypts).
    int profileKind = ORVPROFILE_MEMORY;
};

// The key usage of the signing certificates.
inline constexpr char kSignerKeyUsage[] = "keyUsage = critical,digitalSignature,nonRepudiation\n";

class VerifyPki {
public:
    explicit VerifyPki(PkiOptions options = {}) : options_(options) {
        fs::create_directories(served());
        if (options_.distributionPoints) http_ = crlpeers::httpServer(served(), httpPort_);
        if (options_.ocsp) {
            rootOcspPort_ = orvalis::test::freeLoopbackPort();
            caOcspPort_ = orvalis::test::freeLoopbackPort();
        }
        ::setenv("ORVALIS_REGISTRY_ROOT", registry_.path().c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", registry_.path().c_str(), 1);

        root = makeRoot();
        ca = issue("ca", "Orvalis Test Intermediate CA", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"},
                   "basicConstraints = critical,CA:true\nkeyUsage = critical,keyCertSign,cRLSign\n", root);
        if (options_.caIssuers) writeFile(served() / "ca.der", ca.der);
        const std::vector<std::string> rsaKey{"RSA", "-pkeyopt", "rsa_keygen_bits:2048"};
        const std::vector<std::string> ecKey{"EC", "-pkeyopt", "ec_paramgen_curve:P-256"};
        rsa = issue("rsa", "Jan Kowalski", rsaKey, kSignerKeyUsage, ca);
        pss = issue("pss", "Maria Wiśniewska",
                    {"RSA-PSS", "-pkeyopt", "rsa_keygen_bits:2048", "-pkeyopt", "rsa_pss_keygen_md:sha256", "-pkeyopt",
                     "rsa_pss_keygen_mgf1_md:sha256", "-pkeyopt", "rsa_pss_keygen_saltlen:32"},
                    kSignerKeyUsage, ca);
        pss.signerOptions = kPss;
        ec = issue("ec", "Anna Nowak", ecKey, kSignerKeyUsage, ca);
        runChecked({"openssl", "genpkey", "-genparam", "-algorithm", "DSA", "-pkeyopt", "dsa_paramgen_bits:2048",
                    "-out", file("dsa.param")});
        dsa = issue("dsa", "Piotr Zieliński", {"-paramfile", file("dsa.param")}, kSignerKeyUsage, ca);
        encipherOnly = issue("encipher", "Ewa Szyfrująca", rsaKey, "keyUsage = critical,keyEncipherment\n", ca);
        expired = issue("expired", "Adam Wygasły", ecKey, kSignerKeyUsage, ca, -40 * kDay, -kDay);
        notYetValid = issue("future", "Olga Przyszła", ecKey, kSignerKeyUsage, ca, 10 * kDay, 40 * kDay);
        revoked = issue("revoked", "Tomasz Unieważniony", ecKey, kSignerKeyUsage, ca);
        onHold = issue("hold", "Zofia Zawieszona", ecKey, kSignerKeyUsage, ca);
        tsa = issue("tsa", "Orvalis Test TSA", rsaKey,
                    "keyUsage = critical,digitalSignature\nextendedKeyUsage = critical,timeStamping\n", ca);
        writeTsaConfig();

        revoke(revoked, -kHour, "keyCompromise");
        revoke(onHold, -kHour, "certificateHold,holdInstructionNone");
        rootCrl = crl(root);
        caCrl = crl(ca);
        publish(root, rootCrl);
        publish(ca, caCrl);
        startResponders();
    }

    ~VerifyPki() {
        responders_.clear();
        tsaHttp_.reset();
        http_.reset();
    }
    VerifyPki(const VerifyPki &) = delete;
    VerifyPki &operator=(const VerifyPki &) = delete;

    std::string file(const std::string &name) const { return dir.file(name).string(); }
    // The folder the HTTP server serves ("root.crl", "ca.crl").
    fs::path served() const { return dir.path() / "served"; }
    std::string crlUrl(const Issued &issuer) const {
        return crlpeers::localUrl(httpPort_, "/" + issuer.name + ".crl");
    }
    std::string caIssuersUrl() const { return crlpeers::localUrl(httpPort_, "/ca.der"); }
    std::string ocspUrl(const Issued &issuer) const {
        return crlpeers::localUrl(issuer.name == "root" ? rootOcspPort_ : caOcspPort_, "/");
    }

    // A certificate issued by `issuer` (root or intermediate) with a
    // key from `openssl genpkey` (the options after "-algorithm", or
    // {"-paramfile", ...}), valid from `notBefore` to `notAfter` seconds
    // from now; AKI, SKI and the distribution point and AIA the PKI
    // publishes are added to `extensions`.
    Issued issue(const std::string &name, const std::string &commonName, const std::vector<std::string> &keyOptions,
                 const std::string &extensions, const Issued &issuer, std::int64_t notBefore = -10 * kDay,
                 std::int64_t notAfter = 365 * kDay) {
        std::vector<std::string> genpkey{"openssl", "genpkey"};
        if (keyOptions.empty() || keyOptions.front() != "-paramfile") genpkey.push_back("-algorithm");
        genpkey.insert(genpkey.end(), keyOptions.begin(), keyOptions.end());
        genpkey.insert(genpkey.end(), {"-out", file(name + ".key.pem")});
        runChecked(genpkey);
        runChecked({"openssl", "req", "-new", "-key", file(name + ".key.pem"), "-utf8", "-subj",
                    "/O=Orvalis test/CN=" + commonName, "-out", file(name + ".csr")});
        std::string lines = extensions + "subjectKeyIdentifier = hash\nauthorityKeyIdentifier = keyid\n";
        if (options_.distributionPoints) lines += "crlDistributionPoints = URI:" + crlUrl(issuer) + "\n";
        std::vector<std::string> access;
        if (options_.ocsp) access.push_back("OCSP;URI:" + ocspUrl(issuer));
        if (options_.caIssuers && issuer.name == "ca") access.push_back("caIssuers;URI:" + caIssuersUrl());
        for (std::size_t i = 0; i < access.size(); ++i)
            lines += (i ? ", " : "authorityInfoAccess = ") + access[i] + (i + 1 == access.size() ? "\n" : "");
        return signRequest(name, issuer, lines, notBefore, notAfter, {});
    }

    // A second certificate `name` for the key of `cert`, with the same
    // subject, issuer and extensions and the next serial.
    Issued reissue(const Issued &cert, const std::string &name) {
        fs::copy_file(cert.keyPem, dir.file(name + ".key.pem"), fs::copy_options::overwrite_existing);
        fs::copy_file(dir.file(cert.name + ".csr"), dir.file(name + ".csr"), fs::copy_options::overwrite_existing);
        const Bytes ext = readFileBytes(dir.file(cert.name + ".ext"));
        const std::string lines(ext.begin() + 5, ext.end());  // after "[v3]\n"
        return signRequest(name, issuerOf(cert), lines, -10 * kDay, 365 * kDay, {});
    }

    // A certificate `name` like `templ` (issued by the intermediate) but for
    // the key of `keyOwner`: e.g. the RSA-PSS key restrictions of the PSS
    // signer over an RSA key that openssl signs with any salt.
    Issued withKeyOf(const Issued &templ, const Issued &keyOwner, const std::string &name) {
        char serial[16];
        std::snprintf(serial, sizeof serial, "%04X", ++serial_);
        writeFile(dir.file("keyswap.py"), std::string(kKeySwapScript));
        runChecked({"/usr/bin/python3", file("keyswap.py"), file(templ.name + ".der"), keyOwner.keyPem.string(),
                    serial, ca.keyPem.string(), file(name + ".der")});
        runChecked({"openssl", "x509", "-inform", "DER", "-in", file(name + ".der"), "-out", file(name + ".pem")});
        Issued cert;
        cert.name = name;
        cert.serialHex = serial;
        cert.issuerName = templ.issuerName;
        cert.keyPem = keyOwner.keyPem;
        cert.certPem = dir.file(name + ".pem");
        const Bytes text = readFileBytes(cert.certPem);
        cert.pem.assign(text.begin(), text.end());
        cert.der = readFileBytes(dir.file(name + ".der"));
        return cert;
    }

    // Marks `cert` revoked `at` seconds from now in its issuer's index, with
    // the index's reason text ("keyCompromise",
    // "certificateHold,holdInstructionNone", "" for none); the running
    // responders answer from the new index. Later CRLs list it.
    void revoke(const Issued &cert, std::int64_t at, const std::string &reason) {
        const fs::path index = caDir(issuerOf(cert)) / "index.txt";
        const Bytes bytes = readFileBytes(index);
        std::istringstream in(std::string(bytes.begin(), bytes.end()));
        std::string out;
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> fields;
            std::istringstream split(line);
            for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
            if (fields.size() >= 4 && fields[3] == cert.serialHex) {
                fields[0] = "R";
                fields[2] = crlpki::timeText(at, true) + (reason.empty() ? "" : "," + reason);
            }
            for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? "\t" : "") + fields[i];
            out += "\n";
        }
        writeFile(index, out);
        indexChanged();
    }

    // A CRL of `issuer` (root or intermediate) from `openssl ca -gencrl`,
    // issued `lastUpdate` seconds from now with its next update at
    // `nextUpdate`, DER.
    Bytes crl(const Issued &issuer, std::int64_t lastUpdate = -kHour, std::int64_t nextUpdate = 7 * kDay) {
        const std::string n = std::to_string(++crlCount_);
        const fs::path pem = caDir(issuer) / ("crl" + n + ".pem"), der = caDir(issuer) / ("crl" + n + ".der");
        runChecked({"openssl", "ca", "-gencrl", "-batch", "-config", caConfig(issuer), "-crl_lastupdate",
                    crlpki::timeText(lastUpdate), "-crl_nextupdate", crlpki::timeText(nextUpdate), "-out",
                    pem.string()});
        runChecked({"openssl", "crl", "-in", pem.string(), "-outform", "DER", "-out", der.string()});
        return readFileBytes(der);
    }
    // A CRL whose next update is past: issued 10 days ago, due a day ago.
    Bytes staleCrl(const Issued &issuer) { return crl(issuer, -10 * kDay, -kDay); }

    // `der` as the CRL the distribution point of `issuer` serves.
    void publish(const Issued &issuer, const Bytes &der) { writeFile(served() / (issuer.name + ".crl"), der); }
    // The distribution point of `issuer` serves nothing (404).
    void withdraw(const Issued &issuer) { fs::remove(served() / (issuer.name + ".crl")); }

    // An engine context on a memory profile that trusts the root.
    ContextPtr context(const ContextOptions &options = {}) {
        std::unique_ptr<OrvProfile> profile = createProfile(options.profileKind);
        profile->dbConfig->setParam("dbtype", "w pamieci");
        profile->dbConfig->setParam("dbname", "verifypki" + std::to_string(++contextCount_));
        for (const ServerEntry &entry : options.servers) profile->addSrv(entry);
        ORVctx *created = nullptr;
        EXPECT_EQ(orvInitEx(&created, profile.release()), ORV_OK);
        ContextPtr ctx(created);
        if (!ctx) return ctx;
        ctx->keyManager.certificateList.AddTail(new SignedCertificateWithDesc(decoded(root), 1));
        if (options.intermediateInStore) {
            EXPECT_EQ(ctx->certManager.insertCertificate(*decoded(ca)), 0);
        }
        if (options.installCrls) {
            EXPECT_EQ(installCrl(*ctx, rootCrl), ORV_OK);
            // Installing a CRL needs its issuer's path.
            if (options.intermediateInStore) {
                EXPECT_EQ(installCrl(*ctx, caCrl), ORV_OK);
            }
        }
        if (options.networkOff) {
            EXPECT_EQ(orvSetOption(ctx.get(), ORVOPT_NO_NET, 1), ORV_OK);
        }
        return ctx;
    }
    // orvInstallFileCrl of `der` into the context's CRL database.
    int installCrl(ORVctx &ctx, const Bytes &der) {
        const std::string path = file("install" + std::to_string(++crlCount_) + ".crl");
        writeFile(path, der);
        return orvInstallFileCrl(&ctx, path.c_str(), 1);
    }
    // The responders as configured OCSP servers of a context.
    std::vector<ServerEntry> ocspServers() const {
        return {crlpeers::serverEntry("ocsp-root", ocspUrl(root), 4, ""),
                crlpeers::serverEntry("ocsp-ca", ocspUrl(ca), 4, "")};
    }

    // `openssl cms -sign -binary -md sha256` of `content` by `signers`
    // (each with its key), the intermediate CA added to the certificates
    // unless `withChain` is off, then `options`; DER.
    Bytes sign(const std::vector<const Issued *> &signers, const Bytes &content,
               const std::vector<std::string> &options = {}, bool withChain = true) {
        const std::string in = file("sign.in"), out = file("sign.p7");
        writeFile(in, content);
        std::vector<std::string> argv{"openssl", "cms", "-sign", "-binary", "-md", "sha256", "-in", in};
        for (const Issued *signer : signers) {
            argv.insert(argv.end(), {"-signer", signer->certPem.string(), "-inkey", signer->keyPem.string()});
            argv.insert(argv.end(), signer->signerOptions.begin(), signer->signerOptions.end());
        }
        if (withChain) argv.insert(argv.end(), {"-certfile", ca.certPem.string()});
        argv.insert(argv.end(), {"-outform", "DER", "-out", out});
        // A later -md replaces the first.
        argv.insert(argv.end(), options.begin(), options.end());
        runChecked(argv);
        return readFileBytes(out);
    }
    Bytes sign(const Issued &signer, const Bytes &content, const std::vector<std::string> &options = {},
               bool withChain = true) {
        return sign(std::vector<const Issued *>{&signer}, content, options, withChain);
    }

    // An RFC 3161 token (DER ContentInfo) of the PKI's authority over
    // `data`, by `openssl ts -reply`; with `signer`, its TSTInfo signed
    // again by that certificate (resign.py).
    Bytes timeStampToken(const Bytes &data, const std::string &digest = "sha256", const Issued *signer = nullptr) {
        writeFile(file("ts.data"), data);
        runChecked({"openssl", "ts", "-query", "-data", file("ts.data"), "-" + digest, "-cert", "-out",
                    file("ts.tsq")});
        runChecked({"openssl", "ts", "-reply", "-config", file("tsa.cnf"), "-queryfile", file("ts.tsq"),
                    "-token_out", "-out", file("ts.tsr")});
        if (!signer) return readFileBytes(file("ts.tsr"));
        runChecked({"/usr/bin/python3", file("resign.py"), "token", file("ts.tsr"), file("ts.resigned"),
                    signer->certPem.string(), signer->keyPem.string()});
        return readFileBytes(file("ts.resigned"));
    }
    // An authority `name` certified by the intermediate with an EC key, the
    // key usage digitalSignature and the extension lines `extendedKeyUsage`
    // (e.g. "extendedKeyUsage = timeStamping\n"); issued on the first call.
    const Issued &authority(const std::string &name, const std::string &extendedKeyUsage) {
        auto found = authorities_.find(name);
        if (found == authorities_.end())
            found = authorities_
                        .emplace(name, issue(name, "Orvalis Test TSA " + name,
                                             {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"},
                                             "keyUsage = critical,digitalSignature\n" + extendedKeyUsage, ca))
                        .first;
        return found->second;
    }
    // The signature value of signer `signer` of the CMS `der`.
    Bytes signatureValue(const Bytes &der, int signer = 0) {
        writeFile(file("cms.in"), der);
        runChecked({"/usr/bin/python3", file("cmsedit.py"), "signature", file("cms.in"), std::to_string(signer),
                    file("cms.sig")});
        return readFileBytes(file("cms.sig"));
    }
    // `der` with a signature timestamp (id-aa-signatureTimeStampToken) of
    // the authority over signer `signer`'s value appended to its unsigned
    // attributes; the rest of the encoding stays as it was.
    // With `authority`, the token is that certificate's (timeStampToken).
    Bytes addSignatureTimestamp(const Bytes &der, int signer = 0, const Issued *authority = nullptr) {
        writeFile(file("cms.token"), timeStampToken(signatureValue(der, signer), "sha256", authority));
        writeFile(file("cms.in"), der);
        runChecked({"/usr/bin/python3", file("cmsedit.py"), "timestamp", file("cms.in"), std::to_string(signer),
                    file("cms.token"), file("cms.out")});
        return readFileBytes(file("cms.out"));
    }

    // The authority on loopback (started on the first call) as the one
    // time-stamp server (type 3) of a profile; at `path` "/resigned/NAME"
    // its tokens come signed by authority NAME.
    std::vector<ServerEntry> tsaServers(const std::string &path = "/ts") {
        if (!tsaHttp_) {
            writeFile(dir.file("responder.py"), std::string(orvalis::test::kResponderScript));
            writeFile(dir.file("other.txt"), std::string("inny dokument"));
            runChecked({"openssl", "ts", "-query", "-data", file("other.txt"), "-sha256", "-cert", "-out",
                        file("other.tsq")});
            tsaHttp_ = orvalis::test::PeerProcess::onFreePort(
                [&](int port) {
                    return std::vector<std::string>{"/usr/bin/python3", file("responder.py"), std::to_string(port),
                                                    dir.path().string()};
                },
                tsaPort_);
        }
        ServerEntry entry;
        entry.name = "tsa";
        entry.type = 3;
        entry.url = crlpeers::localUrl(tsaPort_, path);
        return {entry};
    }

    // `der` with signer `signer` identified by the issuer and serial number
    // of `cert`, which is added to the certificates; the signed parts stay
    // as they were (so the value now claims another certificate).
    Bytes withSigner(const Bytes &der, const Issued &cert, int signer = 0) {
        writeFile(file("cms.in"), der);
        runChecked({"/usr/bin/python3", file("cmsedit.py"), "signer", file("cms.in"), std::to_string(signer),
                    file(cert.name + ".der"), file("cms.out")});
        return readFileBytes(file("cms.out"));
    }

    orvalis::test::TempDir dir;
    Issued root, ca;
    Issued rsa, pss, ec, dsa, encipherOnly, expired, notYetValid, revoked, onHold, tsa;
    // The CRLs made at construction, published and installed by context().
    Bytes rootCrl, caCrl;

private:
    static constexpr char kCmsEditScript[] = R"PY(
import sys
from asn1crypto import cms
mode, path, index = sys.argv[1], sys.argv[2], int(sys.argv[3])
info = cms.ContentInfo.load(open(path, 'rb').read())
signer = info['content']['signer_infos'][index]
if mode == 'signature':
    open(sys.argv[4], 'wb').write(signer['signature'].native)
elif mode == 'timestamp':
    token = cms.ContentInfo.load(open(sys.argv[4], 'rb').read())
    attrs = [] if signer['unsigned_attrs'].native is None else list(signer['unsigned_attrs'])
    attrs.append(cms.CMSAttribute({'type': 'signature_time_stamp_token', 'values': [token]}))
    signer['unsigned_attrs'] = cms.CMSAttributes(attrs)
    open(sys.argv[5], 'wb').write(info.dump())
elif mode == 'signer':
    from asn1crypto import x509
    cert = x509.Certificate.load(open(sys.argv[4], 'rb').read())
    signer['sid'] = cms.SignerIdentifier({'issuer_and_serial_number': cms.IssuerAndSerialNumber(
        {'issuer': cert.issuer, 'serial_number': cert.serial_number})})
    present = info['content']['certificates']
    certs = [] if present.native is None else list(present)
    certs.append(cms.CertificateChoices({'certificate': cert}))
    info['content']['certificates'] = cms.CertificateSet(certs)
    open(sys.argv[5], 'wb').write(info.dump())
)PY";

    // keyswap.py TEMPLATE KEYPEM SERIAL CAKEY OUT: the template certificate
    // with the public key of KEYPEM under the template's key algorithm and
    // parameters and serial SERIAL, signed again (ECDSA with SHA-256) by CAKEY.
    static constexpr char kKeySwapScript[] = R"PY(
import subprocess, sys
from asn1crypto import keys, x509
template = x509.Certificate.load(open(sys.argv[1], 'rb').read())
public = keys.PublicKeyInfo.load(subprocess.run(['openssl', 'pkey', '-in', sys.argv[2], '-pubout', '-outform', 'DER'],
                                                check=True, capture_output=True).stdout)
tbs = template['tbs_certificate']
algorithm = tbs['subject_public_key_info']['algorithm']
tbs['subject_public_key_info'] = keys.PublicKeyInfo({'algorithm': algorithm, 'public_key': public['public_key'].parsed})
tbs['serial_number'] = int(sys.argv[3], 16)
value = subprocess.run(['openssl', 'dgst', '-sha256', '-sign', sys.argv[4]], input=tbs.dump(), check=True,
                       capture_output=True).stdout
certificate = x509.Certificate({'tbs_certificate': tbs, 'signature_algorithm': template['signature_algorithm'],
                                'signature_value': value})
open(sys.argv[5], 'wb').write(certificate.dump())
)PY";

    fs::path caDir(const Issued &issuer) const { return dir.path() / ("ca-" + issuer.name); }
    std::string caConfig(const Issued &issuer) const { return (caDir(issuer) / "ca.cnf").string(); }
    const Issued &issuerOf(const Issued &cert) const { return cert.issuerName == "root" ? root : ca; }

    // The CA folder of `name` for `openssl ca`: index, serial, CRL number.
    void makeCaFolder(const std::string &name, const std::string &keyPem, const std::string &certPem) {
        const fs::path d = dir.path() / ("ca-" + name);
        fs::create_directories(d / "new");
        writeFile(d / "index.txt", std::string());
        writeFile(d / "index.txt.attr", std::string("unique_subject = no\n"));
        writeFile(d / "crlnumber", std::string("1000\n"));
        writeFile(d / "ca.cnf", "[ca]\ndefault_ca = ca_section\n[ca_section]\ndatabase = " + (d / "index.txt").string() +
                                    "\nnew_certs_dir = " + (d / "new").string() + "\nserial = " +
                                    (d / "serial").string() + "\ncrlnumber = " + (d / "crlnumber").string() +
                                    "\nprivate_key = " + keyPem + "\ncertificate = " + certPem +
                                    "\ndefault_md = sha256\npolicy = policy_any\nunique_subject = no\n"
                                    "email_in_dn = no\ncrl_extensions = crl_ext\n"
                                    "[policy_any]\norganizationName = optional\ncommonName = supplied\n"
                                    "[crl_ext]\nauthorityKeyIdentifier = keyid:always\n");
    }

    Issued makeRoot() {
        runChecked({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out",
                    file("root.key.pem")});
        runChecked({"openssl", "req", "-new", "-key", file("root.key.pem"), "-utf8", "-subj",
                    "/O=Orvalis test/CN=Orvalis Test Root CA", "-out", file("root.csr")});
        makeCaFolder("root", file("root.key.pem"), file("root.pem"));
        Issued self;
        self.name = "root";
        return signRequest("root", self,
                           "basicConstraints = critical,CA:true\nkeyUsage = critical,keyCertSign,cRLSign\n"
                           "subjectKeyIdentifier = hash\n",
                           -30 * kDay, 3650 * kDay, {"-selfsign", "-keyfile", file("root.key.pem")});
    }

    // `openssl ca` of the request "<name>.csr" by `issuer` with the
    // extension lines, the next serial of the PKI.
    Issued signRequest(const std::string &name, const Issued &issuer, const std::string &extensions,
                       std::int64_t notBefore, std::int64_t notAfter, const std::vector<std::string> &extra) {
        char serial[16];
        std::snprintf(serial, sizeof serial, "%04X", ++serial_);
        writeFile(caDir(issuer) / "serial", std::string(serial) + "\n");
        writeFile(dir.file(name + ".ext"), "[v3]\n" + extensions);
        std::vector<std::string> argv{"openssl", "ca", "-batch", "-notext", "-utf8", "-config", caConfig(issuer),
                                      "-in", file(name + ".csr"), "-out", file(name + ".pem"), "-startdate",
                                      crlpki::timeText(notBefore, true), "-enddate", crlpki::timeText(notAfter, true),
                                      "-extfile", file(name + ".ext"), "-extensions", "v3"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        runChecked(argv);
        runChecked({"openssl", "x509", "-in", file(name + ".pem"), "-outform", "DER", "-out", file(name + ".der")});
        Issued cert;
        cert.name = name;
        cert.serialHex = serial;
        cert.issuerName = issuer.name;
        cert.keyPem = dir.file(name + ".key.pem");
        cert.certPem = dir.file(name + ".pem");
        const Bytes text = readFileBytes(cert.certPem);
        cert.pem.assign(text.begin(), text.end());
        cert.der = readFileBytes(dir.file(name + ".der"));
        if (name == "ca") makeCaFolder("ca", cert.keyPem.string(), cert.certPem.string());
        indexChanged();
        return cert;
    }

    void writeTsaConfig() {
        writeFile(dir.file("tsaserial"), std::string("01\n"));
        writeFile(dir.file("tsa.cnf"), "[ tsa ]\ndefault_tsa = tsa1\n[ tsa1 ]\nserial = " + file("tsaserial") +
                                           "\nsigner_cert = " + tsa.certPem.string() + "\nsigner_key = " +
                                           tsa.keyPem.string() + "\ncerts = " + ca.certPem.string() +
                                           "\nsigner_digest = sha256\ndefault_policy = 1.2.3.4.1\n"
                                           "digests = sha1, sha256, sha384, sha512\ness_cert_id_alg = sha256\n");
        writeFile(dir.file("cmsedit.py"), std::string(kCmsEditScript));
        writeFile(dir.file("resign.py"), std::string(orvalis::test::kResignScript));
    }

    // The responders read an index once.
    void indexChanged() {
        if (!responders_.empty()) startResponders();
    }

    // (Re)starts `openssl ocsp` for each CA, signing as the CA, from its index.
    void startResponders() {
        if (!options_.ocsp) return;
        responders_.clear();
        for (const Issued *issuer : {&root, &ca}) {
            const int port = issuer == &root ? rootOcspPort_ : caOcspPort_;
            auto responder = std::make_unique<orvalis::test::PeerProcess>(std::vector<std::string>{
                "openssl", "ocsp", "-index", (caDir(*issuer) / "index.txt").string(), "-port", std::to_string(port),
                "-CA", issuer->certPem.string(), "-rsigner", issuer->certPem.string(), "-rkey",
                issuer->keyPem.string(), "-nmin", "60", "-ignore_err"});
            // It listens on every address family, which waitForPort does not count.
            for (int i = 0; i < 200 && responder->err().find("waiting for OCSP client connections") == std::string::npos;
                 ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!responder->running()) throw std::runtime_error("openssl ocsp ended: " + responder->err());
            responders_.push_back(std::move(responder));
        }
    }

    PkiOptions options_;
    orvalis::test::TempDir registry_;
    std::unique_ptr<orvalis::test::PeerProcess> http_, tsaHttp_;
    std::vector<std::unique_ptr<orvalis::test::PeerProcess>> responders_;
    std::map<std::string, Issued> authorities_;
    int httpPort_ = 0, tsaPort_ = 0, rootOcspPort_ = 0, caOcspPort_ = 0;
    int serial_ = 0x1000, crlCount_ = 0, contextCount_ = 0;
};

// A suite sharing one PKI (made once: key generation is slow).
template <bool Ocsp = false, bool DistributionPoints = true, bool CaIssuers = false>
class VerifyPkiSuite : public testing::Test {
protected:
    static void SetUpTestSuite() {
        pki = new VerifyPki(
            PkiOptions{.distributionPoints = DistributionPoints, .ocsp = Ocsp, .caIssuers = CaIssuers});
    }
    static void TearDownTestSuite() {
        delete pki;
        pki = nullptr;
    }
    static inline VerifyPki *pki = nullptr;
};

// `openssl base64` of `der` (lines of 64), and back.
inline std::string base64Of(const orvalis::test::Bytes &der) {
    return orvalis::test::runChecked({"openssl", "base64", "-e"},
                                     std::string_view(reinterpret_cast<const char *>(der.data()), der.size()));
}

inline orvalis::test::Bytes base64Decoded(const orvalis::test::Bytes &text) {
    const std::string out = orvalis::test::runChecked(
        {"openssl", "base64", "-d"}, std::string_view(reinterpret_cast<const char *>(text.data()), text.size()));
    return orvalis::test::Bytes(out.begin(), out.end());
}

// An engine context whose key file holds the key and certificate of `signer` (RSA).
struct SignerContext {
    explicit SignerContext(const Issued &signer) {
        ctx.cfgManager.setContext(&ctx);
        EXPECT_EQ(ctx.cfgManager.setProfile(createProfile(ORVPROFILE_PKCS12)), 0);
        ctx.keyManager.setContext(&ctx);
        EXPECT_EQ(ctx.keyManager.seedGenerators(reinterpret_cast<const std::uint8_t *>("seed"), 4), EKM_OK);
        ctx.certManager.attachContext(&ctx);
        ctx.revManager.setContext(&ctx);
        orvalis::test::TempDir dir;
        orvalis::test::runChecked({"openssl", "rsa", "-in", signer.keyPem.string(), "-outform", "DER", "-traditional", "-out",
                    dir.file("key.der").string()});
        const orvalis::test::Bytes key = orvalis::test::readFileBytes(dir.file("key.der"));
        std::shared_ptr<SignedCertificate> certificate = decoded(signer);
        ctx.keyManager.sgnCert = certificate;
        ctx.keyManager.encCert = certificate;
        EXPECT_GT(ctx.keyManager.rsaSignKey.readFrom(key.data(), static_cast<int>(key.size()), 0), 0);
        ctx.userCertificate = std::make_unique<SignedCertificate>(*certificate);
        ctx.initialised = 1;
        ctx.keyUsage = 0xF;
    }
    ORVctx ctx;
};

}  // namespace verifypki
