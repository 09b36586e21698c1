// Any bytes as a file's processing report: re-indenting never fails, keeps
// a text that is not well-formed XML as it was, and turns a well-formed one
// into a text that reads as XML again.

#include <cstddef>
#include <cstdint>

#include <QString>
#include <QXmlStreamReader>

#include "fuzz_support.h"
#include "src/qtgui/reportindent.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > 65536) return 0;
    const QString report = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const QString shown = reindentedReport(report);

    QXmlStreamReader original(report);
    while (!original.atEnd()) original.readNext();
    if (original.hasError()) {
        FUZZ_CHECK(shown == report);
        return 0;
    }
    QXmlStreamReader again(shown);
    while (!again.atEnd()) again.readNext();
    FUZZ_CHECK(!again.hasError());
    return 0;
}
