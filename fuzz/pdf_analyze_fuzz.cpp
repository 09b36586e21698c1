// The signer's reading of a document from outside: the analysis with a
// visible signature on the last page, then the enumeration of its signature
// fields; each either succeeds or raises the PDF exceptions.

#include <cstdint>
#include <string>
#include <vector>

#include "libutils/src/memfile.h"
#include "src/pdf/pdfdocument.h"
#include "src/pdf/pdfsigappctx.h"
#include "src/pdf/pdfsigner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    std::string bytes(reinterpret_cast<const char *>(data), size);
    MemFile in(bytes.data(), static_cast<std::int32_t>(bytes.size()), false);
    PdfDocument document;
    document.inflateLimit = 1u << 22;
    PdfSigner signer(nullptr);
    PdfSigAppCtx context;
    const std::uint8_t jpeg = 0xFF;
    context.image.Write(1, &jpeg);
    context.pageNumber = 0;
    context.x = 10;
    context.y = 10;
    context.width = 50;
    context.height = 20;
    try {
        document.load(in);
        if (document.crossRefSectionCount() == 0) return 0;
        const PdfDictionary &trailer = *document.crossRefSectionAt(0).trailer;
        std::vector<PdfSignatureEntry> entries;
        signer.collectSignatures(document, trailer, entries, nullptr, false);
        PdfDocAnalysis analysis;
        signer.analyzeDocument(document, trailer, analysis, signer.pages, &context);
    } catch (const PdfFmtException &) {
    } catch (const PdfReadException &) {
    }
    return 0;
}
