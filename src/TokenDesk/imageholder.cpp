/*
 * Paints the icons and the login banner with QPainter. GlyphOf gives the colour and mark of an
 * index, GetPixmap paints them as a shape with a letter on it, and both GetIcon and the banner
 * build on GetPixmap. The images aren't cached here, so a call paints afresh. GlyphOf doesn't
 * check its index; its callers do so or pass a constant.
 */
#include "src/TokenDesk/imageholder.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

struct Glyph {
    QColor color;
    // UTF-8, as some marks lie outside ASCII; it points at a string literal, so a copied Glyph
    // stays valid.
    const char *letter;
};

// One colour and mark per index: readers grey, tokens blue; certificates
// (C), private (K), public (P) and secret (S) keys and data objects (D) as
// read (3-7), their second images (8-11) and as read with errors (13-17);
// then the state images.
Glyph GlyphOf(int index)
{
    // The position in the table is the image index, so inserting an entry shifts the later ones
    // away from the constants in the header. The array's fixed size rejects an extra entry, but a
    // missing one would leave a null letter at the end.
    static const Glyph glyphs[CImageObjectHolder::kImageCount] = {
        {QColor(110, 110, 120), "R"}, {QColor(30, 90, 200), "T"},   {QColor(150, 150, 150), "?"},
        {QColor(160, 60, 160), "C"},  {QColor(200, 160, 20), "K"},  {QColor(40, 150, 60), "P"},
        {QColor(200, 120, 20), "S"},  {QColor(120, 90, 40), "D"},   {QColor(180, 40, 40), "C"},
        {QColor(200, 160, 20), "K"},  {QColor(40, 150, 60), "P"},   {QColor(200, 120, 20), "S"},
        {QColor(120, 90, 40), "D"},   {QColor(130, 100, 130), "C"}, {QColor(140, 125, 90), "K"},
        {QColor(100, 130, 105), "P"}, {QColor(140, 115, 90), "S"},  {QColor(115, 105, 95), "D"},
        {QColor(60, 60, 160), "+"},   {QColor(160, 60, 60), "-"},   {QColor(60, 130, 60), "="},
        {QColor(100, 100, 100), "A"}, {QColor(100, 100, 100), "B"}, {QColor(30, 110, 210), "i"},
        {QColor(230, 150, 0), "…"},   {QColor(230, 150, 0), "!"},   {QColor(80, 80, 80), "?"},
        {QColor(200, 30, 30), "×"},   {QColor(130, 130, 130), "∅"}, {QColor(60, 60, 60), "P"},
        {QColor(60, 60, 60), "Q"},    {QColor(210, 100, 30), "T"},  {QColor(90, 140, 220), "T"},
        {QColor(60, 60, 60), "1"},    {QColor(60, 60, 60), "2"},    {QColor(60, 60, 60), "3"},
        {QColor(60, 60, 60), "4"},    {QColor(60, 60, 60), "5"},    {QColor(60, 60, 60), "6"},
        {QColor(60, 60, 60), "7"},
    };
    return glyphs[index];
}

}  // namespace

const char *CImageObjectHolder::GetMark(int index)
{
    return index >= 0 && index < kImageCount ? GlyphOf(index).letter : "";
}

QPixmap CImageObjectHolder::GetPixmap(int index, int size, const QColor &background) const
{
    if (index < 0 || index >= kImageCount || size <= 0)
        return QPixmap();
    QPixmap pixmap(size, size);
    // A new QPixmap has undefined contents, so it is filled before anything is painted on it.
    pixmap.fill(background.isValid() ? background : QColor(Qt::transparent));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const Glyph glyph = GlyphOf(index);
    // One pixel is left free on each side so that the outline isn't cut off at the edge.
    const QRectF box(1, 1, size - 2, size - 2);
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, glyph.color.lighter(140));
    fill.setColorAt(1, glyph.color);
    painter.setPen(QPen(glyph.color.darker(150), 1));
    painter.setBrush(fill);
    // The reader loses the top quarter of its height: at size 20 the rectangle runs from y = 6 to
    // 19.
    if (index == kReader)
        painter.drawRect(box.adjusted(0, size / 4.0, 0, 0));
    else if (index >= kInformation && index <= kNoReaders)
        painter.drawEllipse(box);
    else
        painter.drawRoundedRect(box, size / 5.0, size / 5.0);
    QFont font;
    font.setBold(true);
    // Integer arithmetic: 12 pixels at size 20, 19 at size 32.
    font.setPixelSize(size * 3 / 5);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, QString::fromUtf8(glyph.letter));
    return pixmap;
}

QIcon CImageObjectHolder::GetIcon(int index, const QColor &background, bool large) const
{
    if (index < 0 || index >= kImageCount)
        return QIcon();
    // The icon holds a single pixmap, so another display size is left to Qt's scaling.
    return QIcon(GetPixmap(index, large ? 32 : 20, background));
}

QPixmap CImageObjectHolder::GetLoginBanner() const { return RenderLoginBanner(400, 60); }

QPixmap CImageObjectHolder::RenderLoginBanner(int width, int height) const
{
    if (width <= 0 || height <= 0)
        return QPixmap();
    QPixmap banner(width, height);
    QPainter painter(&banner);
    QLinearGradient fill(0, 0, width, 0);
    fill.setColorAt(0, QColor(20, 60, 140));
    fill.setColorAt(1, QColor(120, 170, 230));
    painter.fillRect(banner.rect(), fill);
    // All measures follow the height: at 60 the icon is 40 pixels wide at (10, 10), and the text,
    // 20 pixels high, starts at x = 60.
    painter.drawPixmap(height / 6, height / 6, GetPixmap(kTokenInitialized, height * 2 / 3));
    QFont font;
    font.setBold(true);
    font.setPixelSize(height / 3);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(height, 0, width - height, height), Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("Kalvex"));
    return banner;
}
