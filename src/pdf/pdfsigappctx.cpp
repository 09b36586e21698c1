/*
 * Copies and moves the data of one visible signature and tells whether it describes anything to
 * draw. Both copy operations and move assignment go through copyFields and copyImage, then handle
 * the digest and source document themselves; the move constructor delegates to move assignment. A
 * new member has to be added to these paths by hand.
 */
#include "src/pdf/pdfsigappctx.h"

#include <new>
#include <utility>

PdfSigAppCtx::PdfSigAppCtx(const PdfSigAppCtx &other) : ORVObject() {
    copyFields(other);
    copyImage(const_cast<MemFile &>(other.image));
    digest = other.digest;
    sourceDocument = other.sourceDocument;
}

PdfSigAppCtx &PdfSigAppCtx::operator=(const PdfSigAppCtx &other) {
    // Without this check copyImage would clear the very image it is about to read.
    if (this == &other) return *this;
    copyFields(other);
    copyImage(const_cast<MemFile &>(other.image));
    digest = other.digest;
    sourceDocument = other.sourceDocument;
    return *this;
}

PdfSigAppCtx::PdfSigAppCtx(PdfSigAppCtx &&other) : ORVObject() {
    *this = std::move(other);
}

PdfSigAppCtx &PdfSigAppCtx::operator=(PdfSigAppCtx &&other) {
    if (this == &other) return *this;
    copyFields(other);
    // A MemFile cannot tell whether it owns its buffer, so the bytes move
    // by copy and the source is emptied.
    copyImage(other.image);
    other.image.Clear();
    digest = std::move(other.digest);
    other.digest.clear();
    sourceDocument = std::move(other.sourceDocument);
    return *this;
}

bool PdfSigAppCtx::isVisible() const {
    // Page-content mode needs no image bytes, but a 200 by 0 rectangle is invisible in either
    // mode.
    const bool hasPicture = const_cast<MemFile &>(image).GetSize() > 0 || pageContentMode;
    return hasPicture && width > 0 && height > 0;
}

void PdfSigAppCtx::copyFields(const PdfSigAppCtx &other) {
    pageNumber = other.pageNumber;
    rotation = other.rotation;
    pageContentMode = other.pageContentMode;
    analysis = other.analysis;
    imageWidth = other.imageWidth;
    imageHeight = other.imageHeight;
    x = other.x;
    y = other.y;
    width = other.width;
    height = other.height;
    digestAlgorithm = other.digestAlgorithm;
    formReference = other.formReference;
}

void PdfSigAppCtx::copyImage(MemFile &from) {
    image.Clear();
    const std::int32_t length = from.GetSize();
    if (length > 0) {
        if (image.Write(length, from.GetPointer(0)) != 0) throw std::bad_alloc();
        // Rewinds so that the next reader starts at the first byte.
        image.Seek(0);
    }
}
