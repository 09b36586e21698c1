/*
 * Turns page, view and cursor sizes into zoom levels, window offsets and selection coordinates.
 * The zoom calls set zoomLevel first and then go through centreWindow, which stores imageRect and
 * the view centre; moveWindow updates the same two fields. windowOffset, setAreaFromRect and
 * rectFromArea read that state, so they give matching results only after imageRect has been set
 * for the current level. Pixel positions are derived from the stored fractions, and truncWhole
 * keeps that way back from losing a pixel.
 */
#include "placementviewmodel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// trunc() for values that are whole numbers up to the rounding of the double
// operations that led to them (2 * (p - w/2) / w turned back into p).
int truncWhole(double v)
{
    // A result such as 2.9999999996 has to give 3, where plain truncation would give 2 and shift
    // the window or selection by a pixel.
    const double nearest = std::round(v);
    if (std::fabs(v - nearest) < 1e-7)
        return static_cast<int>(nearest);
    return static_cast<int>(std::trunc(v));
}

// The window's top-left along one axis of an image of `extent` in a view of
// `view` for a window target (centre) `target`: within the image, or centred
// when the image is not larger than the view.
int windowStart(int target, int extent, int view)
{
    // An image of 300 in a view of 400 starts at -50, so view point 50 shows image column 0.
    if (extent <= view)
        return -((view - extent) / 2);
    const int low = view / 2;
    const int high = extent - view / 2;
    target = std::clamp(target, low, std::max(low, high));
    int start = std::max(0, target - view / 2);
    // With an odd view the halves round down: extent 500, view 401 and target 300 give start 100,
    // one pixel too far, and this brings it back to 99.
    if (start + view > extent)
        start = extent - view;
    return start;
}

// One axis of a window move: the old top-left from the centre and the new one
// after `step`, both within [0, extent - view]; an image not larger than the
// view stays centred.
void moveAxis(double centre, int extent, int view, int step, int &oldStart, int &newStart)
{
    if (extent <= view) {
        oldStart = newStart = -((view - extent) / 2);
        return;
    }
    const int high = extent - view;
    // Inverts setViewCentre, including its integer half. With extent 1000, view 400 and centre 0.2
    // the old start is 600 - 200 = 400; a step of 500 then stops at 600.
    oldStart = truncWhole(extent * centre * 0.5 + extent / 2) - view / 2;
    oldStart = std::max(0, std::min(oldStart, high));
    newStart = std::max(0, std::min(oldStart + step, high));
}

}  // namespace

double PlacementViewModel::scale(int level)
{
    return std::pow(1.25, level);
}

int PlacementViewModel::renderDpi(int level)
{
    return static_cast<int>(std::trunc(50.0 * scale(level)));
}

int PlacementViewModel::scaledHeight(int height, int level)
{
    return static_cast<int>(std::trunc(height * scale(level)));
}

int PlacementViewModel::zoomInLevel(int level, double available, int imageHeight)
{
    // The finite check is needed for the loop to end: an infinite ratio would stay >= every scale.
    // The negated comparison also turns NaN away.
    if (imageHeight <= 0 || !std::isfinite(available) || !(available > imageHeight))
        return level;
    // The ratio is to the level-0 height: 1000 / 600 = 1.67 passes 1.25 and 1.5625 but not 1.95,
    // so level 0 becomes 2.
    const double r = available / imageHeight;
    while (r >= scale(level + 1))
        ++level;
    return level;
}

int PlacementViewModel::zoomOutLevel(int level, int maxHeight, int imageHeight)
{
    if (imageHeight <= 0 || imageHeight <= maxHeight)
        return level;
    // For maxHeight 500 and a height of 842 the ratio is 0.594; 1, 0.8 and 0.64 are above it and
    // 0.512 is not, so level 0 becomes -3.
    const double r = static_cast<double>(maxHeight) / imageHeight;
    while (scale(level) > r && level > lowestLevel)
        --level;
    return level;
}

void PlacementViewModel::clearArea()
{
    areaX = areaY = areaWidth = areaHeight = 0;
}

PlacementViewModel::Point PlacementViewModel::windowOffset(Size view) const
{
    const int w = imageRect.width;
    const int h = imageRect.height;
    Point o;
    // The negated form of the y formula; truncation towards zero is symmetric, so both axes round
    // alike. View 400, image 1000 and centre 0.2 give -200 + 600 = 400.
    o.x = static_cast<int>(std::trunc(-0.5 * view.width)) - truncWhole(-0.5 * (viewCentreX + 1) * w);
    o.y = truncWhole((viewCentreY + 1) * 0.5 * h) - static_cast<int>(std::trunc(0.5 * view.height));
    return o;
}

void PlacementViewModel::setAreaFromRect(const Rect &rect, Size view)
{
    const double w = imageRect.width;
    const double h = imageRect.height;
    // Without an image there is nothing to relate the rectangle to; the previous area stays.
    if (w <= 0 || h <= 0)
        return;
    const Point o = windowOffset(view);
    const double s = scale(zoomLevel);
    const int x = rect.x + o.x;
    const int y = rect.y + o.y;
    // With offset 400 a rectangle at 100 lies at 500 of 1000, so areaX is 0. At level 1 a width of
    // 125 is stored as 100.
    areaX = (x - w * 0.5) * 2 / w;
    areaY = (y - h * 0.5) * 2 / h;
    areaWidth = rect.width / s;
    areaHeight = rect.height / s;
}

PlacementViewModel::Rect PlacementViewModel::rectFromArea(Point offset) const
{
    const double s = scale(zoomLevel);
    Rect r;
    r.x = truncWhole((areaX + 1) * 0.5 * imageRect.width - offset.x);
    r.y = truncWhole((areaY + 1) * 0.5 * imageRect.height - offset.y);
    r.width = truncWhole(s * areaWidth);
    r.height = truncWhole(s * areaHeight);
    return r;
}

void PlacementViewModel::setViewCentre(Point p, Size r)
{
    if (r.width <= 0 || r.height <= 0) {
        viewCentreX = viewCentreY = 0;
        return;
    }
    viewCentreX = 2.0 * (p.x - r.width / 2) / r.width;
    viewCentreY = 2.0 * (p.y - r.height / 2) / r.height;
}

int PlacementViewModel::steppedLevel(int delta) const
{
    // Integer division drops part of a notch: 60 changes nothing, 240 is two levels.
    return std::max(zoomLevel + delta / wheelStep, fitLevel);
}

void PlacementViewModel::centreWindow(Size image, Size view, double cx, double cy)
{
    // Stored before the early return, because the offset and selection calculations need it at
    // fitLevel too.
    imageRect = image;
    if (zoomLevel == fitLevel) {
        viewCentreX = viewCentreY = 0;
        return;
    }
    // The centre is scaled by half the movable range, so 1 reaches the far edge: image 1000 and
    // view 400 give 500 + 300 = 800. Anything beyond is clamped by windowStart.
    const int tx = image.width / 2 + static_cast<int>(std::trunc(((image.width - view.width) / 2) * cx));
    const int ty = image.height / 2 + static_cast<int>(std::trunc(((image.height - view.height) / 2) * cy));
    const Point t{windowStart(tx, image.width, view.width), windowStart(ty, image.height, view.height)};
    setViewCentre(Point{t.x + view.width / 2, t.y + view.height / 2}, image);
}

void PlacementViewModel::applyZoom(int level, Size image, Size view)
{
    zoomLevel = level;
    centreWindow(image, view, viewCentreX, viewCentreY);
}

void PlacementViewModel::applyZoomTowards(int level, Size image, Size view, Point cursor)
{
    zoomLevel = level;
    double cx = viewCentreX;
    double cy = viewCentreY;
    if (level != fitLevel && view.width > 0 && view.height > 0) {
        // A cursor at 300 in a view of 400 adds 0.5, one in the middle adds nothing. The sum may
        // exceed 1; centreWindow limits the result.
        cx += 2.0 * (cursor.x - view.width / 2) / view.width;
        cy += 2.0 * (cursor.y - view.height / 2) / view.height;
    }
    centreWindow(image, view, cx, cy);
}

PlacementViewModel::WindowMove PlacementViewModel::moveWindow(Point vector, Size image, Size view)
{
    WindowMove m;
    if (zoomLevel == fitLevel || image.width <= 0 || image.height <= 0)
        return m;
    imageRect = image;
    // Both corners are clamped, so a push against the page edge gives equal corners and moved() is
    // false. The old centre must be read here before setViewCentre replaces it.
    moveAxis(viewCentreX, image.width, view.width, vector.x, m.oldTopLeft.x, m.newTopLeft.x);
    moveAxis(viewCentreY, image.height, view.height, vector.y, m.oldTopLeft.y, m.newTopLeft.y);
    setViewCentre(Point{m.newTopLeft.x + view.width / 2, m.newTopLeft.y + view.height / 2}, image);
    return m;
}

PlacementViewModel::Rect PlacementViewModel::widenedByMove(const Rect &g, Point d, bool cursorAboveTop)
{
    Rect r;
    // Moving the window right shifts the page left, so the left edge follows while the right edge
    // stays: x 250, width 150 and d.x 20 give 230 and 170, still ending at 400.
    r.x = d.x > 0 ? g.x - d.x : (d.x < 0 ? 0 : g.x);
    r.width = std::abs(d.x) + g.width;
    r.y = d.y > 0 ? g.y - d.y : (d.y < 0 && cursorAboveTop ? 0 : g.y);
    r.height = std::abs(d.y) + g.height;
    return r;
}

int PlacementViewModel::edgeDirection(int pos, int extent)
{
    if (pos >= extent)
        return 1;
    if (pos < 0)
        return -1;
    return 0;
}

PlacementViewModel::PageFractions PlacementViewModel::pageFractions() const
{
    PageFractions f;
    f.x = (areaX + 1) * 0.5;
    if (baseImageSize.width > 0)
        f.width = areaWidth / baseImageSize.width;
    // A left edge at 0.8 with width 0.3 is cut to 0.2.
    if (f.x + f.width > 1)
        f.width = 1 - f.x;
    if (baseImageSize.height > 0)
        f.height = areaHeight / baseImageSize.height;
    // areaY counts from the top and the result from the bottom, so the height must be known first:
    // top 0.25 and height 0.1 give 0.65.
    f.y = 1 - (areaY + 1) * 0.5 - f.height;
    return f;
}
