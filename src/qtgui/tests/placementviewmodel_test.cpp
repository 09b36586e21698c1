// Fit, zoom, window and selection arithmetic of the placement view.

#include <gtest/gtest.h>

#include <cmath>

#include "src/qtgui/placementviewmodel.h"

namespace {

using M = PlacementViewModel;

TEST(PlacementViewModel, LevelsAndResolutions)
{
    struct Row {
        int level;
        int dpi;
    } rows[] = {{0, 50}, {1, 62}, {2, 78}, {3, 97}, {4, 122}, {-1, 40}, {-2, 32}};
    for (const Row &r : rows)
        EXPECT_EQ(M::renderDpi(r.level), r.dpi) << r.level;
    EXPECT_EQ(M::scaledHeight(585, -1), 468);
    EXPECT_EQ(M::scaledHeight(585, -3), 299);  // 585 * 0.512 = 299.52
}

TEST(PlacementViewModel, FitLevelsForAvailableHeight)
{
    // Zooming in by whole levels while the page stays below the available height.
    struct In {
        double available;
        int height;
        int level;
    } ins[] = {
        {140, 100, 1},     // 1.25 <= 1.4 < 1.5625
        {125, 100, 1},     // exactly one step
        {124.9, 100, 0},   // just short of it
        {100, 100, 0},     // not higher: unchanged
        {80, 100, 0},      // lower: unchanged
        {200, 100, 3},     // 1.953 <= 2 < 2.441
        {140, 0, 0},       // no image
        {HUGE_VAL, 100, 0},  // no end
    };
    for (const In &r : ins)
        EXPECT_EQ(M::zoomInLevel(0, r.available, r.height), r.level) << r.available << "/" << r.height;
    EXPECT_EQ(M::zoomInLevel(2, 140, 100), 2);  // starts from the given level

    // Zooming out of a page taller than the window, at most to level -6.
    struct Out {
        int maxHeight;
        int height;
        int level;
    } outs[] = {
        {640, 585, 0},      // fits
        {640, 700, -1},     // 0.8 * 700 = 560
        {500, 1000, -4},    // 0.512 > 0.5, 0.4096 fits
        {10, 1000, -6},     // still taller at the lowest level
        {0, 1000, -6},
    };
    for (const Out &r : outs)
        EXPECT_EQ(M::zoomOutLevel(0, r.maxHeight, r.height), r.level) << r.maxHeight << "/" << r.height;
}

TEST(PlacementViewModel, SteppedLevelNeverBelowFit)
{
    M m;
    m.fitLevel = -2;
    m.zoomLevel = -2;
    EXPECT_EQ(m.steppedLevel(-120), -2);
    EXPECT_EQ(m.steppedLevel(-240), -2);
    EXPECT_EQ(m.steppedLevel(120), -1);
    EXPECT_EQ(m.steppedLevel(360), 1);
    EXPECT_EQ(m.steppedLevel(119), -2);  // less than a notch
    m.zoomLevel = 5;
    EXPECT_EQ(m.steppedLevel(120), 6);  // no upper limit
}

// A page image smaller than the view lies centred in it; the selection maps
// to the image and back without drift.
TEST(PlacementViewModel, AreaAndRectangleRoundTrip)
{
    struct Row {
        M::Size image;
        M::Size view;
    } rows[] = {{{413, 585}, {500, 600}}, {{301, 401}, {400, 400}}, {{300, 400}, {401, 401}}};
    for (const Row &r : rows) {
        M m;
        m.imageRect = r.image;
        const M::Point o = m.windowOffset(r.view);
        EXPECT_EQ(o.x, r.image.width / 2 - r.view.width / 2);
        EXPECT_EQ(o.y, r.image.height / 2 - r.view.height / 2);
        const M::Rect drawn{120, 150, 80, 40};
        m.setAreaFromRect(drawn, r.view);
        EXPECT_DOUBLE_EQ(m.areaX, 2.0 * (drawn.x + o.x) / r.image.width - 1);
        EXPECT_DOUBLE_EQ(m.areaWidth, 80);
        const M::Rect back = m.rectFromArea(o);
        EXPECT_EQ(back.x, drawn.x);
        EXPECT_EQ(back.y, drawn.y);
        EXPECT_EQ(back.width, drawn.width);
        EXPECT_EQ(back.height, drawn.height);
    }
}

// A rectangle drawn at level 2 keeps its page position at level 0: its size
// on the screen shrinks by 1.25^2 and the stored size does not change.
TEST(PlacementViewModel, SelectionKeepsPagePositionAcrossZoom)
{
    const M::Size view{500, 600};
    const M::Size level0{413, 585};
    const M::Size level2{645, 914};
    M m;
    m.baseImageSize = level0;
    m.imageRect = level0;
    m.applyZoom(2, level2, view);
    const M::Point o2 = m.windowOffset(view);
    m.setAreaFromRect({200, 250, 125, 50}, view);
    EXPECT_DOUBLE_EQ(m.areaWidth, 80);
    EXPECT_DOUBLE_EQ(m.areaHeight, 32);
    const double pageX = (200.0 + o2.x) / level2.width;
    const double pageY = (250.0 + o2.y) / level2.height;

    m.applyZoom(0, level0, view);
    EXPECT_EQ(m.zoomLevel, 0);
    const M::Point o0 = m.windowOffset(view);
    const M::Rect r = m.rectFromArea(o0);
    EXPECT_EQ(r.width, 80);
    EXPECT_EQ(r.height, 32);
    EXPECT_DOUBLE_EQ(m.areaWidth, 80);
    EXPECT_NEAR((r.x + o0.x) / double(level0.width), pageX, 1.0 / level0.width);
    EXPECT_NEAR((r.y + o0.y) / double(level0.height), pageY, 1.0 / level0.height);
}

// At the fit level the window does not move; above it each step moves by the
// vector until the image's edge; an axis where the image is narrower than
// the view stays centred.
TEST(PlacementViewModel, WindowMoves)
{
    const M::Size view{400, 300};
    M m;
    m.fitLevel = 0;
    m.zoomLevel = 0;
    m.imageRect = {413, 585};
    EXPECT_FALSE(m.moveWindow({10, 0}, {413, 585}, view).moved());

    m.applyZoom(1, {516, 731}, view);
    const M::Point start = m.windowOffset(view);
    EXPECT_EQ(start.x, 516 / 2 - 200);
    M::WindowMove step = m.moveWindow({10, 0}, {516, 731}, view);
    EXPECT_EQ(step.newTopLeft.x - step.oldTopLeft.x, 10);
    EXPECT_EQ(step.oldTopLeft.x, start.x);
    EXPECT_EQ(m.windowOffset(view).x, start.x + 10);
    for (int i = 0; i < 20; ++i)
        step = m.moveWindow({10, 0}, {516, 731}, view);
    EXPECT_EQ(step.newTopLeft.x, 516 - 400);
    EXPECT_FALSE(step.moved());
    EXPECT_EQ(m.windowOffset(view).x, 116);
    step = m.moveWindow({0, -1000}, {516, 731}, view);
    EXPECT_EQ(step.newTopLeft.y, 0);
    EXPECT_EQ(m.windowOffset(view).y, 0);

    // Wider view than the image: the x axis keeps the image centred.
    const M::Size wide{600, 300};
    m.applyZoom(2, {516, 731}, wide);
    step = m.moveWindow({10, 10}, {516, 731}, wide);
    EXPECT_EQ(step.newTopLeft.x, -42);
    EXPECT_EQ(step.newTopLeft.x, step.oldTopLeft.x);
    EXPECT_EQ(step.newTopLeft.y - step.oldTopLeft.y, 10);
    EXPECT_EQ(m.windowOffset(wide).x, -42);
}

TEST(PlacementViewModel, ZoomTowardsCursorAndBackToFit)
{
    const M::Size view{400, 400};
    M m;
    m.imageRect = {413, 585};
    m.applyZoomTowards(3, {806, 1142}, view, {350, 200});
    EXPECT_GT(m.windowOffset(view).x, 806 / 2 - 200);  // moved towards the right
    const M::Point o = m.windowOffset(view);
    EXPECT_LE(o.x, 806 - 400);
    m.applyZoomTowards(0, {413, 585}, view, {350, 200});
    EXPECT_EQ(m.viewCentreX, 0);
    EXPECT_EQ(m.viewCentreY, 0);
}

TEST(PlacementViewModel, DragBeyondEdgeWidensSelection)
{
    const M::Rect g{100, 50, 200, 80};
    struct Row {
        M::Point d;
        bool above;
        M::Rect want;
    } rows[] = {
        {{30, 0}, false, {70, 50, 230, 80}},
        {{-30, 0}, false, {0, 50, 230, 80}},
        {{0, 20}, false, {100, 30, 200, 100}},
        {{0, -20}, true, {100, 0, 200, 100}},
        {{0, -20}, false, {100, 50, 200, 100}},
        {{10, 10}, false, {90, 40, 210, 90}},
    };
    for (const Row &r : rows) {
        const M::Rect got = M::widenedByMove(g, r.d, r.above);
        EXPECT_EQ(got.x, r.want.x) << r.d.x << "," << r.d.y;
        EXPECT_EQ(got.y, r.want.y) << r.d.x << "," << r.d.y;
        EXPECT_EQ(got.width, r.want.width) << r.d.x << "," << r.d.y;
        EXPECT_EQ(got.height, r.want.height) << r.d.x << "," << r.d.y;
    }
    EXPECT_EQ(M::edgeDirection(400, 400), 1);
    EXPECT_EQ(M::edgeDirection(399, 400), 0);
    EXPECT_EQ(M::edgeDirection(0, 400), 0);
    EXPECT_EQ(M::edgeDirection(-1, 400), -1);
}

TEST(PlacementViewModel, PageFractions)
{
    M m;
    m.baseImageSize = {400, 500};
    m.areaX = 0.5;  // left edge at 3/4 of the width
    m.areaY = -1;   // top edge at the page's top
    m.areaWidth = 200;
    m.areaHeight = 100;
    M::PageFractions f = m.pageFractions();
    EXPECT_DOUBLE_EQ(f.x, 0.75);
    EXPECT_DOUBLE_EQ(f.width, 0.25);  // 0.5 cut to the right edge
    EXPECT_DOUBLE_EQ(f.height, 0.2);
    EXPECT_DOUBLE_EQ(f.y, 0.8);

    m.areaX = -1;
    m.areaY = 0;
    f = m.pageFractions();
    EXPECT_DOUBLE_EQ(f.x, 0);
    EXPECT_DOUBLE_EQ(f.width, 0.5);
    EXPECT_DOUBLE_EQ(f.y, 0.3);

    M none;
    none.areaWidth = 10;
    none.areaHeight = 10;
    f = none.pageFractions();
    EXPECT_TRUE(std::isfinite(f.width) && std::isfinite(f.height));
}

}  // namespace
