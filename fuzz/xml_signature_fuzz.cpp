// Signature parsing and analysis over any document: the signatures of the
// default search are each taken apart (element order, references with their
// digests, KeyInfo, XAdES properties, the signer) and analysed, with a
// binary document attached as the candidate for detached references. A
// signature that is analysed has one digest context per reference, a value,
// its canonical SignedInfo and names its signer.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_support.h"
#include "src/xml/libxmlsignature/orvxml.h"
#include "src/xml/libxmlsignature/signaturepropertiesxml.h"
#include "src/xml/libxmlsignature/xmlctx.h"
#include "src/xml/libxmlsignature/xmlsignature.h"

namespace {

const char kDetached[] = "%PDF-1.4 dane odłączone";

void analyse(ORVctx *engine, OVxmlCtx *ctx, xmlNodePtr signature) {
    // The report of one input is not kept for the next.
    engine->reportBuffer.Clear();
    auto *parser = new XmlSigParser(ctx, ctx->m_rootNode, &ctx->m_docs, true, false);
    SignaturePropertiesXml properties(engine, ctx, parser, signature, 0);
    const int result = properties.analyze(0);
    if (result > WORV_GENERIC_WARNING) return;
    FUZZ_CHECK(parser->m_signer != nullptr);
    FUZZ_CHECK(parser->m_refDigests.size() == parser->m_references.size());
    FUZZ_CHECK(!parser->m_signatureValue.empty() && !parser->m_signedInfoC14n.empty());
    properties.checkMessageDigest();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0 || size > (1u << 18)) return 0;
    static ORVctx *engine = fuzz::offlineEngineContext("xml_signature_fuzz");
    static const bool initialised = [] {
        ovXmlInit();
        return true;
    }();
    (void)initialised;

    OVxmlCtx *ctx = nullptr;
    FUZZ_CHECK(ovXmlCreateCtx(&ctx) == ORV_OK);
    std::unique_ptr<OVxmlCtx, int (*)(OVxmlCtx *)> owned(ctx, ovXmlDeleteCtx);
    OVxmlDoc *detached = nullptr;
    OVxmlDoc *doc = nullptr;
    FUZZ_CHECK(ovXmlLoadDocMem(ctx, kDetached, sizeof kDetached - 1, "dane.bin", XDOC_BINARY, &detached) == ORV_OK);
    if (ovXmlLoadDocMem(ctx, data, static_cast<int>(size), "sig.xml", XDOC_XML, &doc) != ORV_OK) return 0;
    if (ovXmlFindSignatures(ctx, doc, nullptr, engine) != ORV_OK) return 0;
    for (xmlNodePtr signature : std::vector<xmlNodePtr>(ctx->m_signatureNodes)) analyse(engine, ctx, signature);
    return 0;
}
