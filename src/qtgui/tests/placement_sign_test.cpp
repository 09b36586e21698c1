// A visible signature made end to end: the signing window on a softhsm2
// token opens the placement window for a PDF mapped to the visible form, the
// place drawn on page 2 and the options confirmed, and the signed document is
// valid for pdfsig with the picture on page 2 where it was placed.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <memory>
#include <string>

#include "src/qtgui/dialogsign.h"
#include "src/qtgui/graphicalsignatureoptions.h"
#include "src/qtgui/graphicalsignaturewindow.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/qlabelextended.h"
#include "src/qtgui/qtguisigndialogbuttonbox.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/tests/placementfiles.h"
#include "src/qtgui/tests/signerregistry.h"
#include "src/qtgui/tests/signingsetup.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/run_command.h"

namespace {

namespace fs = std::filesystem;
using orvalis::test::runCommand;

void mouse(QWidget *widget, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Page `page` of `pdf` drawn by pdftoppm at 72 dots per inch.
QImage pageImage(const fs::path &pdf, int page, const fs::path &root)
{
    runCommand({"pdftoppm", "-png", "-r", "72", "-f", std::to_string(page), "-l", std::to_string(page),
                "-singlefile", pdf.string(), root.string()});
    return QImage(QString::fromStdString(root.string() + ".png"));
}

TEST(VisibleSignatureEndToEnd, PlacedOnPageTwoAndValidForPdfsig)
{
    if (!signingsetup::unavailable().empty())
        GTEST_SKIP() << signingsetup::unavailable();
    signingsetup::Options options;
    options.timestampServer = true;  // the settings ask for a signature timestamp
    auto setup = std::make_unique<signingsetup::SigningSetup>(options);
    setup->trustPki();
    OrvGuiCtx &ctx = setup->context();
    // A fresh window: the module check comes before the authentication.
    ctx.authenticated = false;
    ctx.guiConfig->putSignatureMapping({true, QStringLiteral("*.PDF"), 5, 3});
    placementfiles::installRenderer(setup->registry().root.path());
    const fs::path pdf = placementfiles::qpdfDocument(setup->folder(), 2);
    const QImage before = pageImage(pdf, 2, setup->folder() / "before");
    ASSERT_FALSE(before.isNull());

    QList<QObject *> placementWindows;
    int optionsShown = 0;
    ModalAnswerer answerer([&](QDialog &dialog) {
        if (auto *window = qobject_cast<GraphicalSignature *>(&dialog)) {
            if (placementWindows.contains(window))
                return;
            placementWindows.append(window);
            // Later, outside the answerer's own timer, so that it answers
            // the options window that OK opens.
            QTimer::singleShot(0, window, [window] {
            window->findChild<QPushButton *>("nextPagePushButton")->click();
            QLabelExtended *label = window->pageImageLabel();
            // In the upper half of the page, which the view centres.
            const QPoint centre = label->rect().center();
            const QPoint from = centre + QPoint(-100, -160), to = centre + QPoint(60, -90);
            mouse(label, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
            mouse(label, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
            mouse(label, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
            window->findChild<QPushButton *>("OkButton")->click();
            });
        } else if (auto *options = qobject_cast<GraphicalSignatureOptions *>(&dialog)) {
            ++optionsShown;
            options->ok();
        } else if (auto *replace = dialog.findChild<QAbstractButton *>("buttonReplace")) {
            replace->click();
        } else if (auto *line = dialog.findChild<QLineEdit *>("passwordLineEdit")) {
            line->setText(signingsetup::kTokenPin);
            dialog.accept();
        } else if (dialog.objectName() != "PleaseWaitDialog") {
            dialog.reject();
        }
    });

    DialogSign window(nullptr, -1, false);
    window.addFiles({QString::fromStdString(pdf.string())});
    window.findChild<QtGuiSignDialogButtonBox *>()->nextButton->click();
    const QString done = QString::fromUtf8("Zakończono operację podpisywania");
    QElapsedTimer clock;
    clock.start();
    while (window.findChild<QGroupBox *>("selectedFilesGroupBox")->title() != done && clock.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(window.findChild<QGroupBox *>("selectedFilesGroupBox")->title(), done) << answerer.texts();
    EXPECT_EQ(placementWindows.size(), 1);
    EXPECT_EQ(optionsShown, 1);

    QStringList lines;
    if (auto *list = window.findChild<QTreeWidget *>())
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            for (int child = 0; child < list->topLevelItem(row)->childCount(); ++child)
                lines << list->topLevelItem(row)->child(child)->text(0);
    const auto report = runCommand({"pdfsig", pdf.string()});
    SCOPED_TRACE(lines.join(" | ").toStdString() + " " + answerer.texts());
    EXPECT_NE(report.out.find("Signature Validation: Signature is Valid."), std::string::npos) << report.out;
    EXPECT_EQ(runCommand({"qpdf", "--check", pdf.string()}).exitCode, 0);

    // The picture changed page 2 in its upper half only.
    const QImage after = pageImage(pdf, 2, setup->folder() / "after");
    ASSERT_EQ(after.size(), before.size());
    int changed = 0, changedBelowMiddle = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (after.pixel(x, y) != before.pixel(x, y)) {
                ++changed;
                changedBelowMiddle += y > after.height() / 2;
            }
    EXPECT_GT(changed, 500);
    EXPECT_EQ(changedBelowMiddle, 0);
    const QImage firstPage = pageImage(pdf, 1, setup->folder() / "first");
    const QImage firstBefore = pageImage(setup->folder() / "page1.pdf", 1, setup->folder() / "firstbefore");
    EXPECT_EQ(firstPage, firstBefore) << "page 1 untouched";
}

}  // namespace
