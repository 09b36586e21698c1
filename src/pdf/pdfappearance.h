#pragma once

// What the appearance builders share: the copy of a source document's
// object graph into the document being signed.

#include <cstdint>
#include <map>
#include <memory>

#include "src/pdf/pdfobjects.h"

class PdfDocument;

// Source object number to the reference of its copy in the target.
using PdfImportMap = std::map<std::int32_t, std::shared_ptr<PdfIndirectReference>>;

// Copies the entries of `sourceObject` into `destination`; every object
// they reach by reference (found with `source.findObject`) becomes a new
// object of `target`'s update and the reference in the copy names it.
// An object met twice is copied once (`imported`); nesting past a fixed
// depth is PdfFmtException 233. With `encrypt` the strings and streams of
// each copied object are enciphered (as stored in `source`) under the
// copy's number; the entries of `sourceObject` itself stay as they stand.
void importObjectGraph(PdfDocument &target, PdfDocument &source, PdfDictionary &destination,
                       const PdfDictionary &sourceObject, PdfImportMap &imported, bool encrypt);
