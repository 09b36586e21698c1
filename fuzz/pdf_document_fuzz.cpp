// The PDF document reader on files from outside: load, the security
// handler when the newest trailer has /Encrypt, then every object number
// any section lists, and the inflating of their streams; each step either
// succeeds or raises the PDF exceptions.

#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>

#include "libutils/src/memfile.h"
#include "src/pdf/pdfdocument.h"
#include "src/pdf/pdffilters.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    std::string bytes(reinterpret_cast<const char *>(data), size);
    MemFile in(bytes.data(), static_cast<std::int32_t>(bytes.size()), false);
    PdfDocument document;
    document.inflateLimit = 1u << 22;
    try {
        document.load(in);
    } catch (const PdfFmtException &) {
        return 0;
    } catch (const PdfReadException &) {
        return 0;
    }
    if (document.crossRefSectionAt(0).trailer->get("/Encrypt")) {
        try {
            document.loadEncryption(*document.crossRefSectionAt(0).trailer);
        } catch (const PdfFmtException &) {
        } catch (const PdfReadException &) {
        } catch (const std::invalid_argument &) {  // an empty /ID array
        }
    }
    std::set<std::int32_t> numbers;
    for (std::int32_t i = 0; i < document.crossRefSectionCount(); ++i)
        for (const auto &entry : document.crossRefSectionAt(i).entries) numbers.insert(entry.first);
    int visited = 0;
    for (const std::int32_t number : numbers) {
        if (++visited > 256) break;
        try {
            const PdfObjectPtr object = document.getObject(number);
            const auto indirect = pdfCast<PdfIndirectObject>(object);
            const auto dictionary = pdfCast<PdfDictionary>(indirect ? indirect->value() : object);
            if (dictionary && dictionary->stream() && !dictionary->stream()->data().empty()) {
                std::string plain;
                decodeStreamData(dictionary->stream()->data(), plain, nullptr, number, 0);
            }
        } catch (const PdfFmtException &) {
        } catch (const PdfReadException &) {
        }
    }
    return 0;
}
