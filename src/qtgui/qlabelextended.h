// The label showing a rendered PDF page while a visible signature is placed:
// a left-button drag draws a rubber band; on release the rectangle is kept in
// page orientation (y upward from the bottom edge) and announced. Every mouse
// event is passed on to the label's grandparent (the placement window).
#pragma once

#include <QLabel>
#include <QSize>

class QRubberBand;

class QLabelExtended : public QLabel {
    Q_OBJECT
public:
    explicit QLabelExtended(QWidget *parent);
    ~QLabelExtended() override;

    // Whether a page image is shown.
    bool hasPixmap() const;
    // Sets the four corner values to 0 (after a signature was placed).
    void resetArea();
    // The global cursor position, mapped into the label, lies inside the
    // label's rectangle (edges included).
    bool isCursorOver() const;
    // Whether a point (label pixels, y downward) lies over the page image of
    // size pageSize as the label aligns it.
    bool isOverPage(const QPoint &pos) const;

    // During a drag: start and current end point in label pixels, y downward.
    // After a left release over a shown page: startX = left, startY = bottom,
    // endX = right, endY = top, bottom and top measured from the label's
    // bottom edge.
    int startX = 0;
    int startY = 0;
    int endX = 0;
    int endY = 0;
    QRubberBand *rubberBand = nullptr;
    bool pressed = false;
    // Size of the page image shown; invalid until the window sets it.
    QSize pageSize;

signals:
    void areaChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void setBandPalette();
    void passToGrandparent(QEvent *event);
};
