// The analysis of an XML signature (its algorithms, form and the agreement
// of its references with its values) and the digests the verifier compares:
// the references' data, the canonical ds:SignedInfo and the timestamp inputs.

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "libasn/asnoids.h"
#include "libcms/ocspresp.h"
#include "libutils/src/logger.h"
#include "libutils/src/vidid.h"
#include "libx509/rsapssparams.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/misc/messagedigests.h"
#include "src/xml/libxmlsignature/etsi.h"
#include "src/xml/libxmlsignature/signaturepropertiesxml.h"
#include "src/xml/libxmlsignature/xmlmisc.h"
#include "src/xml/libxmlsignature/xmlnames.h"
#include "src/xml/libxmlsignature/xmlsignature.h"
#include "src/xml/libxmlsignature/xmlverifyreport.h"

namespace {
constexpr const char *kVididUnit = "src/xml/libxmlsignature/signaturepropertiesxml";

void logDebug(const std::string &text) {
    Logger *logger = getLogger();
    if (logger && logger->isLevelEnabled(kLogDebug)) logger->debug(text.c_str());
}

// Tries the certificate values first, then the KeyInfo certificates. The second loop has no
// increment of its own: GetNext returns the current item and moves `pos` on, and a null position
// ends it.
bool matchesAnyCertificate(CertRef &ref, XmlSigParser &parser) {
    for (const auto &certificate : parser.m_values.items)
        if (ref.matchesCertificate(*certificate)) return true;
    for (ListPosition pos = parser.m_keyInfoCerts.GetHeadPosition(); pos;)
        if (ref.matchesCertificate(*parser.m_keyInfoCerts.GetNext(pos))) return true;
    return false;
}

// Every certificate reference names a certificate value or a KeyInfo certificate.
bool certificateRefsMatchValues(XmlSigParser &parser) {
    for (const auto &ref : parser.m_certificateRefs.items)
        if (!matchesAnyCertificate(*ref, parser)) return false;
    return true;
}

// The reference names the response whole (as OCSPResponse) or its basic response.
bool matchesOcspValue(OcspRef &ref, BasicOCSPResponse &basic) {
    OCSPResponse complete;
    // A failed wrap leaves analyze() as an exception, so its callers cannot rely on the return
    // code alone.
    if (!wrapBasicOcspResponse(basic, complete)) throw OrvApiException(EORV_MEM);
    return ref.matchesOcspResponse(complete) || ref.matchesResponse(basic);
}

bool matchesAnyRevocationValue(SignatureCrlOrOcspRef &ref, const RevocationValueList &values) {
    for (const auto &value : values) {
        // One match is enough, even for a reference that names both a CRL and an OCSP response.
        // Either side may lack one of the kinds, hence the null tests.
        if (ref.crl && value->m_crl && ref.crl->matchesCrl(*value->m_crl)) return true;
        if (ref.ocsp && value->m_ocsp && matchesOcspValue(*ref.ocsp, *value->m_ocsp)) return true;
    }
    return false;
}

bool revocationRefsMatchValues(XmlSigParser &parser) {
    // Having no values counts as inconsistent even when there are no references, unlike the
    // certificate check, where an empty reference list passes.
    if (parser.m_revocationValues.empty()) return false;
    for (const auto &ref : parser.m_revocationRefs.items)
        if (!matchesAnyRevocationValue(*ref, parser.m_revocationValues)) return false;
    return true;
}

// Both consistency checks; each failure only writes its entry.
void checkValuesAgainstRefs(ORVctx *engine, XmlSigParser &parser) {
    if (!certificateRefsMatchValues(parser))
        reportVerificationError(engine, "Błędny format podpisu XML (wartości elementów podanych w "
                                        "etsi:CompleteCertificateRefs i etsi:CertificateValues są niespójne)");
    if (!revocationRefsMatchValues(parser))
        reportVerificationError(engine, "Błędny format podpisu XML (wartości elementów podanych w "
                                        "etsi:CompleteRevocationRefs i etsi:RevocationValues są niespójne)");
}

// The nodes in document order.
std::vector<xmlNodePtr> inDocumentOrder(const std::set<xmlNodePtr> &nodes) {
    std::vector<xmlNodePtr> ordered(nodes.begin(), nodes.end());
    // The set is ordered by address. xmlXPathCmpNodes gives 1 when its first node comes earlier in
    // the document, so > 0 is a strict "before", and a node compared with itself gives false, as
    // std::sort requires.
    std::sort(ordered.begin(), ordered.end(), [](xmlNodePtr a, xmlNodePtr b) { return xmlXPathCmpNodes(a, b) > 0; });
    return ordered;
}

// The canonicalisation a timestamp names; empty (inclusive) for a token
// that is not one read from an XML signature.
std::string c14nOf(const TimeStampToken *token) {
    const auto *xmlToken = dynamic_cast<const XmlTimeStampToken *>(token);
    return xmlToken ? xmlToken->c14nUri : std::string();
}

}  // namespace

int SignaturePropertiesXml::analyze(int /*language*/) {
    logDebug("SignaturePropertiesXml::analyze START");
    // Codes up to WORV_GENERIC_WARNING do not stop the analysis; a higher one returns before any
    // of the fields below is set.
    if (const int rc = parser->parse(engine, signature); rc > WORV_GENERIC_WARNING) return rc;
    logDebug("SignaturePropertiesXml::analyze processSignature ok");
    // Set first, so that the error returns below leave the form invalid.
    form = SIGF_INVALID;
    keyAlgorithm = parser->m_keyKind;
    digestAlgorithm = parser->m_hashId;

    // The reference to the signed properties is left out, so its digest algorithm is not recorded
    // alongside those of the other references.
    for (const XmlRef &ref : parser->m_references)
        if (ref.typeUri != xuri::TypeSignedProperties) addDigestAlgorithm(ref.digestAlgorithm);

    // RSASSA-PSS carries parameters with its algorithm identifier, so they are built here from the
    // signature's digest. A failure of either step ends the analysis with the form still invalid.
    if (keyAlgorithm == SIGKEY_RSASSA_PSS) {
        RsaPssParams params;
        if (!params.set(digestAlgorithm, 1, digestAlgorithm, 0, 1) ||
            !signatureAlgorithm.set(oids::id_RSASSA_PSS, &params)) {
            engine->report.entry(ReportEntryTag::error())
                << "Funkcja skrótu niewspierana z używanym algorytmem klucza prywatnego";
            return EORV_INV_WRK_MODE;
        }
    }

    if (!parser->m_signer) {
        reportVerificationError(engine, "błędny format podpisu XML (nie można ustalić wartości certyfikatu do "
                                        "weryfikacji podpisu)");
        return EORV_INV_ORV_MSG;
    }

    form = SIGF_SIMPLE;
    // A signature rises above SIGF_SIMPLE only if its signed properties are signed, or if KeyInfo
    // is signed and holds the signer. Otherwise timestamps and stored values are not looked at.
    if (!parser->m_signedPropertiesSigned && !(parser->m_keyInfoSigned && parser->m_signerInKeyInfo)) return ORV_OK;

    form = SIGF_BES;
    if (!parser->m_timestamps.empty()) {
        form = SIGF_T;
        // References count only on top of a timestamp: both kinds without one leave SIGF_BES.
        if (!parser->m_certificateRefs.items.empty() && !parser->m_revocationRefs.items.empty()) form = SIGF_C;
    }
    if (!parser->m_values.items.empty() && !parser->m_revocationValues.empty()) {
        // Must precede the assignment below, which overwrites the SIGF_C it tests for. With a
        // timestamp, both reference lists and both value lists, the form goes BES, T, C, X_LONG; a
        // mismatch is reported but does not lower it.
        if (form == SIGF_C) checkValuesAgainstRefs(engine, *parser);
        form = SIGF_X_LONG;
    }
    // The verifier compares each archive imprint with the input kept in its token.
    for (const auto &token : parser->m_archiveTimestamps) {
        // A fresh vector for each token, because computeArchiveTimeStampInputs appends and does
        // not clear.
        std::vector<std::vector<std::uint8_t>> inputs;
        computeArchiveTimeStampInputs(token.get(), token->imprintAlgorithm, inputs);
        token->imprintCandidates = std::move(inputs);
        // One archive timestamp is enough for SIGF_A, whichever form from SIGF_BES up was reached
        // before.
        form = SIGF_A;
    }
    logDebug("SignaturePropertiesXml::analyze signature form: " + std::to_string(form));
    return ORV_OK;
}

bool SignaturePropertiesXml::checkMessageDigest() {
    // With digest computing switched off in the parser nothing is compared and the answer is true;
    // with it on, an empty record list is a failure.
    if (!parser->m_computeDigests) return true;
    if (parser->m_refDigests.empty()) return false;
    for (const auto &record : parser->m_refDigests) {
        const MessageDigestCtx *context = record->find(record->digestId);
        if (!context) {
            reportVerificationError(engine, "Brak obliczonego skrótu z wiadomości");
            return false;
        }
        std::vector<std::uint8_t> value;
        // A supplied record gives its value through result() as it is. Otherwise a copy is
        // finished, so the running context is not used up by the check.
        if (record->supplied) {
            std::string supplied;
            context->result(supplied);
            value.assign(supplied.begin(), supplied.end());
        } else {
            value = finishedCopy(*context);
        }
        // Sizes are compared first because this form of std::equal would read past the end of a
        // shorter `expected`. The cast matters where char is signed: the byte 0xE3 is 227 on one
        // side and -29 on the other, so equal digests would compare as different without it.
        if (value.size() != record->expected.size() ||
            !std::equal(value.begin(), value.end(), record->expected.begin(),
                        [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }))
            return false;
    }
    return true;
}

void SignaturePropertiesXml::computeSignedDataDigest(int digest, std::vector<std::uint8_t> &out) {
    // The canonical text comes from the parser, so analyze() has to run before this.
    const std::string &signedInfo = parser->m_signedInfoC14n;
    out = digestOf(digest, signedInfo.data(), signedInfo.size());
}

void SignaturePropertiesXml::computeSignatureTimeStampInput(TimeStampToken *token, int digest,
                                                            std::vector<std::uint8_t> &out) {
    // The order of the entries is part of what is digested, so the nodes are sorted first; taken
    // straight from the set they would follow their addresses, which can differ from run to run.
    CoveredEntries entries;
    for (xmlNodePtr node : inDocumentOrder(parser->m_timestampedNodes))
        appendEntry(entries, CoveredEntry{node, attributeText(node, "Id"), false});
    timestampDigest(signature, entries, c14nOf(token), out, digest, nullptr);
}

void SignaturePropertiesXml::computeArchiveTimeStampInputs(TimeStampToken *reference, int digest,
                                                           std::vector<std::vector<std::uint8_t>> &out) {
    // A token of another class fails the assertion here, whereas c14nOf answers it with an empty
    // string. The entries and the canonicalisation come from the token itself, the parser's data
    // digests are passed along, and exactly one input is appended to `out`.
    auto *token = dynamic_cast<XmlArchiveTimeStampToken *>(reference);
    VIDID_UNIT_ASSERT_TEXT(token != nullptr, "archiveToken != NULL");
    std::vector<std::uint8_t> input;
    timestampDigest(signature, token->entries, token->c14nUri, input, digest, &parser->m_dataDigests);
    out.push_back(std::move(input));
}
