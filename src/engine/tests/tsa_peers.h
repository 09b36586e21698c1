#pragma once

// A time-stamping authority for the tests: a CA, an authority it certified,
// a user it certified, and an HTTP responder on loopback answering with
// `openssl ts -reply`; the check of a token's signature by OpenSSL's
// TS_RESP_verify_token against that CA; and test suites sharing one.

#include <gtest/gtest.h>

#include <openssl/pkcs7.h>
#include <openssl/ts.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "libcms/continfo.h"
#include "libcms/sgndata.h"
#include "src/config/srvparams.h"
#include "src/engine/siginfo.h"
#include "src/messages/timestamptokenlist.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/peer_process.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace orvalis::test {

// resign.py response|token IN OUT CERT KEY: IN (a TimeStampResp, or a bare
// token) with the token's TSTInfo signed again by CERT with KEY through
// `openssl cms -sign -cades`, written to OUT. `openssl ts -reply` signs
// only with a certificate fit for time-stamping; this makes tokens of any.
inline constexpr char kResignScript[] = R"PY(
import subprocess, sys
from asn1crypto import cms, tsp
mode, source, target, cert, key = sys.argv[1:6]
data = open(source, 'rb').read()
response = tsp.TimeStampResp.load(data) if mode == 'response' else None
token = response['time_stamp_token'] if response else cms.ContentInfo.load(data)
tst_info = token['content']['encap_content_info']['content'].contents
signed = subprocess.run(['openssl', 'cms', '-sign', '-binary', '-nodetach', '-cades', '-nosmimecap', '-md', 'sha256',
                         '-econtent_type', '1.2.840.113549.1.9.16.1.4', '-signer', cert, '-inkey', key,
                         '-outform', 'DER'], input=tst_info, check=True, capture_output=True).stdout
if response:
    response['time_stamp_token'] = cms.ContentInfo.load(signed)
    signed = response.dump(force=True)
open(target, 'wb').write(signed)
)PY";

// Each POST is written to stdout as "path|Authorization|body in hex". /ts
// answers `openssl ts -reply` for the query, /resigned/NAME that reply with
// the token signed again by NAME.pem and NAME.key.pem of the folder (by
// resign.py, which the folder holds), /other the reply to another query
// (another imprint), /file/NAME the file NAME, /status/N the HTTP status N;
// /huge announces an answer too large, /close closes without an answer,
// /slow answers after three seconds.
inline constexpr char kResponderScript[] = R"PY(
import http.server, subprocess, sys, threading, time, os
port, root = int(sys.argv[1]), sys.argv[2]
# Requests are served side by side; the query files and the serial file are
# shared, so the tokens are made one at a time.
issuing = threading.Lock()
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.0'
    def answer(self, status, body):
        self.send_response(status)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def replied(self, query):
        return subprocess.run(['openssl', 'ts', '-reply', '-config', os.path.join(root, 'tsa.cnf'),
                               '-queryfile', query, '-out', '-'], capture_output=True).stdout
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get('Content-Length', '0')))
        sys.stdout.write('%s|%s|%s\n' % (self.path, self.headers.get('Authorization'), body.hex()))
        sys.stdout.flush()
        if self.path == '/ts':
            query = os.path.join(root, 'query.tsq')
            with issuing:
                open(query, 'wb').write(body)
                token = self.replied(query)
            self.answer(200, token)
        elif self.path.startswith('/resigned/'):
            name = os.path.join(root, os.path.basename(self.path))
            query, reply, out = (os.path.join(root, 'resigned.' + e) for e in ('tsq', 'tsr', 'out'))
            with issuing:
                open(query, 'wb').write(body)
                open(reply, 'wb').write(self.replied(query))
                subprocess.run([sys.executable, os.path.join(root, 'resign.py'), 'response', reply, out,
                                name + '.pem', name + '.key.pem'], check=True)
                token = open(out, 'rb').read()
            self.answer(200, token)
        elif self.path == '/other':
            with issuing:
                token = self.replied(os.path.join(root, 'other.tsq'))
            self.answer(200, token)
        elif self.path.startswith('/file/'):
            self.answer(200, open(os.path.join(root, os.path.basename(self.path)), 'rb').read())
        elif self.path.startswith('/status/'): self.answer(int(self.path[8:]), b'no')
        elif self.path == '/huge':
            self.send_response(200)
            self.send_header('Content-Length', '999999999')
            self.end_headers()
        elif self.path == '/close': self.close_connection = True
        elif self.path == '/slow':
            time.sleep(3)
            self.answer(200, b'')
    def log_message(self, *args): pass
http.server.ThreadingHTTPServer(('127.0.0.1', port), Handler).serve_forever()
)PY";

// A CA, a time-stamping authority it certified, a user it certified, and the
// responder above.
class TsaPeers {
public:
    TsaPeers() {
        const auto &d = dir.path();
        auto run = [](const std::vector<std::string> &argv) { runChecked(argv); };
        run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", file("ca.key"), "-out",
             file("ca.pem"), "-subj", "/CN=Test Users CA", "-days", "30", "-addext",
             "basicConstraints=critical,CA:true"});
        issue("tsa", "/CN=Test TSA", "extendedKeyUsage=critical,timeStamping\n");
        issue("user", "/CN=Jan Kowalski", "basicConstraints=CA:false\n");
        writeFile(d / "tsaserial", "01\n");
        writeFile(d / "tsa.cnf", "[ tsa ]\ndefault_tsa = tsa1\n[ tsa1 ]\nserial = " + file("tsaserial") +
                                     "\nsigner_cert = " + file("tsa.pem") + "\nsigner_key = " + file("tsa.key") +
                                     "\ncerts = " + file("ca.pem") +
                                     "\nsigner_digest = sha256\ndefault_policy = 1.2.3.4.1\n"
                                     "digests = sha1, sha256\ness_cert_id_alg = sha1\n");
        writeFile(d / "other.txt", std::string("inny dokument"));
        run({"openssl", "ts", "-query", "-data", file("other.txt"), "-sha256", "-cert", "-out", file("other.tsq")});
        writeFile(d / "responder.py", std::string(kResponderScript));
        http = PeerProcess::onFreePort(
            [&](int port) {
                return std::vector<std::string>{"/usr/bin/python3", file("responder.py"), std::to_string(port),
                                                d.string()};
            },
            port);
    }

    std::string file(const std::string &name) const { return dir.file(name).string(); }
    std::string url(const std::string &path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    // The requests since the last call, one "path|Authorization|body" a line.
    std::string requests() {
        const std::string all = http->out();
        std::string fresh = all.substr(seen_);
        seen_ = all.size();
        return fresh;
    }

    TempDir dir;
    int port = 0;
    std::unique_ptr<PeerProcess> http;

private:
    void issue(const std::string &name, const std::string &subject, const std::string &extensions) {
        runChecked({"openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", file(name + ".key"), "-out",
                    file(name + ".csr"), "-subj", subject});
        writeFile(dir.file(name + ".ext"), extensions);
        runChecked({"openssl", "x509", "-req", "-in", file(name + ".csr"), "-CA", file("ca.pem"), "-CAkey",
                    file("ca.key"), "-set_serial", "0x1A2B3C", "-days", "30", "-extfile", file(name + ".ext"),
                    "-out", file(name + ".pem")});
        runChecked({"openssl", "x509", "-in", file(name + ".pem"), "-outform", "DER", "-out", file(name + ".der")});
    }

    std::size_t seen_ = 0;
};

// A suite with one authority, started for the whole suite.
class TsaSuite : public testing::Test {
protected:
    static void SetUpTestSuite() { tsa = new TsaPeers; }
    static void TearDownTestSuite() {
        delete tsa;
        tsa = nullptr;
    }
    // The authority as the one time-stamp server (type 3) of a profile.
    static std::vector<ServerEntry> tsaServers() {
        ServerEntry entry;
        entry.name = "tsa";
        entry.type = 3;
        entry.url = tsa->url("/ts");
        return {entry};
    }
    // `openssl ts -verify` of a token (DER) over the SHA-256 of `signature`,
    // against the CA with the authority's certificate.
    static CommandResult opensslTokenVerify(const TempDir &dir, const Bytes &token, const Bytes &signature) {
        writeFile(dir.file("token.der"), token);
        return runCommand({"openssl", "ts", "-verify", "-token_in", "-in", dir.file("token.der").string(), "-digest",
                           toHex(digest("SHA256", signature)), "-CAfile", tsa->file("ca.pem"), "-untrusted",
                           tsa->file("tsa.pem")});
    }
    static inline TsaPeers *tsa = nullptr;
};

// The token's CMS signature and its authority's certificate as OpenSSL's
// TS_RESP_verify_token checks them against the test CA.
class OpensslTokenCheck : public TimeStampSignatureCheck {
public:
    explicit OpensslTokenCheck(std::string caPem) : caPem_(std::move(caPem)) {}
    void check(ORVctx *, ContentInfo<SignedData> &token, SignatureProperties *, const ASNgenTime *,
               const ASNgenTime *, bool, bool, ItemsToArchive *, SigInfo &result) override {
        ++calls;
        Bytes der;
        ASSERT_GT(token.encode(der), 0);
        const unsigned char *p = der.data();
        PKCS7 *pkcs7 = d2i_PKCS7(nullptr, &p, static_cast<long>(der.size()));
        X509_STORE *store = X509_STORE_new();
        X509_STORE_load_file(store, caPem_.c_str());
        TS_VERIFY_CTX *context = TS_VERIFY_CTX_new();
        TS_VERIFY_CTX_set_flags(context, TS_VFY_SIGNATURE | TS_VFY_SIGNER);
        TS_VERIFY_CTX_set_store(context, store);  // owned by the context from here
        result.status = pkcs7 && TS_RESP_verify_token(context, pkcs7) == 1 ? 4 : 2;
        TS_VERIFY_CTX_free(context);
        PKCS7_free(pkcs7);
    }
    int calls = 0;

private:
    std::string caPem_;
};

// The shared authority with its tokens' signatures checked by OpenSSL, and a
// registry of each test's own.
class CheckedTsaSuite : public TsaSuite {
protected:
    void SetUp() override {
        ::setenv("ORVALIS_REGISTRY_ROOT", registry.path().c_str(), 1);
        check = std::make_unique<OpensslTokenCheck>(tsa->file("ca.pem"));
        setTimeStampSignatureCheck(check.get());
    }
    void TearDown() override { setTimeStampSignatureCheck(nullptr); }

    TempDir registry;
    std::unique_ptr<OpensslTokenCheck> check;
};

}  // namespace orvalis::test
