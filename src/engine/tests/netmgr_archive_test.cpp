#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "libasn/asnany.h"
#include "libasn/asnint.h"
#include "libasn/asnoids.h"
#include "libutils/src/base64.h"
#include "libx509/certificate.h"
#include "src/config/srvparams.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/netmgr_archive.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/engine/tls_socket.h"
#include "src/tls/tests/tls_test_engine.h"
#include "src/tls/tests/tls_test_keys.h"
#include "src/tls/tests/tls_test_pki.h"
#include "src/tls/tls_configuration.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/peer_process.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::PeerProcess;
using orvalis::test::TempDir;
using tls_test::TestPki;

std::string base64(const Bytes &data) {
    std::string text(static_cast<std::size_t>(base64Encode(data.data(), static_cast<std::int32_t>(data.size()), nullptr)),
                     '\0');
    base64Encode(data.data(), static_cast<std::int32_t>(data.size()), text.data());
    return text;
}

// The archived key of the tests: the client's key as PKCS#8 DER.
const Bytes &archivedKey() {
    static const Bytes key = [] {
        TempDir dir;
        orvalis::test::runChecked({"openssl", "pkey", "-in", TestPki::get().client.keyPem.string(), "-outform", "DER",
                                   "-out", dir.file("key.der").string()});
        return orvalis::test::readFileBytes(dir.file("key.der"));
    }();
    return key;
}

std::string answer(const std::string &status, const std::string &key, const std::string &cert,
                   const std::string &prefix = "soap") {
    return "HTTP noise before <" + prefix + ":Envelope xmlns:" + prefix +
           "=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:k=\"urn:k\">\n <" + prefix +
           ":Body>\n  <k:keySrvGetArchivedKeyResponse>" + status + key + cert + "</k:keySrvGetArchivedKeyResponse>\n </" +
           prefix + ":Body>\n</" + prefix + ":Envelope> and after";
}

std::string element(const std::string &name, const std::string &text) { return "<" + name + ">" + text + "</" + name + ">"; }

TEST(ArchivedKeyRequest, TheCallAsSentWithEveryValueEscaped) {
    ASNinteger serial;
    const std::uint8_t octets[] = {0x00, 0x9F, 0x01};
    ASSERT_EQ(serial.setValue(octets, 3), 1);
    const long user = 12, domain = 7;
    EXPECT_EQ(archivedKeyRequest("urn:k\"s", serial, true, "Urząd <A&B>", &user, &domain),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?> \n\r"
              "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"\r\n"
              "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"\r\n"
              "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\r\n"
              "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"\r\n"
              "xmlns:ns1=\"urn:k&quot;s\">\r\n"
              "<SOAP-ENV:Body>\r\n<ns1:keySrvGetArchivedKey><decrCertSerNumHex>9F01</decrCertSerNumHex>\r\n"
              "<getCert>1</getCert>\r\n<caName>Urząd &lt;A&amp;B&gt;</caName>\r\n"
              "<userId>12</userId>\r\n<domainId>7</domainId>\r\n"
              "</ns1:keySrvGetArchivedKey>\r\n</SOAP-ENV:Body>\r\n</SOAP-ENV:Envelope>");

    ASNinteger zeros;
    const std::uint8_t zero[] = {0x00, 0x00};
    ASSERT_EQ(zeros.setValue(zero, 2), 1);
    const std::string text = archivedKeyRequest("urn:k", zeros, false, "", &user, nullptr);
    EXPECT_NE(text.find("<decrCertSerNumHex>0</decrCertSerNumHex>\r\n<getCert>0</getCert>\r\n<caName></caName>\r\n"
                        "</ns1:keySrvGetArchivedKey>"),
              std::string::npos)
        << text;
}

TEST(ArchivedKeyAnswer, ElementsStatusAndValues) {
    const Bytes &keyDer = archivedKey();
    const Bytes &certDer = TestPki::get().client.der;
    const std::string key = element("privKeyB64", base64(keyDer));
    const std::string cert = element("certB64", base64(certDer));
    std::string wrapped = base64(keyDer);
    for (std::size_t at = 64; at < wrapped.size(); at += 66) wrapped.insert(at, "\r\n");
    const struct {
        const char *what;
        std::string text;
        bool wantCertificate;
        int result;
        bool certificateRead;
    } cases[] = {
        {"key and certificate", answer(element("status", "0"), key, cert), true, 0, true},
        {"certificate not asked for", answer(element("status", "0"), key, cert), false, 0, false},
        {"names in other case", answer("<STATUS>0</STATUS>", "<PrivKeyb64>" + base64(keyDer) + "</PrivKeyb64>", cert),
         true, 0, true},
        {"Base64 in lines", answer(element("status", "0"), element("privKeyB64", wrapped), ""), false, 0, false},
        {"status not a number counts as 0", answer(element("status", "x1"), key, ""), false, 0, false},
        {"status refused", answer(element("status", " 3"), key, cert), true, 27, false},
        {"status missing", answer("", key, cert), true, 28, false},
        {"key missing", answer(element("status", "0"), "", cert), true, 28, false},
        {"key not Base64", answer(element("status", "0"), element("privKeyB64", "&amp;&amp;&amp;!"), ""), false, 28,
         false},
        {"key not DER", answer(element("status", "0"), element("privKeyB64", base64({0x30, 0x05, 0x01})), ""), false,
         28, false},
        {"certificate asked for, missing", answer(element("status", "0"), key, ""), true, 28, false},
        {"another envelope prefix", answer(element("status", "0"), key, cert, "SOAP-ENV"), true, 28, false},
        {"end before start", "</soap:Envelope>" + answer(element("status", "0"), key, cert).substr(0, 80), true, 28,
         false},
        {"not XML", "<soap:Envelope <<< </soap:Envelope>", true, 28, false},
        {"no body", "<soap:Envelope xmlns:soap=\"urn:s\"><soap:Header/></soap:Envelope>", true, 28, false},
        {"empty body", "<soap:Envelope xmlns:soap=\"urn:s\"><soap:Body> </soap:Body></soap:Envelope>", true, 28, false},
    };
    for (const auto &c : cases) {
        ASNany gotKey;
        SignedCertificate gotCert;
        const int r = parseArchivedKeyResponse(reinterpret_cast<const std::uint8_t *>(c.text.data()), c.text.size(),
                                               c.wantCertificate, gotKey, &gotCert);
        EXPECT_EQ(r, c.result) << c.what;
        Bytes encoded;
        if (r == 0) {
            ASSERT_GT(gotKey.encode(encoded), 0) << c.what;
            EXPECT_EQ(encoded, keyDer) << c.what;
        }
        if (c.certificateRead) {
            ASSERT_GT(gotCert.encode(encoded), 0) << c.what;
            EXPECT_EQ(encoded, certDer) << c.what;
        } else if (r == 0) {
            EXPECT_EQ(gotCert.encodedLength(), SignedCertificate().encodedLength()) << c.what << ": left untouched";
        }
    }
}

// The key-archive service: python3 ssl asking for a client certificate of
// the test CA; it answers the file `answer.xml` of its folder and writes
// the client's subject, the Connection header and the body it received.
const char kServiceScript[] = R"PY(
import http.server, json, ssl, sys
port, cert, key, ca, answer = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.0'
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get('Content-Length', '0')))
        subject = dict(x[0] for x in self.connection.getpeercert()['subject'])
        sys.stdout.write(json.dumps({'cn': subject.get('commonName'), 'connection': self.headers.get('Connection'),
                                     'body': body.decode('utf-8')}) + '\n')
        sys.stdout.flush()
        data = open(answer, 'rb').read()
        self.send_response(200)
        self.send_header('Content-Type', 'text/xml; charset=utf-8')
        self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        self.wfile.write(data)
    def log_message(self, *args): pass
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
context.verify_mode = ssl.CERT_REQUIRED
context.load_verify_locations(ca)
server = http.server.HTTPServer(('127.0.0.1', port), Handler)
server.socket = context.wrap_socket(server.socket, server_side=True)
server.serve_forever()
)PY";

class ArchiveService {
public:
    ArchiveService() {
        const TestPki &pki = TestPki::get();
        std::ofstream(dir_.file("service.py")) << kServiceScript;
        setAnswer("");
        peer_ = PeerProcess::onFreePort(
            [&](int port) {
                return std::vector<std::string>{"/usr/bin/python3", dir_.file("service.py").string(),
                                                std::to_string(port), pki.rsaServer.certPem.string(),
                                                pki.rsaServer.keyPem.string(), pki.ca.certPem.string(),
                                                dir_.file("answer.xml").string()};
            },
            port_);
    }
    void setAnswer(const std::string &text) { std::ofstream(dir_.file("answer.xml"), std::ios::binary) << text; }
    std::string url() const { return "https://localhost:" + std::to_string(port_) + "/keysrv"; }
    std::string seen() const { return peer_->out(); }

private:
    TempDir dir_;
    std::unique_ptr<PeerProcess> peer_;
    int port_ = 0;
};

// An engine context holding the client certificate of the test CA, whose
// TLS sessions sign with its key and check peers against the test CA.
struct UserEngine {
    explicit UserEngine(const std::vector<ServerEntry> &servers = {}) {
        ORVctx *ctx = engine.get();
        OrvProfile *profile = ctx->cfgManager.currentProfile();
        profile->setUseSystemProxySettings(false);
        std::int32_t sequence = 1;
        for (const ServerEntry &entry : servers) profile->servers[sequence++] = entry;
        ctx->userCertificate = std::make_unique<SignedCertificate>();
        EXPECT_GT(ctx->userCertificate->readFrom(TestPki::get().client.der, 0), 0);
        std::unique_ptr<QUENZELLIBS::Abs_Socket> first(ctx->netManager.createSocket(kUrlHttps));
        ctx->netManager.tlsFactory->configuration()->setKeyServices(
            std::make_shared<tls_test::UserKeyServices>(TestPki::get().client.keyPem, TestPki::get().client.der,
                                                        TestPki::get().ca.certPem));
    }
    ORVctx *ctx() { return engine.get(); }
    std::string report() {
        MemFile &buffer = engine.get()->reportBuffer;
        std::string text;
        if (buffer.GetSize() > 0) text.assign(reinterpret_cast<const char *>(buffer.GetPointer(0)), buffer.GetSize());
        buffer.Clear();
        return text;
    }
    tls_test::EngineContext engine;
};

ServerEntry archiveServer(const std::string &name, const std::string &url) {
    ServerEntry entry;
    entry.name = name;
    entry.url = url;
    entry.type = 5;
    return entry;
}

TEST(KeyArchive, TheServiceSeesTheClientCertificateAndTheCall) {
    ArchiveService service;
    service.setAnswer(answer(element("status", "0"), element("privKeyB64", base64(archivedKey())),
                             element("certB64", base64(TestPki::get().client.der))));
    UserEngine engine({archiveServer("archiwum", service.url())});
    OrvProfile *profile = engine.ctx()->cfgManager.currentProfile();
    ASSERT_EQ(profile->setAttr(ORVPROFILE_ATTR_CA_NAME, std::string("CA \"Testowe\" & <syn>")), 0);
    ASSERT_EQ(profile->setAttr(ORVPROFILE_ATTR_USER_ID, 41L), 0);
    ASSERT_EQ(profile->setAttr(ORVPROFILE_ATTR_DOMAIN_ID, 3L), 0);
    ASNinteger serial;
    serial.setUint64(0x33);
    ASNany key;
    SignedCertificate certificate;
    ASSERT_EQ(engine.ctx()->netManager.getArchivedKey(nullptr, serial, true, key, &certificate), 0) << engine.report();
    Bytes der;
    ASSERT_GT(key.encode(der), 0);
    EXPECT_EQ(der, archivedKey());
    ASSERT_GT(certificate.encode(der), 0);
    EXPECT_EQ(der, TestPki::get().client.der);

    const std::string seen = service.seen();
    EXPECT_NE(seen.find("\"cn\": \"Jan Kowalski\", \"connection\": \"close\""), std::string::npos) << seen;
    EXPECT_NE(seen.find("<decrCertSerNumHex>33</decrCertSerNumHex>\\r\\n<getCert>1</getCert>\\r\\n"
                        "<caName>CA &quot;Testowe&quot; &amp; &lt;syn&gt;</caName>\\r\\n"
                        "<userId>41</userId>\\r\\n<domainId>3</domainId>\\r\\n"),
              std::string::npos)
        << seen;
    EXPECT_NE(engine.report().find("Serwer archiwum(" + service.url() + ") zwrócił sukces"), std::string::npos);
}

TEST(KeyArchive, UserIdWithoutDomainIdSendsNeitherAndARefusalTriesTheNextServer) {
    ArchiveService refusing, answering;
    refusing.setAnswer(answer(element("status", "2"), "", ""));
    answering.setAnswer(answer(element("status", "0"), element("privKeyB64", base64(archivedKey())), ""));
    UserEngine engine({archiveServer("a", refusing.url()), archiveServer("b", answering.url())});
    ASSERT_EQ(engine.ctx()->cfgManager.currentProfile()->setAttr(ORVPROFILE_ATTR_USER_ID, 41L), 0);
    ASNinteger serial;
    serial.setUint64(0x33);
    ASNany key;
    SignedCertificate untouched;
    EXPECT_EQ(engine.ctx()->netManager.getArchivedKey(nullptr, serial, false, key, &untouched), 0);
    EXPECT_NE(refusing.seen().find("<getCert>0</getCert>\\r\\n<caName></caName>\\r\\n</ns1:keySrvGetArchivedKey>"),
              std::string::npos)
        << refusing.seen();
    EXPECT_EQ(answering.seen().find("userId"), std::string::npos);
    // The refusal (27) ended a's turn; b answered the same call.
    EXPECT_NE(answering.seen().find("<getCert>0</getCert>"), std::string::npos) << answering.seen();
}

TEST(KeyArchive, RefusedBeforeAnyConnection) {
    ASNinteger serial;
    serial.setUint64(1);
    ASNany key;
    {
        UserEngine engine;
        EXPECT_EQ(engine.ctx()->netManager.getArchivedKey(nullptr, serial, false, key, nullptr), 31);
        EXPECT_NE(engine.report().find("<W>Nie znaleziono żadnego serwera</W>"), std::string::npos);
        EXPECT_EQ(engine.ctx()->netManager.getArchivedKeyFromServer("http://localhost:1/keysrv", serial, false, key,
                                                                    nullptr),
                  33);
        engine.ctx()->userCertificate.reset();
        EXPECT_EQ(engine.ctx()->netManager.getArchivedKeyFromServer("https://localhost:1/keysrv", serial, false, key,
                                                                    nullptr),
                  14);
    }
}

}  // namespace

// A recipient whose key is only in the archive: found with the fetch flag,
// kept by the key manager, and its session key opened with that key.
TEST(KeyArchive, ArchivedKeyOpensARecipientsSessionKey) {
    TempDir dir;
    const orvalis::test::OpensslCert &holder = TestPki::get().rsaServer;
    orvalis::test::runChecked({"openssl", "rsa", "-in", holder.keyPem.string(), "-traditional", "-outform", "DER",
                               "-out", dir.file("key.der").string()});
    ArchiveService service;
    service.setAnswer(answer(element("status", "0"),
                             element("privKeyB64", base64(orvalis::test::readFileBytes(dir.file("key.der")))),
                             element("certB64", base64(holder.der))));
    // The archive of the holder's CA.
    ServerEntry archive = archiveServer("archiwum", service.url());
    archive.caDn = "CN=Orvalis Test";
    UserEngine engine({archive});
    SignedCertificate recipient;
    ASSERT_GT(recipient.readFrom(holder.der, 0), 0);
    TBSCertificate &tbs = recipient.tbsCertificate;
    KeyManager &keys = engine.ctx()->keyManager;
    EXPECT_FALSE(keys.isDecryptionKeyAvailable(tbs.serialNumber, tbs.issuer, false));
    ASSERT_TRUE(keys.isDecryptionKeyAvailable(tbs.serialNumber, tbs.issuer, true)) << engine.report();
    ASSERT_EQ(keys.tmpPrivKeys.size(), 1u);
    // Asked again, the kept key answers without the service.
    EXPECT_TRUE(keys.isDecryptionKeyAvailable(tbs.serialNumber, tbs.issuer, true));
    EXPECT_EQ(keys.tmpPrivKeys.size(), 1u);

    const Bytes sessionKey(16, 0x5a);
    orvalis::test::writeFile(dir.file("key.bin"), sessionKey);
    orvalis::test::runChecked({"openssl", "pkeyutl", "-encrypt", "-certin", "-inkey", holder.certPem.string(), "-in",
                               dir.file("key.bin").string(), "-out", dir.file("key.enc").string()});
    SesKeyData data;
    data.encryptedKey = orvalis::test::readFileBytes(dir.file("key.enc"));
    data.bcAlgo = oids::id_aes128_CBC;
    MsgProcessCtx mctx;
    mctx.typeOfKey = 0;
    ASSERT_EQ(keys.decryptSesKey(tbs.issuer, tbs.serialNumber, &mctx, data), EKM_OK);
    EXPECT_EQ(Bytes(mctx.sessionKey, mctx.sessionKey + mctx.sessionKeyLength), sessionKey);
    EXPECT_EQ(mctx.bcAlgo, oids::id_aes128_CBC);
}
