#pragma once

// Pieces the XML signing tests share: openssl-made signers issued by one
// test CA and held in key-file engine contexts, XML contexts with documents
// and references made through the API, and XPath queries over results.

#include <gtest/gtest.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "libutils/src/memfile.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/tests/msg_fixture.h"
#include "src/messages/timestamptokenlist.h"
#include "src/xml/libxmlsignature/orvxml.h"
#include "src/xml/libxmlsignature/xmlctx.h"
#include "src/xml/libxmlsignature/xmlnames.h"
#include "src/xml/libxmlsignature/xmlsignature.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/issued_cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace orvalis::test {

// An openssl-made key with its certificate from the test CA; `tool` is the
// key manager's form of the private key ("rsa", "ec", "dsa").
struct XmlSigningKey {
    OpensslCert cert;
    std::string tool;
    Bytes keyDer;
};

// An engine context on a key-file profile (with `servers`) whose signing
// key is `key`.
struct XmlSigner {
    explicit XmlSigner(const XmlSigningKey &key, const std::vector<ServerEntry> &servers = {}) : key(key) {
        bindKeyFileContext(*engine, keyFileProfile(servers));
        engine->netManager.init(engine.get());
        KeyManager &km = engine->keyManager;
        km.sgnCert = engineCertificate(key.cert.der);
        km.encCert = km.sgnCert;
        const Bytes &der = key.keyDer;
        if (key.tool == "ec") {
            km.ecSignKey = std::make_shared<ECPrivateKey>();
            EXPECT_GT(km.ecSignKey->readFrom(der.data(), static_cast<int>(der.size()), 0), 0);
        } else if (key.tool == "dsa") {
            EXPECT_GT(km.dsaSignKey.readFrom(der.data(), static_cast<int>(der.size()), 0), 0);
        } else {
            EXPECT_GT(km.rsaSignKey.readFrom(der.data(), static_cast<int>(der.size()), 0), 0);
        }
    }
    void useHash(int hashId) { EXPECT_GE(engine->cfgManager.setHashAlgo(hashId, true, false), 0); }
    std::string report() { return reportText(*engine); }

    const XmlSigningKey &key;
    std::unique_ptr<ORVctx> engine = std::make_unique<ORVctx>();
};

// The test CA and its keys, made once per test program.
class XmlSigners {
public:
    static XmlSigners &get() {
        static XmlSigners signers;
        return signers;
    }
    const XmlSigningKey &rsa() { return make(rsa_, "rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"}, "rsa"); }
    const XmlSigningKey &ec256() { return make(ec256_, "ec256", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"}, "ec"); }
    const XmlSigningKey &ec384() { return make(ec384_, "ec384", {"EC", "-pkeyopt", "ec_paramgen_curve:P-384"}, "ec"); }
    const XmlSigningKey &dsa() {
        if (!dsa_) {
            runChecked({"openssl", "genpkey", "-genparam", "-algorithm", "DSA", "-pkeyopt", "dsa_paramgen_bits:2048",
                        "-pkeyopt", "dsa_paramgen_q_bits:256", "-out", dir.file("dsa.param").string()});
            runChecked({"openssl", "genpkey", "-paramfile", dir.file("dsa.param").string(), "-out",
                        dir.file("dsa.key").string()});
            dsa_ = issue("dsa", dir.file("dsa.key"), "dsa");
        }
        return *dsa_;
    }

    TempDir dir;
    OpensslCert ca;

private:
    XmlSigners() {
        ca = opensslSelfSigned(dir.path(), "ca",
                               opensslGenKey(dir.path(), "ca", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"}), {});
    }
    const XmlSigningKey &make(std::unique_ptr<XmlSigningKey> &slot, const std::string &name,
                              const std::vector<std::string> &algorithm, const std::string &tool) {
        if (!slot) slot = issue(name, opensslGenKey(dir.path(), name, algorithm), tool);
        return *slot;
    }
    std::unique_ptr<XmlSigningKey> issue(const std::string &name, const std::filesystem::path &keyPem,
                                         const std::string &tool) {
        auto key = std::make_unique<XmlSigningKey>();
        key->cert = opensslIssued(dir.path(), name, keyPem, "Podpis " + name, std::to_string(serial_++), ca,
                                  "basicConstraints = CA:false\nkeyUsage = critical,digitalSignature,nonRepudiation\n");
        key->tool = tool;
        key->keyDer = opensslPrivateKeyDer(key->cert.keyPem, tool, dir.path() / (name + ".key.der"));
        return key;
    }

    int serial_ = 4200;
    std::unique_ptr<XmlSigningKey> rsa_, ec256_, ec384_, dsa_;
};

// An XML context whose documents are loaded from memory the test keeps.
class XmlContext {
public:
    XmlContext() {
        static const bool initialised = [] {
            ovXmlInit();
            return true;
        }();
        (void)initialised;
        EXPECT_EQ(ovXmlCreateCtx(&ctx), 0);
    }
    ~XmlContext() { ovXmlDeleteCtx(ctx); }
    XmlContext(const XmlContext &) = delete;
    XmlContext &operator=(const XmlContext &) = delete;

    OVxmlDoc *load(const std::string &bytes, const char *name, int kind) {
        texts_.push_back(std::make_unique<std::string>(bytes));
        OVxmlDoc *doc = nullptr;
        EXPECT_EQ(ovXmlLoadDocMem(ctx, texts_.back()->data(), static_cast<int>(texts_.back()->size()), name, kind, &doc),
                  0);
        return doc;
    }
    XmlSigCreator &creator() { return *ctx->m_creator; }

    OVxmlCtx *ctx = nullptr;

private:
    std::vector<std::unique_ptr<std::string>> texts_;
};

// `data` (an XML document) signed enveloped in `xml` into `doc`; with
// `timestamp` the signature timestamp is asked of the profile's servers. 0
// or the creation's code.
inline int signEnveloped(XmlSigner &signer, XmlContext &xml, const std::string &data, bool timestamp,
                         OVxmlDoc *&doc) {
    signer.engine->cfgManager.setOption(ORVOPT_SIGN_TS_REQUEST, 0, true);
    doc = xml.load(data, "d.xml", XDOC_XML);
    EXPECT_EQ(doc->ensureParsed(signer.engine.get()), 0);
    xml.ctx->m_rootNode = xml.ctx->m_parentNode = doc->parsed.root;
    XmlRef *ref = nullptr;
    EXPECT_EQ(ovXmlAddDocRef(doc, "", &ref), 0);
    return xml.ctx->createSignature(signer.engine.get(), timestamp);
}

// The whole document of `node` as UTF-8 text.
inline std::string documentText(xmlNodePtr node, bool omitDeclaration = false) {
    MemFile out;
    EXPECT_EQ(writeXmlDocument(&out, node, omitDeclaration), 0);
    const Bytes bytes = contents(out);
    return std::string(bytes.begin(), bytes.end());
}

// XPath over a document with the prefixes ds, xades and ec bound.
class XPathQuery {
public:
    explicit XPathQuery(xmlDocPtr doc) : context_(xmlXPathNewContext(doc)) {
        xmlXPathRegisterNs(context_, BAD_CAST "ds", BAD_CAST xns::Ds);
        xmlXPathRegisterNs(context_, BAD_CAST "xades", BAD_CAST xns::Xades);
        xmlXPathRegisterNs(context_, BAD_CAST "ec", BAD_CAST xns::Ec);
    }
    ~XPathQuery() { xmlXPathFreeContext(context_); }
    XPathQuery(const XPathQuery &) = delete;
    XPathQuery &operator=(const XPathQuery &) = delete;

    // The string value of `expression` (string(), count() and paths alike).
    std::string text(const std::string &expression) {
        xmlXPathObjectPtr result = xmlXPathEvalExpression(BAD_CAST("string(" + expression + ")").c_str(), context_);
        EXPECT_NE(result, nullptr) << expression;
        std::string value = result && result->stringval ? reinterpret_cast<const char *>(result->stringval) : "";
        xmlXPathFreeObject(result);
        return value;
    }
    int count(const std::string &expression) { return std::stoi(text("count(" + expression + ")")); }

private:
    xmlXPathContextPtr context_;
};

}  // namespace orvalis::test
