/*
 * Creates XML contexts, fills them with documents, and verifies or extends the signatures in them,
 * reporting by result code. Ownership moves forward: a context begins in an OwnedXmlContext, takes
 * over in-memory copies of the streams as its documents, and ends in the verification list once
 * verifyXmlDocument succeeds. Engine and signature calls count as failed only above
 * WORV_GENERIC_WARNING, while creating a context, setting an option or adding a document stops on
 * any nonzero code.
 */
#include "src/xml/libxmlsignature/xmlcalls.h"

#include <cstdint>

#include "libutils/src/memfile.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/orvapi_engine.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/xml/libxmlsignature/orvxml.h"
#include "src/xml/libxmlsignature/xmlctx.h"

namespace {

constexpr std::int32_t kDetachedSignature = 1;
constexpr std::int32_t kCertificateKeyInfo = 6;

// The XML API takes an option by address and size, so the by-value parameter gives it an int32 to
// point at.
int setOption(OVxmlCtx *xml, int option, std::int32_t value) {
    return ovXmlSetOption(xml, option, &value, static_cast<int>(sizeof value));
}

}  // namespace

int createXmlContext(OwnedXmlContext &xml) {
    OVxmlCtx *made = nullptr;
    if (const int r = ovXmlCreateCtx(&made)) return r;
    xml.reset(made);
    return ORV_OK;
}

void OwnedXmlContextDelete::operator()(OVxmlCtx *xml) const { ovXmlDeleteCtx(xml); }

int createFormsXmlContext(ORVctx *engine, OwnedXmlContext &xml) {
    int forms = 0;
    if (const int r = orvGetOptionInt(engine, ORVOPT_XML_FORMS, &forms); r > WORV_GENERIC_WARNING) return r;
    if (const int r = createXmlContext(xml)) return r;
    return setOption(xml.get(), kXmlOptionForms, forms);
}

int createSigningXmlContext(ORVctx *engine, OwnedXmlContext &xml) {
    if (const int r = createXmlContext(xml)) return r;
    if (const int r = setOption(xml.get(), kXmlOptionSignatureType, kDetachedSignature)) return r;
    if (const int r = setOption(xml.get(), kXmlOptionKeyInfo, kCertificateKeyInfo)) return r;
    // Zero means no commitment type: option 3 is then not set at all and the context keeps its
    // default.
    const std::int32_t commitment = engine->cfgManager.getIntOption(ORVOPT_COMMITMENT_TYPE_INDICATION);
    if (commitment != 0)
        if (const int r = setOption(xml.get(), kXmlOptionCommitmentType, commitment)) return r;
    return ORV_OK;
}

int addDocumentBytes(OVxmlCtx *xml, std::unique_ptr<MemFile> bytes, const char *name, int kind, OVxmlDoc **doc) {
    if (bytes->Seek(0) != 0) return EORV_RD_INFILE;
    // `bytes` stays the owner until the add has succeeded, so a failure frees the file here;
    // releasing it afterwards prevents a second delete.
    if (const int r = ovXmlAddDoc(xml, bytes.get(), true, true, name, kind, doc)) return r;
    static_cast<void>(bytes.release());
    return ORV_OK;
}

int addDocumentCopy(OVxmlCtx *xml, GenericFile &stream, const char *name, int kind, OVxmlDoc **doc) {
    auto copy = std::make_unique<MemFile>();
    std::int32_t copied = 0;
    if (stream.CopyTo(*copy, -1, &copied) != 0) return EORV_RD_INFILE;
    return addDocumentBytes(xml, std::move(copy), name, kind, doc);
}

int verifyXmlDocument(ORVctx *engine, OwnedXmlContext xml, OVxmlDoc *doc, bool decrypt, MsgInfo **list) {
    MsgInfoXml *made = nullptr;
    const int r = decrypt ? ovXmlUnprotectInt(engine, xml.get(), doc, nullptr, &made, 0)
                          : ovXmlVerifyInt(engine, xml.get(), doc, nullptr, &made, 0);
    // Owned before the code is examined, so a list made by a failing call is freed on the early
    // returns.
    std::unique_ptr<MsgInfoXml> result(made);
    if (r > WORV_GENERIC_WARNING) return r;
    if (!result) return EORV_INTERNAL_ERROR;
    // A list that took the context over (XML option 4) keeps it already.
    if (result->xmlContext.get() == xml.get())
        static_cast<void>(xml.release());
    else
        result->xmlContext = OwnedContext(xml.release(), [](void *held) { ovXmlDeleteCtx(static_cast<OVxmlCtx *>(held)); });
    *list = result.release();
    // `r` may still be a warning here, returned together with a valid list.
    return r;
}

int addDetachedDocuments(OVxmlCtx *xml, GenericFile &data, const char *dataName, GenericFile &signature,
                         OVxmlDoc **signatureDoc) {
    OVxmlDoc *dataDoc = nullptr;
    if (const int r = addDocumentCopy(xml, data, dataName, XDOC_DETECT, &dataDoc)) return r;
    return addDocumentCopy(xml, signature, nullptr, XDOC_XML, signatureDoc);
}

int extendXmlSignatures(ORVctx *engine, OVxmlCtx *xml, int mode, ORVctx *tsCtx, OVxmlDoc *doc, GenericFile &out) {
    // A warning is kept in `extended` and returned after the write; a failed write takes its
    // place.
    const int extended = ovXmlExtendSignatures(engine, xml, mode, tsCtx, doc, nullptr);
    if (extended > WORV_GENERIC_WARNING) return extended;
    if (const int r = ovXmlWriteDoc(xml, &out)) return r;
    return extended;
}
