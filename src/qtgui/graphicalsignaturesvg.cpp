// The text of a visible signature as SVG: caption, signer, date and time,
// and the date and time texts it shows.

#include <QDateTime>
#include <QFont>
#include <QFontMetrics>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include "src/qtgui/orvguictx.h"

namespace {

// The name fits into 125 pixels and the caption into less than 126; the size
// goes down from 6.6 points in steps of 0.5 and stops at 2.
constexpr int kStartTenths = 66;
// Whole tenths keep the steps exact: 66, 61, 56 and so on to 21, then 20, where the next step
// would fall below the limit.
constexpr int kStepTenths = 5;
constexpr int kSmallestTenths = 20;
constexpr int kNameWidth = 125;
constexpr int kCaptionWidth = 126;

bool tooWide(int tenths, const QString &caption, const QString &name)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(tenths / 10.0);
    const QFontMetrics metrics(font);
    // Both texts share one size, so the wider of the two decides it.
    return metrics.horizontalAdvance(name) > kNameWidth || metrics.horizontalAdvance(caption) >= kCaptionWidth;
}

QString escapedAngles(QString text)
{
    return text.replace(QLatin1Char('<'), QLatin1String("&lt;")).replace(QLatin1Char('>'), QLatin1String("&gt;"));
}

QString textLine(const QString &y, const QString &size, const QString &line)
{
    // The shift by 50 and the middle anchor centre each line in the 100 units wide view box.
    return QStringLiteral("<text x=\"0\" y=\"") + y + QStringLiteral("\" font-size=\"") + size +
           QStringLiteral("\" font-family=\"Arial\" transform=\"translate(50)\" text-anchor=\"middle\">") + line +
           QStringLiteral("</text>\n");
}

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString OrvGuiCtx::graphicalSignatureText(const QString &caption, const QString &name, const QString &date,
                                          const QString &time)
{
    int tenths = kStartTenths;
    // At the smallest size the loop ends even if a text is still too wide.
    while (tenths > kSmallestTenths && tooWide(tenths, caption, name))
        tenths = std::max(kSmallestTenths, tenths - kStepTenths);
    const QString size = QString::number(tenths / 10.0);

    QString shownName = name;
    // The ampersand must be replaced first; done after the angle brackets, it would escape the
    // entities they had just been turned into.
    shownName.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    shownName = escapedAngles(shownName);

    // The four baselines lie 7.5 units apart, from 7 to 29.5, inside a height of 32.
    QString svg = QStringLiteral("<svg id=\"canvas\" viewBox=\"0 0 100 32\">\n");
    svg += textLine(QStringLiteral("7"), size, caption);
    svg += textLine(QStringLiteral("14.5"), size, shownName);
    // The preview passes placeholders in angle brackets as date and time, which would otherwise
    // read as tags.
    svg += textLine(QStringLiteral("22"), size, escapedAngles(date));
    svg += textLine(QStringLiteral("29.5"), size, escapedAngles(time));
    svg += QStringLiteral("</svg>");
    return svg;
}

void OrvGuiCtx::graphicalSignatureSvg(const QString &caption, const QString &name, const QString &date,
                                      const QString &time, QSvgRenderer &renderer)
{
    QXmlStreamReader reader(graphicalSignatureText(caption, name, date, time));
    // Nothing is returned, so a caller learns of a failed load from the renderer's isValid().
    renderer.load(&reader);
}

QString OrvGuiCtx::currentDateText()
{
    return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
}

QString currentTimeText()
{
    const QDateTime now = QDateTime::currentDateTime();
    const int offset = now.offsetFromUtc();
    // The sign is added separately, so the split works on the absolute value: an offset of -12600
    // seconds is 210 minutes and gives -03'30'.
    const int minutes = std::abs(offset) / 60;
    return now.toString(QStringLiteral("H:mm:ss")) + (offset > 0 ? QStringLiteral(" +") : QStringLiteral(" -")) +
           twoDigits(minutes / 60) + QLatin1Char('\'') + twoDigits(minutes % 60) + QLatin1Char('\'');
}
