// Placing the provider's windows offscreen: centred on the work area, the
// parent or a reference window, kept inside the work area; brought to the
// front with its result and trace line, a modal dialog staying open.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "csp/device/csptrace.h"
#include "csp/dialogs/windowfront.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/tempdir.h"

namespace {

// A shown top-level window of the given client size at (x, y).
std::unique_ptr<QWidget> shownWindow(int x, int y, int width, int height, QWidget *parent = nullptr) {
    auto window = std::make_unique<QWidget>(parent, parent != nullptr ? Qt::Dialog : Qt::Window);
    window->resize(width, height);
    window->move(x, y);
    window->show();
    QApplication::processEvents();
    return window;
}

class WindowFrontTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        work = QGuiApplication::primaryScreen()->availableGeometry();
        ASSERT_FALSE(work.isEmpty());
        csp::setTraceTarget(trace(), 5);
    }
    void TearDown() override { csp::setTraceTarget("", 0); }
    std::string trace() const { return dir.file("csp.log").string(); }
    std::string traceText() const {
        std::ifstream in(trace());
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    int workRight() const { return work.x() + work.width(); }
    int workBottom() const { return work.y() + work.height(); }
    // The window's frame lies inside the work area.
    void expectInside(const QWidget &window) const {
        const QRect f = window.frameGeometry();
        EXPECT_GE(f.x(), work.x());
        EXPECT_GE(f.y(), work.y());
        EXPECT_LE(f.x() + f.width(), workRight());
        EXPECT_LE(f.y() + f.height(), workBottom());
    }
    static void expectCentredOn(const QWidget &window, const QRect &on) {
        const QRect f = window.frameGeometry();
        // Twice the centre, so that halves of odd differences compare exactly.
        EXPECT_LE(std::abs(2 * f.x() + f.width() - (2 * on.x() + on.width())), 1) << f.x() << " " << on.x();
        EXPECT_LE(std::abs(2 * f.y() + f.height() - (2 * on.y() + on.height())), 1) << f.y() << " " << on.y();
    }

    orvalis::test::TempDir dir;
    QRect work;
};

TEST_F(WindowFrontTest, CentredOnWorkAreaParentOrReference) {
    // No reference and no parent: the work area; the size stays.
    auto window = shownWindow(3000, -2000, 300, 200);
    const QSize size = window->frameGeometry().size();
    csp::cspCenterWindow(window.get(), nullptr);
    expectCentredOn(*window, work);
    EXPECT_EQ(window->frameGeometry().size(), size);

    // A reference window inside the work area.
    auto reference = shownWindow(work.x() + 40, work.y() + 30, 500, 400);
    csp::cspCenterWindow(window.get(), reference.get());
    expectCentredOn(*window, reference->frameGeometry());

    // Without a reference, a dialog's parent.
    auto owner = shownWindow(work.x() + 60, work.y() + 50, 420, 380);
    auto dialog = shownWindow(0, 0, 200, 120, owner.get());
    dialog->move(workRight() - 10, workBottom() - 10);
    csp::cspCenterWindow(dialog.get(), nullptr);
    expectCentredOn(*dialog, owner->frameGeometry());
}

TEST_F(WindowFrontTest, KeptInsideTheWorkArea) {
    auto window = shownWindow(0, 0, 300, 200);
    const QRect own = window->frameGeometry();
    // A reference hanging over each edge: the window stops at that edge.
    struct Case {
        int x, y;
        bool left, top, right, bottom;
    } cases[] = {
        {workRight() - 100, workBottom() - 80, false, false, true, true},
        {work.x() - 450, work.y() - 350, true, true, false, false},
        {workRight() - 100, work.y() - 350, false, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        auto reference = shownWindow(c.x, c.y, 400, 300);
        csp::cspCenterWindow(window.get(), reference.get());
        expectInside(*window);
        const QRect f = window->frameGeometry();
        if (c.left) {
            EXPECT_EQ(f.x(), work.x());
        }
        if (c.top) {
            EXPECT_EQ(f.y(), work.y());
        }
        if (c.right) {
            EXPECT_EQ(f.x() + f.width(), workRight());
        }
        if (c.bottom) {
            EXPECT_EQ(f.y() + f.height(), workBottom());
        }
        EXPECT_EQ(f.size(), own.size());
    }
    // Larger than the work area: on its right and bottom edges.
    auto large = shownWindow(0, 0, work.width() + 200, work.height() + 100);
    csp::cspCenterWindow(large.get(), nullptr);
    const QRect f = large->frameGeometry();
    EXPECT_EQ(f.x() + f.width(), workRight());
    EXPECT_EQ(f.y() + f.height(), workBottom());
    EXPECT_LT(f.x(), work.x());
    EXPECT_LT(f.y(), work.y());
}

TEST_F(WindowFrontTest, BroughtToFrontFromOffTheWorkArea) {
    auto window = shownWindow(0, 0, 320, 240);
    window->setWindowTitle(QString::fromUtf8("Wybór karty"));
    window->move(workRight() + 500, workBottom() + 400);
    ASSERT_FALSE(work.intersects(window->frameGeometry()));
    EXPECT_TRUE(csp::cspBringWindowToFront(window.get(), false));
    expectInside(*window);
    expectCentredOn(*window, work);
    EXPECT_TRUE(window->isActiveWindow());
    EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    char handle[32];
    std::snprintf(handle, sizeof handle, "%08lx", static_cast<unsigned long>(window->effectiveWinId()));
    EXPECT_NE(traceText().find(std::string("[DEBUG] cspBringWindowToFront(): Window 'Wybór karty' (HWND ") + handle +
                               "): Successfully brought window to front"),
              std::string::npos)
        << traceText();

    // Top-most: the hint set, the window still shown.
    EXPECT_TRUE(csp::cspBringWindowToFront(window.get(), true));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window->isVisible());

    // A hidden window cannot come to the front; no window at all neither.
    QWidget hidden;
    hidden.setWindowTitle("Ukryte");
    EXPECT_FALSE(csp::cspBringWindowToFront(&hidden, true));
    EXPECT_TRUE(hidden.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_NE(traceText().find("[ERROR] cspBringWindowToFront(): Window 'Ukryte' (HWND "), std::string::npos);
    EXPECT_NE(traceText().find("): Can't bring window to front !!!"), std::string::npos);
    EXPECT_FALSE(csp::cspBringWindowToFront(nullptr, false));
}

// A modal dialog made top-most while its loop runs stays open until answered.
TEST_F(WindowFrontTest, ModalDialogStaysOpenWhenMadeTopMost) {
    QDialog dialog;
    dialog.setWindowTitle("PIN");
    dialog.resize(250, 150);
    dialog.move(work.x() - 600, work.y() - 600);
    bool brought = false, stillShown = false;
    QTimer::singleShot(0, &dialog, [&] { brought = csp::cspBringWindowToFront(&dialog, true); });
    QTimer::singleShot(100, &dialog, [&] {
        stillShown = dialog.isVisible();
        dialog.accept();
    });
    ModalGuard guard(10);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(brought);
    EXPECT_TRUE(stillShown);
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    expectInside(dialog);
}

}  // namespace
