// The placement window's page view: fits and zooms the page image, moves the
// visible window over a zoomed page and keeps the selection rectangle over the
// same spot of the page. The window owns the QLabelExtended (`labelImage`)
// and forwards its event handlers here; the label passes its mouse events to
// the window, so positions are in the label's coordinates. The view sets the
// label's alignment, watches its resizes and connects its areaChanged; the
// window enables OK (and apply-for-all) from selectionChanged.
#pragma once

#include "placementviewmodel.h"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>

class QEvent;
class QKeyEvent;
class QLabelExtended;
class QMouseEvent;
class QResizeEvent;
class QWheelEvent;
class QWidget;

class PlacementPageView : public QObject {
    Q_OBJECT
public:
    // Path of the current page's image at a level >= 0, rendered first when
    // missing; empty when there is none.
    using LevelImageSource = std::function<QString(int level)>;

    // `window` is the placement window (its height bounds the fit; its
    // minimum width and base size follow the page); `labelImage` its page view.
    PlacementPageView(QWidget *window, QLabelExtended *labelImage, LevelImageSource levelImage);

    PlacementViewModel &model() { return zoom; }
    const PlacementViewModel &model() const { return zoom; }

    // Shows the page's level-0 image file fitted into `availableHeight` (and
    // the window's height less the frame allowance); false when the file
    // cannot be loaded.
    bool showPageImage(const QString &path, double availableHeight);
    // Zoom buttons: +120 in, -120 out.
    void zoomBy(int delta);
    void zoomIn() { zoomBy(PlacementViewModel::wheelStep); }
    void zoomOut() { zoomBy(-PlacementViewModel::wheelStep); }
    // Moves the visible window over a zoomed page; with moveRubberToEdge the
    // selection grows by the scrolled amount (a drag beyond the view's edge).
    void move(QPoint moveVector, bool moveRubberToEdge = false, QPoint currentCursorPosition = QPoint(0, 0));
    // Puts the rectangle where the area values say for a window offset
    // (page image point = view point + offset).
    void placeRubberBand(QPoint offset);
    // Hides the rectangle and forgets the area (a placed or skipped document).
    void clearArea();
    // Whether the selection rectangle is visible.
    bool isAreaShown() const;
    void setAreaShown(bool shown);

    // Handlers the window forwards.
    void wheelEvent(QWheelEvent *event);
    void mousePressEvent(QMouseEvent *event);
    void mouseMoveEvent(QMouseEvent *event);
    // True when the key moved the window; otherwise the window's default
    // handling follows (Escape reaches reject).
    bool keyPressEvent(QKeyEvent *event);
    // After the window's default handling: the current page at level 0,
    // fitted to the new height.
    void resizeEvent(QResizeEvent *event);

    // The image shown at the current level (for tests and the window).
    const QImage &levelImage() const { return image; }

public slots:
    // The rectangle on the screen becomes the area values; connected to the
    // label's areaChanged by the constructor.
    void onRuberAreaChanged();

signals:
    // A selection of positive width exists (OK may be pressed) or not.
    void selectionChanged(bool hasSelection);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool loadLevelImage(int level, QImage &out) const;
    PlacementViewModel::Size viewSize() const;
    QPoint windowOffset() const;
    QPoint viewPosition(const QMouseEvent *event) const;
    void showWindow();
    void zoomTo(int level, const QPoint *cursor);

    QWidget *window;
    QLabelExtended *label;
    LevelImageSource levelImageSource;
    PlacementViewModel zoom;
    QImage image;
    QPoint lastMousePos;
    bool resumeFromCorners = false;
};
