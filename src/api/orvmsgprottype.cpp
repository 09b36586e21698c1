// The protection type of a file and the data it refers to.

#include <algorithm>
#include <memory>
#include <vector>

#include "libutils/src/b64file.h"
#include "libutils/src/file.h"
#include "libutils/src/memfile.h"
#include "src/api/apiguard.h"
#include "src/api/apiint.h"
#include "src/api/asiccontainer.h"
#include "src/api/cmsprobe.h"
#include "src/api/reference.h"
#include "src/api/siginfo.h"
#include "src/pdf/pdfsigner.h"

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
    if (refs) {
        auto list = std::make_unique<ReferenceList>();
        list->AddTail(new Reference(std::string(), REF_URI_INTERNAL));
        *refs = list.release();
    }
    return ORV_OK;
}

}  // namespace

// CMS messages, signed PDF documents and ZIP containers are recognised in
// this build; the S/MIME and XML probes belong to the message formats, so a
// file that is none of these is answered with EORV_NOT_IMPL rather than
// called unrecognised.
int orvGetMessageProtTypeAPI(ORVctx *context, const char *path, int *type, ReferenceList **refs) {
    return orvApiGuard(0, [&] {
        if (!path || !type) return EORV_API_INV_PAR;
        File in;
        if (in.Open(path, "rb") != 0) return EORV_OP_INFILE;
        *type = -1;
        std::vector<std::uint8_t> head;
        if (!readHead(in, head, false)) return EORV_RD_INFILE;
        CmsProbe cms;
        bool found = probeCms(head.data(), head.size(), cms);
        if (!found && startsAsPdf(in)) return signedPdfTypeAndRefs(context, in, type, refs);
        if (!found && startsAsZip(head)) {
            if (in.Seek(0) != 0) return EORV_RD_INFILE;
            return containerTypeAndRefs(in, type, refs);
        }
        if (!found && looksLikeBase64(head.data(), head.size())) {
            if (in.Seek(0) != 0) return EORV_RD_INFILE;
            Base64File decoder(&in);
            std::vector<std::uint8_t> decoded;
            readHead(decoder, decoded, true);
            found = probeCms(decoded.data(), decoded.size(), cms);
            MemFile view(decoded.data(), static_cast<std::int32_t>(decoded.size()), false);
            if (!found && startsAsPdf(view)) return signedPdfTypeAndRefs(context, view, type, refs);
            if (!found && startsAsZip(decoded)) return containerTypeAndRefs(view, type, refs);
        }
        if (!found) return EORV_NOT_IMPL;
        *type = cms.type;
        if (refs) {
            auto list = std::make_unique<ReferenceList>();
            list->AddTail(new Reference(std::string(), cms.detached ? REF_URI_DETACHED : REF_URI_INTERNAL));
            *refs = list.release();
        }
        return ORV_OK;
    });
}
