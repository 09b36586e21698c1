// The PDF lexer and parser on bytes from outside: objects are read one after
// another until the input ends or a format error; each one read must write
// and clone, and the clone must write the same bytes.

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "libutils/src/memfile.h"
#include "src/pdf/pdfparser.h"

namespace {

std::string written(PdfObject &object) {
    MemFile out;
    object.write(out);
    if (out.GetSize() == 0) return std::string();
    return std::string(reinterpret_cast<const char *>(out.GetPointer(0)), static_cast<std::size_t>(out.GetSize()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    std::string bytes(reinterpret_cast<const char *>(data), size);
    MemFile in(bytes.data(), static_cast<std::int32_t>(bytes.size()), false);
    PdfParser parser(in);
    for (int i = 0; i < 64; ++i) {
        PdfObjectPtr object;
        try {
            object = parser.readObject();
        } catch (const PdfFmtException &) {
            return 0;
        }
        std::string first;
        try {
            first = written(*object);
        } catch (const PdfWriteException &) {
            continue;  // a closing marker or an object holding one
        }
        if (written(*object->clone()) != first) std::abort();
    }
    return 0;
}
