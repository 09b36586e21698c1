/*
 * Leads the user through a list of PDF files and collects one placement record for each. Outside
 * programs render the pages into PNG files in imagesFolder, named by zoom level and page, and a
 * PlacementPageView shows them on labelImage and handles the selection. loadDocument() clears the
 * old images and renders the first pages; later pages and zoom levels are rendered when they are
 * asked for. ok() stores the record, moves on to the next file, and after the last one opens the
 * options dialog if an area was placed. Cancelling clears the collected records.
 */
#include "src/qtgui/graphicalsignaturewindow.h"

#include <QApplication>
#include <QDebug>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

#include "src/qtgui/graphicalsignatureoptions.h"
#include "src/qtgui/guitables.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/pagerenderer.h"
#include "src/qtgui/placementpageview.h"
#include "src/qtgui/pleasewaitdialog.h"
#include "src/qtgui/qlabelextended.h"

// The window's icons, compiled into this library; registered by name so that
// a static build keeps them.
static void registerPlacementImages()
{
    // Q_INIT_RESOURCE must be used outside a namespace, which is why this function stands apart
    // from the helpers below. The static initialiser runs it once, however many windows are
    // opened.
    static const bool done = [] {
        Q_INIT_RESOURCE(placementimages);
        return true;
    }();
    (void)done;
}

namespace {

// Pages beyond this number are rendered when the user turns to them.
constexpr int kFirstPagesRendered = 5;

const char kToolButtonStyle[] =
    "QToolButton { background: transparent; border: none; color: white; font-weight: bold; margin: 0px; }\n"
    "QToolButton:hover { border: 1px solid rgb(61, 61, 61); border-radius: 6px; }\n";

QPushButton *resultButton(const QString &name, const QString &text, QWidget *parent, int maximumWidth = 300)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    // The width grows with a longer text or translation but does not fall below 140.
    button->setMinimumWidth(std::max(140, button->sizeHint().width()));
    button->setMaximumWidth(maximumWidth);
    return button;
}

QToolButton *toolButton(const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setFixedSize(30, 30);
    button->setIconSize(QSize(25, 25));
    button->setStyleSheet(QString::fromLatin1(kToolButtonStyle));
    return button;
}

bool yesAnswered(const QString &text, QWidget *parent, QMessageBox::StandardButton defaultButton)
{
    OrvalisMessageBox question(QMessageBox::Question, QString::fromUtf8(kApplicationTitle), text,
                               QMessageBox::Yes | QMessageBox::No, parent, Qt::Dialog, defaultButton);
    // Closing the box without an answer counts as no.
    return question.exec() == QMessageBox::Yes;
}

}  // namespace

// Builds the form first, because the page view needs labelImage, and then loads the first file.
// The window deletes itself on close, so it must be created with new.
GraphicalSignature::GraphicalSignature(const QStringList &fileList, QVector<PdfSigAppCtx> &result,
                                       const QString &name, bool seal, QWidget *parent)
    : QDialog(parent), placements(result), signerName(name), sealMode(seal), parentWidget(parent)
{
    registerPlacementImages();
    imagesFolder = PageRenderer::imagesFolder();
    buildForm();
    parentTitle = parent ? parent->windowTitle() : QString();
    setWindowTitle(parentTitle);
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);

    // The view asks for the image of a zoom level through this callback, and levelImage() renders
    // it if it is not there yet.
    pageView = new PlacementPageView(this, labelImage, [this](int level) { return levelImage(level); });
    prepareView();
    currentFileIndex = 0;

    if (fileList.isEmpty()) {
        auto *box = new OrvalisMessageBox(QMessageBox::Information, QString(), tr("Nie ma plików do podpisania"),
                                          QMessageBox::Ok, nullptr, Qt::Dialog, QMessageBox::NoButton);
        box->exec();
        delete box;
    } else {
        files = fileList;
        fileCount = files.size();
        loadDocument(files.first());
        updateNavigationButtons();
        // loadDocument() counts the pages silently; this second pass, with `true`, is the one that
        // tells the user when the count cannot be read.
        reloadDocument(true);
        moreFiles = fileCount != 1;
        applyForAllPushButton->setEnabled(false);
    }

    if (parent) {
        const QRect area = parent->geometry();
        // Replaces the centred position set by prepareView(): still centred across the parent, but
        // level with its top.
        move(area.x() + (area.width() - width()) / 2, area.y());
    }

    zoomOutToolButton->setIcon(QIcon(QStringLiteral(":/images/images/minus.svg")));
    const QIcon zoomIn(QStringLiteral(":/images/images/plus.svg"));
    if (zoomIn.isNull())
        qDebug() << "ZoomIn is null";
    zoomInToolButton->setIcon(zoomIn);
    infoToolButton->setIcon(QIcon(QStringLiteral(":/images/images/info-icon.svg")));
    infoToolButton->setToolTip(tr("Informacje jak poruszać się po pliku PDF"));

    // Connected after the first load, so whatever the view emits while loading does not reach the
    // buttons.
    connect(pageView, &PlacementPageView::selectionChanged, this, &GraphicalSignature::onSelectionChanged);
    for (QPushButton *button : {firstPagePushButton, previousPagePushButton, nextPagePushButton, lastPagePushButton,
                                OkButton, cancelPushButton, applyForAllPushButton})
        button->setFocusPolicy(Qt::ClickFocus);
    // The window itself takes the keyboard focus, so that the arrow keys arrive in keyPressEvent()
    // and move the page.
    setFocusPolicy(Qt::StrongFocus);
    setFocus();
    placedCount = 0;
}

GraphicalSignature::~GraphicalSignature() = default;

// The object names are part of the wiring, not decoration: the slots named on_..._clicked are
// found through them at the end.
void GraphicalSignature::buildForm()
{
    setObjectName(QStringLiteral("GraphicalSignatureClass"));
    resize(621, 800);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setModal(false);
    setSizeGripEnabled(false);

    // Tight margins: the page view's fit keeps 160 pixels of the height for
    // everything around it.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 4, 6, 4);
    outer->setSpacing(2);
    infoLabel = new QLabel(tr("Proszę zaznaczyć obszar w którym zostanie umieszczony podpis"), this);
    infoLabel->setObjectName(QStringLiteral("infoLabel"));
    infoLabel->setAlignment(Qt::AlignCenter);
    infoLabel->setMaximumSize(850, 20);
    outer->addWidget(infoLabel, 0, Qt::AlignHCenter);

    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(2);
    outer->addLayout(grid, 1);
    firstPagePushButton = resultButton(QStringLiteral("firstPagePushButton"), QStringLiteral("<<"), this, 400);
    firstPagePushButton->setAccessibleName(tr("Pierwsza strona"));
    previousPagePushButton = resultButton(QStringLiteral("previousPagePushButton"), QStringLiteral("<"), this);
    previousPagePushButton->setAccessibleName(tr("Poprzednia strona"));
    nextPagePushButton = resultButton(QStringLiteral("nextPagePushButton"), QStringLiteral(">"), this);
    nextPagePushButton->setAccessibleName(tr("Następna strona"));
    lastPagePushButton = resultButton(QStringLiteral("lastPagePushButton"), QStringLiteral(">>"), this);
    lastPagePushButton->setAccessibleName(tr("Ostatnia strona"));
    grid->addWidget(firstPagePushButton, 0, 1);
    grid->addWidget(previousPagePushButton, 0, 2);
    grid->addWidget(nextPagePushButton, 0, 4);
    grid->addWidget(lastPagePushButton, 0, 5);

    verticalFrame = new QFrame(this);
    verticalFrame->setObjectName(QStringLiteral("verticalFrame"));
    verticalFrame->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    auto *frameLayout = new QVBoxLayout(verticalFrame);
    frameLayout->setContentsMargins(4, 0, 4, 0);
    frameLayout->setSpacing(0);
    auto *tools = new QHBoxLayout;
    tools->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    zoomOutToolButton = toolButton(QStringLiteral("zoomOutToolButton"), verticalFrame);
    zoomInToolButton = toolButton(QStringLiteral("zoomInToolButton"), verticalFrame);
    infoToolButton = toolButton(QStringLiteral("infoToolButton"), verticalFrame);
    tools->addWidget(zoomOutToolButton);
    tools->addWidget(zoomInToolButton);
    tools->addWidget(infoToolButton);
    frameLayout->addLayout(tools);
    frameLayout->addItem(new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));
    labelImage = new QLabelExtended(verticalFrame);
    labelImage->setObjectName(QStringLiteral("labelImage"));
    labelImage->setMinimumSize(400, 400);
    labelImage->setCursor(Qt::CrossCursor);
    labelImage->setMouseTracking(true);
    labelImage->setFocusPolicy(Qt::NoFocus);
    labelImage->setAutoFillBackground(true);
    labelImage->setFrameShape(QFrame::Box);
    labelImage->setLineWidth(0);
    labelImage->setScaledContents(false);
    frameLayout->addWidget(labelImage, 1);
    frameLayout->addItem(new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));
    grid->addWidget(verticalFrame, 1, 0, 1, 7);

    pageLabel = new QLabel(this);
    pageLabel->setObjectName(QStringLiteral("pageLabel"));
    pageLabel->setAlignment(Qt::AlignCenter);
    pageLabel->setMaximumSize(585, 20);
    grid->addWidget(pageLabel, 2, 0, 1, 7, Qt::AlignHCenter);

    applyForAllPushButton =
        resultButton(QStringLiteral("applyForAllPushButton"), tr("Zastosuj dla pozostałych"), this, 400);
    skipPushButton = resultButton(QStringLiteral("skipPushButton"), QObject::tr("Pomiń"), this);
    OkButton = resultButton(QStringLiteral("OkButton"), tr("OK"), this);
    cancelPushButton = resultButton(QStringLiteral("cancelPushButton"), QObject::tr("Anuluj"), this);
    grid->addWidget(applyForAllPushButton, 3, 1);
    grid->addWidget(skipPushButton, 3, 2);
    grid->addWidget(OkButton, 3, 4);
    grid->addWidget(cancelPushButton, 3, 5);
    // Columns 0, 3 and 6 hold no button and take up the spare width, which keeps the two pairs of
    // buttons centred with a gap between them.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(6, 1);

    setTabOrder(zoomOutToolButton, zoomInToolButton);
    setTabOrder(zoomInToolButton, firstPagePushButton);
    setTabOrder(firstPagePushButton, previousPagePushButton);
    setTabOrder(previousPagePushButton, nextPagePushButton);
    setTabOrder(nextPagePushButton, lastPagePushButton);
    setTabOrder(lastPagePushButton, applyForAllPushButton);
    setTabOrder(applyForAllPushButton, skipPushButton);
    setTabOrder(skipPushButton, OkButton);
    setTabOrder(OkButton, cancelPushButton);

    connect(OkButton, &QPushButton::clicked, this, &GraphicalSignature::ok);
    connect(cancelPushButton, &QPushButton::clicked, this, &GraphicalSignature::cancel);
    // Connects each on_<objectName>_clicked slot to the child of that name, so it must run after
    // the children exist, and renaming a button or its slot cuts the link without a compile error.
    // ok() and cancel() do not follow the pattern and are connected by hand above.
    QMetaObject::connectSlotsByName(this);
}

void GraphicalSignature::prepareView()
{
    QPalette palette = verticalFrame->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setBrush(group, QPalette::Window, Qt::gray);
        palette.setBrush(group, QPalette::WindowText, Qt::gray);
    }
    verticalFrame->setPalette(palette);
    verticalFrame->setAutoFillBackground(true);
    pageLabel->clear();
    previousPagePushButton->setEnabled(false);
    nextPagePushButton->setEnabled(false);
    updateNavigationButtons();

    const QSize current = size();
    double factor = 1.0;
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        // The checks go from tall to short and the last match wins: a screen 720 pixels high
        // passes through 0.9 to 0.75, so a window of 621 x 800 gets a minimum of 466 x 600.
        const int height = screen->geometry().height();
        if (height < 900)
            factor = 0.9;
        if (height < 730)
            factor = 0.75;
        if (height < 500)
            factor = 0.7;
    }
    setMinimumSize(int(std::lround(current.width() * factor)), int(std::lround(current.height() * factor)));
    adjustSize();
    labelImage->setBaseSize(verticalFrame->size());
    moreFiles = false;
    if (parentWidget) {
        const QRect area = parentWidget->geometry();
        move(area.center() - rect().center());
    }
    verticalFrame->layout()->setSizeConstraint(QLayout::SetNoConstraint);
}

// Makes `path` the current document and renders its first pages at levels 0 and 1. It does not
// refresh the display for the new file; callers follow it with reloadDocument() or
// showFirstPage().
void GraphicalSignature::loadDocument(const QString &path)
{
    // Image names hold just the level and the page, so the pictures of the previous document must
    // go first or they would be taken for this one's.
    resetPages();
    if (imagesFolder.isEmpty() || !PageRenderer::locatePrograms(pdfToPngPath, pdfInfoPath))
        return;
    documentPath = path;
    if (OVGuiUtils::toldNotRegularFile(path))
        return;
    // Lives until the function returns, so the notice covers the counting as well as the
    // rendering.
    std::optional<PleaseWaitDialog> wait(std::in_place, this);
    readPageCount(false);
    // Nothing to draw of a document whose pages cannot be counted.
    if (pageCount > 0) {
        // A document of 3 pages renders 1 to 3, one of 12 pages 1 to 5.
        const int last = std::min(pageCount, kFirstPagesRendered);
        // Level 1 is tried only after level 0 has worked, so a document that cannot be rendered
        // brings up one error box, not two.
        if (renderPages(path, 0, 1, last))
            renderPages(path, 1, 1, last);
    }
}

void GraphicalSignature::readPageCount(bool showFailure)
{
    // Zero stands for "no pages or not readable", and the rest of the window tests for it before
    // rendering or navigating.
    pageCount = 0;
    // What took the document's place (a FIFO, a device) is never handed to
    // the page programs, which would wait on it.
    if (documentPath.isEmpty() || !QFileInfo(documentPath).isFile())
        return;
    if (pdfInfoPath.isEmpty())
        pdfInfoPath = PageRenderer::infoProgramFor(pdfToPngPath);
    PageRenderer::runProgram(pdfInfoPath, {QFileInfo(documentPath).absoluteFilePath()}, PageRenderer::kInfoLimitMs);
    bool readError = false;
    pageCount = PageRenderer::countPages(documentPath, readError);
    if (readError && showFailure) {
        OrvalisMessageBox box(QMessageBox::Warning, QString::fromUtf8(kApplicationTitle),
                              QObject::tr("Wystąpił błąd podczas czytania pliku PDF. Nie można odczytać liczby "
                                          "stron w pliku."),
                              QMessageBox::Ok, nullptr, Qt::Dialog, QMessageBox::NoButton);
        box.exec();
    }
}

// Runs the page program for a range of pages at one level and waits for it, up to kRenderLimitMs.
// A failure is reported here, so callers need not show another message.
bool GraphicalSignature::renderPages(const QString &path, int level, int firstPage, int lastPage)
{
    std::optional<PleaseWaitDialog> wait(std::in_place, this);
    const PageRenderer::ProgramRun run = PageRenderer::runProgram(
        pdfToPngPath, PageRenderer::renderArguments(level, firstPage, lastPage, path, imagesFolder),
        PageRenderer::kRenderLimitMs);
    if (!run.succeeded()) {
        // The wait notice has to disappear before the modal error box opens.
        wait.reset();
        // The program's own error output is preferred; the general text with the program's path
        // serves when there is none.
        QString message = QString::fromLocal8Bit(run.errorOutput).trimmed();
        if (message.isEmpty())
            message = tr("Wystąpił błąd podczas konwersji pliku PDF na obrazy. ") + pdfToPngPath;
        OrvalisMessageBox box(QMessageBox::Critical, tr("Błąd"), message, QMessageBox::Ok, this, Qt::Dialog,
                              QMessageBox::NoButton);
        box.exec();
        return false;
    }
    // Must follow each successful run, because callers then look for the files under the names
    // from pageImageName().
    PageRenderer::nameRenderedPages(imagesFolder, level);
    return true;
}

// Counts the pages again and goes back to page 1. OK and "apply for the rest" stay off until
// onSelectionChanged() reports an area.
void GraphicalSignature::reloadDocument(bool showFailure)
{
    readPageCount(showFailure);
    currentPage = std::min(pageCount, currentPage);
    updatePageLabel();
    showFirstPage();
    OkButton->setEnabled(false);
    applyForAllPushButton->setEnabled(false);
    // Comes after showFirstPage(), which sets currentPage, the value the buttons depend on.
    updateNavigationButtons();
}

void GraphicalSignature::resetPages()
{
    // The images go before the reload, so the reload cannot show one of them again.
    PageRenderer::removePageImages(imagesFolder);
    reloadDocument(false);
}

// More than a name lookup: it also sets stemPage, which levelImage() uses to know the page, and
// the zoom level of the model. It must therefore be called for a page before other levels of that
// page are requested.
QString GraphicalSignature::pageImageStem(int page, int level)
{
    stemPage = page;
    pageView->model().zoomLevel = level;
    // Cuts off ".png"; callers add it again.
    return PageRenderer::pageImageName(level, page).chopped(4);
}

QString GraphicalSignature::levelImagePath(int level) const
{
    return imagesFolder + PageRenderer::pageImageName(level, stemPage);
}

// Returns the image path of page stemPage at `level`, rendering that single page if the file is
// missing. An empty string means there is no document or the rendering failed.
QString GraphicalSignature::levelImage(int level)
{
    if (documentPath.isEmpty() || pageCount < 1 || imagesFolder.isEmpty())
        return QString();
    const QString path = levelImagePath(level);
    if (!QFileInfo::exists(path))
        renderPages(documentPath, std::max(level, 0), stemPage, stemPage);
    return QFileInfo::exists(path) ? path : QString();
}

void GraphicalSignature::setDocumentTitle()
{
    // Built from the saved parent title, so the names of successive files do not pile up.
    setWindowTitle(parentTitle + QLatin1Char(' ') + QFileInfo(documentPath).fileName());
}

// Leaves the page label and the navigation buttons to the caller.
void GraphicalSignature::showFirstPage()
{
    currentPage = 1;
    pageView->showPageImage(imagesFolder + pageImageStem(1, 0) + QLatin1String(".png"), labelImage->height());
    if (!documentPath.isEmpty())
        setDocumentTitle();
}

void GraphicalSignature::updateNavigationButtons()
{
    // A document without pages has nowhere to go.
    const bool pages = pageCount > 0;
    // With a single page, currentPage equals both 1 and pageCount, so all four buttons are off.
    firstPagePushButton->setEnabled(pages && currentPage != 1);
    previousPagePushButton->setEnabled(pages && currentPage != 1);
    nextPagePushButton->setEnabled(pages && currentPage != pageCount);
    lastPagePushButton->setEnabled(pages && currentPage != pageCount);
}

void GraphicalSignature::updatePageLabel()
{
    pageLabel->setText(QString::number(currentPage) + QLatin1Char('/') + QString::number(pageCount));
}

// Ties the area to the page it was drawn on; call it after currentPage has changed. Example: with
// an area on page 2, turning to page 3 stores areaPage 2 and hides the area, page 4 changes
// nothing, and coming back to page 2 shows it again.
void GraphicalSignature::applyAreaRule(int pageBefore)
{
    if (!pageView->isAreaShown()) {
        if (currentPage == areaPage)
            pageView->setAreaShown(true);
        return;
    }
    areaPage = pageBefore;
    if (pageBefore != currentPage)
        pageView->setAreaShown(false);
}

void GraphicalSignature::on_firstPagePushButton_clicked()
{
    const int before = currentPage;
    pageView->model().zoomLevel = pageView->model().fitLevel;
    showFirstPage();
    updatePageLabel();
    applyAreaRule(before);
    updateNavigationButtons();
}

// Turns to `page`, rendering it first if its image is missing. `previous` and `next` say what to
// do when it cannot be shown: next falls back to the first page, previous counts the pages again
// and goes to the last one, and with neither the current page stays.
void GraphicalSignature::showPage(int page, bool previous, bool next)
{
    const int before = currentPage;
    const QString path = imagesFolder + pageImageStem(page, 0) + QLatin1String(".png");
    if (!QFileInfo::exists(path) && !documentPath.isEmpty() && pageCount > 0)
        renderPages(documentPath, 0, page, page);
    // Must come after pageImageStem(), which has just set the zoom level to 0.
    pageView->model().zoomLevel = pageView->model().fitLevel;
    if (pageView->showPageImage(path, labelImage->height())) {
        // The page number changes only once the image is really on display.
        currentPage = page;
    } else if (next) {
        showFirstPage();
    } else if (previous) {
        readPageCount(false);
        currentPage = pageCount;
        // With a count of 0 it still asks for page 1, since there is no page 0.
        pageView->showPageImage(imagesFolder + pageImageStem(std::max(pageCount, 1), 0) + QLatin1String(".png"), 500);
    }
    updatePageLabel();
    applyAreaRule(before);
    updateNavigationButtons();
}

void GraphicalSignature::on_previousPagePushButton_clicked()
{
    if (currentPage <= 1)
        return;
    showPage(currentPage - 1, true, false);
}

void GraphicalSignature::on_nextPagePushButton_clicked()
{
    if (currentPage >= pageCount)
        return;
    showPage(currentPage + 1, false, true);
}

void GraphicalSignature::on_lastPagePushButton_clicked()
{
    if (pageCount < 1)
        return;
    // With both flags false, a last page that fails to show leaves the user where they were.
    showPage(pageCount, false, false);
}

void GraphicalSignature::on_zoomInToolButton_clicked()
{
    pageView->zoomIn();
}

void GraphicalSignature::on_zoomOutToolButton_clicked()
{
    pageView->zoomOut();
}

void GraphicalSignature::onSelectionChanged(bool hasSelection)
{
    OkButton->setEnabled(hasSelection);
    // Applying to the rest makes sense only while files are left after this one.
    applyForAllPushButton->setEnabled(hasSelection && moreFiles);
}

PdfSigAppCtx GraphicalSignature::makePlacement() const
{
    // A width above 0 marks a placement chosen for all remaining files. It is used when this
    // document has that page; otherwise the record is made from the area drawn here.
    if (lastPlacement.width > 0 && pageCount >= lastPlacement.pageNumber)
        return lastPlacement;
    PdfSigAppCtx record;
    // The user may have moved on before pressing OK: an area drawn on page 2 and hidden while page
    // 5 is shown is still recorded for page 2.
    record.pageNumber = areaPage != 0 && !pageView->isAreaShown() ? areaPage : currentPage;
    record.rotation = 0;
    record.imageWidth = 0;
    const PlacementViewModel::PageFractions fractions = pageView->model().pageFractions();
    record.x = fractions.x;
    record.y = fractions.y;
    record.width = fractions.width;
    record.height = fractions.height;
    return record;
}

// Closes the current document and opens the next. One record is appended for each document,
// skipped ones included, so the records stay in step with the file list.
void GraphicalSignature::ok()
{
    // The record must be taken before resetPages(), which sets currentPage back to 1, and before
    // the area is cleared.
    placements.append(makePlacement());
    // Skipped documents have an area width of 0 and are not counted. If no document was counted,
    // the options dialog is left out at the end.
    if (pageView->model().areaWidth > 0)
        ++placedCount;
    resetPages();
    ++currentFileIndex;
    pageView->clearArea();
    labelImage->resetArea();
    areaPage = 0;

    if (currentFileIndex >= fileCount) {
        setWindowTitle(parentTitle);
        if (placedCount > 0) {
            hide();
            auto *options = new GraphicalSignatureOptions(signerName, sealMode, this);
            // exec() deletes the options dialog on return, so `options` must not be used after
            // this line.
            if (options->exec() != QDialog::Accepted) {
                // The base version is called directly, because the options dialog has already
                // asked whether to cancel and this class's reject() would ask again.
                QDialog::reject();
                return;
            }
        }
        accept();
        return;
    }

    // With 3 files this is true at index 1 and false at index 2, the last.
    moreFiles = currentFileIndex != fileCount - 1;
    applyForAllPushButton->setEnabled(moreFiles);
    loadDocument(files.at(currentFileIndex));
    showFirstPage();
    // No placement was set for the rest, so the user draws an area in this document too.
    if (lastPlacement.width <= 0) {
        reloadDocument(false);
        return;
    }
    applyForAllPushButton->setEnabled(true);
    readPageCount(false);
    if (pageCount >= lastPlacement.pageNumber) {
        // Calls itself once for each file that takes the common placement, ending at the last file
        // or at one with too few pages. Example: with a placement on page 4 and files of 6, 2 and
        // 5 pages still to come, the first is handled unseen, the second stops for the user, and
        // after OK the third gets the common placement again.
        ok();
        return;
    }
    OrvalisMessageBox box(QMessageBox::Warning, QString::fromUtf8(kApplicationTitle),
                          tr("Dla pliku: %1 nie udało się zastosować domyślnej lokalizacji efektu graficznego "
                             "podpisu.")
                                  .arg(QFileInfo(files.at(currentFileIndex)).fileName()) +
                              QLatin1Char(' ') + tr("Proszę wskazać odpowiednie miejsce"),
                          QMessageBox::Ok, this, Qt::Dialog, QMessageBox::NoButton);
    box.exec();
    reloadDocument(false);
    // The common placement stays in force for later files, so it cannot be replaced from this
    // document; only OK remains for the drawn area.
    moreFiles = false;
    applyForAllPushButton->setEnabled(false);
}

void GraphicalSignature::on_applyForAllPushButton_clicked()
{
    // Must be set before ok(), which then gets this same record from makePlacement() and carries
    // it over to the following files.
    lastPlacement = makePlacement();
    ok();
}

void GraphicalSignature::on_skipPushButton_clicked()
{
    if (!yesAnswered(QObject::tr("Czy chcesz pominąć dodawanie efektu graficznego dla bieżącego dokumentu?"), nullptr,
                     QMessageBox::NoButton))
        return;
    labelImage->resetArea();
    // With the area at zero, ok() still appends a record for this document but does not count it
    // as placed.
    pageView->model().areaWidth = 0;
    pageView->model().areaHeight = 0;
    ok();
}

void GraphicalSignature::cancel()
{
    if (!yesAnswered(QObject::tr("Czy chcesz anulować wszystkie podpisy?"), parentWidget, QMessageBox::Yes))
        return;
    // Nothing is dropped until the user has agreed. The records are cleared so that a cancelled
    // run leaves none behind.
    resetPages();
    placements.clear();
    // Goes straight to the base class; this class's reject() would ask the same question again.
    QDialog::reject();
}

// Escape and the window's close button arrive here. Returning without calling the base class keeps
// the window open.
void GraphicalSignature::reject()
{
    if (!yesAnswered(QObject::tr("Czy chcesz anulować wszystkie podpisy?"), nullptr, QMessageBox::Yes))
        return;
    placements.clear();
    resetPages();
    QDialog::reject();
}

void GraphicalSignature::on_infoToolButton_clicked()
{
    OrvalisMessageBox box(QMessageBox::Information, QString::fromUtf8(kApplicationTitle),
                          QObject::tr("Obraz można przybliżać i oddalać za pomocą przycisków w prawym górnym rogu "
                                      "lub scrolla myszy. Przemieszczanie się po obrazie jest możliwe zarówno za "
                                      "pomocą klawiszy strzałek na klawiaturze, jak i przez przesuwanie myszy z "
                                      "wciśniętym prawym przyciskiem."),
                          QMessageBox::Ok, nullptr, Qt::Dialog, QMessageBox::NoButton);
    box.exec();
}

void GraphicalSignature::wheelEvent(QWheelEvent *event)
{
    pageView->wheelEvent(event);
}

void GraphicalSignature::mousePressEvent(QMouseEvent *event)
{
    pageView->mousePressEvent(event);
}

void GraphicalSignature::mouseMoveEvent(QMouseEvent *event)
{
    pageView->mouseMoveEvent(event);
}

// Left empty on purpose of the override: a release does nothing here and is not handed to the base
// class.
void GraphicalSignature::mouseReleaseEvent(QMouseEvent *)
{
}

void GraphicalSignature::keyPressEvent(QKeyEvent *event)
{
    // Keys the view does not use go to the dialog, where Escape leads to reject().
    if (!pageView->keyPressEvent(event))
        QDialog::keyPressEvent(event);
}

void GraphicalSignature::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // pageView is created after the form, so an event that comes earlier is handled by the base
    // class alone.
    if (pageView)
        pageView->resizeEvent(event);
}
