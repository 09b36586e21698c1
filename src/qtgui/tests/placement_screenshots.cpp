// The visible signature's windows under xvfb-run, kept in SCREENSHOT_DIR for
// review: the placement window on a page drawn by the real renderer with a
// rectangle, and the options window in the signature and the seal mode.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>

#include <cmath>
#include <cstdio>
#include <string>
#include <fstream>
#include <memory>

#include "platform/registry/registry.h"
#include "src/qtgui/graphicalsignatureoptions.h"
#include "src/qtgui/graphicalsignaturewindow.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/qlabelextended.h"
#include "src/qtgui/visiblesignatureoptions.h"
#include "src/qtgui/tests/placementfiles.h"
#include "src/qtgui/tests/signerregistry.h"
#include "testsupport/qt/screenshot.h"

namespace {

// sendEvent delivers directly, so the widget has handled the event by the time this returns, and
// the event can live on the stack. `button` is the one that caused the event and `buttons` the
// ones held afterwards: a drag's move passes NoButton with LeftButton held, its release LeftButton
// with none held.
void mouse(QWidget *widget, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Writes one text value under the current user's Settings key. When the key can't be created
// nothing is stored and the caller isn't told.
void setUserText(const char *name, const std::string &value)
{
    orvalis::platform::RegistryKey key;
    if (orvalis::platform::RegistryKey::create(orvalis::platform::RegistryHive::CurrentUser,
                                               std::string(GuiConfig::kProgramKey) + "\\Settings", key) == 0)
        key.setValue(name, orvalis::platform::registryString(value));
}

// Draws the rectangle through the same press, move and release events a user's drag would give,
// and returns whether the picture was kept.
bool placementShot(const SignerRegistry &registry)
{
    const auto document = placementfiles::qpdfDocument(registry.root.path(), 2);
    QVector<PdfSigAppCtx> placements;
    QWidget parent;
    parent.setWindowTitle(QStringLiteral("Orvalis Signature - Podpis elektroniczny"));
    parent.setGeometry(100, 40, 700, 300);
    auto *window = new GraphicalSignature({QString::fromStdString(document.string())}, placements, "Jan Kowalski",
                                          false, &parent);
    // The window is deleted by hand below, so closing it must not delete it first.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    // Lets the pending show and layout events run, since the drag points below are computed from
    // the label's size.
    QApplication::processEvents();
    QLabelExtended *label = window->pageImageLabel();
    // The drag is always 170 by 70 pixels, starting 20 left of the middle and two thirds down. A
    // label of 400 x 600 gives from (180, 400) and to (350, 470).
    const QPoint from(label->width() / 2 - 20, label->height() * 2 / 3), to(from + QPoint(170, 70));
    mouse(label, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(label, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(label, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    const bool kept = KeepScreenshot(*window, SCREENSHOT_DIR, "placement-page-with-area");
    // Deleting a child takes it off its parent's list, so `parent` won't delete it again when it
    // goes out of scope.
    delete window;
    return kept;
}

// `seal` picks the mode of the options window and `name` the picture. The window has no parent, so
// the delete below is what frees it.
bool optionsShot(bool seal, const char *name)
{
    auto *window = new GraphicalSignatureOptions("Jan Kowalski", seal, nullptr);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    const bool kept = KeepScreenshot(*window, SCREENSHOT_DIR, name);
    delete window;
    return kept;
}

}  // namespace

// With "--small-screen": the placement window on a screen lower than 900
// pixels keeps a minimum size of its own size times 0.9 (below 900), 0.75
// (below 730) or 0.7 (below 500) and fits the screen.
int smallScreen(const SignerRegistry &registry)
{
    const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
    // The bounds are strict: a height of 500 already gives 0.75, 730 gives 0.9 and 900 the full
    // size.
    const double factor = screenHeight < 500 ? 0.7 : screenHeight < 730 ? 0.75 : screenHeight < 900 ? 0.9 : 1.0;
    const auto document = placementfiles::qpdfDocument(registry.root.path(), 1);
    QVector<PdfSigAppCtx> placements;
    auto *window = new GraphicalSignature({QString::fromStdString(document.string())}, placements, "Jan Kowalski",
                                          false, nullptr);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // Rounded to the nearest pixel: on a screen 768 high, 621 * 0.9 = 558.9 becomes 559 and the
    // height 720.
    const QSize expected(int(std::lround(621 * factor)), int(std::lround(800 * factor)));
    // Failures are counted rather than returned at once, so one run reports the size, the picture
    // and the fit together.
    int failures = 0;
    if (window->minimumSize() != expected) {
        std::fprintf(stderr, "screen %d: minimum %dx%d, expected %dx%d\n", screenHeight, window->minimumWidth(),
                     window->minimumHeight(), expected.width(), expected.height());
        ++failures;
    }
    // The screen height in the name keeps runs on different screens from overwriting each other's
    // picture.
    if (!KeepScreenshot(*window, SCREENSHOT_DIR, QStringLiteral("placement-screen-%1").arg(screenHeight)))
        ++failures;
    if (window->frameGeometry().height() > screenHeight) {
        std::fprintf(stderr, "screen %d: window %d high\n", screenHeight, window->frameGeometry().height());
        ++failures;
    }
    delete window;
    return failures == 0 ? 0 : 1;
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!OnXDisplay())
        return 1;
    SignerRegistry registry;
    guiCtx().guiConfig = std::make_unique<GuiConfig>();
    placementfiles::installRenderer(registry.root.path());
    // This branch leaves before the logos, the language and the logo path are written, so the
    // small-screen check runs without them.
    if (argc > 1 && std::string(argv[1]) == "--small-screen") {
        const int result = smallScreen(registry);
        // Released while `app` and `registry` still exist, because locals are destroyed only after
        // the return. The end of main does the same.
        guiCtx().guiConfig.reset();
        return result;
    }
    const auto logos = registry.root.file("logos");
    QDir().mkpath(QString::fromStdString(logos.string()));
    // The first letter of the file name picks the fill, blue for 'd' and red otherwise, so the two
    // logos can be told apart in the pictures.
    for (const char *file : {"dalmoro_pl.svg", "kloma_pl.svg"})
        std::ofstream(logos / file)
            << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"120\">"
               "<rect x=\"20\" y=\"10\" width=\"160\" height=\"100\" rx=\"18\" fill=\""
            << (file[0] == 'd' ? "#004f87" : "#c82a2a")
            << "\"/><path d=\"M50 80 C70 30 90 30 100 60 S130 90 150 40\" fill=\"none\" stroke=\"#ffffff\" "
               "stroke-width=\"8\" stroke-linecap=\"round\"/></svg>";
    setUserText("GuiLang", "pl");
    setUserText("LogoPath", logos.string());

    // The call stands before `&& ok` in the lines below so that each picture is still taken after
    // an earlier one failed. With the operands swapped, the first failure would skip the rest.
    bool ok = placementShot(registry);
    ok = optionsShot(false, "placement-options-signature") && ok;
    ok = optionsShot(true, "placement-options-seal") && ok;
    // The caption alone (the logo switched off in the options file).
    QFile options(VisibleSignatureOptions::filePath());
    // Done after the first two options pictures, so the changed file can't affect them. Truncating
    // drops earlier content, leaving just these two lines.
    if (options.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        options.write("false\ntrue\n");
        options.close();
    }
    ok = optionsShot(false, "placement-options-caption-only") && ok;
    guiCtx().guiConfig.reset();
    return ok ? 0 : 1;
}
