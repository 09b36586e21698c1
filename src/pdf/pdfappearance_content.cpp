// Page-content mode of a visible appearance: the content stream of a page
// of another document and the fonts it uses, copied into the document
// being signed.

#include <string>

#include "src/pdf/pdfappearance.h"
#include "src/pdf/pdfbyterange.h"
#include "src/pdf/pdfdocument.h"
#include "src/pdf/pdffilters.h"
#include "src/pdf/pdfsigappctx.h"
#include "src/pdf/pdfsigner.h"

namespace {

constexpr std::int32_t kUnusable = 233;
// Deeper nesting of copied values (direct or by reference) is refused.
constexpr int kMaxImportDepth = 256;

// Thrown both when the reference cannot be followed and when the value found is no stream.
const char kContentsError[] = "Analiza dokumentu PDF. Błąd pobrania obiektu /Contents ze słownika Page";
const char kLengthError[] = "Analiza dokumentu PDF. Błąd pobrania obiektu /Length streama";

// The value of an indirect object, or the object itself.
PdfObjectPtr valueOf(const PdfObjectPtr &object) {
    // Lets callers treat a looked-up object alike whether it comes wrapped in its indirect object
    // or bare.
    if (const auto indirect = pdfCast<PdfIndirectObject>(object)) return indirect->value();
    return object;
}

// Follows one reference only; if the object found holds a further reference, that reference is
// returned.
PdfObjectPtr resolve(PdfDocument &document, const PdfObjectPtr &value) {
    if (const auto reference = pdfCast<PdfIndirectReference>(value))
        return valueOf(document.getObject(reference->objectNumber()));
    return value;
}

// Stricter than a plain null check of the context: page-content mode also needs the source
// document and the dictionary of its page.
PdfSigAppCtx &contentContext(PdfSigAppCtx *context) {
    if (!context || !context->sourceDocument || !context->analysis.pageDict) throw PdfFmtException(kUnusable);
    return *context;
}

// Copies depth first: process walks a value and importReferenced copies what a reference names,
// and the two call each other until no new object is met. It holds references to both documents
// and to the map, so these must outlive it.
class GraphImport {
public:
    GraphImport(PdfDocument &target, PdfDocument &source, PdfImportMap &imported, bool encrypt)
        : target_(target), source_(source), imported_(imported), encrypt_(encrypt) {}

    // Processes the copied value in `slot`: references are replaced by
    // references to new copies of their objects.
    void process(PdfObjectPtr &slot, int depth) {
        // Direct nesting and followed references share this count. importObjectGraph starts at 1,
        // so a value at depth 256 is still copied and one at 257 is refused, which bounds the
        // recursion.
        if (depth > kMaxImportDepth) throw PdfFmtException(kUnusable);
        if (const auto reference = pdfCast<PdfIndirectReference>(slot)) {
            // The slot is passed by reference, so this replaces the entry inside the dictionary or
            // array that holds it.
            slot = importReferenced(*reference, depth);
        } else if (const auto dictionary = pdfCast<PdfDictionary>(slot)) {
            for (auto &entry : dictionary->entries) process(entry.second, depth + 1);
        } else if (const auto array = pdfCast<PdfArray>(slot)) {
            for (auto &item : array->items) process(item, depth + 1);
        }
    }

private:
    std::shared_ptr<PdfIndirectReference> importReferenced(const PdfIndirectReference &reference, int depth) {
        const auto known = imported_.find(reference.objectNumber());
        // Fonts that share a descriptor or a font file end up sharing its one copy.
        if (known != imported_.end()) return known->second;
        const auto found = pdfCast<PdfIndirectObject>(source_.findObject(reference.objectNumber()));
        if (!found || !found->value()) throw PdfFmtException();
        const auto copyReference = target_.newReference();
        // Recorded before the value is walked, so that cycles end. If object 7 names 9 and 9 names
        // 7, the walk through 9 finds 7 here and uses its new reference instead of copying it
        // again.
        imported_.emplace(reference.objectNumber(), copyReference);
        auto copy = std::make_shared<PdfIndirectObject>(copyReference);
        // encipher and process change values in place, so they work on a clone.
        PdfObjectPtr value = found->value()->clone();
        // References are left alone by encipher. Each object they name is enciphered in its own
        // call of importReferenced, under its own number, so no string is enciphered twice.
        if (encrypt_) encipher(value, *copyReference, 0);
        copy->setValue(value);
        target_.addObject(copy, false, 0);
        process(value, depth + 1);
        // Needed when the value is itself a reference: process then puts a new pointer into the
        // local `value`, which the copy would not see otherwise.
        copy->setValue(value);
        return copyReference;
    }

    // Strings and stream data of a copied object (as the source stores
    // them) enciphered under the copy's key.
    void encipher(const PdfObjectPtr &value, const PdfIndirectReference &copy, int depth) {
        if (depth > kMaxImportDepth) throw PdfFmtException(kUnusable);
        if (const auto string = pdfCast<PdfString>(value)) {
            // The text still has its delimiters. For "(abc)" the size is 5, so substr(1, 3) gives
            // "abc" to decode; a lone "(" gives an empty string.
            const std::string &text = string->text();
            const std::string bytes = !text.empty() && text[0] == '('
                                          ? decodeLiteralString(text.substr(1, text.size() >= 2 ? text.size() - 2 : 0))
                                          : decodeHexString(text);
            const std::string stored = enciphered(bytes, copy);
            std::string digits;
            pdfBytesToHex(stored.data(), stored.size(), false, digits);
            // Written as hex because ciphertext may hold any byte, including parentheses and
            // backslashes that a literal string would have to escape.
            string->setText("<" + digits + ">");
        } else if (const auto dictionary = pdfCast<PdfDictionary>(value)) {
            for (const auto &entry : dictionary->entries) encipher(entry.second, copy, depth + 1);
            if (const auto &stream = dictionary->stream()) stream->data() = enciphered(stream->data(), copy);
        } else if (const auto array = pdfCast<PdfArray>(value)) {
            for (const auto &item : array->items) encipher(item, copy, depth + 1);
        }
    }

    std::string enciphered(const std::string &bytes, const PdfIndirectReference &copy) {
        std::string out;
        if (!encryptObjectData(target_, bytes.data(), bytes.size(), out, copy.objectNumber(), copy.generation()))
            throw PdfFmtException(kUnusable);
        return out;
    }

    PdfDocument &target_;
    PdfDocument &source_;
    // Owned by the caller, so objects copied in one call of importObjectGraph are known to the
    // next call with the same map.
    PdfImportMap &imported_;
    const bool encrypt_;
};

} // namespace

void importObjectGraph(PdfDocument &target, PdfDocument &source, PdfDictionary &destination,
                       const PdfDictionary &sourceObject, PdfImportMap &imported, bool encrypt) {
    // One importer serves all the entries, so an object reached from several of them is still
    // copied once.
    GraphImport import(target, source, imported, encrypt);
    for (const auto &entry : sourceObject.entries) {
        PdfObjectPtr value = entry.second->clone();
        import.process(value, 1);
        destination.set(entry.first, value);
    }
}

// Returns the content with Flate compression removed, since the builders that call it compress it
// again for the new document.
std::string PdfSigner::readPageContent(PdfDocument & /*document*/) {
    PdfSigAppCtx &context = contentContext(appCtx);
    PdfDocument &source = *context.sourceDocument;
    PdfObjectPtr contents = context.analysis.pageDict->get("/Contents");
    if (const auto reference = pdfCast<PdfIndirectReference>(contents)) {
        // A failed lookup is reported with the message about /Contents instead of its own.
        try {
            contents = valueOf(source.getObject(reference->objectNumber()));
        } catch (const PdfFmtException &) {
            throw PdfFmtException(kContentsError);
        }
    }
    // A stream is held as a dictionary with stream data attached. A /Contents that is an array of
    // streams fails this cast and is refused.
    const auto stream = pdfCast<PdfDictionary>(contents);
    if (!stream || !stream->stream()) throw PdfFmtException(kContentsError);

    // Settled before the data is read, because the call that returns the stream data takes the
    // expected length.
    PdfObjectPtr length = stream->get("/Length");
    if (const auto reference = pdfCast<PdfIndirectReference>(length)) {
        try {
            length = valueOf(source.getObject(reference->objectNumber()));
        } catch (const PdfFmtException &) {
            throw PdfFmtException(kLengthError);
        }
    }
    const auto expected = pdfCast<PdfInteger>(length);
    if (!expected) throw PdfFmtException(kLengthError);

    const std::string &data = stream->stream()->data(expected->value);
    const auto filter = pdfCast<PdfName>(stream->get("/Filter"));
    if (!filter || filter->text() != "/FlateDecode") return data;
    std::string inflated;
    // The limit is that of the source document, which the compressed data comes from.
    flateDecode(data.data(), data.size(), inflated, source.inflateLimit);
    return inflated;
}

// Leaves its result in pageFonts rather than returning it. A page without /Font gives an empty
// dictionary, so the caller always has one to set.
void PdfSigner::importPageFonts(PdfDocument &document, bool encrypt) {
    PdfSigAppCtx &context = contentContext(appCtx);
    PdfDocument &source = *context.sourceDocument;
    auto fonts = std::make_shared<PdfDictionary>();
    const auto resources = pdfCast<PdfDictionary>(resolve(source, context.analysis.pageDict->get("/Resources")));
    if (!resources) throw PdfFmtException("Analiza dokumentu PDF. Błąd pobrania obiektu /Resources ze słownika Page");
    if (const PdfObjectPtr fontValue = resources->get("/Font")) {
        const auto sourceFonts = pdfCast<PdfDictionary>(resolve(source, fontValue));
        if (!sourceFonts) throw PdfFmtException("Analiza dokumentu PDF. Błąd pobrania obiektu /Font ze słownika Resources");
        // Lives for this call only: the fonts of one page share their copies, but a second call
        // copies everything anew.
        PdfImportMap imported;
        importObjectGraph(document, source, *fonts, *sourceFonts, imported, encrypt);
    }
    // Assigned last, so an import that throws leaves the earlier pageFonts in place.
    pageFonts = fonts;
}
