#pragma once

// Parsing a signature document for verification in the tests: the document
// loaded into an XML context (with further documents for detached
// references), one XmlSigParser over its first ds:Signature, the result
// code, the report and the comparison of each reference's digest with its
// ds:DigestValue.

#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <memory>
#include <string>
#include <vector>

#include "src/engine/orvctx.h"
#include "src/engine/tests/msg_fixture.h"
#include "src/misc/messagedigests.h"
#include "src/xml/libxmlsignature/tests/xmlsign_fixture.h"
#include "src/xml/libxmlsignature/tests/xmltest_docs.h"
#include "src/xml/libxmlsignature/xmlsignature.h"

namespace orvalis::test {

inline const std::string kVerificationEntry = "Błąd podczas weryfikacji podpisu: ";

// The computed digest of a reference (a finished copy of its context, or the
// supplied result), empty when not computed.
inline std::string computedDigest(const MessageDigestXml &digest) {
    MessageDigestCtx *context = digest.find(digest.digestId);
    if (!context) return {};
    std::string value;
    if (context->finished()) {
        context->result(value);
        return value;
    }
    if (context->byteCount() == 0) return {};
    std::unique_ptr<MessageDigestCtx> copy = context->clone();
    copy->finish();
    copy->result(value);
    return value;
}

class ParsedSignature {
public:
    // `text` is the signature document; `detached` documents are attached
    // by name first (binary, not searched).
    explicit ParsedSignature(const std::string &text, bool computeDigests = true,
                             const std::vector<std::pair<std::string, std::string>> &detached = {},
                             bool skipDetached = false) {
        for (const auto &[name, bytes] : detached) xml.load(bytes, name.c_str(), XDOC_BINARY);
        doc = xml.load(text, "sig.xml", XDOC_XML);
        if (!doc || doc->ensureParsed(&engine) != 0) return;
        doc->searched = true;
        xmlNodePtr root = doc->parsed.root;
        signature = xmltest::element(root, "Signature");
        parser = std::make_unique<XmlSigParser>(xml.ctx, root, &xml.ctx->m_docs, computeDigests, skipDetached);
        code = parser->parse(&engine, signature);
    }

    std::string report() { return reportText(engine); }
    // Whether the report holds the verification entry with `text`.
    bool reported(const std::string &text) { return report().find(kVerificationEntry + text) != std::string::npos; }
    // Every reference digested and equal to its ds:DigestValue.
    bool digestsMatch() {
        if (!parser || parser->m_refDigests.empty()) return false;
        for (const auto &digest : parser->m_refDigests)
            if (computedDigest(*digest) != digest->expected) return false;
        return true;
    }

    ORVctx engine;
    XmlContext xml;
    OVxmlDoc *doc = nullptr;
    xmlNodePtr signature = nullptr;
    std::unique_ptr<XmlSigParser> parser;
    int code = -1;
};

}  // namespace orvalis::test
