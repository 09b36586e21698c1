#pragma once

// The parameters and results of one visible signature: the rectangle and
// picture the signing application sets, and what the signer writes back
// (page number, rectangle in page points, page rotation, the /FRM form and,
// after signing, the message digest). An engine parameter object that is
// never encoded.

#include <cstdint>
#include <memory>
#include <vector>

#include "libutils/src/memfile.h"
#include "src/base/api/orvobject.h"
#include "src/pdf/pdfanalysis.h"
#include "src/pdf/pdfobjects.h"

class PdfDocument;

class PdfSigAppCtx : public ORVObject {
public:
    PdfSigAppCtx() = default;
    // Copies every field; the copy owns its own image bytes and digest and
    // shares `sourceDocument`. std::bad_alloc when the image cannot be
    // copied.
    PdfSigAppCtx(const PdfSigAppCtx &other);
    PdfSigAppCtx &operator=(const PdfSigAppCtx &other);
    // Takes over the image stream, the digest and `sourceDocument`; copies
    // the rest.
    PdfSigAppCtx(PdfSigAppCtx &&other);
    PdfSigAppCtx &operator=(PdfSigAppCtx &&other);
    ~PdfSigAppCtx() override = default;

    // A picture (image bytes or page-content mode) on a rectangle of
    // non-zero size.
    bool isVisible() const;

    // Counted from 1; 0 stands for the last page until analysis.
    std::int32_t pageNumber = 1;
    std::int32_t rotation = 0;
    // The JPEG of the picture.
    MemFile image;
    bool pageContentMode = false;
    std::shared_ptr<PdfDocument> sourceDocument;
    PdfDocAnalysis analysis;
    std::int32_t imageWidth = 0;
    std::int32_t imageHeight = 0;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    std::int32_t digestAlgorithm = 0;
    std::vector<std::uint8_t> digest;
    PdfIndirectReference formReference{0, 0};

private:
    void copyFields(const PdfSigAppCtx &other);
    void copyImage(MemFile &from);
};
