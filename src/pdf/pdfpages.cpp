// Typed lookups on a loaded document and the page tree.

#include <string>

#include "libutils/src/strutil.h"
#include "src/pdf/pdfanalysis.h"
#include "src/pdf/pdfdocument.h"
#include "src/pdf/pdffilters.h"

namespace {

// A page tree revisited or nested deeper than this is refused.
constexpr std::int32_t kUnreadable = 233;
constexpr int kMaxPageTreeDepth = 256;

// PDF numbers may be written as integers or reals, so both are accepted. Anything else, an empty
// pointer or a reference included, returns false and leaves `value` alone.
bool boxValue(const PdfObjectPtr &item, double &value) {
    if (const auto integer = pdfCast<PdfInteger>(item)) {
        value = integer->value;
        return true;
    }
    if (const auto real = pdfCast<PdfReal>(item)) {
        value = real->value;
        return true;
    }
    return false;
}

}  // namespace

// An object that is no dictionary gives an empty pointer, even when a type is expected; only a
// dictionary with a missing or different /Type throws. Callers therefore have to test the result
// in either case.
std::shared_ptr<PdfDictionary> PdfDocument::getDictionary(std::int32_t number, const char *expectedType,
                                                          bool *wasCompressed, bool *fromDecipheredStream,
                                                          std::int32_t *objectStreamNumber) {
    PdfObjectPtr object = getObject(number, wasCompressed, fromDecipheredStream, objectStreamNumber);
    // getObject may hand back the indirect object around the value, so that layer is taken off
    // before the cast.
    if (const auto indirect = pdfCast<PdfIndirectObject>(object)) object = indirect->value();
    const auto dictionary = pdfCast<PdfDictionary>(object);
    if (!dictionary || !expectedType) return dictionary;
    const auto type = pdfCast<PdfName>(dictionary->get("/Type"));
    if (!type)
        throw PdfFmtException("Analiza dokumentu PDF. Błąd pobrania typu słownika dla obiektu: " +
                              std::to_string(number));
    std::string actual = type->text(), expected = expectedType;
    // The comparison ignores case, and since names keep their solidus, `expectedType` must have it
    // too: "/Page", not "Page".
    stringToLower(actual);
    stringToLower(expected);
    if (actual != expected)
        throw PdfFmtException("Analiza dokumentu PDF. Obiekt: " + std::to_string(number) + " jest typu: " + actual +
                              " != " + expected);
    return dictionary;
}

// Takes an array directly or through one reference. An empty value, or a reference that leads to
// another reference, throws, so the result is never empty.
std::shared_ptr<PdfArray> PdfDocument::resolveArray(const PdfObjectPtr &value) {
    if (auto array = pdfCast<PdfArray>(value)) return array;
    const auto reference = pdfCast<PdfIndirectReference>(value);
    if (!reference) throw PdfFmtException();
    PdfObjectPtr object = getObject(reference->objectNumber());
    if (auto array = pdfCast<PdfArray>(object)) return array;
    if (const auto indirect = pdfCast<PdfIndirectObject>(object))
        if (auto array = pdfCast<PdfArray>(indirect->value())) return array;
    throw PdfFmtException();
}

bool PdfDocument::getPageBox(const PdfDocAnalysis &page, const std::string &key, double &x1, double &y1, double &x2,
                             double &y2) {
    std::shared_ptr<PdfArray> box;
    const PdfObjectPtr inherited = page.pageTree ? page.pageTree->get(key) : nullptr;
    if (pdfCast<PdfIndirectReference>(inherited)) {
        box = resolveArray(inherited);
    } else {
        const auto fromRoot = pdfCast<PdfArray>(inherited);
        const PdfObjectPtr own = page.pageDict ? page.pageDict->get(key) : nullptr;
        if (pdfCast<PdfArray>(own) || pdfCast<PdfIndirectReference>(own))
            box = resolveArray(own);
        else
            box = fromRoot;
    }
    if (!box) return false;
    double values[4];
    // The count is tested first, which keeps the four index accesses in range. Each element must
    // be a number itself, as references inside the box are not followed. The outputs are set only
    // after all four have passed, so a throw leaves the caller's values unchanged.
    if (box->count() != 4 || !boxValue(box->items[0], values[0]) || !boxValue(box->items[1], values[1]) ||
        !boxValue(box->items[2], values[2]) || !boxValue(box->items[3], values[3]))
        throw PdfFmtException("Analiza dokumentu PDF. Błędny format wartości " + key + " dla wybranej strony");
    x1 = values[0];
    y1 = values[1];
    x2 = values[2];
    y2 = values[3];
    return true;
}

void PdfDocument::getStreamData(PdfStream &stream, std::int32_t expectedLength, const PdfObjectPtr &filter,
                                std::string &out, bool decipher, std::int32_t objectNumber, std::int32_t generation) {
    // The filter may be a name or an array holding exactly one name, and only /FlateDecode is
    // accepted. A chain of two filters throws.
    if (filter) {
        auto name = pdfCast<PdfName>(filter);
        if (!name) {
            const auto array = pdfCast<PdfArray>(filter);
            if (!array || array->count() != 1) throw PdfFmtException();
            name = pdfCast<PdfName>(array->items[0]);
            if (!name) throw PdfFmtException();
        }
        if (name->text() != "/FlateDecode") throw PdfFmtException();
        // Passing the expected length can add or drop a final byte in the stream object itself,
        // not just in what is read here.
        const std::string &data = stream.data(expectedLength);
        flateDecode(data.data(), data.size(), out, inflateLimit);
        return;
    }
    const std::string &data = stream.data(expectedLength);
    if (decipher)
        decryptObjectData(*this, data.data(), data.size(), out, objectNumber, generation);
    else
        out = data;
}

void PdfDocument::collectPages(const std::shared_ptr<PdfArray> &kids,
                               std::vector<std::shared_ptr<PdfIndirectReference>> &pages) {
    // Starts empty for each call, so the same tree can be collected again. References are appended
    // to `pages` in reading order, and those found before a throw stay there.
    std::set<std::int32_t> visited;
    collectPagesBelow(kids, pages, visited, 0);
}

void PdfDocument::collectPagesBelow(const std::shared_ptr<PdfArray> &kids,
                                    std::vector<std::shared_ptr<PdfIndirectReference>> &pages,
                                    std::set<std::int32_t> &visited, int depth) {
    // A /Pages node whose /Kids is missing or no direct array arrives here as an empty pointer and
    // is refused as well.
    if (!kids || kids->count() == 0) throw PdfFmtException();
    // The top array has depth 0, so depth 256 is still read and 257 throws.
    if (depth > kMaxPageTreeDepth) throw PdfFmtException(kUnreadable);
    for (const PdfObjectPtr &item : kids->items) {
        const auto reference = pdfCast<PdfIndirectReference>(item);
        if (!reference) throw PdfFmtException();
        // Holds inner nodes and pages alike, by object number alone. A loop such as 3, 5, 3 ends
        // at the second 3, and a page listed twice is refused too.
        if (!visited.insert(reference->objectNumber()).second) throw PdfFmtException(kUnreadable);
        // No expected type is passed, because either kind of node may stand here; the names are
        // compared below, with case.
        const auto node = getDictionary(reference->objectNumber());
        if (!node) throw PdfFmtException();
        const auto type = pdfCast<PdfName>(node->get("/Type"));
        if (!type) throw PdfFmtException();
        // Descending at once keeps page order: kids A, a node holding B and C, then D give A, B,
        // C, D.
        if (type->text() == "/Pages")
            collectPagesBelow(pdfCast<PdfArray>(node->get("/Kids")), pages, visited, depth + 1);
        else if (type->text() == "/Page")
            pages.push_back(reference);
        else
            throw PdfFmtException();
    }
}
