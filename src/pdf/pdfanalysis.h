#pragma once

// What the analysis of a document to be signed finds: the catalog, the page
// tree, the target page and the /AcroForm, with how each was stored.

#include <cstdint>
#include <memory>

#include "src/pdf/pdfobjects.h"

struct PdfDocAnalysis {
    PdfObjectPtr rootValue;
    // Empty when the catalog came out of an object stream.
    std::shared_ptr<PdfIndirectObject> rootObject;
    std::shared_ptr<PdfDictionary> catalog;
    PdfObjectPtr pagesValue;
    std::shared_ptr<PdfDictionary> pageTree;
    std::shared_ptr<PdfIndirectReference> pageRef;
    std::shared_ptr<PdfDictionary> pageDict;
    bool acroFormCompressed = false;
    bool acroFormIndirect = false;
    bool encryptStrings = false;
    std::int32_t acroFormStreamNumber = 0;
    std::shared_ptr<PdfIndirectReference> acroFormRef;
    std::shared_ptr<PdfDictionary> acroForm;
};
