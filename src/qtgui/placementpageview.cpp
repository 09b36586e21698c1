/*
 * Shows one page image in a label and turns mouse, wheel and key input into zooming, scrolling and
 * a rubber-band selection. The image member holds the page at the current zoom level, while zoom
 * holds the level, the view centre and the selected area. A change of level or position updates
 * these first, then showWindow paints the visible part and placeRubberBand puts the band back over
 * the stored area. In the other direction, onRuberAreaChanged turns the band's geometry into that
 * area. Until showPageImage has loaded a page, zooming and moving do nothing.
 */
#include "placementpageview.h"

#include "qlabelextended.h"
#include "userfiles.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QRubberBand>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>

namespace {

// A larger page image is not loaded.
constexpr qint64 kMaxPageImageBytes = qint64(256) << 20;

// A page image of the renderer, read without waiting on what may have taken
// its place (a FIFO, a device or a folder loads as no image).
QImage pageImageFile(const QString &path)
{
    // A failed read and undecodable data both end in a null image, which is what the callers test
    // for.
    QByteArray bytes;
    QImage image;
    if (OVGuiUtils::readUserFile(path, bytes, kMaxPageImageBytes))
        image.loadFromData(bytes);
    return image;
}

PlacementViewModel::Size sizeOf(const QSize &s)
{
    return {s.width(), s.height()};
}

QRect toQRect(const PlacementViewModel::Rect &r)
{
    // A rectangle with negative width or height comes out with its corners swapped, so a band
    // never gets an inverted geometry.
    return QRect(r.x, r.y, r.width, r.height).normalized();
}

}  // namespace

PlacementPageView::PlacementPageView(QWidget *window, QLabelExtended *labelImage, LevelImageSource levelImage)
    : QObject(window), window(window), label(labelImage), levelImageSource(std::move(levelImage))
{
    // The window's pixmap is always the view's size; a smaller page sits
    // centred in it, as the cursor test of the label expects.
    label->setAlignment(Qt::AlignCenter);
    // Resizes of the label reach this object through the filter alone; resizeEvent below is a
    // separate path that loads the page again.
    label->installEventFilter(this);
    connect(label, &QLabelExtended::areaChanged, this, &PlacementPageView::onRuberAreaChanged);
}

PlacementViewModel::Size PlacementPageView::viewSize() const
{
    return {label->width(), label->height()};
}

bool PlacementPageView::eventFilter(QObject *watched, QEvent *event)
{
    // The label already has its new size when this event arrives, so showWindow can use it. The
    // event is passed on, and the label handles it as usual.
    if (watched == label && event->type() == QEvent::Resize && !image.isNull()) {
        showWindow();
        if (zoom.hasArea())
            placeRubberBand(windowOffset());
    }
    return QObject::eventFilter(watched, event);
}

QPoint PlacementPageView::windowOffset() const
{
    const PlacementViewModel::Point o = zoom.windowOffset(viewSize());
    return QPoint(o.x, o.y);
}

void PlacementPageView::showWindow()
{
    const QSize view = label->size();
    if (image.isNull() || view.isEmpty()) {
        label->clear();
        return;
    }
    // The premultiplied alpha format lets the label's background show around a page smaller than
    // the view.
    QImage shown(view, QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::transparent);
    {
        // The block ends the painter before the image is converted to a pixmap.
        QPainter painter(&shown);
        // The offset is the image point at the view's top left corner: with (100, 40) the image is
        // drawn at (-100, -40).
        painter.drawImage(-windowOffset(), image);
    }
    label->setPixmap(QPixmap::fromImage(shown));
}

// Writes to out on success only, so a caller can keep its current image when a level cannot be
// loaded.
bool PlacementPageView::loadLevelImage(int level, QImage &out) const
{
    // Negative levels have no file of their own: level -2 asks for the level 0 image, which is
    // then scaled down below.
    const QString path = levelImageSource ? levelImageSource(std::max(level, 0)) : QString();
    if (path.isEmpty())
        return false;
    QImage loaded = pageImageFile(path);
    if (loaded.isNull())
        return false;
    if (level < 0)
        loaded = loaded.scaledToHeight(PlacementViewModel::scaledHeight(loaded.height(), level),
                                       Qt::SmoothTransformation);
    out = loaded;
    return true;
}

bool PlacementPageView::showPageImage(const QString &path, double availableHeight)
{
    label->clear();
    resumeFromCorners = false;
    const QImage base = pageImageFile(path);
    if (base.isNull()) {
        // The null image also turns later zooms, moves and label resizes into no-ops.
        image = QImage();
        return false;
    }
    // The file is the page's level-0 image, whatever level the previous page
    // was fitted at.
    zoom.zoomLevel = 0;
    zoom.baseImageSize = sizeOf(base.size());

    // The level is first raised to fill the available height, then lowered until the scaled page
    // fits the window less its frame allowance. Only when that ends at 0 is a reduced, negative
    // level considered.
    int level = PlacementViewModel::zoomInLevel(0, availableHeight, base.height());
    const int maxHeight = window->height() - PlacementViewModel::frameAllowanceHeight;
    while (level > 0 && PlacementViewModel::scaledHeight(base.height(), level) > maxHeight)
        --level;
    if (level == 0)
        level = PlacementViewModel::zoomOutLevel(0, maxHeight, base.height());

    QImage fitted = base;
    if (level < 0) {
        fitted = base.scaledToHeight(PlacementViewModel::scaledHeight(base.height(), level), Qt::SmoothTransformation);
    } else if (level > 0 && !loadLevelImage(level, fitted)) {
        // Without an image for the enlarged level the page is shown unscaled, and the level must
        // go back to 0 to match it.
        level = 0;
        fitted = base;
    }
    image = fitted;
    // fitLevel is remembered because move() refuses to scroll at that level.
    zoom.zoomLevel = zoom.fitLevel = level;
    zoom.imageRect = sizeOf(image.size());
    zoom.viewCentreX = zoom.viewCentreY = 0;

    const QSize size = image.size();
    if (size.width() > size.height())
        window->setMinimumWidth(size.width() + PlacementViewModel::frameAllowanceWidth);
    label->pageSize = size;
    label->setMinimumSize(size);
    window->setBaseSize(size.width() + PlacementViewModel::frameAllowanceWidth,
                        size.height() + PlacementViewModel::frameAllowanceHeight);
    showWindow();
    // A selected area outlives the change of page; the band is placed anew for the new size.
    if (zoom.hasArea())
        placeRubberBand(windowOffset());
    return true;
}

void PlacementPageView::placeRubberBand(QPoint offset)
{
    label->rubberBand->setGeometry(toQRect(zoom.rectFromArea({offset.x(), offset.y()})));
}

void PlacementPageView::clearArea()
{
    // The selection lives in three places: the band, the label's drag corners and the stored area.
    // If the last were kept, the next zoom or resize would place the band again.
    label->rubberBand->hide();
    label->resetArea();
    zoom.clearArea();
}

bool PlacementPageView::isAreaShown() const
{
    // isHidden reports the band's own state, so the answer holds even while the window itself is
    // not on screen.
    return !label->rubberBand->isHidden();
}

void PlacementPageView::setAreaShown(bool shown)
{
    label->rubberBand->setVisible(shown);
}

void PlacementPageView::onRuberAreaChanged()
{
    const QRect band = label->rubberBand->geometry();
    // Directly connected slots run before the new area is stored in zoom.
    emit selectionChanged(band.width() > 0);
    zoom.setAreaFromRect({band.x(), band.y(), band.width(), band.height()}, viewSize());
}

// The cursor is in label coordinates; a null one zooms without a fixed point. The image is loaded
// before any state changes, so after a failure image and zoom still agree on the old level.
void PlacementPageView::zoomTo(int level, const QPoint *cursor)
{
    if (level == zoom.zoomLevel || image.isNull())
        return;
    QImage next;
    if (!loadLevelImage(level, next))
        return;
    image = next;
    const PlacementViewModel::Size size = sizeOf(image.size());
    if (cursor)
        zoom.applyZoomTowards(level, size, viewSize(), {cursor->x(), cursor->y()});
    else
        zoom.applyZoom(level, size, viewSize());
    label->pageSize = image.size();
    showWindow();
    if (zoom.hasArea())
        placeRubberBand(windowOffset());
}

void PlacementPageView::zoomBy(int delta)
{
    zoomTo(zoom.steppedLevel(delta), nullptr);
}

// The vector moves the window over the page, so a positive x reveals more of the right side.
void PlacementPageView::move(QPoint moveVector, bool moveRubberToEdge, QPoint currentCursorPosition)
{
    if (zoom.zoomLevel == zoom.fitLevel || image.isNull())
        return;
    const PlacementViewModel::WindowMove m =
        zoom.moveWindow({moveVector.x(), moveVector.y()}, sizeOf(image.size()), viewSize());
    showWindow();
    if (!zoom.hasArea() || !m.moved())
        return;
    // The distance moveWindow reports is used, which need not be the one asked for.
    const QPoint d(m.newTopLeft.x - m.oldTopLeft.x, m.newTopLeft.y - m.oldTopLeft.y);
    QRubberBand *band = label->rubberBand;
    const QRect g = band->geometry();
    if (moveRubberToEdge) {
        const PlacementViewModel::Rect r = PlacementViewModel::widenedByMove(
            {g.x(), g.y(), g.width(), g.height()}, {d.x(), d.y()}, currentCursorPosition.y() < 0);
        const QRect wide = toQRect(r);
        band->setGeometry(wide);
        // The corners are kept for the next drag step. right() is left + width - 1, so left 20 and
        // width 100 give 119, and a QRect built from the two corners has the same size again.
        label->startX = wide.left();
        label->startY = wide.top();
        label->endX = wide.right();
        label->endY = wide.bottom();
        resumeFromCorners = true;
    } else {
        // The band goes against the window to stay on the same part of the page: when the window
        // moves 10 right, a band at x 50 goes to 40.
        band->move(g.x() - d.x(), g.y() - d.y());
    }
    // Must follow the move of both window and band, since the area is computed from the two
    // together.
    onRuberAreaChanged();
}

QPoint PlacementPageView::viewPosition(const QMouseEvent *event) const
{
    // Going through global coordinates makes the result independent of the widget that received
    // the event.
    return label->mapFromGlobal(event->globalPos());
}

void PlacementPageView::wheelEvent(QWheelEvent *event)
{
    const QPoint cursor = label->mapFromGlobal(event->globalPosition().toPoint());
    if (!label->rect().contains(cursor))
        return;
    zoomTo(zoom.steppedLevel(event->angleDelta().y()), &cursor);
}

void PlacementPageView::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = viewPosition(event);
    if (label->rect().contains(pos) && (event->button() == Qt::LeftButton || event->button() == Qt::RightButton))
        lastMousePos = pos;
}

void PlacementPageView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = viewPosition(event);
    // The comparison is exact, so with both buttons held neither branch runs.
    if (event->buttons() == Qt::LeftButton) {
        const QPoint d = pos - lastMousePos;
        lastMousePos = pos;
        const PlacementViewModel::Size view = viewSize();
        const int dirX = PlacementViewModel::edgeDirection(pos.x(), view.width);
        const int dirY = PlacementViewModel::edgeDirection(pos.y(), view.height);
        // Only movement towards the edge counts: for direction 1 a step of 5 stays 5, and a step
        // of -3 becomes 0.
        const int dx = dirX > 0 ? std::max(d.x(), 0) : (dirX < 0 ? std::min(d.x(), 0) : 0);
        const int dy = dirY > 0 ? std::max(d.y(), 0) : (dirY < 0 ? std::min(d.y(), 0) : 0);
        if (dirX != 0 || dirY != 0) {
            // Only a selection drag scrolls and widens the selection.
            if (label->pressed)
                move(QPoint(dx, dy), true, pos);
            return;
        }
        if (label->hasPixmap() && label->pressed) {
            // The first step after an edge scroll restores the widened band from the saved
            // corners; the following steps take the cursor as the end corner again.
            if (resumeFromCorners) {
                label->rubberBand->setGeometry(
                    QRect(QPoint(label->startX, label->startY), QPoint(label->endX, label->endY)).normalized());
                resumeFromCorners = false;
            } else {
                label->rubberBand->setGeometry(QRect(QPoint(label->startX, label->startY), pos).normalized());
                label->endX = pos.x();
                label->endY = pos.y();
            }
        }
        onRuberAreaChanged();
    } else if (event->buttons() == Qt::RightButton && label->rect().contains(pos)) {
        // Last minus current makes the page follow the cursor: from x 100 to 110 the window moves
        // 10 left and the page appears 10 further right.
        move(lastMousePos - pos);
        lastMousePos = pos;
    }
}

// True tells the caller that the key was taken, also when move() had nothing to scroll.
bool PlacementPageView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        move(QPoint(-10, 0));
        return true;
    case Qt::Key_Up:
        move(QPoint(0, -10));
        return true;
    case Qt::Key_Right:
        move(QPoint(10, 0));
        return true;
    case Qt::Key_Down:
        move(QPoint(0, 10));
        return true;
    default:
        return false;
    }
}

// Starts again from the level 0 image and fits it to the new height, so the user's zoom and scroll
// position are given up while the selected area stays.
void PlacementPageView::resizeEvent(QResizeEvent *event)
{
    zoom.zoomLevel = 0;
    const QString path = levelImageSource ? levelImageSource(0) : QString();
    if (!path.isEmpty())
        showPageImage(path, event->size().height() - PlacementViewModel::frameAllowanceHeight);
}
