// The page view label (drag, release, forwarding, cursor) and the placement
// view over a page rendered by pdftoppm from a PDF made with qpdf: fit,
// zoom, window moves and the selection staying over the same page spot.

#include <gtest/gtest.h>

#include <cmath>

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QRubberBand>
#include <QSignalSpy>
#include <QWheelEvent>

#include "placementtestwindow.h"
#include "src/qtgui/placementpageview.h"
#include "src/qtgui/qlabelextended.h"
#include "testsupport/not_regular_file.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/tempdir.h"

namespace {

// Delivers one mouse event synchronously, so its effects can be checked on the next line. `button`
// is the one that changed and `buttons` are those held after the event: a move passes NoButton,
// and a release leaves the released button out of the second value.
void sendMouse(QWidget *target, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), QPointF(pos), QPointF(target->mapToGlobal(pos)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A left drag with a single move, which jumps straight to the end point.
void drag(QWidget *target, QPoint from, QPoint to)
{
    sendMouse(target, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    sendMouse(target, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    sendMouse(target, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// The grandparent of the label, recording the mouse events passed to it.
class Recorder : public QWidget {
public:
    std::vector<std::pair<QEvent::Type, Qt::MouseButton>> seen;
    bool event(QEvent *e) override
    {
        // Notes the event and still hands it to the base class, so recording does not change how
        // it is handled.
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease ||
            e->type() == QEvent::MouseMove)
            seen.emplace_back(e->type(), static_cast<QMouseEvent *>(e)->button());
        return QWidget::event(e);
    }
};

// Nests the label two widgets deep, as it passes its mouse events to its grandparent. The page
// image is exactly as large as the label, 500 x 500, so label and page positions differ only in
// the direction of y.
class PageViewLabel : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureTestApplication();
        holder = std::make_unique<Recorder>();
        holder->resize(600, 600);
        parent = new QWidget(holder.get());
        parent->setGeometry(0, 0, 600, 600);
        label = new QLabelExtended(parent);
        label->setGeometry(0, 0, 500, 500);
        QPixmap page(500, 500);
        page.fill(Qt::white);
        label->setPixmap(page);
    }
    std::unique_ptr<Recorder> holder;
    // This widget and the label belong to the holder through Qt's parent chain; deleting them
    // separately would be wrong, and the pointers are good as long as the holder lives.
    QWidget *parent = nullptr;
    QLabelExtended *label = nullptr;
};

TEST_F(PageViewLabel, ReleaseStoresRectangleInPageOrientation)
{
    // Stored values count y from the page's bottom: a drag from y 20 to y 70 on a page 500 high
    // gives top 500 - 20 = 480 and bottom 500 - 70 = 430. Points outside are first moved to the
    // nearest edge, so x 600 becomes 500 and y -30 becomes 0, which is top 500.
    struct Row {
        QPoint from, to;
        int left, bottom, right, top;
    } rows[] = {
        {{10, 20}, {110, 70}, 10, 430, 110, 480},
        {{110, 70}, {10, 20}, 10, 430, 110, 480},   // upward and to the left
        {{10, 20}, {600, -30}, 10, 480, 500, 500},  // beyond the right and top edges
        {{10, 20}, {-5, 700}, 0, 0, 10, 480},       // beyond the left and bottom edges
    };
    QSignalSpy changed(label, &QLabelExtended::areaChanged);
    for (const Row &r : rows) {
        sendMouse(label, QEvent::MouseButtonPress, r.from, Qt::LeftButton, Qt::LeftButton);
        EXPECT_TRUE(label->pressed);
        EXPECT_TRUE(label->rubberBand->isVisibleTo(label));
        // Both corners of this QRect are inclusive, so a press alone gives a band of one pixel.
        EXPECT_EQ(label->rubberBand->geometry(), QRect(r.from, r.from));
        sendMouse(label, QEvent::MouseButtonRelease, r.to, Qt::LeftButton, Qt::NoButton);
        EXPECT_FALSE(label->pressed);
        EXPECT_EQ(label->startX, r.left) << r.to.x() << "," << r.to.y();
        EXPECT_EQ(label->startY, r.bottom) << r.to.x() << "," << r.to.y();
        EXPECT_EQ(label->endX, r.right) << r.to.x() << "," << r.to.y();
        EXPECT_EQ(label->endY, r.top) << r.to.x() << "," << r.to.y();
    }
    // Four rows, four signals: the release emits and the press does not.
    EXPECT_EQ(changed.count(), 4);
    label->resetArea();
    // The last row left 0, 0, 10 and 480, so a sum of zero shows that the reset cleared them.
    EXPECT_EQ(label->startX + label->startY + label->endX + label->endY, 0);
}

// A left press while the right button is held takes hold of the existing band. The corner farthest
// from the pointer stays fixed and the nearest one follows the pointer: (120, 110) lies in the
// upper left quarter, so the lower right corner (299, 199) becomes the anchor.
TEST_F(PageViewLabel, PressWithBothButtonsAnchorsFarCorner)
{
    const QRect band(100, 100, 200, 100);  // right 299, bottom 199
    struct Row {
        QPoint pointer;
        QPoint anchor;
    } rows[] = {{{120, 110}, {299, 199}}, {{280, 190}, {100, 100}}, {{120, 190}, {299, 100}}};
    for (const Row &r : rows) {
        // Set again for each row, because the press reshapes the band to run from the anchor to
        // the pointer.
        label->rubberBand->setGeometry(band);
        sendMouse(label, QEvent::MouseButtonPress, r.pointer, Qt::LeftButton, Qt::LeftButton | Qt::RightButton);
        // Between press and release the start values hold the anchor in label coordinates, with y
        // counted from the top; the turn to page orientation comes with the release.
        EXPECT_EQ(QPoint(label->startX, label->startY), r.anchor);
        EXPECT_EQ(label->rubberBand->geometry(), QRect(r.anchor, r.pointer).normalized());
        sendMouse(label, QEvent::MouseButtonRelease, r.pointer, Qt::LeftButton, Qt::RightButton);
    }
}

TEST_F(PageViewLabel, OtherButtonsAndNoPageLeaveRectangle)
{
    QSignalSpy changed(label, &QLabelExtended::areaChanged);
    // Stores a known rectangle, 10, 430, 110, 480, for the later checks. The two lists are then
    // emptied so that they hold just what follows.
    drag(label, {10, 20}, {110, 70});
    holder->seen.clear();
    changed.clear();

    // The right button alone: nothing stored, nothing emitted, still passed on.
    sendMouse(label, QEvent::MouseButtonPress, {200, 200}, Qt::RightButton, Qt::RightButton);
    sendMouse(label, QEvent::MouseMove, {250, 250}, Qt::NoButton, Qt::RightButton);
    sendMouse(label, QEvent::MouseButtonRelease, {250, 250}, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(label->startX, 10);
    EXPECT_EQ(label->endY, 480);
    // Press, move and release each arrived once at the grandparent.
    ASSERT_EQ(holder->seen.size(), 3u);
    EXPECT_EQ(holder->seen[0], std::make_pair(QEvent::MouseButtonPress, Qt::RightButton));
    EXPECT_EQ(holder->seen[2], std::make_pair(QEvent::MouseButtonRelease, Qt::RightButton));

    // Without a page a left click still sets and clears the flag and emits.
    label->clear();
    sendMouse(label, QEvent::MouseButtonPress, {300, 300}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(label->pressed);
    sendMouse(label, QEvent::MouseButtonRelease, {320, 320}, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(label->pressed);
    EXPECT_EQ(changed.count(), 1);
    // The rectangle is built from the four stored values only to compare them at once; they are
    // those of the first drag, although the signal was emitted.
    EXPECT_EQ(QRect(QPoint(label->startX, label->startY), QPoint(label->endX, label->endY)),
              QRect(QPoint(10, 430), QPoint(110, 480)));

    // A label without a grandparent takes the events alone.
    QLabelExtended lonely(nullptr);
    lonely.resize(100, 100);
    // There is nobody to pass the events to here, so getting through the drag without a crash is
    // part of the check.
    drag(&lonely, {1, 1}, {50, 50});
    EXPECT_FALSE(lonely.pressed);
}

TEST_F(PageViewLabel, CursorOverLabelAndPage)
{
    holder->show();
    // The last pixel of a label 500 wide is 499. Position 500 is outside the label, though still
    // over the widgets that contain it.
    QCursor::setPos(label->mapToGlobal(QPoint(499, 499)));
    EXPECT_TRUE(label->isCursorOver());
    QCursor::setPos(label->mapToGlobal(QPoint(500, 499)));
    EXPECT_FALSE(label->isCursorOver());
    QCursor::setPos(label->mapToGlobal(QPoint(0, 0)));
    EXPECT_TRUE(label->isCursorOver());

    // A page narrower and lower than the label lies at the left edge,
    // centred vertically (top margin 100).
    label->pageSize = QSize(200, 300);
    // The page covers x 0 to 200 and y 100 to 400, from a margin of (500 - 300) / 2. The rows
    // probe both sides of its edges: x 200 still counts as over the page and 201 does not.
    struct Row {
        QPoint pos;
        bool over;
    } rows[] = {{{150, 250}, true}, {{200, 100}, true}, {{201, 250}, false}, {{150, 99}, false}, {{150, 401}, false}};
    for (const Row &r : rows)
        EXPECT_EQ(label->isOverPage(r.pos), r.over) << r.pos.x() << "," << r.pos.y();
    // The left margin becomes (500 - 200) / 2 = 150, so the page now reaches from x 150 to 350: 50
    // falls off it and 250 lies on it.
    label->setAlignment(Qt::AlignCenter);  // then centred both ways
    EXPECT_FALSE(label->isOverPage({50, 250}));
    EXPECT_TRUE(label->isOverPage({250, 250}));
    // Back to the left edge, since the cursor checks below need x 150 on the page and x 300 off
    // it.
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    label->setCursor(Qt::ArrowCursor);
    sendMouse(label, QEvent::MouseMove, {300, 250}, Qt::NoButton, Qt::RightButton);  // off the page
    EXPECT_EQ(label->cursor().shape(), Qt::ArrowCursor);
    sendMouse(label, QEvent::MouseMove, {150, 250}, Qt::NoButton, Qt::RightButton);
    // Qt reports this shape for a cursor made from a pixmap. The hot spot is the middle of its 32
    // x 32 pixels.
    EXPECT_EQ(label->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(label->cursor().hotSpot(), QPoint(16, 16));
    const QImage arrows = label->cursor().pixmap().toImage();
    EXPECT_EQ(arrows.size(), QSize(32, 32));
    EXPECT_EQ(qAlpha(arrows.pixel(0, 0)), 0);
    EXPECT_GT(qAlpha(arrows.pixel(16, 16)), 0);  // drawn from the move image
    // The same spot with both buttons held asks for resizing instead of moving, and so gets the
    // cross.
    sendMouse(label, QEvent::MouseMove, {150, 250}, Qt::NoButton, Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(label->cursor().shape(), Qt::CrossCursor);
}

// The bounding box of the dark pixels of an image (the test page's square).
QRect darkBox(const QImage &image)
{
    // Starts empty and grows by one pixel at a time, so an image without dark pixels returns an
    // invalid rectangle. The test for full opacity is needed because transparent pixels around the
    // page can read as black.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255 && qRed(image.pixel(x, y)) < 60 && qGreen(image.pixel(x, y)) < 60 &&
                qBlue(image.pixel(x, y)) < 60)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Runs the placement view in a test window over a PDF of one page, with the level images rendered
// into a temporary folder. Tests go through open() to get a view of known size and compare the
// label's pixels with the page image, so they check what is displayed as well as what the model
// reports.
class PlacementPageViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureTestApplication();
        pdf = dir.file("page.pdf");
        MakeTestPdf(pdf, 1);
    }
    // A window whose page view is `width` x `height`, page 1 shown fitted.
    std::unique_ptr<PlacementTestWindow> open(int width, int height)
    {
        auto window = std::make_unique<PlacementTestWindow>(pdf, dir.path());
        // The model subtracts a frame allowance from the window's size; adding it here leaves the
        // view exactly the size asked for.
        window->resize(width + PlacementViewModel::frameAllowanceWidth, height + PlacementViewModel::frameAllowanceHeight);
        window->show();  // the first resize shows the fitted page
        // Showing and resizing take effect through events, which have to be handled before the
        // label's height is read on the next line.
        QApplication::processEvents();
        EXPECT_TRUE(window->view->showPageImage(window->levelImage(0), window->labelImage->height()));
        QApplication::processEvents();
        return window;
    }
    QImage shown(const PlacementTestWindow &w) { return w.labelImage->pixmap(Qt::ReturnByValue).toImage(); }
    // The label shows the level image at the window offset.
    void expectShowsWindow(const PlacementTestWindow &w)
    {
        const QImage label = shown(w);
        const QImage &page = w.view->levelImage();
        ASSERT_EQ(label.size(), w.labelImage->size());
        // The offset turns a label position into a page position. A point can land outside the
        // page where the page is smaller than the view, and the label has to be transparent there.
        const PlacementViewModel::Point o = w.view->model().windowOffset({label.width(), label.height()});
        // Samples a grid instead of comparing every pixel: a label of 500 x 600 needs 22 * 17 =
        // 374 comparisons. A failing ASSERT ends this helper but not the calling test.
        for (int y = 0; y < label.height(); y += 37)
            for (int x = 0; x < label.width(); x += 23) {
                const QPoint p(x + o.x, y + o.y);
                if (page.rect().contains(p))
                    ASSERT_EQ(label.pixel(x, y), page.pixel(p)) << x << "," << y;
                else
                    ASSERT_EQ(qAlpha(label.pixel(x, y)), 0) << x << "," << y;
            }
    }
    orvalis::test::TempDir dir;
    std::filesystem::path pdf;
};

TEST_F(PlacementPageViewTest, FitsThePageByWholeLevels)
{
    // 1.4 times the level-0 page's height: level 1, rendered on demand.
    const int h0 = QImage(PlacementTestWindow(pdf, dir.path()).levelImage(0)).height();
    // A level enlarges by 1.25, and 1.4 lies between 1.25 and 1.25^2 = 1.5625, so level 1 is the
    // largest that fits.
    auto window = open(500, int(h0 * 1.4));
    const PlacementViewModel &m = window->view->model();
    EXPECT_EQ(m.fitLevel, 1);
    EXPECT_EQ(m.zoomLevel, 1);
    EXPECT_TRUE(QFile::exists(window->levelImagePath(1)));
    EXPECT_EQ(window->view->levelImage().size(), QImage(window->levelImagePath(1)).size());
    // The base size stays that of level 0 even while the image of level 1 is displayed.
    EXPECT_EQ(m.baseImageSize.height, h0);
    EXPECT_EQ(window->labelImage->pageSize, window->view->levelImage().size());
    expectShowsWindow(*window);

    // A window far lower than the page: zoomed out, at most to level -6.
    window = open(500, 240);
    EXPECT_EQ(window->view->model().fitLevel, -4);  // 240 / 585 lies just above 1.25^-4
    // At level -4 the page is about 585 * 0.4096 = 239.6 high and just fits into 240; level -3
    // would need about 299.5.
    EXPECT_EQ(window->view->levelImage().height(), PlacementViewModel::scaledHeight(h0, -4));
    expectShowsWindow(*window);
    window = open(500, 4);
    // Here the page does not fit: at the lowest level it is still about 585 * 0.26 = 153 high in a
    // view of 4.
    EXPECT_EQ(window->view->model().fitLevel, -6);

    EXPECT_FALSE(window->view->showPageImage(QString::fromStdString(dir.file("none.png").string()), 400));
    // A failed load takes down the page shown before, instead of leaving an outdated one on
    // display.
    EXPECT_TRUE(window->labelImage->pixmap(Qt::ReturnByValue).isNull());
}

// What took a page image's place (a FIFO, a device, a folder) shows no page
// and is not waited on.
TEST_F(PlacementPageViewTest, APageImageThatIsNoRegularFileShowsNoPage)
{
    // A good page is on display first, so the null pixmap in the first round shows that it was
    // taken down.
    auto window = open(500, 400);
    const std::filesystem::path image = dir.file("000001.png");
    for (const auto kind : orvalis::test::NotRegularFile::kKinds) {
        SCOPED_TRACE(orvalis::test::NotRegularFile::name(kind));
        orvalis::test::NotRegularFile named(image, kind);
        EXPECT_FALSE(window->view->showPageImage(QString::fromStdString(image.string()), 400));
        EXPECT_TRUE(window->labelImage->pixmap(Qt::ReturnByValue).isNull());
        EXPECT_FALSE(named.fired());
    }
}

TEST_F(PlacementPageViewTest, KeysAndZoomButtonsMoveOnlyAboveFit)
{
    auto window = open(500, 600);
    PlacementPageView &view = *window->view;
    ASSERT_EQ(view.model().fitLevel, 0);
    // The cache key changes when the label gets a new pixmap, so an equal key later shows that
    // nothing was redrawn.
    const qint64 fitted = window->labelImage->pixmap(Qt::ReturnByValue).cacheKey();
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    // An arrow key counts as handled even at the fit level, where it moves nothing; Escape further
    // down is left to others.
    EXPECT_TRUE(view.keyPressEvent(&right));
    view.move(QPoint(30, 30));
    view.zoomOut();
    EXPECT_EQ(view.model().zoomLevel, 0);
    EXPECT_EQ(window->labelImage->pixmap(Qt::ReturnByValue).cacheKey(), fitted);
    sendMouse(window->labelImage, QEvent::MouseButtonPress, {200, 200}, Qt::RightButton, Qt::RightButton);
    sendMouse(window->labelImage, QEvent::MouseMove, {150, 150}, Qt::NoButton, Qt::RightButton);
    sendMouse(window->labelImage, QEvent::MouseButtonRelease, {150, 150}, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(window->labelImage->pixmap(Qt::ReturnByValue).cacheKey(), fitted);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(view.keyPressEvent(&escape));

    // Level 1 is visited twice on the way to 2, yet the render count stays at three, for the
    // levels 0, 1 and 2.
    view.zoomIn();
    view.zoomOut();
    view.zoomIn();
    view.zoomIn();
    EXPECT_EQ(view.model().zoomLevel, 2);
    EXPECT_EQ(window->renders, 3);  // each level rendered once
    expectShowsWindow(*window);
    ASSERT_EQ(window->labelImage->size(), QSize(500, 600));
    const PlacementViewModel::Size size{500, 600};
    const PlacementViewModel::Point before = view.model().windowOffset(size);
    struct Key {
        int key;
        int dx, dy;
    } keys[] = {{Qt::Key_Right, 10, 0}, {Qt::Key_Down, 0, 10}, {Qt::Key_Left, -10, 0}, {Qt::Key_Up, 0, -10}};
    // Carries the last position along, so each key is measured by its own step and not by the sum.
    // The four steps cancel out, which leaves the window where it started.
    PlacementViewModel::Point at = before;
    for (const Key &k : keys) {
        QKeyEvent press(QEvent::KeyPress, k.key, Qt::NoModifier);
        EXPECT_TRUE(view.keyPressEvent(&press));
        const PlacementViewModel::Point now = view.model().windowOffset(size);
        EXPECT_EQ(now.x - at.x, k.dx) << k.key;
        EXPECT_EQ(now.y - at.y, k.dy) << k.key;
        at = now;
    }
    expectShowsWindow(*window);
    // These presses ask for 100 * 10 = 1000 pixels. The offset stops where the page's right edge
    // meets that of the view, 500 pixels before the image's width, and the key still counts as
    // handled.
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(view.keyPressEvent(&right));
    EXPECT_EQ(view.model().windowOffset(size).x, view.levelImage().width() - 500);
    expectShowsWindow(*window);
}

// A rectangle drawn around the page's square at a zoomed level keeps
// enclosing it back at the fit level: its size on the screen shrinks by
// 1.25 per level, the stored size does not change. Rows: a page fitted at
// level 0 (lower and narrower than the view) and one fitted at level -4.
TEST_F(PlacementPageViewTest, SelectionStaysOverThePageSpotAcrossZoom)
{
    struct Row {
        int width, height, fit, steps, ups;  // ups: window moved up first
    } rows[] = {{500, 600, 0, 2, 2}, {500, 240, -4, 1, 0}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.height);
        auto window = open(r.width, r.height);
        PlacementPageView &view = *window->view;
        ASSERT_EQ(view.model().fitLevel, r.fit);
        // Connected after the window is open, so signals from showing the page do not count.
        QSignalSpy selection(&view, &PlacementPageView::selectionChanged);
        for (int i = 0; i < r.steps; ++i)
            view.zoomIn();
        QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
        for (int i = 0; i < r.ups; ++i)
            view.keyPressEvent(&up);
        expectShowsWindow(*window);
        const QRect square = darkBox(shown(*window));
        // An invalid box would mean that the square is not in the window, and the drag below would
        // have nothing to enclose.
        ASSERT_TRUE(square.isValid());
        ASSERT_GT(square.top(), 4);  // wholly in the window
        drag(window->labelImage, square.topLeft() - QPoint(4, 4), square.bottomRight() + QPoint(4, 4));
        // Must hold before last() is called, which needs a list that is not empty.
        ASSERT_FALSE(selection.isEmpty());
        EXPECT_TRUE(selection.last().at(0).toBool());
        const QRect zoomed = window->labelImage->rubberBand->geometry();
        const double shrink = std::pow(1.25, r.steps);
        const double areaWidth = view.model().areaWidth;
        // The area is stored in pixels of level 0. The first row is drawn at level 2, so the
        // band's width is divided by 1.25^2 = 1.5625; the second at level -3, so by 0.512. No
        // rounding to whole pixels takes place, hence the tiny tolerance.
        EXPECT_NEAR(areaWidth, zoomed.width() / PlacementViewModel::scale(r.fit + r.steps), 1e-9);

        for (int i = 0; i < r.steps; ++i)
            view.zoomOut();
        EXPECT_EQ(view.model().zoomLevel, r.fit);
        EXPECT_DOUBLE_EQ(view.model().areaWidth, areaWidth);
        const QRect fitted = window->labelImage->rubberBand->geometry();
        // The stored size is exact, but the band lies on whole pixels, which can cost one pixel at
        // each level.
        EXPECT_NEAR(fitted.width(), zoomed.width() / shrink, 1);
        EXPECT_NEAR(fitted.height(), zoomed.height() / shrink, 1);
        const QRect square0 = darkBox(shown(*window));
        EXPECT_TRUE(fitted.adjusted(-1, -1, 1, 1).contains(square0)) << fitted.x() << "," << fitted.y();
        // The margin of 4 pixels shrinks with the page, to 4 / 1.5625 = 2.56 in the first row and
        // 4 / 1.25 = 3.2 in the second.
        EXPECT_NEAR(fitted.x(), square0.x() - 4 / shrink, 2);

        // The window resized: fitted again, the selection over the same spot.
        window->resize(window->width() + 40, window->height() + 40);
        // Lets the view handle the resize and fit the page again before the band is read.
        QApplication::processEvents();
        const QRect afterResize = window->labelImage->rubberBand->geometry();
        EXPECT_TRUE(afterResize.adjusted(-1, -1, 1, 1).contains(darkBox(shown(*window))));
    }
}

TEST_F(PlacementPageViewTest, DragBeyondRightEdgeScrollsAndWidens)
{
    auto window = open(400, 500);
    PlacementPageView &view = *window->view;
    // Two levels above the fit make the page larger than the view, as there is nothing to scroll
    // at the fit level.
    view.zoomIn();
    view.zoomIn();
    QLabelExtended *label = window->labelImage;
    ASSERT_EQ(label->size(), QSize(400, 500));
    const PlacementViewModel::Size size{400, 500};
    sendMouse(label, QEvent::MouseButtonPress, {300, 200}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(label, QEvent::MouseMove, {390, 260}, Qt::NoButton, Qt::LeftButton);
    const QRect before = label->rubberBand->geometry();
    EXPECT_EQ(before, QRect(QPoint(300, 200), QPoint(390, 260)));
    const PlacementViewModel::Point o = view.model().windowOffset(size);
    // Page pixels still hidden to the right of the view. With fewer than 30 the scroll would stop
    // early and the distances below would not hold.
    const int room = view.levelImage().width() - 400 - o.x;
    ASSERT_GT(room, 30);

    sendMouse(label, QEvent::MouseMove, {420, 260}, Qt::NoButton, Qt::LeftButton);  // 30 beyond the edge
    const PlacementViewModel::Point scrolled = view.model().windowOffset(size);
    EXPECT_EQ(scrolled.x - o.x, 30);
    // The band ran from x 300 to 390, 91 pixels. After the scroll it starts at 270 and is 121
    // wide, so its right edge stays at 390 in the view while it covers 30 more pixels of the page.
    const QRect wide = label->rubberBand->geometry();
    EXPECT_EQ(wide.x(), before.x() - 30);
    EXPECT_EQ(wide.width(), before.width() + 30);
    EXPECT_EQ(wide.x() + scrolled.x, before.x() + o.x);  // the left edge stays on its page spot
    expectShowsWindow(*window);
    sendMouse(label, QEvent::MouseButtonRelease, {420, 260}, Qt::LeftButton, Qt::NoButton);

    // A left drag on the window's own background beyond the view leaves the
    // page and the selection alone.
    const QRect released = label->rubberBand->geometry();
    sendMouse(window.get(), QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(window.get(), QEvent::MouseMove, {window->width() - 5, 10}, Qt::NoButton, Qt::LeftButton);
    sendMouse(window.get(), QEvent::MouseMove, {window->width() - 2, 10}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(view.model().windowOffset(size).x, scrolled.x);
    EXPECT_EQ(label->rubberBand->geometry(), released);
    sendMouse(window.get(), QEvent::MouseButtonRelease, {window->width() - 2, 10}, Qt::LeftButton, Qt::NoButton);

    // A right drag moves the page with the mouse.
    sendMouse(label, QEvent::MouseButtonPress, {200, 200}, Qt::RightButton, Qt::RightButton);
    sendMouse(label, QEvent::MouseMove, {180, 190}, Qt::NoButton, Qt::RightButton);
    // The offset runs against the mouse: going 20 left and 10 up uncovers that much more on the
    // right and below, so both offsets grow. The band goes along with the page.
    const PlacementViewModel::Point dragged = view.model().windowOffset(size);
    EXPECT_EQ(dragged.x - scrolled.x, 20);
    EXPECT_EQ(dragged.y - scrolled.y, 10);
    EXPECT_EQ(label->rubberBand->geometry().topLeft(), wide.topLeft() - QPoint(20, 10));
}

TEST_F(PlacementPageViewTest, WheelZoomsOverTheViewOnly)
{
    auto window = open(500, 600);
    PlacementPageView &view = *window->view;
    QLabelExtended *label = window->labelImage;
    auto wheel = [&](QPoint at, int delta) {
        const QPoint global = label->mapToGlobal(at);
        // The real cursor and the event get the same position, so the view sees one consistent
        // place whichever of the two it asks.
        QCursor::setPos(global);
        // A wheel notch is 120 units and stands for one level, so a delta of 360 zooms in by
        // three.
        QWheelEvent event(QPointF(at), QPointF(global), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        view.wheelEvent(&event);
    };
    const qint64 fitted = label->pixmap(Qt::ReturnByValue).cacheKey();
    wheel({250, 300}, -120);
    EXPECT_EQ(view.model().zoomLevel, 0);
    EXPECT_EQ(label->pixmap(Qt::ReturnByValue).cacheKey(), fitted);
    wheel({-10, 300}, 240);  // outside the view
    EXPECT_EQ(view.model().zoomLevel, 0);

    wheel({450, 300}, 360);
    EXPECT_EQ(view.model().zoomLevel, 3);
    const PlacementViewModel::Point o = view.model().windowOffset({500, 600});
    // A zoom around the middle would put the offset at half the image's width less 250. The cursor
    // at x 450 is right of the middle, so the window has to end up further right.
    EXPECT_GT(o.x, view.levelImage().width() / 2 - 250);  // towards the cursor
    expectShowsWindow(*window);
    // Ten notches down from level 3 stop at the fit level 0, where the view's centre is also back
    // at 0.
    wheel({450, 300}, -1200);
    EXPECT_EQ(view.model().zoomLevel, 0);
    EXPECT_EQ(view.model().viewCentreX, 0);
    expectShowsWindow(*window);
}

}  // namespace
