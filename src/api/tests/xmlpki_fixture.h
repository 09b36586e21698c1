#pragma once

// The verification PKI of the API tests for XML signatures: engine contexts
// trusting its root that sign with one of its certificates, signatures of
// ours made through the XML API, signatures of xmlsec1 over its templates,
// and verification through ovXmlVerifyInt.

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "libx509/ecprvkey.h"
#include "src/base/api/orvapi.h"
#include "src/api/tests/verifypki.h"
#include "src/api/tests/xmlapi_fixture.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/orvctx.h"
#include "src/validation/revmgr.h"
#include "src/engine/siginfo.h"
#include "src/engine/tests/msg_fixture.h"
#include "src/messages/timestamptokenlist.h"
#include "src/xml/libxmlsignature/orvxml.h"
#include "src/xml/libxmlsignature/tests/xmlsign_fixture.h"
#include "src/xml/libxmlsignature/xmlctx.h"

namespace xmlpki {

using namespace orvalis::test;
using verifypki::Issued;
using verifypki::VerifyPki;

// `ctx` signs with `signer`'s key and certificate, its timestamp requests unsigned.
inline void holdSigningKey(ORVctx &ctx, VerifyPki &pki, const Issued &signer) {
    KeyManager &km = ctx.keyManager;
    EXPECT_EQ(km.seedGenerators(reinterpret_cast<const std::uint8_t *>("seed"), 4), EKM_OK);
    km.sgnCert = engineCertificate(signer.der);
    km.encCert = km.sgnCert;
    const bool ec = signer.name == "ec";
    const Bytes der = opensslPrivateKeyDer(signer.keyPem, ec ? "ec" : "rsa", pki.dir.file(signer.name + ".key.der"));
    if (ec) {
        km.ecSignKey = std::make_shared<ECPrivateKey>();
        EXPECT_GT(km.ecSignKey->readFrom(der.data(), static_cast<int>(der.size()), 0), 0);
    } else {
        EXPECT_GT(km.rsaSignKey.readFrom(der.data(), static_cast<int>(der.size()), 0), 0);
    }
    ctx.cfgManager.setOption(ORVOPT_SIGN_TS_REQUEST, 0, true);
    mayUseKeys(ctx);
}

// A context of the PKI (key file profile with `servers`) that signs with `signer`.
inline crlpeers::ContextPtr signingContext(VerifyPki &pki, const Issued &signer,
                                           const std::vector<ServerEntry> &servers = {}) {
    crlpeers::ContextPtr ctx = pki.context({.servers = servers, .profileKind = ORVPROFILE_PKCS12});
    holdSigningKey(*ctx, pki, signer);
    return ctx;
}

// A context of the PKI for what was signed before the call: CRLs of both
// CAs issued after it are installed and published, and signatures are
// verified at their issue time (a CRL older than a signature leaves its
// verdict incomplete).
inline crlpeers::ContextPtr verifyingContext(VerifyPki &pki, const std::vector<ServerEntry> &servers = {},
                                             int profileKind = ORVPROFILE_MEMORY) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const std::time_t issued = std::time(nullptr);
    const std::vector<Bytes> crls = {pki.crl(pki.root, 0), pki.crl(pki.ca, 0)};
    pki.publish(pki.root, crls[0]);
    pki.publish(pki.ca, crls[1]);
    crlpeers::ContextPtr ctx = pki.context({.installCrls = false, .servers = servers, .profileKind = profileKind});
    // A CA's CRL need not be newer than the signature.
    EXPECT_EQ(orvSetOption(ctx.get(), ORVOPT_NEW_ARL_NEEDED, 0), ORV_OK);
    for (const Bytes &crl : crls) EXPECT_EQ(pki.installCrl(*ctx, crl), ORV_OK);
    std::tm at{};
    gmtime_r(&issued, &at);
    EXPECT_EQ(orvSetVerifyTime(ctx.get(), at.tm_year + 1900, at.tm_mon + 1, at.tm_mday, at.tm_hour, at.tm_min,
                               at.tm_sec),
              ORV_OK);
    return ctx;
}

// The data the signatures cover; `signature` goes before its end.
inline std::string invoice(const std::string &signature = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<faktura xmlns:p=\"urn:pozycje\" xmlns:u=\"urn:unused\">"
           "<p:pozycja Id=\"poz1\" xmlns:q=\"urn:q\">Łódź</p:pozycja><uwagi>zażółć</uwagi>"
           "<zalacznik Id=\"zal\">ZGFuZSB6YcWCxIVjem5pa2E=</zalacznik>" +
           signature + "</faktura>\n";
}

// Our XAdES signature by `engine` under the root of `data` over what `uri`
// names (the whole document when empty), of `signatureType` (1 XAdES, 2
// signed KeyInfo); `timestamp` asks for a signature timestamp.
inline std::string ourEnvelopedSignature(ORVctx *engine, const std::string &data, int signatureType = 1,
                                         int timestamp = 0, const char *uri = "") {
    XmlContext xml;
    xml.ctx->m_signatureType = signatureType;
    OVxmlDoc *doc = xml.load(data, "faktura.xml", XDOC_XML);
    XmlRef *ref = nullptr;
    EXPECT_EQ(ovXmlAddDocRef(doc, uri, &ref), 0);
    EXPECT_EQ(ovXmlSign(engine, xml.ctx, doc, "xpointer(/*)", timestamp), 0) << reportText(*engine);
    return writtenDocument(xml.ctx);
}

// The outcome of ovXmlVerifyInt over a document; the records go before the
// XML context they read.
struct Verified {
    std::unique_ptr<XmlContext> xml = std::make_unique<XmlContext>();
    OVxmlDoc *doc = nullptr;
    int result = -1;
    std::unique_ptr<MsgInfoXml> list;
    std::string report;
    std::vector<SigInfo *> signatures() const {
        std::vector<SigInfo *> all;
        if (list)
            for (ListPosition pos = list->GetHeadPosition(); pos;) all.push_back(list->GetNext(pos));
        return all;
    }
};

// `document` (with the detached `others`, name and bytes) verified on
// `engine` in a new XML context.
inline Verified verifyDocument(ORVctx *engine, const std::string &document,
                               const std::vector<std::pair<std::string, std::string>> &others = {}) {
    Verified out;
    out.doc = out.xml->load(document, "podpis.xml", XDOC_XML);
    for (const auto &[name, bytes] : others) out.xml->load(bytes, name.c_str(), XDOC_BINARY);
    engine->resetCallState();
    MsgInfoXml *made = nullptr;
    out.result = ovXmlVerifyInt(engine, out.xml->ctx, out.doc, nullptr, &made, 0);
    out.list.reset(made);
    out.report = reportText(*engine);
    return out;
}

}  // namespace xmlpki
