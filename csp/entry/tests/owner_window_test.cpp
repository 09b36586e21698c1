// The provider's dialogs owned by the caller's window: the window that the
// caller's FuncReturnhWnd gives (here a window the test makes on the X
// server with Xlib) becomes the login dialog's WM_TRANSIENT_FOR, as xprop
// reads it, and the dialog is centred on it, as xwininfo reads it; without
// a window, or with an id that names none, the dialog is centred on the
// screen as before. A control inside the caller's window (a child window)
// stands for its top-level window: the one a window manager marks with
// WM_STATE, else its last ancestor below the root. The same holds for a
// context acquired through the dispatcher, whose table gives the window set
// by CryptSetProvParam(0, PP_CLIENT_HWND). Runs under xvfb-run.

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "csp/dialogs/tests/pin_entry.h"
#include "csp/entry/tests/csp_entry_fixture.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/run_command.h"

// Last: its macros (None, Bool, Status ...) would meet the names above.
#include <X11/Xlib.h>

namespace {

using namespace orvalis::platform;

unsigned long returnedWindow = 0;

void returnWindow(void **window) { *window = reinterpret_cast<void *>(returnedWindow); }

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
    int centreX() const { return x + width / 2; }
    int centreY() const { return y + height / 2; }
};

// The number after `label` in a tool's output; -1 when it is not there.
long numberAfter(const std::string &out, const std::string &label, int base = 10) {
    const std::size_t at = out.find(label);
    if (at == std::string::npos) return -1;
    return std::strtol(out.c_str() + at + label.size(), nullptr, base);
}

// The window's place on the screen as xwininfo reads it.
Geometry placeOf(unsigned long window) {
    const std::string out = orvalis::test::runChecked({"xwininfo", "-id", std::to_string(window)});
    return {int(numberAfter(out, "Absolute upper-left X:")), int(numberAfter(out, "Absolute upper-left Y:")),
            int(numberAfter(out, "Width:")), int(numberAfter(out, "Height:"))};
}

// The window named by the WM_TRANSIENT_FOR property, as xprop reads it; 0 for none.
unsigned long transientFor(unsigned long window) {
    const std::string out = orvalis::test::runChecked({"xprop", "-id", std::to_string(window), "WM_TRANSIENT_FOR"});
    const long id = numberAfter(out, "window id # 0x", 16);
    return id > 0 ? static_cast<unsigned long>(id) : 0;
}

class OwnerWindowTest : public csptest::CspEntryTest {
protected:
    void SetUp() override {
        const char *display = std::getenv("DISPLAY");
        if (display == nullptr || *display == 0) GTEST_SKIP() << "no X server (run under xvfb-run)";
        ::unsetenv("QT_QPA_PLATFORM");
        ::unsetenv("WAYLAND_DISPLAY");
        CspEntryTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        getUserKey = entry<CPGetUserKeyFn>("CPGetUserKey");
        ASSERT_NE(getUserKey, nullptr);
        if (QCoreApplication::instance() == nullptr) {
            static int argc = 1;
            static char name[] = "owner_window_test";
            static char *argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        x = XOpenDisplay(nullptr);
        ASSERT_NE(x, nullptr);
        const int screen = DefaultScreen(x);
        owner = XCreateSimpleWindow(x, RootWindow(x, screen), kOwner.x, kOwner.y, kOwner.width, kOwner.height, 0,
                                    BlackPixel(x, screen), WhitePixel(x, screen));
        XStoreName(x, owner, "Aplikacja wywołująca");
        // Controls inside it: a child, and a child of that child.
        control = XCreateSimpleWindow(x, owner, 40, 30, 300, 200, 0, 0, WhitePixel(x, screen));
        nested = XCreateSimpleWindow(x, control, 10, 10, 80, 24, 0, 0, WhitePixel(x, screen));
        // A window in a frame, as a window manager reparents a client's
        // window and marks it with WM_STATE, and a control inside it.
        frame = XCreateSimpleWindow(x, RootWindow(x, screen), kFrame.x, kFrame.y, kFrame.width,
                                    kFrame.height + kFrameTitle, 0, 0, BlackPixel(x, screen));
        framed = XCreateSimpleWindow(x, frame, 0, kFrameTitle, kFramed.width, kFramed.height, 0, 0,
                                     WhitePixel(x, screen));
        const Atom wmState = XInternAtom(x, "WM_STATE", False);
        const long normalState[2] = {1, 0};
        XChangeProperty(x, framed, wmState, wmState, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(normalState), 2);
        framedControl = XCreateSimpleWindow(x, framed, 20, 20, 100, 40, 0, 0, BlackPixel(x, screen));
        XMapSubwindows(x, control);
        XMapSubwindows(x, owner);
        XMapWindow(x, owner);
        XMapSubwindows(x, framed);
        XMapSubwindows(x, frame);
        XMapWindow(x, frame);
        gone = XCreateSimpleWindow(x, RootWindow(x, screen), 0, 0, 10, 10, 0, 0, 0);
        XDestroyWindow(x, gone);
        XSync(x, False);
    }
    void TearDown() override {
        if (x != nullptr) {
            XDestroyWindow(x, owner);
            XDestroyWindow(x, frame);
            XCloseDisplay(x);
        }
        CspEntryTest::TearDown();
    }

    static constexpr Geometry kOwner{100, 80, 1000, 800};
    static constexpr int kFrameTitle = 20;
    static constexpr Geometry kFrame{150, 120, 700, 500};
    static constexpr Geometry kFramed{kFrame.x, kFrame.y + kFrameTitle, kFrame.width, kFrame.height};
    Display *x = nullptr;
    Window owner = 0, gone = 0, control = 0, nested = 0, frame = 0, framed = 0, framedControl = 0;
    CPGetUserKeyFn getUserKey = nullptr;
};

TEST_F(OwnerWindowTest, LoginDialogIsTransientForAndCentredOnTheCallersWindow) {
    const std::string container = firstContainer("csp");
    ASSERT_FALSE(container.empty());
    const Geometry screen = placeOf(RootWindow(x, DefaultScreen(x)));
    // A control of the caller's window stands for its top-level window.
    const struct {
        const char *what;
        unsigned long returned;
        unsigned long owner;  // the dialog's WM_TRANSIENT_FOR; 0: not the caller's, centred on the screen
        bool throughDispatcher;
        const Geometry *centre;
    } cases[] = {
        {"the caller's window", owner, owner, false, &kOwner},
        {"no window", 0, 0, false, &screen},
        {"an id that names no window", gone, 0, false, &screen},
        {"the process's window through the dispatcher", owner, owner, true, &kOwner},
        {"a control inside the caller's window", control, owner, false, &kOwner},
        {"a control inside a control", nested, owner, false, &kOwner},
        {"a control through the dispatcher", nested, owner, true, &kOwner},
        {"a control of a window in a window manager's frame", framedControl, framed, false, &kFramed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        returnedWindow = c.returned;
        VTableProvStruc table{};
        table.Version = 3;
        table.FuncReturnhWnd = reinterpret_cast<void (*)()>(&returnWindow);
        table.dwProvType = PROV_RSA_FULL;
        HCRYPTPROV prov = 0;
        if (c.throughDispatcher) {
            void *window = reinterpret_cast<void *>(std::uintptr_t{c.returned});
            ASSERT_TRUE(CryptSetProvParam(0, PP_CLIENT_HWND, reinterpret_cast<const BYTE *>(&window), 0));
            ASSERT_TRUE(CryptAcquireContextA(&prov, container.c_str(), csptest::kProvider, PROV_RSA_FULL, 0))
                << std::hex << GetLastError();
        } else {
            ASSERT_TRUE(acquire(&prov, container.c_str(), 0, &table)) << std::hex << GetLastError();
        }

        ModalGuard guard;
        unsigned long dialog = 0, parent = 0;
        Geometry place;
        WhenModalShown([&](QWidget *shown) {
            QCoreApplication::processEvents();
            dialog = static_cast<unsigned long>(shown->winId());
            parent = transientFor(dialog);
            place = placeOf(dialog);
            cspdialogstest::typeAndPress(shown, "", "2");  // Cancel: nothing cached, nobody logged in
        });
        HCRYPTKEY key = 0;
        EXPECT_FALSE(c.throughDispatcher ? CryptGetUserKey(prov, AT_SIGNATURE, &key)
                                         : getUserKey(prov, AT_SIGNATURE, &key));
        EXPECT_EQ(GetLastError(), SCARD_W_CANCELLED_BY_USER) << std::hex << GetLastError();
        EXPECT_TRUE(c.throughDispatcher ? CryptReleaseContext(prov, 0) : release(prov, 0));
        ASSERT_NE(dialog, 0u) << "no dialog";

        const Geometry &centre = *c.centre;
        if (c.owner != 0) {
            EXPECT_EQ(parent, c.owner) << std::hex << parent << " " << c.owner << traceText();
        } else {  // Qt's own leader window, if any
            EXPECT_NE(parent, owner);
            EXPECT_NE(parent, gone);
        }
        EXPECT_NEAR(place.centreX(), centre.centreX(), 2) << place.x << "," << place.y << " " << place.width;
        EXPECT_NEAR(place.centreY(), centre.centreY(), 2) << place.x << "," << place.y << " " << place.height;
    }
}

}  // namespace
