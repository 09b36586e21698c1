// Fit, zoom, window and selection arithmetic of the visible-signature
// placement view, free of Qt. The zoom level L scales the level-0 page image
// by 1.25^L; the window centre and the selection's corner are kept relative
// to the page image at the current level (-1..1), the selection's size in
// level-0 pixels, so that both survive zooming.
#pragma once

class PlacementViewModel {
public:
    struct Size {
        int width = 0;
        int height = 0;
    };
    struct Point {
        int x = 0;
        int y = 0;
    };
    struct Rect {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
    // A placement as fractions of the page: left edge, bottom edge (from the
    // page's bottom), width, height.
    struct PageFractions {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
    };
    // Result of moving the window: top-left corners in the page image before
    // and after.
    struct WindowMove {
        Point oldTopLeft;
        Point newTopLeft;
        bool moved() const { return oldTopLeft.x != newTopLeft.x || oldTopLeft.y != newTopLeft.y; }
    };

    // Room kept around the page view for the window's other controls.
    static constexpr int frameAllowanceWidth = 100;
    static constexpr int frameAllowanceHeight = 160;
    // The lowest level reachable when fitting a tall page.
    static constexpr int lowestLevel = -6;
    // Wheel rotation of one notch.
    static constexpr int wheelStep = 120;

    float zoomBase = 1.25f;
    int zoomLevel = 0;
    int fitLevel = 0;
    Size baseImageSize;  // level-0 page image; the selection's size is in its pixels
    Size imageRect;      // page image at the current level
    double viewCentreX = 0;
    double viewCentreY = 0;
    double areaX = 0;  // selection's left edge, 2*x/W - 1
    double areaY = 0;  // selection's top edge, 2*y/H - 1
    double areaWidth = 0;  // 0 = no selection
    double areaHeight = 0;

    // 1.25^level in double precision.
    static double scale(int level);
    // Resolution of a level's page image: trunc(50 * 1.25^level).
    static int renderDpi(int level);
    // Height of the level-0 image shown at a negative level: trunc(h * 1.25^level).
    static int scaledHeight(int height, int level);
    // The level grows from `level` while available / imageHeight >= 1.25^(level+1).
    static int zoomInLevel(int level, double available, int imageHeight);
    // The level drops from `level` while 1.25^level > maxHeight / imageHeight,
    // never below lowestLevel. Unchanged when the image is not taller.
    static int zoomOutLevel(int level, int maxHeight, int imageHeight);

    bool hasArea() const { return areaWidth > 0 && areaHeight > 0; }
    void clearArea();

    // Where the page image's origin lies relative to the view's origin, from
    // the view centre: view point + offset = page image point.
    Point windowOffset(Size view) const;
    // The selection rectangle (view coordinates) becomes the area values.
    void setAreaFromRect(const Rect &rect, Size view);
    // The area values become a rectangle in view coordinates for the window
    // offset; its size is the area's at the current level.
    Rect rectFromArea(Point offset) const;
    // Centre of the window from a point in an image of size r.
    void setViewCentre(Point p, Size r);

    // The level a zoom by `delta` wheel units leads to (never below fitLevel).
    int steppedLevel(int delta) const;
    // Zoom state after the level changed to `level` with the level's image
    // `image` in a view `view`: sets zoomLevel, imageRect and the view centre;
    // at fitLevel the page is centred.
    void applyZoom(int level, Size image, Size view);
    // As applyZoom, moving the window towards the cursor (view coordinates).
    void applyZoomTowards(int level, Size image, Size view, Point cursor);
    // Moves the window by `vector` within the image; no move at fitLevel.
    WindowMove moveWindow(Point vector, Size image, Size view);
    // The selection widened by a window move (dx, dy) during a drag beyond
    // the view's edge.
    static Rect widenedByMove(const Rect &g, Point d, bool cursorAboveTop);
    // Direction of a drag beyond a view edge: +1 past `extent`, -1 before 0.
    static int edgeDirection(int pos, int extent);

    // The placement record's fractions for the current area; the width is cut
    // to the page's right edge.
    PageFractions pageFractions() const;

private:
    void centreWindow(Size image, Size view, double cx, double cy);
};
