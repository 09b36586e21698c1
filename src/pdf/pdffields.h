#pragma once

// Texts and form entries of a new signature field (the builders of the
// dictionaries themselves are PdfSigner's).

#include <cstdint>
#include <string>

class PdfDocument;
class PdfDictionary;
class PdfIndirectReference;
class PdfSigner;
struct PdfDocAnalysis;

// `prefix`, `number`, "_" and the local time of `clock` as
// "Www Mmm dd hh:mm:ss yyyy" ("Signature_1_Mon Dec  7 09:05:03 2026").
std::string pdfFieldName(const char *prefix, std::int32_t number, std::int64_t clock);
// "D:YYYYMMDDHHmmSSZ" of `clock` in UTC.
std::string pdfSigningTime(std::int64_t clock);
// `text` as a literal string with its parentheses; with `encrypt`,
// enciphered under object `number` `generation` and escaped first
// (PdfFmtException 233 when the document cannot encipher).
std::string pdfLiteralText(const PdfDocument &document, const std::string &text, bool encrypt, std::int32_t number,
                           std::int32_t generation);

// Lists the field in the interactive form, creating one inline in `catalog`
// (the re-emitted catalog) when there is none and queuing a separate form
// object again; its /DA is enciphered in an encrypted document unless the
// catalog goes into an object stream (`catalogPacked`). The signing run also sets /SigFlags 3 on an existing form,
// clears a true /NeedAppearances; a form read from an object stream of an
// encrypted document goes back into one.
void addFieldToAcroForm(PdfSigner &signer, PdfDocument &document, PdfDocAnalysis &analysis, PdfDictionary &catalog,
                        bool catalogPacked, const PdfIndirectReference &fieldRef, bool signingRun);
// Lists the field in the target page's /Annots, queuing the page or the
// /Annots array again.
void addFieldToAnnots(PdfDocument &document, PdfDocAnalysis &analysis, const PdfIndirectReference &fieldRef);
