// The SVG text of a visible signature from arbitrary signer names (a name
// comes from a certificate), dates and times: the font size stays between 2
// and 6.6 points, the text stays bounded by the input, names of characters
// XML allows read back unchanged, and the renderer never crashes on it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QString>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include "fuzz_support.h"
#include "src/qtgui/orvguictx.h"

// Allocations the system's font library and Qt's offscreen platform keep
// for the process's life.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libqoffscreen.so\n";
}

namespace {

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "graphical_signature_svg_fuzz";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *application = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QGuiApplication(argc, argv);
    }();
    (void)application;
}

// Characters XML 1.0 allows, without the carriage return that parsers fold.
bool plainXmlText(const QString &text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u < 0x20 && u != '\t' && u != '\n') || u == 0xFFFE || u == 0xFFFF || c.isSurrogate())
            return false;
    }
    return true;
}

const char *const kCaptions[] = {"Podpisany elektronicznie przez", "Opieczętowany elektronicznie przez"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    ensureApplication();
    // First byte: the caption; then name, date and time split at NUL bytes.
    const QString caption = QString::fromUtf8(kCaptions[data[0] & 1]);
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    const QList<QByteArray> parts = rest.split('\0');
    const QString name = QString::fromUtf8(parts.value(0));
    const QString date = QString::fromUtf8(parts.value(1));
    const QString time = QString::fromUtf8(parts.value(2));

    const QString svg = OrvGuiCtx::graphicalSignatureText(caption, name, date, time);
    // An escape writes at most five characters for one.
    FUZZ_CHECK(svg.size() <= 1024 + caption.size() + 5 * (name.size() + date.size() + time.size()));
    const QRegularExpressionMatch fontSize = QRegularExpression(QStringLiteral("font-size=\"([0-9.]+)\"")).match(svg);
    FUZZ_CHECK(fontSize.hasMatch());
    const double points = fontSize.captured(1).toDouble();
    FUZZ_CHECK(points >= 2.0 && points <= 6.6);

    // The date and time are the program's own texts, with no "&".
    if (plainXmlText(name) && plainXmlText(date) && plainXmlText(time) && !date.contains(QLatin1Char('&')) &&
        !time.contains(QLatin1Char('&'))) {
        QXmlStreamReader reader(svg);
        QStringList texts;
        while (!reader.atEnd())
            if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("text"))
                texts << reader.readElementText();
        FUZZ_CHECK(!reader.hasError());
        FUZZ_CHECK(texts == (QStringList{caption, name, date, time}));
    }

    QSvgRenderer renderer;
    OrvGuiCtx::graphicalSignatureSvg(caption, name, date, time, renderer);
    if (renderer.isValid() && (data[0] & 2)) {
        QImage image(100, 32, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        renderer.render(&painter);
    }
    return 0;
}
