/*
 * Turns a left-button drag over the page image into a rectangle measured from the label's bottom
 * edge. A press fixes the start corner and shows the band; a release computes the final corners
 * and then emits areaChanged. A move changes only the cursor here. The three mouse handlers end by
 * giving the event to the grandparent, which therefore finds the label's fields already updated.
 */
#include "qlabelextended.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRubberBand>

#include <algorithm>

namespace {

const QColor kBandColour(100, 149, 237);

// Whether `pos` lies over a page of `page` pixels inside a label of `label`
// pixels along one axis, the page placed by the label's alignment when it is
// the smaller one.
bool overAxis(int pos, int page, int label, Qt::Alignment align, Qt::Alignment before, Qt::Alignment after)
{
    if (page >= label)
        return pos >= 0 && pos < label;
    // With neither flag the page is centred: a page of 300 in a label of 500 starts at 100, with
    // `before` at 0 and with `after` at 200.
    int start = (label - page) / 2;
    if (align & before)
        start = 0;
    else if (align & after)
        start = label - page;
    return pos >= start && pos <= start + page;
}

QCursor makeMoveCursor()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, 32, 32), QImage(":/images/images/move.svg"));
    }
    return QCursor(pixmap, 16, 16);
}

}  // namespace

QLabelExtended::QLabelExtended(QWidget *parent) : QLabel(parent)
{
    rubberBand = new QRubberBand(QRubberBand::Rectangle, this);
    setBandPalette();
}

QLabelExtended::~QLabelExtended()
{
    // Deleting a child also takes it off the label's child list, so QWidget's destructor does not
    // delete it a second time.
    delete rubberBand;
}

bool QLabelExtended::hasPixmap() const
{
    return !pixmap(Qt::ReturnByValue).isNull();
}

void QLabelExtended::resetArea()
{
    startX = startY = endX = endY = 0;
}

bool QLabelExtended::isCursorOver() const
{
    return rect().contains(mapFromGlobal(QCursor::pos()));
}

bool QLabelExtended::isOverPage(const QPoint &pos) const
{
    if (width() <= pageSize.width() && height() <= pageSize.height())
        return rect().contains(pos);
    // An unset pageSize is -1 by -1, which leaves an empty range on both axes, so no point counts
    // as over the page.
    const Qt::Alignment align = alignment();
    return overAxis(pos.x(), pageSize.width(), width(), align, Qt::AlignLeft, Qt::AlignRight) &&
           overAxis(pos.y(), pageSize.height(), height(), align, Qt::AlignTop, Qt::AlignBottom);
}

void QLabelExtended::setBandPalette()
{
    QPalette palette = rubberBand->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setBrush(group, QPalette::Highlight, QBrush(kBandColour));
    rubberBand->setPalette(palette);
}

void QLabelExtended::passToGrandparent(QEvent *event)
{
    QWidget *parent = parentWidget();
    // Held as a QObject because event() is public there but protected in QWidget. The direct call
    // leaves mouse positions in the label's pixels.
    QObject *grandparent = parent ? parent->parentWidget() : nullptr;
    if (grandparent)
        grandparent->event(event);
    // Handled here: no second delivery through the parents.
    event->accept();
}

void QLabelExtended::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        pressed = true;
        if (hasPixmap()) {
            const QPoint pos = event->pos();
            startX = pos.x();
            startY = pos.y();
            if (event->buttons() & Qt::RightButton) {
                // Resize from the corner nearest the pointer: anchor the far one.
                const QRect band = rubberBand->geometry();
                // With a band from x 100 to 199 the centre is 149, so a press at 120 anchors x at
                // 199 and the left side follows the pointer.
                const QPoint centre = band.center();
                startX = pos.x() < centre.x() ? band.right() : band.left();
                startY = pos.y() < centre.y() ? band.bottom() : band.top();
            }
            rubberBand->setGeometry(QRect(QPoint(startX, startY), pos).normalized());
            setBandPalette();
            rubberBand->show();
        }
    }
    passToGrandparent(event);
}

void QLabelExtended::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        pressed = false;
        if (hasPixmap()) {
            const QRect frame = frameRect();
            // Qt keeps sending events to the label while the button is held, even from outside it,
            // so the end point is limited to the frame.
            endX = std::clamp(event->pos().x(), 0, frame.width());
            endY = std::clamp(event->pos().y(), 0, frame.height());
            const int h = height();
            const int left = std::min(startX, endX);
            const int right = std::max(startX, endX);
            // In a label 800 high, a drag from (50, 100) to (200, 300) gives left 50, right 200,
            // bottom 500 and top 700.
            const int bottom = h - std::max(startY, endY);
            const int top = h - std::min(startY, endY);
            startX = left;
            startY = bottom;
            endX = right;
            endY = top;
        }
        // Sent without a pixmap too; the four corner values then keep what they held before.
        emit areaChanged();
    }
    passToGrandparent(event);
}

void QLabelExtended::mouseMoveEvent(QMouseEvent *event)
{
    if (isOverPage(event->pos())) {
        if (event->buttons() == Qt::RightButton) {
            // Built on first use, because a QPixmap needs the running GUI application, and then
            // shared by later moves.
            static const QCursor *moveCursor = nullptr;
            if (!moveCursor)
                moveCursor = new QCursor(makeMoveCursor());
            setCursor(*moveCursor);
        } else {
            setCursor(Qt::CrossCursor);
        }
    }
    passToGrandparent(event);
}
