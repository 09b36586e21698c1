// The visible signature: its SVG text, its picture and the signed PDF as
// pdftoppm draws it (kept under screenshots/ for a person to look at).

#include <gtest/gtest.h>

#include <QColor>
#include <QDate>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "file/cachefolder.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/tests/signingsetup.h"
#include "src/qtgui/tests/signpeers.h"
#include "testsupport/qt/qttestapp.h"

namespace {

namespace fs = std::filesystem;
using namespace signpeers;
using signingsetup::SigningSetup;

// The text tests pass the same caption to the SVG writer and to fits(), so both measure the same
// line.
const QString kCaption = QStringLiteral("Podpisany elektronicznie przez");

// The font size the SVG text names, or -1.
double fontSize(const QString &svg)
{
    // match() stops at the first font-size attribute, so the size of the first text stands for the
    // whole picture.
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("font-size=\"([0-9.]+)\"")).match(svg);
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

// Whether both lines stay inside the width limit in Arial at `size` points. horizontalAdvance()
// gives whole pixels, so "<= 125" for the name and "< 126" for the caption are the same limit.
bool fits(double size, const QString &caption, const QString &name)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(size);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(name) <= 125 && metrics.horizontalAdvance(caption) < 126;
}

// Whether `svg` is well-formed XML whose texts read back as `lines`.
void readsBackAs(const QString &svg, const QStringList &lines)
{
    QXmlStreamReader reader(svg);
    QStringList texts;
    // atEnd() is also true after a parse error, so malformed text ends the loop and hasError() has
    // to be asked afterwards. readElementText() reports a child element as an error, which catches
    // a name such as "<czas>" written without escaping.
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("text"))
            texts << reader.readElementText();
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString() << "\n" << svg.toStdString();
    EXPECT_EQ(texts, lines);
}

// These tests need fonts and therefore a Qt application, but no signing setup, so they also run
// where the signing tests are skipped.
class VisibleSignatureText : public testing::Test {
protected:
    void SetUp() override { EnsureTestApplication(); }
};

TEST_F(VisibleSignatureText, NamesAreEscapedAndReadBackUnchanged)
{
    // Each row but the first carries characters that mean something in XML. The third name already
    // looks escaped: its "&amp;" has to be written as "&amp;amp;" to read back as the same five
    // characters and not as a single "&".
    const struct {
        const char *name, *date, *time;
    } rows[] = {
        {"Jan Kowalski", "31.12.2026", "15:04:05 +01'00'"},
        {"Kowalski & Syn <sp. j.>", "31.12.2026", "9:04:05 -00'00'"},
        {"&amp; już zapisane", "<1.1.2026>", "<czas>"},
        {"\"cudzysłów\" i 'apostrof'", "01.01.2027", "0:00:00 -03'30'"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString name = QString::fromUtf8(row.name), date = QString::fromUtf8(row.date),
                      time = QString::fromUtf8(row.time);
        const QString svg = OrvGuiCtx::graphicalSignatureText(kCaption, name, date, time);
        readsBackAs(svg, {kCaption, name, date, time});
        // The exact opening is compared, because a changed canvas or first baseline would still
        // read back as the same four lines.
        EXPECT_TRUE(svg.startsWith(QStringLiteral("<svg id=\"canvas\" viewBox=\"0 0 100 32\">\n<text x=\"0\" y=\"7\" ")))
            << svg.toStdString();
        QSvgRenderer renderer;
        // The same four texts go through the function that loads the renderer; isValid() tells
        // only that Qt accepted the SVG, not how it looks.
        OrvGuiCtx::graphicalSignatureSvg(kCaption, name, date, time, renderer);
        EXPECT_TRUE(renderer.isValid());
    }
    // Reading back cannot tell how the ampersand was written, so this looks at the raw text.
    EXPECT_NE(OrvGuiCtx::graphicalSignatureText(kCaption, QStringLiteral("A & B"), {}, {})
                  .indexOf(QStringLiteral(">A &amp; B</text>")),
              -1);
}

TEST_F(VisibleSignatureText, LongNamesLowerTheFontInHalfPointsDownToTwo)
{
    // A short caption and name keep 6.6 points.
    EXPECT_EQ(fontSize(OrvGuiCtx::graphicalSignatureText(QStringLiteral("Podpis"), QStringLiteral("Jan"), {}, {})),
              6.6);
    // Otherwise the first size of 6.6, 6.1, 5.6 ... at which both fit (the
    // metrics are those of the font the system gives for Arial).
    for (const int length : {12, 20, 40, 60}) {
        SCOPED_TRACE(length);
        const QString name = QString(length, QLatin1Char('W'));
        const double size = fontSize(OrvGuiCtx::graphicalSignatureText(kCaption, name, {}, {}));
        ASSERT_GE(size, 2);
        ASSERT_LE(size, 6.6);
        // Above the floor the size must be a whole number of half points below 6.6: 5.1 gives (6.6
        // - 5.1) / 0.5 = 3. The tolerance absorbs the rounding of the decimal fractions.
        if (size > 2) {
            const double steps = (6.6 - size) / 0.5;
            EXPECT_NEAR(steps, std::round(steps), 1e-9);
            EXPECT_TRUE(fits(size, kCaption, name));
        }
        // The next larger size must not fit, or the font was lowered too far. Nine steps down from
        // 6.6 is 2.1, and a tenth would pass the floor, so at 2 points the size tried before was
        // only 0.1 larger.
        if (size < 6.6)
            EXPECT_FALSE(fits(size + (size > 2 ? 0.5 : 0.1), kCaption, name));
    }
    // No end to the name: the size stops at 2 points instead of going to
    // zero and below.
    const QString endless(5000, QLatin1Char('M'));
    EXPECT_EQ(fontSize(OrvGuiCtx::graphicalSignatureText(kCaption, endless, {}, {})), 2.0);
    // An overlong caption has to reach the floor as well, even with an empty name.
    EXPECT_EQ(fontSize(OrvGuiCtx::graphicalSignatureText(QString(3000, QLatin1Char('M')), {}, {}, {})), 2.0);
}

TEST_F(VisibleSignatureText, DateAndTimeTexts)
{
    EXPECT_EQ(OrvGuiCtx::currentDateText(), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    // setenv() may invalidate the pointer from getenv(), so the value is copied here; later
    // `before` only tells whether TZ was set at all.
    const char *before = std::getenv("TZ");
    const std::string saved = before ? before : "";
    // The offsets are those of standard time, so they are compared only in December and January;
    // the shape of the text is checked all year. Zero is expected with a minus sign.
    const struct {
        const char *zone, *offset;
    } rows[] = {{"UTC", " -00'00'"}, {"Europe/Warsaw", " +01'00'"}, {"America/St_Johns", " -03'30'"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.zone);
        ::setenv("TZ", row.zone, 1);
        ::tzset();
        const QString text = currentTimeText();
        // The hour is one digit or two without a leading zero, so "9:04:05 -00'00'" matches and
        // "09:04:05 -00'00'" does not.
        const QRegularExpression shape(QStringLiteral("^([1-9]?[0-9]):[0-5][0-9]:[0-5][0-9] [+-][0-9]{2}'[0-9]{2}'$"));
        EXPECT_TRUE(shape.match(text).hasMatch()) << text.toStdString();
        // Hours without a leading zero.
        EXPECT_FALSE(text.startsWith(QLatin1Char('0')) && text.indexOf(QLatin1Char(':')) == 2) << text.toStdString();
        // December: standard time everywhere.
        if (QDate::currentDate().month() == 12 || QDate::currentDate().month() == 1)
            EXPECT_TRUE(text.endsWith(QString::fromLatin1(row.offset))) << text.toStdString();
    }
    // The loop uses only EXPECT, so a failed row still gets here and later tests keep the
    // process's own zone. A TZ that was not set is removed, since an empty one would mean UTC.
    if (before)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

// The picture and the signed document of the token's signer.
class VisibleSignature : public testing::Test {
protected:
    // A skip or a failed ASSERT here keeps the test body from running, so the tests can use
    // `setup` without checking it. The screenshot folder must exist before pdftoppm or QImage
    // writes into it.
    void SetUp() override
    {
        if (!signingsetup::unavailable().empty())
            GTEST_SKIP() << signingsetup::unavailable();
        setup = std::make_unique<SigningSetup>();
        ASSERT_NE(setup->context().coreCtx, nullptr);
        fs::create_directories(SCREENSHOT_DIR);
    }

    // The options file of the visible-signature settings.
    void options(const std::string &graphic, bool captionBeside)
    {
        const std::string folder = orvalis::platform::orvalisCacheFolder();
        ASSERT_FALSE(folder.empty());
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the next rendering reads it. Each call replaces both lines: the path of the
        // graphic, then the caption flag.
        std::ofstream(folder + "/Options.txt") << graphic << "\n" << (captionBeside ? "true" : "false") << "\n";
    }

    // Signs `pdf` with a visible signature at the fractions of the page
    // given; the page drawn by pdftoppm into screenshots/`picture`.png.
    QImage signVisibly(const fs::path &pdf, const std::string &picture, double x = 0.45, double y = 0.08,
                       double width = 0.45, double height = 0.12)
    {
        const auto task = setup->signTask(pdf, 5, 1);
        // The fractions must be set before sign(). With the defaults the rectangle covers 0.45 to
        // 0.90 of the width and 0.08 to 0.20 of the height, counted from the bottom of an upright
        // page.
        task->visibleSignature.x = x;
        task->visibleSignature.y = y;
        task->visibleSignature.width = width;
        task->visibleSignature.height = height;
        const signingsetup::TaskOutcome outcome = setup->sign(task);
        EXPECT_LE(outcome.code, 10) << outcome.resultTexts().toStdString();
        EXPECT_GE(outcome.code, 0);
        const fs::path output = path(task->outputPath);
        pdfsigReport(output);
        const fs::path prefix = fs::path(SCREENSHOT_DIR) / picture;
        // With -singlefile pdftoppm draws one page and adds only ".png" to the prefix, without a
        // page number, which is why the name below is known. At 72 dpi one pixel is one PDF point.
        orvalis::test::runChecked({"pdftoppm", "-png", "-r", "72", "-singlefile", output.string(), prefix.string()});
        // Kept so that a test can read the rotation the task holds after signing.
        lastTask = task;
        return QImage(QString::fromStdString(prefix.string() + ".png"));
    }

    std::unique_ptr<SigningSetup> setup;
    QSharedPointer<OVTaskParam> lastTask;
};

// Dark pixels of `image` inside `area`.
int darkPixels(const QImage &image, const QRect &area)
{
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence "<=".
    // The area must lie within the image, as pixel() has no valid answer outside it.
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return dark;
}

TEST_F(VisibleSignature, ThePictureShowsTheSignerAndIsTurnedOnlyForASeal)
{
    // The 150 by 50 rectangle is landscape. For a signature a quarter turn makes the picture
    // portrait, -270 being the same turn as 90, and a half turn keeps it landscape; for a seal it
    // stays landscape at every rotation.
    const struct {
        bool seal;
        int rotation;
        bool landscape;
    } rows[] = {
        {false, 0, true}, {false, 90, false}, {false, -270, false}, {false, 180, true},
        {true, 0, true},  {true, 90, true},   {true, 270, true},    {true, 180, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::to_string(row.rotation) + (row.seal ? " seal" : " signature"));
        PdfSigAppCtx visible;
        visible.width = 150;
        visible.height = 50;
        visible.rotation = row.rotation;
        setup->context().renderVisibleSignature(visible, row.seal);
        QImage image;
        ASSERT_TRUE(image.loadFromData(visible.image.GetPointer(0), visible.image.GetSize(), "JPEG"));
        EXPECT_EQ(image.width(), visible.imageWidth);
        EXPECT_EQ(image.height(), visible.imageHeight);
        EXPECT_EQ(image.width() > image.height(), row.landscape) << image.width() << "x" << image.height();
        EXPECT_GT(darkPixels(image, image.rect()), 0) << "no text drawn";
    }
    // A rectangle below a pixel still gets a picture.
    PdfSigAppCtx tiny;
    // A QImage without pixels is null and cannot be encoded, so the size in pixels needs a lower
    // bound.
    tiny.width = 0.1;
    tiny.height = 0.1;
    setup->context().renderVisibleSignature(tiny, false);
    EXPECT_GT(tiny.image.GetSize(), 0);
}

TEST_F(VisibleSignature, TheUsersGraphicGoesBesideTheTextOrFillsThePicture)
{
    // A light graphic, which counts as no dark pixel.
    QImage graphic(40, 40, QImage::Format_RGB32);
    // qGray() weighs this colour as (255 * 11 + 210 * 16) / 32 = 192, well above the 128 of
    // darkPixels(), so dark pixels can only come from the text. The SVG below uses the same
    // colour.
    graphic.fill(QColor(255, 210, 0));
    const fs::path png = setup->folder() / "logo.png";
    ASSERT_TRUE(graphic.save(QString::fromStdString(png.string())));
    // The extension is in capitals, so the kind of file has to be recognised whatever its case.
    const fs::path svg = setup->write("logo.SVG", "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\">"
                                                  "<rect width=\"10\" height=\"10\" fill=\"#ffd200\"/></svg>");
    const auto yellow = [](QRgb pixel) { return qRed(pixel) > 200 && qGreen(pixel) > 150 && qBlue(pixel) < 80; };
    for (const fs::path &file : {png, svg}) {
        SCOPED_TRACE(file.filename().string());
        options(file.string(), true);
        QImage beside = setup->context().renderAppearanceImage(450, 150, QStringLiteral("Jan Kowalski"), false);
        ASSERT_FALSE(beside.isNull());
        // With the caption the graphic takes the left half and the text the right: in a picture
        // 450 wide the columns tried are 112 and 337.
        EXPECT_TRUE(yellow(beside.pixel(beside.width() / 4, beside.height() / 2)));
        EXPECT_FALSE(yellow(beside.pixel(beside.width() * 3 / 4, beside.height() / 2)));
        EXPECT_GT(darkPixels(beside, QRect(beside.width() / 2, 0, beside.width() / 2, beside.height())), 0);
        beside.save(QString::fromStdString((fs::path(SCREENSHOT_DIR) / ("appearance_beside_" +
                                                                        file.extension().string().substr(1) + ".png"))
                                               .string()));

        // The same setup renders again, so the changed options have to take effect without a new
        // context.
        options(file.string(), false);
        const QImage alone = setup->context().renderAppearanceImage(450, 150, QStringLiteral("Jan Kowalski"), false);
        EXPECT_TRUE(yellow(alone.pixel(alone.width() / 2, alone.height() / 2)));
        EXPECT_EQ(darkPixels(alone, alone.rect()), 0) << "text drawn without the caption flag";
    }
    // A graphic that does not load: the text alone.
    options((setup->folder() / "brak.png").string(), true);
    // The file was never created. The text must still be drawn, and no graphic from the earlier
    // renderings may show up on the left.
    const QImage text = setup->context().renderAppearanceImage(450, 150, QStringLiteral("Jan Kowalski"), false);
    EXPECT_GT(darkPixels(text, text.rect()), 0);
    EXPECT_FALSE(yellow(text.pixel(text.width() / 4, text.height() / 2)));
}

TEST_F(VisibleSignature, SignedDocumentsShowThePictureOnTheirPage)
{
    // screenshots/visible_plain.png: the text at the bottom right of an
    // upright page; visible_rotated.png: a page turned by 90 degrees, the
    // picture upright for the reader; visible_graphic.png: a graphic beside
    // the text.
    const QImage plain = signVisibly(setup->write("umowa.pdf", pdfDocument()), "visible_plain");
    ASSERT_FALSE(plain.isNull());
    EXPECT_EQ(lastTask->visibleSignature.rotation, 0);
    // The picture lies in the bottom right corner.
    EXPECT_GT(darkPixels(plain, QRect(plain.width() / 2, plain.height() * 3 / 4, plain.width() / 2 - 1,
                                      plain.height() / 4 - 1)),
              20);

    // pdftoppm applies the page's /Rotate, so the same corner of the drawn image is checked as the
    // reader sees it.
    const QImage rotated = signVisibly(setup->write("obrócony.pdf", pdfDocument("/Rotate 90")), "visible_rotated");
    ASSERT_FALSE(rotated.isNull());
    EXPECT_EQ(lastTask->visibleSignature.rotation, 90);
    // Shown turned: the page lies on its side.
    EXPECT_GT(rotated.width(), rotated.height());
    EXPECT_GT(darkPixels(rotated, QRect(rotated.width() / 2, rotated.height() * 3 / 4, rotated.width() / 2 - 1,
                                        rotated.height() / 4 - 1)),
              20);

    QImage graphic(40, 40, QImage::Format_RGB32);
    graphic.fill(QColor(0, 60, 160));
    const fs::path logo = setup->folder() / "logo.png";
    ASSERT_TRUE(graphic.save(QString::fromStdString(logo.string())));
    // Written only now, so this test sets no graphic for the two documents above. Here only the
    // drawing of the page is checked; the look is left to the kept screenshot.
    options(logo.string(), true);
    EXPECT_FALSE(signVisibly(setup->write("z_grafiką.pdf", pdfDocument()), "visible_graphic").isNull());
}

}  // namespace
