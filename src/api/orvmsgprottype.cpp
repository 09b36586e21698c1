// The protection type of a file and the data it refers to.

#include <algorithm>
#include <memory>
#include <vector>

#include "libutils/src/b64file.h"
#include "libutils/src/file.h"
#include "libutils/src/memfile.h"
#include "src/api/apiint.h"
#include "src/api/asicread.h"
#include "src/base/api/apiguard.h"
#include "src/engine/reference.h"
#include "src/engine/siginfo.h"
#include "src/messages/cmsprobe.h"
#include "src/messages/smimemessagereader.h"
#include "src/pdf/pdfsigner.h"
#include "src/xml/libxmlsignature/orvxml.h"
#include "src/xml/libxmlsignature/xmlctx.h"

namespace {

// Up to kCmsProbeLimit bytes of `in` from its current position. A failing
// read is an error (false) unless `failureEnds`, when it ends the data.
bool readHead(GenericFile &in, std::vector<std::uint8_t> &out, bool failureEnds) {
    constexpr std::size_t kChunk = 65536;
    out.clear();
    while (out.size() < kCmsProbeLimit) {
        const std::size_t used = out.size();
        const std::size_t want = std::min(kChunk, kCmsProbeLimit - used);
        out.resize(used + want);
        std::int32_t got = 0;
        const bool failed = in.Read(static_cast<std::int32_t>(want), out.data() + used, &got) != 0;
        out.resize(used + (failed || got <= 0 ? 0 : static_cast<std::size_t>(got)));
        if (failed && !failureEnds) return false;
        if (failed || got <= 0) break;
    }
    return true;
}

// A list of one reference to the message itself or to detached content.
void oneReference(ReferenceList **refs, int uriType) {
    if (!refs) return;
    auto list = std::make_unique<ReferenceList>();
    list->AddTail(new Reference(std::string(), uriType));
    *refs = list.release();
}

// A ZIP container (first bytes "PK"): type 7 with one reference per file
// the ASiC probe lists; the probe's code when it is no container.
bool startsAsZip(const std::vector<std::uint8_t> &head) { return head.size() >= 2 && head[0] == 'P' && head[1] == 'K'; }

int containerTypeAndRefs(GenericFile &in, int *type, ReferenceList **refs) {
    std::vector<AsicEntry> files;
    if (const int r = probeAsicS(&in, files)) return r;
    *type = SIG_ZIP;
    if (refs) {
        auto list = std::make_unique<ReferenceList>();
        for (const AsicEntry &file : files) list->AddTail(new Reference(file.name, REF_URI_INTERNAL));
        *refs = list.release();
    }
    return ORV_OK;
}

bool startsAsPdf(GenericFile &in) {
    bool isPdf = false;
    return in.Seek(0) == 0 && probePdf(in, isPdf) == ORV_OK && isPdf;
}

// A PDF document: type 6 with one reference when it holds a signature,
// EORV_INV_ORV_MSG when it holds none.
int signedPdfTypeAndRefs(ORVctx *context, GenericFile &in, int *type, ReferenceList **refs) {
    bool isSigned = false;
    PdfSigner signer(context);
    if (in.Seek(0) != 0) return EORV_RD_INFILE;
    if (const int r = signer.isSignedPdf(in, isSigned)) return r;
    if (!isSigned) return EORV_INV_ORV_MSG;
    *type = SIG_PDF;
    oneReference(refs, REF_URI_INTERNAL);
    return ORV_OK;
}

// An XML document: type 4, with the references of its first signature when
// they are asked for.
int xmlTypeAndRefs(ORVctx *context, GenericFile &in, bool inMemory, const char *name, int *type,
                   ReferenceList **refs) {
    *type = SIG_XML;
    if (!refs) return ORV_OK;
    if (in.Seek(0) != 0) return EORV_RD_INFILE;
    OVxmlCtx *xml = nullptr;
    if (const int created = ovXmlCreateCtx(&xml)) return created;
    const std::unique_ptr<OVxmlCtx, int (*)(OVxmlCtx *)> owned(xml, ovXmlDeleteCtx);
    OVxmlDoc *doc = nullptr;
    if (const int added = ovXmlAddDoc(xml, &in, false, inMemory, name, XDOC_XML, &doc)) return added;
    return ovXmlGetReferences(context, xml, doc, nullptr, refs);
}

// Result of a pass that recognised nothing.
constexpr int kNotFound = -1;

// One pass over the message `in` whose first bytes are `head`: S/MIME, CMS,
// PDF, XML and ZIP in this order. 0 with the type, an error, or kNotFound.
int probeMessage(ORVctx *context, GenericFile &in, const std::vector<std::uint8_t> &head, bool inMemory,
                 const char *name, int *type, ReferenceList **refs) {
    if (in.Seek(0) != 0) return EORV_RD_INFILE;
    int smimeKind = 0;
    if (probeSmime(&in, smimeKind)) {
        *type = SIG_SMIME;
        oneReference(refs, REF_URI_INTERNAL);
        return ORV_OK;
    }
    CmsProbe cms;
    if (probeCms(head.data(), head.size(), cms)) {
        *type = cms.type;
        oneReference(refs, cms.detached ? REF_URI_DETACHED : REF_URI_INTERNAL);
        return ORV_OK;
    }
    if (startsAsPdf(in)) return signedPdfTypeAndRefs(context, in, type, refs);
    if (in.Seek(0) != 0) return EORV_RD_INFILE;
    bool isXml = false;
    if (const int probed = ovXmlIsXmlFile(&in, &isXml)) return probed;
    if (isXml) return xmlTypeAndRefs(context, in, inMemory, name, type, refs);
    if (startsAsZip(head)) {
        if (in.Seek(0) != 0) return EORV_RD_INFILE;
        return containerTypeAndRefs(in, type, refs);
    }
    return kNotFound;
}

}  // namespace

int orvGetMessageProtTypeAPI(ORVctx *context, const char *path, int *type, ReferenceList **refs) {
    return orvApiGuard(0, [&] {
        if (!path || !type) return EORV_API_INV_PAR;
        File in;
        if (in.Open(path, "rb") != 0) return EORV_OP_INFILE;
        *type = -1;
        std::vector<std::uint8_t> head;
        if (!readHead(in, head, false)) return EORV_RD_INFILE;
        int result = probeMessage(context, in, head, false, path, type, refs);
        if (result == kNotFound && looksLikeBase64(head.data(), head.size())) {
            if (in.Seek(0) != 0) return EORV_RD_INFILE;
            Base64File decoder(&in);
            std::vector<std::uint8_t> decoded;
            readHead(decoder, decoded, true);
            MemFile view(decoded.data(), static_cast<std::int32_t>(decoded.size()), false);
            result = probeMessage(context, view, decoded, true, path, type, refs);
        }
        return result == kNotFound ? EORV_INV_ORV_MSG : result;
    });
}
