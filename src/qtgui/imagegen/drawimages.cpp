// Draws the signing program's images at build time and lists them in a Qt
// resource file: drawimages <output folder>. Shapes only, no fonts, so the
// images come out the same on every machine.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Shared palette. The clock, document and report entries of images() use green, yellow and red for
// their states, so a change here recolours several icons at once. Outlines and shadows come from
// darker(), which divides the brightness: darker(150) leaves two thirds of it.
const QColor kBlue(0x00, 0x4f, 0x87);
const QColor kLightBlue(0x70, 0x9c, 0xcf);
const QColor kGreen(0x2e, 0x9e, 0x44);
const QColor kRed(0xc8, 0x2a, 0x2a);
const QColor kYellow(0xf2, 0xc2, 0x3c);
const QColor kGrey(0x5a, 0x5a, 0x5a);

using Drawing = std::function<void(QPainter &, int side)>;

// One entry of the image list. main() makes a transparent square canvas, calls draw with a painter
// on it and saves the result under name. The drawing functions work in fractions of the side they
// are given, so one function serves several sizes; the flags are the exception and assume 24
// pixels.
struct Image {
    // The name goes unescaped into the resource file and is also used as a path, so it must be
    // free of XML special characters. A subfolder in it has to exist already: main() creates only
    // flags/.
    const char *name;  // below the resource folder "images/"
    int side;
    // Drawing functions set their own pen and brush before they draw and usually leave them set,
    // so whatever follows in the same entry must not count on default ones.
    Drawing draw;
};

// The round caps add half the pen width beyond each end of a line, and they turn drawPoint into a
// round dot, as in the exclamation marks. Callers divide by a floating-point number such as 24.0:
// with integers a 16-pixel image would get width 0, and a 32-pixel one 1 instead of 1.33.
QPen outline(const QColor &color, qreal width)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A sheet of paper with a folded corner, in the square's left part.
void page(QPainter &p, int s, const QColor &fill = Qt::white)
{
    // As fractions of the side the sheet spans 0.12 to 0.74 across and 0.12 to 0.92 down. At 48
    // pixels that is m = 5.76, w = 29.76, h = 38.4 and fold = 8.64. report() repeats these limits
    // for its status bar, so change them together.
    const qreal m = s * 0.12, w = s * 0.62, h = s * 0.8, fold = s * 0.18;
    QPainterPath sheet;
    sheet.moveTo(m, m);
    sheet.lineTo(m + w - fold, m);
    // This edge cuts the upper right corner off at 45 degrees; the sheet is never painted there,
    // so the background shows.
    sheet.lineTo(m + w, m + fold);
    sheet.lineTo(m + w, m + h);
    sheet.lineTo(m, m + h);
    sheet.closeSubpath();
    p.setPen(outline(kGrey, s / 24.0));
    p.setBrush(fill);
    p.drawPath(sheet);
    // The two edges of the turned-down flap, inside the cut corner.
    p.drawLine(QPointF(m + w - fold, m), QPointF(m + w - fold, m + fold));
    p.drawLine(QPointF(m + w - fold, m + fold), QPointF(m + w, m + fold));
    p.setPen(outline(kLightBlue, s / 20.0));
    for (int line = 0; line < 4; ++line) {
        // Text lines at 0.40, 0.52, 0.64 and 0.76 of the side, the first one 0.1 below the fold.
        const qreal y = m + fold + s * 0.1 + line * s * 0.12;
        p.drawLine(QPointF(m + s * 0.08, y), QPointF(m + w - s * 0.1, y));
    }
}

// A round badge in the lower right corner with a plus or a cross.
void badge(QPainter &p, int s, const QColor &color, bool cross)
{
    // The disc reaches from 0.50 to 0.94 of the side in both directions. It is opaque, so it has
    // to be drawn after the picture it marks.
    const QPointF c(s * 0.72, s * 0.72);
    const qreal r = s * 0.22;
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(c, r, r);
    p.setPen(outline(Qt::white, s / 12.0));
    // Half the length of a stroke. On the diagonal the cross reaches 0.121 x 1.414 = 0.171 of the
    // side and half the pen adds 0.042, together 0.213, which is just inside the radius of 0.22.
    const qreal a = r * 0.55;
    if (cross) {
        p.drawLine(c + QPointF(-a, -a), c + QPointF(a, a));
        p.drawLine(c + QPointF(-a, a), c + QPointF(a, -a));
    } else {
        p.drawLine(c + QPointF(-a, 0), c + QPointF(a, 0));
        p.drawLine(c + QPointF(0, -a), c + QPointF(0, a));
    }
}

// The back panel with its tab comes first in a darker yellow, then the front panel over its lower
// part with the same outline pen. Both end at 0.82, while the front starts at 0.42, so the tab and
// a strip of the back stay visible above it.
void folder(QPainter &p, int s)
{
    QPainterPath back;
    back.moveTo(s * 0.08, s * 0.25);
    back.lineTo(s * 0.38, s * 0.25);
    back.lineTo(s * 0.46, s * 0.33);
    back.lineTo(s * 0.92, s * 0.33);
    back.lineTo(s * 0.92, s * 0.82);
    back.lineTo(s * 0.08, s * 0.82);
    back.closeSubpath();
    p.setPen(outline(kYellow.darker(150), s / 24.0));
    p.setBrush(kYellow.darker(115));
    p.drawPath(back);
    p.setBrush(kYellow);
    p.drawRoundedRect(QRectF(s * 0.08, s * 0.42, s * 0.84, s * 0.4), s * 0.04, s * 0.04);
}

// One open path made of three straight wires and two half ellipses. QPainterPath angles are in
// degrees, 0 at three o'clock and positive counterclockwise, so the sweeps of -180 run clockwise:
// the first through the bottom, the second over the top.
void paperclip(QPainter &p, int s)
{
    QPainterPath clip;
    clip.moveTo(s * 0.62, s * 0.3);
    clip.lineTo(s * 0.62, s * 0.7);
    // arcTo joins the current point to the start of the arc with a line. The arc starts at (0.62,
    // 0.70), where the path already is, so no extra line appears; it ends at (0.32, 0.70).
    clip.arcTo(QRectF(s * 0.32, s * 0.55, s * 0.3, s * 0.3), 0, -180);
    clip.lineTo(s * 0.32, s * 0.22);
    clip.arcTo(QRectF(s * 0.32, s * 0.08, s * 0.4, s * 0.28), 180, -180);
    clip.lineTo(s * 0.72, s * 0.7);
    p.setPen(outline(kGrey, s / 14.0));
    // The path is open, but a brush would fill it as if it were closed.
    p.setBrush(Qt::NoBrush);
    p.drawPath(clip);
}

// A question mark drawn as an arc, a stem and a dot in a blue circle.
void help(QPainter &p, int s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawEllipse(QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.88));
    p.setPen(outline(Qt::white, s / 9.0));
    p.setBrush(Qt::NoBrush);
    QPainterPath mark;
    // arcMoveTo sets the starting point without drawing; a plain arcTo would first draw a line
    // from the origin. The arc runs clockwise from 160 to -70 degrees over the top and ends near
    // (0.56, 0.49), from where the line leads down to (0.50, 0.60).
    mark.arcMoveTo(QRectF(s * 0.32, s * 0.2, s * 0.36, s * 0.3), 160);
    mark.arcTo(QRectF(s * 0.32, s * 0.2, s * 0.36, s * 0.3), 160, -230);
    mark.lineTo(s * 0.5, s * 0.6);
    p.drawPath(mark);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(s * 0.5, s * 0.76), s * 0.06, s * 0.06);
}

// An information mark: a dot and a stem in a blue circle.
void information(QPainter &p, int s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawEllipse(QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.88));
    // Dot and stem are filled without a pen, so they keep their exact sizes. Both are centred on
    // 0.5: the stem runs from 0.43 to 0.57.
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(s * 0.5, s * 0.28), s * 0.07, s * 0.07);
    p.drawRoundedRect(QRectF(s * 0.43, s * 0.42, s * 0.14, s * 0.36), s * 0.04, s * 0.04);
}

// The pen is built upright around the origin and turned by the painter. rotate(45) goes clockwise
// because y grows downwards, so the nib's tip at (0, 0.34) lands at about (0.26, 0.74) in the
// lower left and the other end in the upper right.
void pen(QPainter &p, int s, const QColor &body = kBlue)
{
    p.save();
    p.translate(s * 0.5, s * 0.5);
    p.rotate(45);
    p.setPen(outline(kGrey, s / 24.0));
    p.setBrush(body);
    p.drawRect(QRectF(-s * 0.08, -s * 0.42, s * 0.16, s * 0.55));
    QPainterPath nib;
    // The nib begins where the body ends: -0.42 + 0.55 = 0.13.
    nib.moveTo(-s * 0.08, s * 0.13);
    nib.lineTo(s * 0.08, s * 0.13);
    nib.lineTo(0, s * 0.34);
    nib.closeSubpath();
    p.setBrush(kYellow);
    p.drawPath(nib);
    // restore() brings back the transformation and the earlier pen together, so the pen for the
    // writing line has to be set after it. The line itself lies in the unturned square.
    p.restore();
    p.setPen(outline(kBlue, s / 24.0));
    p.drawLine(QPointF(s * 0.1, s * 0.9), QPointF(s * 0.45, s * 0.9));
}

// A clock face in a status colour: the verified state of a timestamp.
void clock(QPainter &p, int s, const QColor &face)
{
    const QPointF c(s * 0.5, s * 0.5);
    // The rim is a darker shade of the face, so one colour describes the whole clock.
    p.setPen(outline(face.darker(140), s / 16.0));
    p.setBrush(face);
    p.drawEllipse(c, s * 0.42, s * 0.42);
    p.setPen(outline(Qt::white, s / 12.0));
    p.drawLine(c, c + QPointF(0, -s * 0.28));
    // The longer hand points to twelve; this one lies about 22 degrees below the horizontal, a
    // little before four o'clock.
    p.drawLine(c, c + QPointF(s * 0.2, s * 0.08));
}

// A certificate: a sheet with a red seal and two ribbons.
void certificate(QPainter &p, int s)
{
    p.setPen(outline(kGrey, s / 24.0));
    p.setBrush(QColor(0xfb, 0xf6, 0xe4));
    p.drawRect(QRectF(s * 0.08, s * 0.14, s * 0.84, s * 0.6));
    p.setPen(outline(kLightBlue, s / 20.0));
    p.drawLine(QPointF(s * 0.18, s * 0.3), QPointF(s * 0.82, s * 0.3));
    p.drawLine(QPointF(s * 0.18, s * 0.44), QPointF(s * 0.55, s * 0.44));
    p.setPen(Qt::NoPen);
    p.setBrush(kRed.darker(120));
    // One polygon makes both ribbon tails: the point at (0.70, 0.84) is the notch between them.
    // The seal is painted afterwards and hides the ribbon's upper edge.
    QPolygonF ribbon({QPointF(s * 0.66, s * 0.6), QPointF(s * 0.6, s * 0.92), QPointF(s * 0.7, s * 0.84),
                      QPointF(s * 0.8, s * 0.92), QPointF(s * 0.74, s * 0.6)});
    p.drawPolygon(ribbon);
    p.setBrush(kRed);
    p.drawEllipse(QPointF(s * 0.7, s * 0.6), s * 0.13, s * 0.13);
}

// A smart card with its contact chip: certificates on a card.
void smartCard(QPainter &p, int s)
{
    // The gradient's end points are in the painter's coordinates, not relative to the shape, so
    // they are set to about the card's height (0.20 to 0.78). They follow the painter's
    // translation, which keeps the shading in place when waitingCertificate() draws a card through
    // inset().
    QLinearGradient shade(0, s * 0.2, 0, s * 0.8);
    shade.setColorAt(0, kLightBlue);
    shade.setColorAt(1, kBlue);
    p.setPen(outline(kBlue.darker(130), s / 40.0));
    p.setBrush(shade);
    p.drawRoundedRect(QRectF(s * 0.06, s * 0.2, s * 0.88, s * 0.58), s * 0.06, s * 0.06);
    p.setPen(outline(QColor(0x9a, 0x7b, 0x1e), s / 60.0));
    p.setBrush(kYellow);
    // The contact lines are derived from this rectangle's edges and centre, so moving or resizing
    // the chip takes them along.
    const QRectF chip(s * 0.16, s * 0.36, s * 0.2, s * 0.16);
    p.drawRoundedRect(chip, s * 0.02, s * 0.02);
    p.drawLine(QPointF(chip.left(), chip.center().y()), QPointF(chip.right(), chip.center().y()));
    p.drawLine(QPointF(chip.center().x(), chip.top()), QPointF(chip.center().x(), chip.bottom()));
    p.setPen(outline(Qt::white, s / 30.0));
    p.drawLine(QPointF(s * 0.16, s * 0.64), QPointF(s * 0.56, s * 0.64));
    p.drawLine(QPointF(s * 0.16, s * 0.7), QPointF(s * 0.4, s * 0.7));
}

// A small filled triangle pointing down or right (a collapsible section).
void arrowHead(QPainter &p, int s, bool down)
{
    // Without a pen the triangle keeps its exact corners. At 12 pixels the downward one has them
    // at (1.2, 3.6), (10.8, 3.6) and (6, 9.6).
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x40, 0x40, 0x40));
    QPolygonF head;
    if (down)
        head << QPointF(s * 0.1, s * 0.3) << QPointF(s * 0.9, s * 0.3) << QPointF(s * 0.5, s * 0.8);
    else
        head << QPointF(s * 0.3, s * 0.1) << QPointF(s * 0.8, s * 0.5) << QPointF(s * 0.3, s * 0.9);
    p.drawPolygon(head);
}

// A card reader: a box with a slot, a card half inserted.
void cardReader(QPainter &p, int s)
{
    p.setPen(outline(kBlue.darker(130), s / 40.0));
    p.setBrush(kLightBlue);
    // The card reaches down to 0.58 and the box, drawn later, starts at 0.42 and covers its lower
    // part; that makes the card look inserted. In the other order the card would lie on top of the
    // box.
    const QRectF card(s * 0.3, s * 0.08, s * 0.4, s * 0.5);
    p.drawRoundedRect(card, s * 0.04, s * 0.04);
    p.setBrush(kYellow);
    p.drawRect(QRectF(s * 0.38, s * 0.16, s * 0.12, s * 0.1));
    p.setBrush(kGrey);
    p.drawRoundedRect(QRectF(s * 0.1, s * 0.42, s * 0.8, s * 0.46), s * 0.08, s * 0.08);
    p.setPen(outline(Qt::black, s / 24.0));
    p.drawLine(QPointF(s * 0.26, s * 0.5), QPointF(s * 0.74, s * 0.5));
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawEllipse(QPointF(s * 0.76, s * 0.74), s * 0.05, s * 0.05);
}

// A round stamp with a ribbon: a qualified electronic seal.
void sealStamp(QPainter &p, int s)
{
    const QPointF c(s * 0.5, s * 0.44);
    p.setPen(Qt::NoPen);
    p.setBrush(kRed.darker(130));
    // The two ribbons mirror each other about x = 0.5 and overlap in the middle. They are drawn
    // before the stamp, whose disc hides their upper ends.
    p.drawPolygon(QPolygonF({QPointF(s * 0.36, s * 0.62), QPointF(s * 0.28, s * 0.94), QPointF(s * 0.4, s * 0.86),
                             QPointF(s * 0.48, s * 0.96), QPointF(s * 0.52, s * 0.66)}));
    p.drawPolygon(QPolygonF({QPointF(s * 0.64, s * 0.62), QPointF(s * 0.72, s * 0.94), QPointF(s * 0.6, s * 0.86),
                             QPointF(s * 0.52, s * 0.96), QPointF(s * 0.48, s * 0.66)}));
    QPainterPath rim;
    // 24 points, 15 degrees (pi / 12) apart and alternately at 0.40 and 0.36 of the side, give a
    // rim with 12 teeth.
    for (int i = 0; i < 24; ++i) {
        const qreal r = (i % 2 ? s * 0.36 : s * 0.4);
        const QPointF at = c + QPointF(r * std::cos(i * M_PI / 12), r * std::sin(i * M_PI / 12));
        if (i == 0)
            rim.moveTo(at);
        else
            rim.lineTo(at);
    }
    rim.closeSubpath();
    p.setBrush(kRed);
    p.drawPath(rim);
    p.setPen(outline(Qt::white, s / 40.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, s * 0.28, s * 0.28);
    p.setPen(outline(Qt::white, s / 16.0));
    // The tick is two separate strokes that share the point (-0.03, 0.10) from the centre; the
    // round caps close the joint.
    p.drawLine(c + QPointF(-s * 0.12, 0), c + QPointF(-s * 0.03, s * 0.1));
    p.drawLine(c + QPointF(-s * 0.03, s * 0.1), c + QPointF(s * 0.14, -s * 0.1));
}

// A sheet with a status bar: the report icons.
void report(QPainter &p, int s, const QColor &bar, int sheets)
{
    // The farthest sheet comes first, so that each one covers part of the sheet behind it. With
    // three sheets the offsets are (0.14, -0.10) and (0.07, -0.05); with one sheet the loop does
    // not run.
    for (int i = sheets - 1; i > 0; --i) {
        // translate() adds to the current transformation, so without save and restore the offsets
        // would pile up and move the front sheet too.
        p.save();
        p.translate(s * 0.07 * i, -s * 0.05 * i);
        page(p, s, QColor(0xee, 0xee, 0xee));
        p.restore();
    }
    page(p, s);
    p.setPen(Qt::NoPen);
    // The bar fills the front sheet's bottom strip, 0.80 to 0.92, below the last text line at
    // 0.76. Qt::transparent paints nothing, which gives delete-32.png a stack without a bar.
    p.setBrush(bar);
    p.drawRect(QRectF(s * 0.12, s * 0.8, s * 0.62, s * 0.12));
}

// Arrows stretching a bar: extending signatures to the long form.
void longForm(QPainter &p, int s)
{
    page(p, s);
    // The shaft and both barbs end in the same point, (0.92, 0.72). Half the pen width adds 0.05,
    // so the arrow stays inside the square.
    p.setPen(outline(kGreen, s / 10.0));
    p.drawLine(QPointF(s * 0.5, s * 0.72), QPointF(s * 0.92, s * 0.72));
    p.drawLine(QPointF(s * 0.8, s * 0.6), QPointF(s * 0.92, s * 0.72));
    p.drawLine(QPointF(s * 0.8, s * 0.84), QPointF(s * 0.92, s * 0.72));
}

void pdfReport(QPainter &p, int s)
{
    page(p, s);
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    p.drawRoundedRect(QRectF(s * 0.42, s * 0.56, s * 0.5, s * 0.32), s * 0.05, s * 0.05);
    p.setBrush(Qt::white);
    // Three white blocks at 0.48, 0.62 and 0.76, each 0.10 wide and 0.04 apart, stand where the
    // letters of a label would be.
    for (int i = 0; i < 3; ++i)
        p.drawRect(QRectF(s * (0.48 + i * 0.14), s * 0.64, s * 0.1, s * 0.16));
}

// The application's mark: a blue rounded square with a white signature stroke.
void appIcon(QPainter &p, int s)
{
    QLinearGradient shade(0, 0, 0, s);
    shade.setColorAt(0, kBlue);
    shade.setColorAt(1, kLightBlue);
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawRoundedRect(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92), s * 0.18, s * 0.18);
    QPainterPath stroke;
    stroke.moveTo(s * 0.18, s * 0.62);
    // Each cubicTo takes two control points and an end point and starts where the one before it
    // ended, so the wave passes through (0.18, 0.62), (0.40, 0.62), (0.62, 0.52) and (0.84, 0.44).
    stroke.cubicTo(s * 0.3, s * 0.2, s * 0.42, s * 0.2, s * 0.4, s * 0.62);
    stroke.cubicTo(s * 0.38, s * 0.8, s * 0.58, s * 0.3, s * 0.62, s * 0.52);
    stroke.cubicTo(s * 0.66, s * 0.72, s * 0.74, s * 0.5, s * 0.84, s * 0.44);
    p.setPen(outline(Qt::white, s / 14.0));
    // The gradient brush is still set here and would fill the area between the wave and the
    // straight line joining its ends.
    p.setBrush(Qt::NoBrush);
    p.drawPath(stroke);
    p.drawLine(QPointF(s * 0.18, s * 0.78), QPointF(s * 0.82, s * 0.78));
}

// Flags, 24 x 16 in a 24 pixel square's middle.
void stripes(QPainter &p, const std::vector<QColor> &colors)
{
    // Integer division: two colours give bands of 8 pixels, three give 5. The list must not be
    // empty, or this divides by zero.
    const int height = 16 / static_cast<int>(colors.size());
    for (std::size_t i = 0; i < colors.size(); ++i)
        p.fillRect(QRect(0, 4 + static_cast<int>(i) * height, 24, height), colors[i]);
    p.setPen(QPen(kGrey, 1));
    p.setBrush(Qt::NoBrush);
    // A stroked rectangle grows by the pen width: 23 + 1 and 15 + 1 give the flag's 24 by 16.
    // countryFlag() uses the same frame.
    p.drawRect(QRect(0, 4, 23, 15));
}

// Built up in layers whose order matters: white diagonals, thinner red ones on them, then the
// upright cross, which covers the diagonals where they meet. The coordinates are fixed pixels on a
// 24-pixel canvas, with the flag between y = 4 and y = 20.
void englishFlag(QPainter &p)
{
    p.fillRect(QRect(0, 4, 24, 16), QColor(0x01, 0x21, 0x69));
    p.setPen(QPen(Qt::white, 4));
    p.drawLine(0, 4, 24, 20);
    p.drawLine(0, 20, 24, 4);
    p.setPen(QPen(QColor(0xc8, 0x10, 0x2e), 1.5));
    p.drawLine(0, 4, 24, 20);
    p.drawLine(0, 20, 24, 4);
    // White arms 6 pixels wide and red ones 4 pixels wide are both centred on (12, 12), which
    // leaves a white edge of 1 pixel on either side of the red.
    p.fillRect(QRect(9, 4, 6, 16), Qt::white);
    p.fillRect(QRect(0, 9, 24, 6), Qt::white);
    p.fillRect(QRect(10, 4, 4, 16), QColor(0xc8, 0x10, 0x2e));
    p.fillRect(QRect(0, 10, 24, 4), QColor(0xc8, 0x10, 0x2e));
}

// A result mark in a circle of radius `r` around `c`: 0 a tick, 1 a cross, 2 an
// exclamation mark.
void resultMark(QPainter &p, const QPointF &c, qreal r, const QColor &color, int mark)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(c, r, r);
    // The exclamation mark is dark because its disc is yellow in the image list, where white would
    // hardly show. The stroke scales with the radius: a 48-pixel result image has r = 21.12 and a
    // pen of about 6. A value of mark other than 0, 1 and 2 would give a white exclamation mark.
    p.setPen(outline(mark == 2 ? kGrey.darker(160) : Qt::white, r / 3.5));
    const qreal a = r * 0.5;
    if (mark == 0) {
        QPainterPath tick;
        tick.moveTo(c + QPointF(-a, 0));
        tick.lineTo(c + QPointF(-a * 0.25, a * 0.7));
        tick.lineTo(c + QPointF(a, -a * 0.6));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    } else if (mark == 1) {
        p.drawLine(c + QPointF(-a, -a), c + QPointF(a, a));
        p.drawLine(c + QPointF(-a, a), c + QPointF(a, -a));
    } else {
        p.drawLine(c + QPointF(0, -a), c + QPointF(0, a * 0.3));
        p.drawPoint(c + QPointF(0, a * 0.85));
    }
}

// A yellow warning triangle with an exclamation mark.
void warningTriangle(QPainter &p, int s)
{
    QPainterPath triangle;
    triangle.moveTo(s * 0.5, s * 0.08);
    triangle.lineTo(s * 0.94, s * 0.88);
    triangle.lineTo(s * 0.06, s * 0.88);
    triangle.closeSubpath();
    // The round joins of outline() soften the triangle's corners. Half the pen adds about 0.03 of
    // the side, so the lower corners at 0.06 and 0.94 stay inside the image.
    p.setPen(outline(kYellow.darker(160), s / 16.0));
    p.setBrush(kYellow);
    p.drawPath(triangle);
    p.setPen(outline(kGrey.darker(160), s / 9.0));
    p.drawLine(QPointF(s * 0.5, s * 0.34), QPointF(s * 0.5, s * 0.62));
    p.drawPoint(QPointF(s * 0.5, s * 0.76));
}

// A cog wheel: the settings.
void cogWheel(QPainter &p, int s)
{
    const QPointF centre(s / 2.0, s / 2.0);
    const int teeth = 8;
    QPainterPath wheel;
    // Sixteen steps of 22.5 degrees: the even ones form the teeth, the odd ones the gaps between
    // them.
    for (int i = 0; i < teeth * 2; ++i) {
        // Alternating outer and inner radii, each held for half a step.
        const qreal radius = (i % 2 == 0) ? s * 0.46 : s * 0.34;
        // A radius is held from 0.3 of a step before to 0.3 after its angle, 13.5 degrees in all;
        // the other 9 degrees up to the next step become the slanted flank of a tooth. For i = 0
        // the range is -6.75 to 6.75 degrees.
        const qreal from = (i - 0.3) * M_PI / teeth;
        const qreal to = (i + 0.3) * M_PI / teeth;
        const QPointF a = centre + QPointF(std::cos(from) * radius, std::sin(from) * radius);
        const QPointF b = centre + QPointF(std::cos(to) * radius, std::sin(to) * radius);
        if (i == 0)
            wheel.moveTo(a);
        else
            wheel.lineTo(a);
        wheel.lineTo(b);
    }
    wheel.closeSubpath();
    // The circle is a second subpath inside the wheel. Under the odd-even rule a point inside both
    // counts as outside, so the hub stays a transparent hole instead of being painted.
    wheel.addEllipse(centre, s * 0.14, s * 0.14);
    wheel.setFillRule(Qt::OddEvenFill);
    p.setPen(outline(kBlue.darker(130), s / 28.0));
    p.setBrush(kLightBlue);
    p.drawPath(wheel);
}

// A document under a magnifying glass.
void shownDocument(QPainter &p, int s)
{
    page(p, s);
    const QPointF centre(s * 0.62, s * 0.58);
    const qreal radius = s * 0.2;
    p.setPen(outline(kBlue, s / 12.0));
    // Alpha 160 of 255 covers the sheet by about 63 percent, so its text lines show faintly
    // through the lens.
    p.setBrush(QColor(255, 255, 255, 160));
    p.drawEllipse(centre, radius, radius);
    p.setPen(outline(kBlue, s / 7.0));
    // The handle starts at 0.75 of the radius in both x and y, which is 1.06 radii from the
    // centre, right at the edge of the lens.
    p.drawLine(centre + QPointF(radius * 0.75, radius * 0.75), QPointF(s * 0.92, s * 0.9));
}

// A floppy disk.
void floppy(QPainter &p, int s)
{
    // The parts below are placed in fractions of the body's width w, counted from its corner at m,
    // so the disk can be moved or resized through these two values. The slide hangs from the top
    // edge, and the blue rectangle on it looks like an opening onto the body.
    const qreal m = s * 0.1, w = s * 0.8;
    p.setPen(outline(kBlue.darker(130), s / 24.0));
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(m, m, w, w), s * 0.06, s * 0.06);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(m + w * 0.18, m + w * 0.5, w * 0.64, w * 0.44));
    p.setBrush(kGrey);
    p.drawRect(QRectF(m + w * 0.25, m, w * 0.5, w * 0.32));
    p.setBrush(kBlue);
    p.drawRect(QRectF(m + w * 0.55, m + w * 0.05, w * 0.12, w * 0.22));
}

// A document with a verification result mark.
void verifiedDocument(QPainter &p, int s, const QColor &color, int mark)
{
    page(p, s);
    // Centred at 0.70 with a radius of 0.24 the mark reaches 0.94, beyond the sheet's right edge
    // at 0.74.
    resultMark(p, QPointF(s * 0.7, s * 0.7), s * 0.24, color, mark);
}

// A circular arrow (refresh).
void reload(QPainter &p, int s)
{
    const qreal r = s * 0.32;
    const QPointF c(s / 2.0, s / 2.0);
    p.setPen(outline(kGreen.darker(110), s / 8.0));
    p.setBrush(Qt::NoBrush);
    // drawArc counts in sixteenths of a degree, unlike QPainterPath. The arc goes counterclockwise
    // from 60 degrees over 280 to 340, which leaves a gap of 80 degrees on the right.
    p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 60 * 16, 280 * 16);
    const qreal a = 60.0 * M_PI / 180.0;
    // The arc's starting point, to which the arrowhead is attached; the sine is subtracted because
    // y grows downwards. At 32 pixels r is 10.24 and the point lies at about (21.1, 7.1).
    const QPointF tip(c.x() + r * std::cos(a), c.y() - r * std::sin(a));
    QPainterPath head;
    head.moveTo(tip + QPointF(-s * 0.2, -s * 0.08));
    head.lineTo(tip + QPointF(s * 0.08, -s * 0.12));
    head.lineTo(tip + QPointF(-s * 0.02, s * 0.16));
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen.darker(110));
    p.drawPath(head);
}

// Four arrows from the centre (the move cursor).
void moveArrows(QPainter &p, int s)
{
    // The shafts are drawn twice, a white stroke under a black one of half its width, so a white
    // border keeps them visible on dark backgrounds. Both white lines come before the black ones;
    // otherwise the second white line would cut through the first black one.
    p.setPen(outline(Qt::white, s / 8.0));
    p.setBrush(Qt::NoBrush);
    const QPointF c(s / 2.0, s / 2.0);
    const qreal r = s * 0.4;
    p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
    p.setPen(outline(Qt::black, s / 16.0));
    p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
    p.setBrush(Qt::black);
    const qreal a = s * 0.14;
    // The head is built pointing up and turned about the centre by 0, 90, 180 and 270 degrees. Its
    // tip is 0.456 of the side from the centre and its base 0.316, so it overlaps the end of the
    // shaft at 0.40. Without restore() the translations and rotations would add up.
    for (int turn = 0; turn < 4; ++turn) {
        p.save();
        p.translate(c);
        p.rotate(90.0 * turn);
        QPainterPath head;
        head.moveTo(0, -r - a * 0.4);
        head.lineTo(a, -r + a * 0.6);
        head.lineTo(-a, -r + a * 0.6);
        head.closeSubpath();
        p.drawPath(head);
        p.restore();
    }
}

// A downward arrow onto a tray.
void download(QPainter &p, int s, const QColor &arrowColor = kBlue, const QColor &trayColor = kGrey)
{
    p.setPen(Qt::NoPen);
    p.setBrush(arrowColor);
    QPainterPath arrow;
    arrow.moveTo(s * 0.4, s * 0.08);
    arrow.lineTo(s * 0.6, s * 0.08);
    arrow.lineTo(s * 0.6, s * 0.42);
    arrow.lineTo(s * 0.78, s * 0.42);
    arrow.lineTo(s * 0.5, s * 0.7);
    arrow.lineTo(s * 0.22, s * 0.42);
    arrow.lineTo(s * 0.4, s * 0.42);
    arrow.closeSubpath();
    p.drawPath(arrow);
    // The tray is an open outline whose walls start at 0.66, slightly above the arrow's tip at
    // 0.70, so the arrow seems to drop into it. Its colour is a parameter because
    // waitingCertificate() needs a white one.
    p.setPen(outline(trayColor, s / 12.0));
    p.setBrush(Qt::NoBrush);
    QPainterPath tray;
    tray.moveTo(s * 0.12, s * 0.66);
    tray.lineTo(s * 0.12, s * 0.88);
    tray.lineTo(s * 0.88, s * 0.88);
    tray.lineTo(s * 0.88, s * 0.66);
    p.drawPath(tray);
}

// A document under a magnifying glass whose lens holds a green tick: the
// verification wizard.
void verification(QPainter &p, int s)
{
    page(p, s);
    const QPointF centre(s * 0.6, s * 0.56);
    const qreal radius = s * 0.22;
    // The handle comes first, so that the opaque lens painted next covers the inner end of this
    // thick line.
    p.setPen(outline(kBlue, s / 7.0));
    p.drawLine(centre + QPointF(radius * 0.75, radius * 0.75), QPointF(s * 0.93, s * 0.91));
    p.setPen(outline(kBlue, s / 14.0));
    p.setBrush(Qt::white);
    p.drawEllipse(centre, radius, radius);
    // The green disc takes 0.72 of the lens radius, which leaves a white ring between it and the
    // blue rim.
    resultMark(p, centre, radius * 0.72, kGreen, 0);
}

// A signed sheet behind a second one that a pen signs: a signature over a
// signature, the countersignature wizard.
void countersignature(QPainter &p, int s)
{
    p.save();
    // The rear sheet moves up and to the right. Its green mark ends up centred at (0.58 + 0.16,
    // 0.72 - 0.06) = (0.74, 0.66) and so stays mostly visible beside the front sheet.
    p.translate(s * 0.16, -s * 0.06);
    page(p, s, QColor(0xe4, 0xee, 0xf8));
    resultMark(p, QPointF(s * 0.58, s * 0.72), s * 0.12, kGreen, 0);
    p.restore();
    p.save();
    // Translating before scaling keeps the offset unscaled. The front sheet's left edge comes to
    // 0.12 x 0.92 - 0.04 = 0.07 and its right edge to 0.74 x 0.92 - 0.04 = 0.64.
    p.translate(-s * 0.04, s * 0.06);
    p.scale(0.92, 0.92);
    page(p, s);
    p.restore();
    // Drawn last, after both restores, so the pen lies over the sheets at its normal place and
    // size.
    pen(p, s, kYellow);
}

// A round mark with a white plus.
void plusMark(QPainter &p, int s, const QColor &color)
{
    const QPointF c(s / 2.0, s / 2.0);
    // The same proportion of stroke to disc as in badge(), but here the disc is centred and nearly
    // fills the image.
    const qreal r = s * 0.44, a = r * 0.55;
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(c, r, r);
    p.setPen(outline(Qt::white, r / 3.5));
    p.drawLine(c + QPointF(-a, 0), c + QPointF(a, 0));
    p.drawLine(c + QPointF(0, -a), c + QPointF(0, a));
}

// A page of a calendar: a blue band with two rings over a white sheet of
// day squares, one of them marked.
void calendar(QPainter &p, int s, const QColor &mark)
{
    const QRectF sheet(s * 0.12, s * 0.16, s * 0.76, s * 0.72);
    p.setPen(outline(kGrey, s / 40.0));
    p.setBrush(Qt::white);
    p.drawRoundedRect(sheet, s * 0.05, s * 0.05);
    p.setBrush(kBlue);
    p.drawRect(QRectF(sheet.left(), sheet.top(), sheet.width(), s * 0.16));
    p.setBrush(kGrey);
    // The rings straddle the sheet's top edge at 0.16: they run from 0.08 to 0.24, centred at 0.30
    // and 0.70 across.
    for (qreal x : {0.3, 0.7})
        p.drawRoundedRect(QRectF(s * x - s * 0.03, s * 0.08, s * 0.06, s * 0.16), s * 0.02, s * 0.02);
    p.setPen(Qt::NoPen);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column) {
            // The columns start at 0.18, 0.35, 0.52 and 0.69 of the side, the rows at 0.38, 0.53
            // and 0.68. The last square ends at (0.81, 0.78), within the sheet's limit of 0.88
            // both ways.
            const QRectF day(sheet.left() + s * (0.06 + column * 0.17), sheet.top() + s * (0.22 + row * 0.15),
                             s * 0.12, s * 0.1);
            // Only the last square takes the caller's colour; it is the sole difference between
            // calendar.png and calendar2.png.
            p.setBrush(row == 2 && column == 3 ? mark : QColor(0xdd, 0xe6, 0xf0));
            p.drawRect(day);
        }
}

// A flag drawn for a country code of the renewal program's dial-code list:
// three bands whose colours and direction follow from the two letters.
void countryFlag(QPainter &p, const char *code)
{
    // The indices below are taken modulo 8, so the palette has to keep eight entries.
    static const QColor palette[] = {QColor(0xc8, 0x10, 0x2e), QColor(0x00, 0x38, 0x93), Qt::white,
                                     QColor(0x00, 0x7a, 0x3d), QColor(0xfc, 0xd1, 0x16), Qt::black,
                                     QColor(0x00, 0x9c, 0xde), QColor(0xef, 0x7d, 0x00)};
    // The code must start with two lower-case letters, which give 0 to 25. Other characters can
    // give negative numbers, and a negative remainder would index in front of the palette.
    const int a = code[0] - 'a', b = code[1] - 'a';
    // For "de", a = 3 and b = 4 pick entries 3, (3 + 4 + 3) % 8 = 2 and (4 + 5) % 8 = 1: green,
    // white and blue. The sum 7 is odd, so the bands lie horizontally.
    const QColor colors[] = {palette[a % 8], palette[(a + b + 3) % 8], palette[(b + 5) % 8]};
    const bool vertical = (a + b) % 2 == 0;
    for (int i = 0; i < 3; ++i) {
        // A band of the same colour as the next one takes another palette entry; the last band is
        // compared with the first. For "ad" (a = 0, b = 3) the first and third are both entry 0,
        // so the third becomes entry (0 + 2 + 1) % 8 = 3, giving red, light blue and green.
        const QColor band = colors[i] == colors[(i + 1) % 3] ? palette[(a + i + 1) % 8] : colors[i];
        // Vertical bands are 8 pixels wide. Horizontal ones start at y = 4, 9 and 14 by integer
        // division and are 5, 5 and 6 pixels high: the last one takes the row left over, so all 16
        // rows are filled.
        p.fillRect(vertical ? QRect(i * 8, 4, 8, 16) : QRect(0, 4 + i * 16 / 3, 24, 16 / 3 + (i == 2 ? 1 : 0)), band);
    }
    p.setPen(QPen(kGrey, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(0, 4, 23, 15));
}

// The remote-signature service's white mark: a phone with a key on it and a
// signature stroke under it, for blue backgrounds (no text: the drawer runs
// without a font database).
void remoteSignatureMark(QPainter &p, int s)
{
    p.setPen(outline(Qt::white, s / 30.0));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(s * 0.32, s * 0.08, s * 0.36, s * 0.6), s * 0.05, s * 0.05);
    p.drawEllipse(QPointF(s * 0.5, s * 0.3), s * 0.07, s * 0.07);
    // The key's shaft starts at 0.37, the lower edge of its ring (0.30 + 0.07); the short line at
    // 0.47 is the key's tooth.
    p.drawLine(QPointF(s * 0.5, s * 0.37), QPointF(s * 0.5, s * 0.54));
    p.drawLine(QPointF(s * 0.5, s * 0.47), QPointF(s * 0.56, s * 0.47));
    // This constructor sets the starting point, so no moveTo is needed. The two curves join at
    // (0.60, 0.82).
    QPainterPath stroke(QPointF(s * 0.2, s * 0.84));
    stroke.cubicTo(QPointF(s * 0.35, s * 0.7), QPointF(s * 0.45, s * 0.98), QPointF(s * 0.6, s * 0.82));
    stroke.cubicTo(QPointF(s * 0.68, s * 0.74), QPointF(s * 0.74, s * 0.9), QPointF(s * 0.82, s * 0.8));
    p.drawPath(stroke);
}

// Part of a picture drawn at `side` pixels with its top left corner at (x, y).
void inset(QPainter &p, qreal x, qreal y, int side, const Drawing &draw)
{
    // save() and restore() enclose the offset and also the pen and brush that draw sets, so insets
    // do not affect one another. Nothing clips the drawing to its square; it stays inside only
    // because the drawing functions keep to the side they are given.
    p.save();
    p.translate(x, y);
    draw(p, side);
    p.restore();
}

// The renewal program's first action: a certificate renewed (the renewal
// arrow over its lower right corner).
void renewedCertificate(QPainter &p, int s)
{
    certificate(p, s);
    // At 220 pixels the arrow gets a side of 110 and its corner at (110, 101.2). It comes second
    // so that it lies over the certificate.
    inset(p, s * 0.5, s * 0.46, s / 2, reload);
}

// The second action: a certificate waiting on the server to go onto a card
// (a card below, the download arrow and the clock beside the certificate).
void waitingCertificate(QPainter &p, int s)
{
    // The sides are integers, so the multiplication has to come before the division: 3 / 5 alone
    // would be 0. At 265 pixels the certificate gets 159, the clock and the arrow 79 (79.5 cut
    // off) and the card 132.
    inset(p, s * 0.06, 0, s * 3 / 5, certificate);
    // A Drawing receives only the painter and the side, so a lambda supplies the colour.
    inset(p, s * 0.62, s * 0.04, s * 3 / 10, [](QPainter &q, int side) { clock(q, side, kYellow); });
    inset(p, s * 0.62, s * 0.34, s * 3 / 10, [](QPainter &q, int side) { download(q, side, kGreen, Qt::white); });
    inset(p, s * 0.18, s * 0.5, s / 2, smartCard);
}

// The images to write, built on the first call; main() keeps their order in the resource file.
// Functions with the plain (painter, side) signature are listed directly. Those with more
// parameters need a lambda even where these have defaults, as page, pen and download do, because
// default arguments are not part of a function's type. Names must be unique, since a second image
// of the same name would overwrite the first.
const std::vector<Image> &images()
{
    static const std::vector<Image> list{
        {"app_icon.png", 64, appIcon},
        {"podpis.png", 48, [](QPainter &p, int s) { page(p, s); pen(p, s); }},
        {"podpisxml.png", 48, [](QPainter &p, int s) { page(p, s, QColor(0xe4, 0xee, 0xf8)); pen(p, s); }},
        {"info2.png", 32, information},
        {"dodaj_plik_32.png", 32, [](QPainter &p, int s) { page(p, s); badge(p, s, kGreen, false); }},
        {"folder_32.png", 32, folder},
        {"usun_plik_32.png", 32, [](QPainter &p, int s) { page(p, s); badge(p, s, kRed, true); }},
        {"delete-32.png", 32, [](QPainter &p, int s) { report(p, s, Qt::transparent, 3); badge(p, s, kRed, true); }},
        {"spinacz.png", 32, paperclip},
        {"help.png", 32, help},
        {"info1.png", 32, information},
        {"document-48.png", 48, [](QPainter &p, int s) { page(p, s); }},
        {"pen-48.png", 48, [](QPainter &p, int s) { pen(p, s); }},
        {"show_doc.png", 32, shownDocument},
        {"filesave.png", 32, floppy},
        {"pen_green.png", 32, [](QPainter &p, int s) { pen(p, s, kGreen); }},
        {"pen_yellow.png", 32, [](QPainter &p, int s) { pen(p, s, kYellow); }},
        {"pen_red.png", 32, [](QPainter &p, int s) { pen(p, s, kRed); }},
        {"clock_green.png", 32, [](QPainter &p, int s) { clock(p, s, kGreen); }},
        {"clock_yellow.png", 32, [](QPainter &p, int s) { clock(p, s, kYellow); }},
        {"clock_red.png", 32, [](QPainter &p, int s) { clock(p, s, kRed); }},
        {"cert-42.png", 42, certificate},
        // The settings dialog's header.
        {"conf.png", 42, cogWheel},
        // The token windows: the token choice's header and rows, the readers of the token tree.
        {"card-blue.png", 48, smartCard},
        {"smartcard.png", 48, smartCard},
        {"reader.png", 32, cardReader},
        {"karta_color_no_text_small.png", 100, smartCard},
        {"seal_color_small.png", 100, sealStamp},
        {"long.png", 32, longForm},
        {"ok-48.png", 48, [](QPainter &p, int s) { resultMark(p, QPointF(s / 2.0, s / 2.0), s * 0.44, kGreen, 0); }},
        {"error-48.png", 48, [](QPainter &p, int s) { resultMark(p, QPointF(s / 2.0, s / 2.0), s * 0.44, kRed, 1); }},
        {"warning.png", 32, warningTriangle},
        // The renewal program's information dialog.
        {"warningWhite.png", 150, warningTriangle},
        {"doc_green.png", 32, [](QPainter &p, int s) { verifiedDocument(p, s, kGreen, 0); }},
        {"doc_yellow.png", 32, [](QPainter &p, int s) { verifiedDocument(p, s, kYellow, 2); }},
        {"doc_red.png", 32, [](QPainter &p, int s) { verifiedDocument(p, s, kRed, 1); }},
        {"raport-nostatus.png", 32, [](QPainter &p, int s) { report(p, s, kLightBlue, 1); }},
        {"raport-global-nostatus.png", 32, [](QPainter &p, int s) { report(p, s, kLightBlue, 3); }},
        {"directory.png", 32, [](QPainter &p, int s) { folder(p, s); }},
        {"folder.png", 16, folder},
        {"raport-pdf.png", 32, pdfReport},
        {"raport-ok.png", 48, [](QPainter &p, int s) { report(p, s, kGreen, 1); }},
        {"raport-warning.png", 48, [](QPainter &p, int s) { report(p, s, kYellow, 1); }},
        {"raport-error.png", 48, [](QPainter &p, int s) { report(p, s, kRed, 1); badge(p, s, kRed, true); }},
        {"dalmoro_logo.png", 64, appIcon},
        {"karta.png", 120, smartCard},
        {"orvalis.png", 160, appIcon},
        {"ovsig.png", 64, [](QPainter &p, int s) { page(p, s); pen(p, s); }},
        {"quenzel-logo.png", 58, appIcon},
        // The add-signature and timestamp windows.
        {"dodaj_podpis.png", 48, [](QPainter &p, int s) { page(p, s); pen(p, s); badge(p, s, kGreen, false); }},
        {"czas.png", 48, [](QPainter &p, int s) { clock(p, s, kLightBlue); }},
        // The headers of the verification and countersignature wizards.
        {"weryfikuj.png", 48, verification},
        {"kontr.png", 48, countersignature},
        // The main window's action buttons: PNG data under the names the
        // buttons load (the image reader goes by content).
        {"Podpisz.svg", 64, [](QPainter &p, int s) { page(p, s); pen(p, s, Qt::white); }},
        {"Pieczetuj.svg", 64, sealStamp},
        {"Weryfikuj.svg", 64, [](QPainter &p, int s) { verifiedDocument(p, s, kGreen, 0); }},
        {"Kontrasygnata.svg", 64, [](QPainter &p, int s) { page(p, s); pen(p, s, kYellow); }},
        {"Znakuj czasem.svg", 64, [](QPainter &p, int s) { clock(p, s, kLightBlue); }},
        {"Zmien pin.svg", 64, [](QPainter &p, int s) { smartCard(p, s); badge(p, s, kGreen, false); }},
        {"Odblokuj.svg", 64, [](QPainter &p, int s) { smartCard(p, s); badge(p, s, kYellow, false); }},
        {"Znacznik Login.svg", 64, [](QPainter &p, int s) { clock(p, s, kYellow); }},
        {"Podpisz z zalacznikiem.svg", 64, [](QPainter &p, int s) { page(p, s); paperclip(p, s); }},
        {"Diagnostyka.svg", 64, [](QPainter &p, int s) { smartCard(p, s); warningTriangle(p, s / 2); }},
        {"Odnowienie certyfikatu.svg", 64, certificate},
        {"mobile.svg", 64, [](QPainter &p, int s) { smartCard(p, s); resultMark(p, QPointF(s * 0.7, s * 0.7), s * 0.2, kBlue, 0); }},
        // The card diagnostics window, the change-PIN dialog's banner and its card-details switch.
        {"reload-32.png", 32, reload},
        {"cert-xp-42.png", 42, [](QPainter &p, int s) { certificate(p, s); badge(p, s, kGreen, false); }},
        {"cert-save-42.png", 42, [](QPainter &p, int s) { certificate(p, s); floppy(p, s / 2); }},
        {"download.png", 32, [](QPainter &p, int s) { download(p, s); }},
        {"card.png", 48, smartCard},
        {"strzalka-dol.png", 12, [](QPainter &p, int s) { arrowHead(p, s, true); }},
        {"strzalka-prawo.png", 12, [](QPainter &p, int s) { arrowHead(p, s, false); }},
        // The XML document types editor and the file-extension list (conf.png above).
        {"add-48.png", 48, [](QPainter &p, int s) { plusMark(p, s, kGreen); }},
        {"add-48-org-32.png", 32, [](QPainter &p, int s) { plusMark(p, s, QColor(0xf0, 0x8c, 0x1e)); }},
        {"flags/pl.png", 24, [](QPainter &p, int) { stripes(p, {Qt::white, QColor(0xdc, 0x14, 0x3c)}); }},
        {"flags/en.png", 24, [](QPainter &p, int) { englishFlag(p); }},
        {"flags/uk.png", 24, [](QPainter &p, int) { stripes(p, {QColor(0x00, 0x57, 0xb7), QColor(0xff, 0xd7, 0x00)}); }},
        {"move.svg", 32, moveArrows},
        // The entry status marks of the activation windows.
        {"checkmark.png", 32, [](QPainter &p, int s) { resultMark(p, QPointF(s / 2.0, s / 2.0), s * 0.45, kGreen, 0); }},
        {"delete-30.png", 30, [](QPainter &p, int s) { resultMark(p, QPointF(s / 2.0, s / 2.0), s * 0.45, kRed, 1); }},
        {"flags/ru.png", 24,
         [](QPainter &p, int) { stripes(p, {Qt::white, QColor(0x00, 0x39, 0xa6), QColor(0xd5, 0x2b, 0x1e)}); }},
        // The renewal program's dialogs: the application, the start-date choice, the entry status marks,
        // the remote-signature mark and the flags of the contact data dialog's dial codes.
        {"document.png", 120, [](QPainter &p, int s) { page(p, s); }},
        {"documentSign.png", 120, [](QPainter &p, int s) { page(p, s); pen(p, s); }},
        {"open-contract.png", 120, [](QPainter &p, int s) { page(p, s); folder(p, s / 2); }},
        {"calendar.png", 150, [](QPainter &p, int s) { calendar(p, s, kGreen); }},
        {"calendar2.png", 150, [](QPainter &p, int s) { calendar(p, s, kRed); }},
        {"done.png", 16, [](QPainter &p, int s) { resultMark(p, QPointF(s / 2.0, s / 2.0), s * 0.45, kGreen, 0); }},
        {"close.png", 16, [](QPainter &p, int s) { resultMark(p, QPointF(s / 2.0, s / 2.0), s * 0.45, kRed, 1); }},
        {"ok.png", 130, [](QPainter &p, int s) { resultMark(p, QPointF(s / 2.0, s / 2.0), s * 0.44, kGreen, 0); }},
        {"certificate.png", 150, certificate},
        {"zVeraLogoBiale.png", 150, remoteSignatureMark},
        // The start window's two actions.
        {"recertification.png", 220, renewedCertificate},
        {"recert-cert-time-end.png", 265, waitingCertificate},
        {"flags/ad.png", 24, [](QPainter &p, int) { countryFlag(p, "ad"); }},
        {"flags/ae.png", 24, [](QPainter &p, int) { countryFlag(p, "ae"); }},
        {"flags/af.png", 24, [](QPainter &p, int) { countryFlag(p, "af"); }},
        {"flags/ag.png", 24, [](QPainter &p, int) { countryFlag(p, "ag"); }},
        {"flags/ai.png", 24, [](QPainter &p, int) { countryFlag(p, "ai"); }},
        {"flags/al.png", 24, [](QPainter &p, int) { countryFlag(p, "al"); }},
        {"flags/am.png", 24, [](QPainter &p, int) { countryFlag(p, "am"); }},
        {"flags/ao.png", 24, [](QPainter &p, int) { countryFlag(p, "ao"); }},
        {"flags/ar.png", 24, [](QPainter &p, int) { countryFlag(p, "ar"); }},
        {"flags/at.png", 24, [](QPainter &p, int) { countryFlag(p, "at"); }},
        {"flags/au.png", 24, [](QPainter &p, int) { countryFlag(p, "au"); }},
        {"flags/aw.png", 24, [](QPainter &p, int) { countryFlag(p, "aw"); }},
        {"flags/az.png", 24, [](QPainter &p, int) { countryFlag(p, "az"); }},
        {"flags/ba.png", 24, [](QPainter &p, int) { countryFlag(p, "ba"); }},
        {"flags/bb.png", 24, [](QPainter &p, int) { countryFlag(p, "bb"); }},
        {"flags/bd.png", 24, [](QPainter &p, int) { countryFlag(p, "bd"); }},
        {"flags/be.png", 24, [](QPainter &p, int) { countryFlag(p, "be"); }},
        {"flags/bf.png", 24, [](QPainter &p, int) { countryFlag(p, "bf"); }},
        {"flags/bg.png", 24, [](QPainter &p, int) { countryFlag(p, "bg"); }},
        {"flags/bh.png", 24, [](QPainter &p, int) { countryFlag(p, "bh"); }},
        {"flags/bi.png", 24, [](QPainter &p, int) { countryFlag(p, "bi"); }},
        {"flags/bj.png", 24, [](QPainter &p, int) { countryFlag(p, "bj"); }},
        {"flags/bm.png", 24, [](QPainter &p, int) { countryFlag(p, "bm"); }},
        {"flags/bn.png", 24, [](QPainter &p, int) { countryFlag(p, "bn"); }},
        {"flags/bo.png", 24, [](QPainter &p, int) { countryFlag(p, "bo"); }},
        {"flags/bs.png", 24, [](QPainter &p, int) { countryFlag(p, "bs"); }},
        {"flags/bw.png", 24, [](QPainter &p, int) { countryFlag(p, "bw"); }},
        {"flags/by.png", 24, [](QPainter &p, int) { countryFlag(p, "by"); }},
        {"flags/bz.png", 24, [](QPainter &p, int) { countryFlag(p, "bz"); }},
        {"flags/ca.png", 24, [](QPainter &p, int) { countryFlag(p, "ca"); }},
        {"flags/cg.png", 24, [](QPainter &p, int) { countryFlag(p, "cg"); }},
        {"flags/ch.png", 24, [](QPainter &p, int) { countryFlag(p, "ch"); }},
        {"flags/cl.png", 24, [](QPainter &p, int) { countryFlag(p, "cl"); }},
        {"flags/cn.png", 24, [](QPainter &p, int) { countryFlag(p, "cn"); }},
        {"flags/co.png", 24, [](QPainter &p, int) { countryFlag(p, "co"); }},
        {"flags/cr.png", 24, [](QPainter &p, int) { countryFlag(p, "cr"); }},
        {"flags/cu.png", 24, [](QPainter &p, int) { countryFlag(p, "cu"); }},
        {"flags/cy.png", 24, [](QPainter &p, int) { countryFlag(p, "cy"); }},
        {"flags/cz.png", 24, [](QPainter &p, int) { countryFlag(p, "cz"); }},
        {"flags/de.png", 24, [](QPainter &p, int) { countryFlag(p, "de"); }},
        {"flags/dj.png", 24, [](QPainter &p, int) { countryFlag(p, "dj"); }},
        {"flags/dk.png", 24, [](QPainter &p, int) { countryFlag(p, "dk"); }},
        {"flags/dm.png", 24, [](QPainter &p, int) { countryFlag(p, "dm"); }},
        {"flags/do.png", 24, [](QPainter &p, int) { countryFlag(p, "do"); }},
        {"flags/dz.png", 24, [](QPainter &p, int) { countryFlag(p, "dz"); }},
        {"flags/ec.png", 24, [](QPainter &p, int) { countryFlag(p, "ec"); }},
        {"flags/ee.png", 24, [](QPainter &p, int) { countryFlag(p, "ee"); }},
        {"flags/eg.png", 24, [](QPainter &p, int) { countryFlag(p, "eg"); }},
        {"flags/er.png", 24, [](QPainter &p, int) { countryFlag(p, "er"); }},
        {"flags/es.png", 24, [](QPainter &p, int) { countryFlag(p, "es"); }},
        {"flags/et.png", 24, [](QPainter &p, int) { countryFlag(p, "et"); }},
        {"flags/fi.png", 24, [](QPainter &p, int) { countryFlag(p, "fi"); }},
        {"flags/fj.png", 24, [](QPainter &p, int) { countryFlag(p, "fj"); }},
        {"flags/fk.png", 24, [](QPainter &p, int) { countryFlag(p, "fk"); }},
        {"flags/fr.png", 24, [](QPainter &p, int) { countryFlag(p, "fr"); }},
        {"flags/ge.png", 24, [](QPainter &p, int) { countryFlag(p, "ge"); }},
        {"flags/gm.png", 24, [](QPainter &p, int) { countryFlag(p, "gm"); }},
        {"flags/gn.png", 24, [](QPainter &p, int) { countryFlag(p, "gn"); }},
        {"flags/gq.png", 24, [](QPainter &p, int) { countryFlag(p, "gq"); }},
        {"flags/gr.png", 24, [](QPainter &p, int) { countryFlag(p, "gr"); }},
        {"flags/gt.png", 24, [](QPainter &p, int) { countryFlag(p, "gt"); }},
        {"flags/gw.png", 24, [](QPainter &p, int) { countryFlag(p, "gw"); }},
        {"flags/gy.png", 24, [](QPainter &p, int) { countryFlag(p, "gy"); }},
        {"flags/hk.png", 24, [](QPainter &p, int) { countryFlag(p, "hk"); }},
        {"flags/hn.png", 24, [](QPainter &p, int) { countryFlag(p, "hn"); }},
        {"flags/hr.png", 24, [](QPainter &p, int) { countryFlag(p, "hr"); }},
        {"flags/ht.png", 24, [](QPainter &p, int) { countryFlag(p, "ht"); }},
        {"flags/hu.png", 24, [](QPainter &p, int) { countryFlag(p, "hu"); }},
        {"flags/id.png", 24, [](QPainter &p, int) { countryFlag(p, "id"); }},
        {"flags/ie.png", 24, [](QPainter &p, int) { countryFlag(p, "ie"); }},
        {"flags/il.png", 24, [](QPainter &p, int) { countryFlag(p, "il"); }},
        {"flags/in.png", 24, [](QPainter &p, int) { countryFlag(p, "in"); }},
        {"flags/iq.png", 24, [](QPainter &p, int) { countryFlag(p, "iq"); }},
        {"flags/ir.png", 24, [](QPainter &p, int) { countryFlag(p, "ir"); }},
        {"flags/is.png", 24, [](QPainter &p, int) { countryFlag(p, "is"); }},
        {"flags/it.png", 24, [](QPainter &p, int) { countryFlag(p, "it"); }},
        {"flags/jm.png", 24, [](QPainter &p, int) { countryFlag(p, "jm"); }},
        {"flags/jp.png", 24, [](QPainter &p, int) { countryFlag(p, "jp"); }},
        {"flags/ke.png", 24, [](QPainter &p, int) { countryFlag(p, "ke"); }},
        {"flags/kg.png", 24, [](QPainter &p, int) { countryFlag(p, "kg"); }},
        {"flags/kh.png", 24, [](QPainter &p, int) { countryFlag(p, "kh"); }},
        {"flags/kp.png", 24, [](QPainter &p, int) { countryFlag(p, "kp"); }},
        {"flags/kr.png", 24, [](QPainter &p, int) { countryFlag(p, "kr"); }},
        {"flags/kw.png", 24, [](QPainter &p, int) { countryFlag(p, "kw"); }},
        {"flags/kz.png", 24, [](QPainter &p, int) { countryFlag(p, "kz"); }},
        {"flags/lb.png", 24, [](QPainter &p, int) { countryFlag(p, "lb"); }},
        {"flags/li.png", 24, [](QPainter &p, int) { countryFlag(p, "li"); }},
        {"flags/lr.png", 24, [](QPainter &p, int) { countryFlag(p, "lr"); }},
        {"flags/lt.png", 24, [](QPainter &p, int) { countryFlag(p, "lt"); }},
        {"flags/lu.png", 24, [](QPainter &p, int) { countryFlag(p, "lu"); }},
        {"flags/lv.png", 24, [](QPainter &p, int) { countryFlag(p, "lv"); }},
        {"flags/ly.png", 24, [](QPainter &p, int) { countryFlag(p, "ly"); }},
        {"flags/ma.png", 24, [](QPainter &p, int) { countryFlag(p, "ma"); }},
        {"flags/md.png", 24, [](QPainter &p, int) { countryFlag(p, "md"); }},
        {"flags/mk.png", 24, [](QPainter &p, int) { countryFlag(p, "mk"); }},
        {"flags/mn.png", 24, [](QPainter &p, int) { countryFlag(p, "mn"); }},
        {"flags/mt.png", 24, [](QPainter &p, int) { countryFlag(p, "mt"); }},
        {"flags/mx.png", 24, [](QPainter &p, int) { countryFlag(p, "mx"); }},
        {"flags/ng.png", 24, [](QPainter &p, int) { countryFlag(p, "ng"); }},
        {"flags/ni.png", 24, [](QPainter &p, int) { countryFlag(p, "ni"); }},
        {"flags/nl.png", 24, [](QPainter &p, int) { countryFlag(p, "nl"); }},
        {"flags/no.png", 24, [](QPainter &p, int) { countryFlag(p, "no"); }},
        {"flags/np.png", 24, [](QPainter &p, int) { countryFlag(p, "np"); }},
        {"flags/nz.png", 24, [](QPainter &p, int) { countryFlag(p, "nz"); }},
        {"flags/pa.png", 24, [](QPainter &p, int) { countryFlag(p, "pa"); }},
        {"flags/pe.png", 24, [](QPainter &p, int) { countryFlag(p, "pe"); }},
        {"flags/pk.png", 24, [](QPainter &p, int) { countryFlag(p, "pk"); }},
        {"flags/ps.png", 24, [](QPainter &p, int) { countryFlag(p, "ps"); }},
        {"flags/pt.png", 24, [](QPainter &p, int) { countryFlag(p, "pt"); }},
        {"flags/pw.png", 24, [](QPainter &p, int) { countryFlag(p, "pw"); }},
        {"flags/py.png", 24, [](QPainter &p, int) { countryFlag(p, "py"); }},
        {"flags/ro.png", 24, [](QPainter &p, int) { countryFlag(p, "ro"); }},
        {"flags/sa.png", 24, [](QPainter &p, int) { countryFlag(p, "sa"); }},
        {"flags/sc.png", 24, [](QPainter &p, int) { countryFlag(p, "sc"); }},
        {"flags/sd.png", 24, [](QPainter &p, int) { countryFlag(p, "sd"); }},
        {"flags/se.png", 24, [](QPainter &p, int) { countryFlag(p, "se"); }},
        {"flags/sg.png", 24, [](QPainter &p, int) { countryFlag(p, "sg"); }},
        {"flags/si.png", 24, [](QPainter &p, int) { countryFlag(p, "si"); }},
        {"flags/sk.png", 24, [](QPainter &p, int) { countryFlag(p, "sk"); }},
        {"flags/sm.png", 24, [](QPainter &p, int) { countryFlag(p, "sm"); }},
        {"flags/sn.png", 24, [](QPainter &p, int) { countryFlag(p, "sn"); }},
        {"flags/sy.png", 24, [](QPainter &p, int) { countryFlag(p, "sy"); }},
        {"flags/td.png", 24, [](QPainter &p, int) { countryFlag(p, "td"); }},
        {"flags/th.png", 24, [](QPainter &p, int) { countryFlag(p, "th"); }},
        {"flags/tn.png", 24, [](QPainter &p, int) { countryFlag(p, "tn"); }},
        {"flags/tr.png", 24, [](QPainter &p, int) { countryFlag(p, "tr"); }},
        {"flags/tw.png", 24, [](QPainter &p, int) { countryFlag(p, "tw"); }},
        {"flags/tz.png", 24, [](QPainter &p, int) { countryFlag(p, "tz"); }},
        {"flags/us.png", 24, [](QPainter &p, int) { countryFlag(p, "us"); }},
        {"flags/uy.png", 24, [](QPainter &p, int) { countryFlag(p, "uy"); }},
        {"flags/uz.png", 24, [](QPainter &p, int) { countryFlag(p, "uz"); }},
        {"flags/va.png", 24, [](QPainter &p, int) { countryFlag(p, "va"); }},
        {"flags/ve.png", 24, [](QPainter &p, int) { countryFlag(p, "ve"); }},
        {"flags/vn.png", 24, [](QPainter &p, int) { countryFlag(p, "vn"); }},
        {"flags/za.png", 24, [](QPainter &p, int) { countryFlag(p, "za"); }},
        {"flags/zm.png", 24, [](QPainter &p, int) { countryFlag(p, "zm"); }},
        {"flags/zw.png", 24, [](QPainter &p, int) { countryFlag(p, "zw"); }},
    };
    return list;
}

}  // namespace

// Draws and saves the images one by one and adds each to the resource file once it is on disk.
// Returns 0 on success, 2 for a wrong number of arguments and 1 when a file or folder cannot be
// written, so a build step can stop on failure.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: drawimages <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // This only stores the path; the file is opened below, once its folder exists.
    QFile qrc(out.filePath("signerimages.qrc"));
    // mkpath comes first because it also creates the output folder itself, without which open()
    // would fail. Existing folders are no error, and an older resource file is emptied.
    if (!out.mkpath("images/flags") || !qrc.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write to %s\n", argv[1]);
        return 1;
    }
    QTextStream list(&qrc);
    list << "<RCC>\n  <qresource prefix=\"/images\">\n";
    for (const Image &image : images()) {
        QImage canvas(image.side, image.side, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels, so it must be cleared before drawing; whatever the
        // shapes do not cover stays see-through.
        canvas.fill(Qt::transparent);
        {
            // The painter lives in its own block so that it has finished with the canvas before
            // the image is saved.
            QPainter painter(&canvas);
            painter.setRenderHint(QPainter::Antialiasing);
            image.draw(painter, image.side);
        }
        // The same relative path serves for the file on disk and for the resource file, which lies
        // in the output folder. Together with the prefix a program finds the picture under
        // ":/images/images/" and the entry's name.
        const QString name = QString("images/") + image.name;
        // The format is named explicitly because QImage would otherwise choose it by the file
        // name's ending, and several entries end in .svg.
        if (!canvas.save(out.filePath(name), "PNG")) {
            std::fprintf(stderr, "cannot save %s\n", image.name);
            // Stops at the first failure; the resource file is then left without its closing tags.
            return 1;
        }
        list << "    <file>" << name << "</file>\n";
    }
    // QTextStream buffers its output. It is declared after qrc and so destroyed before it, which
    // writes the rest while the file is still open.
    list << "  </qresource>\n</RCC>\n";
    return 0;
}
