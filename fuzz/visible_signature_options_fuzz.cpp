// The visible signature's options file from arbitrary bytes: the reader
// never crashes, keeps the first line bounded and free of NUL bytes, and the
// lines it reads come back unchanged through the writer's text.

#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include "fuzz_support.h"
#include "src/qtgui/visiblesignatureoptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const QByteArray content(reinterpret_cast<const char *>(data), int(size));
    const VisibleSignatureOptions options = VisibleSignatureOptions::parse(content);
    FUZZ_CHECK(options.hasLogoLine == !content.isEmpty());
    FUZZ_CHECK(!options.logo.contains(QChar(0)));
    FUZZ_CHECK(options.logo.toUtf8().size() <= 3 * VisibleSignatureOptions::kMaxLineBytes);
    FUZZ_CHECK(!options.text || options.hasTextLine);
    FUZZ_CHECK(!options.logoOff() || options.logo == QLatin1String("false"));

    const QByteArray written = VisibleSignatureOptions::format(options.logo, options.text);
    const VisibleSignatureOptions again = VisibleSignatureOptions::parse(written);
    FUZZ_CHECK(again.hasLogoLine && again.hasTextLine);
    FUZZ_CHECK(again.text == options.text);
    if (!options.logo.contains(QLatin1Char('\n')) && !options.logo.contains(QLatin1Char('\r')) &&
        options.logo.toUtf8().size() <= VisibleSignatureOptions::kMaxLineBytes)
        FUZZ_CHECK(again.logo == options.logo);
    return 0;
}
