// The long and archive forms and the signature timestamps of XAdES
// signatures through the XML API, on the verification PKI: CRLs from
// `openssl ca -gencrl` served on loopback, tokens from `openssl ts`; what
// each form adds is read back by verification.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/api/tests/xmlpki_fixture.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/cfgmgr.h"
#include "src/validation/crtcache.h"
#include "src/engine/keymanager.h"
#include "src/messages/signatureverifier.h"

namespace {

using namespace xmlpki;

// `document` through `operation` (a callable of the XML context and the
// document returning the API result) in a new XML context; the document
// written afterwards.
template <class Operation>
std::string extended(ORVctx *engine, const std::string &document, int expected, Operation &&operation) {
    XmlContext xml;
    OVxmlDoc *doc = xml.load(document, "podpis.xml", XDOC_XML);
    EXPECT_EQ(operation(xml.ctx, doc), expected) << reportText(*engine);
    return expected == 0 ? writtenDocument(xml.ctx) : std::string();
}

class XmlForms : public verifypki::VerifyPkiSuite<> {
protected:
    // A context that verifies what was signed so far and may extend it: its
    // keys are the RSA signer's, its time-stamp server the PKI's authority.
    crlpeers::ContextPtr extendingContext() {
        crlpeers::ContextPtr ctx = verifyingContext(*pki, pki->tsaServers(), ORVPROFILE_PKCS12);
        holdSigningKey(*ctx, *pki, pki->rsa);
        EXPECT_EQ(orvSetOption(ctx.get(), ORVOPT_ADD_COMPLETE_REFS, 1), ORV_OK);
        EXPECT_EQ(orvSetOption(ctx.get(), 45, 1), ORV_OK);
        return ctx;
    }

    // The one signature of `document` verified on a fresh context.
    void expectVerified(const std::string &document, int form, int archiveTimestamps = 0) {
        auto engine = verifyingContext(*pki);
        const Verified v = verifyDocument(engine.get(), document);
        ASSERT_EQ(v.result, 0) << v.report;
        ASSERT_EQ(v.signatures().size(), 1u);
        const SigInfo &info = *v.signatures()[0];
        EXPECT_EQ(info.status, SGN_OK) << v.report;
        EXPECT_EQ(info.form, form) << v.report;
        EXPECT_EQ(info.getArchiveTimeStampCount(), archiveTimestamps);
        EXPECT_EQ(v.report.find("niespójne"), std::string::npos) << v.report;
    }
};

// `text` without the element whose name ends in ":" + `name` (the first one).
std::string withoutElement(std::string text, const std::string &name) {
    const std::size_t open = text.rfind('<', text.find(":" + name + " "));
    const std::string closing = ":" + name + ">";
    const std::size_t close = text.find(closing, open);
    EXPECT_TRUE(open != std::string::npos && close != std::string::npos) << name;
    if (open != std::string::npos && close != std::string::npos) text.erase(open, close + closing.size() - open);
    return text;
}

int countOf(const std::string &text, const std::string &part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST_F(XmlForms, TimestampLongFormAndThreeArchiveTimestamps) {
    auto signer = signingContext(*pki, pki->rsa, pki->tsaServers());
    const std::string timestamped = ourEnvelopedSignature(signer.get(), invoice(), 1, 1);
    const std::string bes = ourEnvelopedSignature(signer.get(), invoice());
    expectVerified(timestamped, SIGF_T);

    auto engine = extendingContext();
    const std::string stamped = extended(engine.get(), bes, 0, [&](OVxmlCtx *ctx, OVxmlDoc *doc) {
        return ovXmlAddTimestamp(engine.get(), nullptr, ctx, doc, nullptr);
    });
    EXPECT_EQ(countOf(stamped, ":SignatureTimeStamp "), 1) << stamped;

    const std::string longForm = extended(engine.get(), timestamped, 0, [&](OVxmlCtx *ctx, OVxmlDoc *doc) {
        return ovXmlAddLongForm(engine.get(), ctx, doc, nullptr);
    });
    for (const char *element : {":CompleteCertificateRefs ", ":CompleteRevocationRefs ", ":CertificateValues ",
                                ":RevocationValues ", ":EncapsulatedCRLValue>"})
        EXPECT_GE(countOf(longForm, element), 1) << element << longForm;
    expectVerified(stamped, SIGF_T);
    expectVerified(longForm, SIGF_X_LONG);
    // The references without the values are the complete form.
    expectVerified(withoutElement(withoutElement(longForm, "CertificateValues"), "RevocationValues"), SIGF_C);

    auto archiving = extendingContext();
    std::string archived = longForm;
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        archived = extended(archiving.get(), archived, 0, [&](OVxmlCtx *ctx, OVxmlDoc *doc) {
            return ovXmlAddArchiveForm(archiving.get(), ctx, nullptr, doc, nullptr);
        });
        EXPECT_EQ(countOf(archived, ":ArchiveTimeStamp "), round) << archived;
        EXPECT_NE(reportText(*archiving).find("<UzytyProfil>"), std::string::npos);
    }
    expectVerified(archived, SIGF_A, 3);
}

TEST_F(XmlForms, Xades111SignatureIsRefusedForTheForms) {
    auto signer = signingContext(*pki, pki->rsa);
    std::string old = ourEnvelopedSignature(signer.get(), invoice());
    for (std::size_t at = old.find("v1.3.2#"); at != std::string::npos; at = old.find("v1.3.2#", at))
        old.replace(at, 7, "v1.1.1#");
    auto engine = extendingContext();
    extended(engine.get(), old, EORV_ADD_ARCHIVE_ERROR, [&](OVxmlCtx *ctx, OVxmlDoc *doc) {
        return ovXmlAddArchiveForm(engine.get(), ctx, nullptr, doc, nullptr);
    });
    EXPECT_NE(reportText(*engine).find("błędna wersja podpisu XAdES (jest 1.1.1 powinna być 1.3.2)"),
              std::string::npos)
        << reportText(*engine);
}

TEST_F(XmlForms, CertificateCacheIsRestoredAndBothContextsReport) {
    auto engine = extendingContext();
    auto second = extendingContext();
    for (const int cache : {1, 0}) {
        SCOPED_TRACE(cache);
        ASSERT_EQ(orvSetOption(engine.get(), ORVOPT_CRT_CACHE, cache), ORV_OK);
        // Nothing to extend: the forms end at the search, the option as it was.
        extended(engine.get(), invoice(), EORV_INV_ORV_MSG, [&](OVxmlCtx *ctx, OVxmlDoc *doc) {
            return ovXmlAddArchiveForm(engine.get(), ctx, second.get(), doc, nullptr);
        });
        EXPECT_EQ(engine->cfgManager.getIntOption(ORVOPT_CRT_CACHE), cache);
        const std::string report = reportText(*engine);
        EXPECT_EQ(report.rfind("<?xml version=\"1.0\"?><RaportZabezpieczaniaWiadomosci><UzytyProfil>", 0), 0u)
            << report;
        EXPECT_NE(report.find("<E>Brak podpisów Xml Signature w podanym dokumencie</E>"), std::string::npos) << report;
        EXPECT_EQ(reportText(*second).rfind("<?xml version=\"1.0\"?><RaportZabezpieczaniaWiadomosci><UzytyProfil>", 0),
                  0u)
            << reportText(*second);

        extended(engine.get(), invoice(), EORV_INV_ORV_MSG, [&](OVxmlCtx *ctx, OVxmlDoc *doc) {
            return ovXmlAddLongForm(engine.get(), ctx, doc, nullptr);
        });
        EXPECT_EQ(engine->cfgManager.getIntOption(ORVOPT_CRT_CACHE), cache);
    }
    // Extension asks for the key manager's configuration.
    engine->keyManager.flags &= ~KeyManager::FLAG_CONFIGURATION;
    extended(engine.get(), invoice(), EORV_CONF_NOT_PRES, [&](OVxmlCtx *ctx, OVxmlDoc *doc) {
        return ovXmlAddLongForm(engine.get(), ctx, doc, nullptr);
    });
}

// The PKI without distribution points: revocation data comes from its
// `openssl ocsp` responders.
class XmlFormsOcsp : public verifypki::VerifyPkiSuite<true, false> {};

TEST_F(XmlFormsOcsp, LongFormCarriesTheResponses) {
    const std::vector<ServerEntry> tsa = pki->tsaServers();
    auto signer = signingContext(*pki, pki->rsa, tsa);
    const std::string timestamped = ourEnvelopedSignature(signer.get(), invoice(), 1, 1);
    std::vector<ServerEntry> servers = pki->ocspServers();
    servers.insert(servers.end(), tsa.begin(), tsa.end());
    crlpeers::ContextPtr engine = pki->context({.installCrls = false, .servers = servers, .profileKind = ORVPROFILE_PKCS12});
    holdSigningKey(*engine, *pki, pki->rsa);
    ASSERT_EQ(orvSetOption(engine.get(), ORVOPT_ADD_COMPLETE_REFS, 1), ORV_OK);
    const std::string longForm = extended(engine.get(), timestamped, 0, [&](OVxmlCtx *ctx, OVxmlDoc *doc) {
        return ovXmlAddLongForm(engine.get(), ctx, doc, nullptr);
    });
    EXPECT_GE(countOf(longForm, ":EncapsulatedOCSPValue>"), 1) << longForm;
    EXPECT_GE(countOf(longForm, ":OCSPRef>"), 1) << longForm;

    crlpeers::ContextPtr verifier = pki->context({.installCrls = false, .servers = pki->ocspServers()});
    const Verified v = verifyDocument(verifier.get(), longForm);
    ASSERT_EQ(v.result, 0) << v.report;
    ASSERT_EQ(v.signatures().size(), 1u);
    EXPECT_EQ(v.signatures()[0]->status, SGN_OK) << v.report;
    EXPECT_EQ(v.signatures()[0]->form, SIGF_X_LONG);
}

}  // namespace
