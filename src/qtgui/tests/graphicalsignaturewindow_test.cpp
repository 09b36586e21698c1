// The placement window of visible signatures over documents made by qpdf,
// their pages drawn by the real renderer: one record per document in file
// order, apply-for-all, skip, pages rendered on demand, cancel, the options
// window's answer, a missing renderer and a damaged document.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRubberBand>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/registry/registry.h"
#include "src/qtgui/graphicalsignatureoptions.h"
#include "src/qtgui/graphicalsignaturewindow.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/pagerenderer.h"
#include "src/qtgui/placementpageview.h"
#include "src/qtgui/qlabelextended.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/tests/placementfiles.h"
#include "src/qtgui/tests/signerregistry.h"
#include "testsupport/not_regular_file.h"
#include "testsupport/qt/qttestapp.h"

namespace {

namespace fs = std::filesystem;
using namespace placementfiles;

QString q(const fs::path &path)
{
    return QString::fromStdString(path.string());
}

// Delivers one synthetic mouse event in the widget's own coordinates. `button` is the one whose
// state changes and `buttons` those held down after the event. sendEvent returns after the event
// is handled, so the event can live on the stack.
void mouse(QWidget *widget, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A left-button drag over the page view from `from` to `to`.
void drawArea(GraphicalSignature &window, QPoint from, QPoint to)
{
    QLabelExtended *label = window.pageImageLabel();
    // A press lists the left button in both arguments. The moves change no button but keep the
    // left one held, and the release leaves none held, as in real mouse input.
    mouse(label, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(label, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    mouse(label, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(label, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// Finds a button by its object name. findChild returns null for an unknown name and the tests use
// the result unchecked, so these names must match those set in the window.
QPushButton *button(GraphicalSignature &window, const char *name)
{
    return window.findChild<QPushButton *>(name);
}

// The label's text is the shown page and the page count, such as "2/7", or "1/1" for a single
// page.
QString pageText(GraphicalSignature &window)
{
    return window.findChild<QLabel *>("pageLabel")->text();
}

// Sorted by name, so the list can be compared as a whole. The level comes first in a name, which
// puts all level 0 images before those of level 1.
QStringList images(const GraphicalSignature &window)
{
    return QDir(window.pageImagesFolder()).entryList({"*.png"}, QDir::Files, QDir::Name);
}

// Each test gets its own registry root, with the renderer and the documents installed below it. A
// test opens a window on some of the documents and then reads the records the window has put into
// placements.
class PlacementWindow : public testing::Test {
protected:
    void SetUp() override
    {
        EnsureTestApplication();
        guiCtx().guiConfig = std::make_unique<GuiConfig>();
        installRenderer(registry.root.path());
        // Keyed by page count: documents[7] has more pages than the five that are rendered in
        // advance, and documents[1] is too short for a place chosen on page 2.
        for (int pages : {1, 2, 7})
            documents[pages] = qpdfDocument(registry.root.path(), pages);
    }
    void TearDown() override { guiCtx().guiConfig.reset(); }

    // The window over `files`, shown; it deletes itself when it closes.
    QPointer<GraphicalSignature> open(const QStringList &files)
    {
        // The window fills the fixture's vector, so the records can still be read after it has
        // closed. The QPointer turns null once the window has deleted itself, which tests use to
        // see that it is gone.
        QPointer<GraphicalSignature> window = new GraphicalSignature(files, placements, "Jan Kowalski", false, nullptr);
        window->show();
        // Lets the events raised by showing the window run before a test draws on it or reads its
        // labels.
        QApplication::processEvents();
        return window;
    }
    // Confirms the options window with Ok (or rejects it, answering the
    // question with Yes), and records every box shown.
    std::unique_ptr<ModalAnswerer> answerOptions(bool accept = true)
    {
        // The caller must keep the returned answerer for as long as a dialog may open, and must
        // have it before the click that opens one, since that click returns after the dialog has
        // closed.
        auto answerer = std::make_unique<ModalAnswerer>([this, accept](QDialog &dialog) {
            // Dialogs of other types pass through here without being counted or closed.
            if (auto *options = qobject_cast<GraphicalSignatureOptions *>(&dialog)) {
                ++optionsShown;
                // ok() goes through the options window's own confirmation. The qualified call in
                // the other branch runs QDialog's reject directly, so no cancel question comes up.
                if (accept)
                    options->ok();
                else
                    options->QDialog::reject();
            }
        });
        return answerer;
    }

    SignerRegistry registry;
    std::map<int, fs::path> documents;
    QVector<PdfSigAppCtx> placements;
    int optionsShown = 0;
};

TEST_F(PlacementWindow, OneDocumentPlacedThenOptionsAndAccepted)
{
    auto answerer = answerOptions();
    QPointer<GraphicalSignature> window = open({q(documents[1])});
    EXPECT_EQ(pageText(*window), "1/1");
    EXPECT_TRUE(window->windowTitle().endsWith("1pages.pdf"));
    // OK needs an area, and none is drawn yet. With one page there is no next page either.
    EXPECT_FALSE(button(*window, "OkButton")->isEnabled());
    EXPECT_FALSE(button(*window, "nextPagePushButton")->isEnabled());
    // An image that is not null shows that the renderer has run and its output was loaded.
    EXPECT_FALSE(window->placementView()->levelImage().isNull());

    // Near the top of the page, which the view centres.
    const QPoint centre = window->pageImageLabel()->rect().center();
    // An area 140 wide and 50 high, whose lower edge is still 100 above the centre of the view.
    drawArea(*window, centre + QPoint(-60, -150), centre + QPoint(80, -100));
    EXPECT_TRUE(button(*window, "OkButton")->isEnabled());
    // A single document never offers apply-for-all.
    EXPECT_FALSE(button(*window, "applyForAllPushButton")->isEnabled());
    // This is the last document, so the click also runs the options window and returns when that
    // has been confirmed.
    button(*window, "OkButton")->click();

    EXPECT_EQ(optionsShown, 1);
    EXPECT_TRUE(answerer->boxes.empty()) << answerer->texts();
    ASSERT_EQ(placements.size(), 1);
    const PdfSigAppCtx &record = placements[0];
    EXPECT_EQ(record.pageNumber, 1);
    EXPECT_GT(record.width, 0);
    EXPECT_GT(record.height, 0);
    // Positions and sizes are fractions of the page, so the rectangle must lie between 0 and 1. y
    // grows upwards, against the view's direction, which is why an area near the top gives more
    // than 0.5.
    EXPECT_GE(record.x, 0);
    EXPECT_LE(record.x + record.width, 1.0);
    EXPECT_GT(record.y, 0.5) << "drawn near the top of the page";
    EXPECT_LE(record.y + record.height, 1.0);
    // Accepted and gone, its images with it.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A null QPointer proves the window was destroyed, not just hidden. The folder is looked at
    // after that, when its images must be gone too.
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(QDir(PageRenderer::imagesFolder()).entryList({"*.png"}, QDir::Files).isEmpty());
}

TEST_F(PlacementWindow, ApplyForAllCopiesThePlaceAndWarnsForTooFewPages)
{
    auto answerer = answerOptions();
    // The page counts are chosen for a place on page 2: the seven-page and the two-page document
    // have such a page, the one-page document does not.
    QPointer<GraphicalSignature> window = open({q(documents[7]), q(documents[2]), q(documents[1])});
    button(*window, "nextPagePushButton")->click();
    EXPECT_EQ(pageText(*window), "2/7");
    drawArea(*window, QPoint(50, 50), QPoint(150, 100));
    // Offered here because an area is drawn and further documents follow.
    ASSERT_TRUE(button(*window, "applyForAllPushButton")->isEnabled());
    button(*window, "applyForAllPushButton")->click();

    // The two-page document took the place without being shown; the
    // one-page one is left for a place by hand.
    ASSERT_EQ(answerer->boxes.size(), 1u) << answerer->texts();
    EXPECT_TRUE(answerer->boxes[0].text.startsWith(QString::fromUtf8("Dla pliku: 1pages.pdf nie udało się")))
        << answerer->boxes[0].text.toStdString();
    EXPECT_TRUE(answerer->boxes[0].text.endsWith(QString::fromUtf8("Proszę wskazać odpowiednie miejsce")));
    ASSERT_FALSE(window.isNull());
    // The index counts from 0, so 2 is the third document.
    EXPECT_EQ(window->documentIndex(), 2);
    EXPECT_EQ(pageText(*window), "1/1");
    // No document follows this one, so there is nothing left to copy a place to.
    EXPECT_FALSE(button(*window, "applyForAllPushButton")->isEnabled());
    ASSERT_EQ(placements.size(), 2);

    // 60 by 40 where the first area was 100 by 50, so the widths compared at the end can differ.
    drawArea(*window, QPoint(30, 30), QPoint(90, 70));
    button(*window, "OkButton")->click();
    ASSERT_EQ(placements.size(), 3);
    EXPECT_EQ(placements[0].pageNumber, 2);
    EXPECT_EQ(placements[1].pageNumber, 2);
    // The place is carried over as fractions of the page, so all four values must agree.
    EXPECT_DOUBLE_EQ(placements[1].x, placements[0].x);
    EXPECT_DOUBLE_EQ(placements[1].y, placements[0].y);
    EXPECT_DOUBLE_EQ(placements[1].width, placements[0].width);
    EXPECT_DOUBLE_EQ(placements[1].height, placements[0].height);
    EXPECT_EQ(placements[2].pageNumber, 1);
    EXPECT_NE(placements[2].width, placements[0].width);
    // The options are asked once for the whole batch, not once for each document.
    EXPECT_EQ(optionsShown, 1);
}

TEST_F(PlacementWindow, SkippingEveryDocumentAcceptsWithoutOptions)
{
    auto answerer = answerOptions();
    // Set before the first skip, because each skip asks a question and goes on after Yes.
    answerer->answerYes = true;
    QPointer<GraphicalSignature> window = open({q(documents[1]), q(documents[2])});
    // An area is drawn on purpose: skipping has to discard it, and the record must still come out
    // empty.
    drawArea(*window, QPoint(40, 40), QPoint(120, 90));
    button(*window, "skipPushButton")->click();
    ASSERT_FALSE(window.isNull());
    // The second document's page has taken the place of the first one's.
    EXPECT_TRUE(window->pageImageLabel()->pixmap() && !window->pageImageLabel()->pixmap()->isNull());
    button(*window, "skipPushButton")->click();
    EXPECT_EQ(optionsShown, 0);
    ASSERT_EQ(placements.size(), 2);
    // A skipped document keeps its record, with width and height 0, so the records stay in step
    // with the list of files.
    for (const PdfSigAppCtx &record : placements) {
        EXPECT_EQ(record.width, 0);
        EXPECT_EQ(record.height, 0);
    }
    ASSERT_EQ(answerer->boxes.size(), 2u);
    EXPECT_EQ(answerer->boxes[0].text,
              QString::fromUtf8("Czy chcesz pominąć dodawanie efektu graficznego dla bieżącego dokumentu?"));
}

TEST_F(PlacementWindow, AreaKeepsItsPageAndLaterPagesRenderOnDemand)
{
    auto answerer = answerOptions();
    QPointer<GraphicalSignature> window = open({q(documents[7])});
    // Pages 1 to 5 at levels 0 and 1, nothing else.
    QStringList expected;
    // Ten names, from "0_000001.png" to "1_000005.png". The level is the outer loop because the
    // folder listing is sorted that way.
    for (int level : {0, 1})
        for (int page = 1; page <= 5; ++page)
            expected << QString("%1_00000%2.png").arg(level).arg(page);
    EXPECT_EQ(images(*window), expected);

    button(*window, "nextPagePushButton")->click();
    button(*window, "nextPagePushButton")->click();
    EXPECT_EQ(pageText(*window), "3/7");
    drawArea(*window, QPoint(60, 80), QPoint(160, 130));
    for (int i = 0; i < 3; ++i)
        button(*window, "nextPagePushButton")->click();
    EXPECT_EQ(pageText(*window), "6/7");
    // Page 6 drawn when first shown, at level 0 alone.
    EXPECT_TRUE(images(*window).contains("0_000006.png"));
    // Showing page 6 renders that page and not the one after it.
    EXPECT_FALSE(images(*window).contains("0_000007.png"));
    // The area belongs to page 3, so its rectangle is hidden on the other pages but not forgotten.
    EXPECT_FALSE(window->pageImageLabel()->rubberBand->isVisible());
    EXPECT_TRUE(button(*window, "lastPagePushButton")->isEnabled());
    button(*window, "lastPagePushButton")->click();
    EXPECT_EQ(pageText(*window), "7/7");
    EXPECT_FALSE(button(*window, "nextPagePushButton")->isEnabled());
    EXPECT_FALSE(button(*window, "lastPagePushButton")->isEnabled());
    button(*window, "previousPagePushButton")->click();
    EXPECT_EQ(pageText(*window), "6/7");
    // From page 1 there is nowhere to go back to, so both backward buttons go off, as the forward
    // ones did on page 7.
    button(*window, "firstPagePushButton")->click();
    EXPECT_EQ(pageText(*window), "1/7");
    EXPECT_FALSE(button(*window, "firstPagePushButton")->isEnabled());
    EXPECT_FALSE(button(*window, "previousPagePushButton")->isEnabled());
    EXPECT_FALSE(window->pageImageLabel()->rubberBand->isVisible());
    button(*window, "nextPagePushButton")->click();
    button(*window, "nextPagePushButton")->click();
    // Back on the area's page the rectangle shows again.
    EXPECT_TRUE(window->pageImageLabel()->rubberBand->isVisible());
    // Leaves the area's page again before OK, so the record shows which page counts: the area's
    // page, 3, and not the shown page, 4.
    button(*window, "nextPagePushButton")->click();
    EXPECT_EQ(pageText(*window), "4/7");

    button(*window, "OkButton")->click();
    ASSERT_EQ(placements.size(), 1);
    EXPECT_EQ(placements[0].pageNumber, 3);
    EXPECT_GT(placements[0].width, 0);
}

TEST_F(PlacementWindow, CancelAsksFirst)
{
    // With two documents, OK on the first stores a record and leaves the window open on the
    // second, so there is something for the cancel to drop.
    QPointer<GraphicalSignature> window = open({q(documents[2]), q(documents[1])});
    drawArea(*window, QPoint(40, 40), QPoint(120, 90));
    button(*window, "OkButton")->click();
    ASSERT_EQ(placements.size(), 1);
    {
        ModalAnswerer no;
        button(*window, "cancelPushButton")->click();
        ASSERT_EQ(no.boxes.size(), 1u);
        EXPECT_EQ(no.boxes[0].text, QString::fromUtf8("Czy chcesz anulować wszystkie podpisy?"));
    }
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    // No keeps the window and the record already made.
    EXPECT_EQ(placements.size(), 1);
    {
        ModalAnswerer yes;
        yes.answerYes = true;
        window->reject();  // Escape or the window's close button
    }
    // Yes empties the vector, so no place survives from the documents handled before the cancel.
    EXPECT_TRUE(placements.isEmpty());
    // deleteLater takes effect when its event is dispatched. No event loop runs here, so the event
    // is delivered by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(PlacementWindow, RejectedOptionsRejectTheWindowAndKeepTheRecords)
{
    auto answerer = answerOptions(false);
    QPointer<GraphicalSignature> window = open({q(documents[1])});
    // Neither Accepted, which is 1, nor Rejected, which is 0, so a signal that never came would be
    // noticed.
    int result = -1;
    // The code is caught from the signal because the window may be gone by the time the click
    // returns.
    QObject::connect(window.data(), &QDialog::finished, [&result](int code) { result = code; });
    drawArea(*window, QPoint(40, 40), QPoint(120, 90));
    button(*window, "OkButton")->click();
    EXPECT_EQ(optionsShown, 1);
    EXPECT_EQ(result, QDialog::Rejected);
    // Unlike a confirmed cancel of the window itself, which empties the vector, this leaves the
    // record in place.
    EXPECT_EQ(placements.size(), 1);
}

TEST_F(PlacementWindow, AreaPastTheRightEdgeIsCutToThePage)
{
    auto answerer = answerOptions();
    QPointer<GraphicalSignature> window = open({q(documents[1])});
    // Draws an area first, since OK stays disabled without one. Its values are then overwritten in
    // the model.
    drawArea(*window, QPoint(40, 40), QPoint(120, 90));
    PlacementViewModel &model = window->placementView()->model();
    model.areaX = 0.5;  // from three quarters of the width
    model.areaWidth = model.baseImageSize.width;
    button(*window, "OkButton")->click();
    ASSERT_EQ(placements.size(), 1);
    // The area begins at 0.75 and is as wide as the base image, so it runs past the edge at 1.
    // What is left is 1 - 0.75 = 0.25.
    EXPECT_DOUBLE_EQ(placements[0].x, 0.75);
    EXPECT_DOUBLE_EQ(placements[0].width, 0.25);
}

TEST_F(PlacementWindow, WithoutTheRendererNothingIsShownAndSkipStillWorks)
{
    // SetUp has installed the renderer, so it has to be taken away before the window opens.
    fs::remove_all(registry.root.file("install") / "pdftopng");
    ModalAnswerer answerer;
    answerer.answerYes = true;
    QPointer<GraphicalSignature> window = open({q(documents[2])});
    // A missing renderer raises no box; the page image simply stays empty.
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
    EXPECT_TRUE(window->placementView()->levelImage().isNull());
    EXPECT_FALSE(button(*window, "OkButton")->isEnabled());
    button(*window, "skipPushButton")->click();
    ASSERT_EQ(placements.size(), 1);
    // The skipped document gets its empty record just as it would with the page shown.
    EXPECT_EQ(placements[0].width, 0);
}

TEST_F(PlacementWindow, DamagedDocumentWarnsAndCountsNoPages)
{
    const fs::path damaged = registry.root.file("uszkodzony.pdf");
    // The catalog points to object 9, which the file does not contain, and the trailer names no
    // root, so no page count can be read.
    std::ofstream(damaged) << "%PDF-1.4\n1 0 obj <</Type/Catalog/Pages 9 0 R>> endobj\ntrailer <<>>\n%%EOF\n";
    ModalAnswerer answerer;
    // The warning comes up while the window opens, so the answerer is made first.
    QPointer<GraphicalSignature> window = open({q(damaged)});
    ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
    EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(answerer.boxes[0].text, QString::fromUtf8("Wystąpił błąd podczas czytania pliku PDF. Nie można "
                                                        "odczytać liczby stron w pliku."));
    EXPECT_EQ(window->pageCountShown(), 0);
    EXPECT_TRUE(window->placementView()->levelImage().isNull());
    EXPECT_FALSE(button(*window, "OkButton")->isEnabled());
    // No page to go to.
    for (const char *name : {"firstPagePushButton", "previousPagePushButton", "nextPagePushButton",
                             "lastPagePushButton"})
        EXPECT_FALSE(button(*window, name)->isEnabled()) << name;
    // Nothing has closed this window, so the test deletes it itself.
    delete window.data();
}

// A FIFO, a device or a folder in a listed document's place is said to be no
// regular file and never handed to the page programs: no pages, nothing
// waited on.
TEST_F(PlacementWindow, DocumentThatIsNoRegularFileIsSaidSoAndShowsNoPages)
{
    const fs::path listed = registry.root.file("zamieniony.pdf");
    for (const auto kind : orvalis::test::NotRegularFile::kKinds) {
        SCOPED_TRACE(orvalis::test::NotRegularFile::name(kind));
        // Made anew in each round at the same path, and declared before the window so that it
        // outlives it.
        orvalis::test::NotRegularFile named(listed, kind);
        ModalAnswerer answerer;
        QPointer<GraphicalSignature> window = open({q(listed)});
        ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
        EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Warning);
        EXPECT_EQ(answerer.boxes[0].text, QString::fromUtf8("Wskazana ścieżka nie jest zwykłym plikiem: ") + q(listed));
        EXPECT_EQ(window->pageCountShown(), 0);
        EXPECT_TRUE(window->placementView()->levelImage().isNull());
        // Asked while the window is still open, after it has dealt with the path.
        EXPECT_FALSE(named.fired());
        delete window.data();
    }
}

TEST_F(PlacementWindow, NoFilesSaysSo)
{
    ModalAnswerer answerer;
    // The empty list is noticed on opening, before any button is pressed.
    QPointer<GraphicalSignature> window = open({});
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text, QString::fromUtf8("Nie ma plików do podpisania"));
    delete window.data();
}

}  // namespace
