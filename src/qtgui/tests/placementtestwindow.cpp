/*
 * Makes a PDF with known marks and hosts a PlacementPageView in a plain dialog that supplies its
 * page images. MakeTestPdf writes the objects and their offset table itself, then lets qpdf
 * produce the final file. The dialog hands the view a callback, so a level the view asks for goes
 * through levelImage, which runs pdftoppm only if that level's PNG is not yet in the image folder.
 * Input and resize events are passed on to the view.
 */
#include "placementtestwindow.h"

#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "src/qtgui/placementpageview.h"
#include "src/qtgui/placementviewmodel.h"
#include "src/qtgui/qlabelextended.h"
#include "testsupport/run_command.h"

void MakeTestPdf(const std::filesystem::path &path, int pages)
{
    // PDF measures y from the bottom: the square spans 600 to 700, so its top lies 842 - 700 = 142
    // pt below the page's top.
    const std::string content =
        "0.6 G 0.5 w\n"
        "100 0 m 100 842 l S 200 0 m 200 842 l S 300 0 m 300 842 l S 400 0 m 400 842 l S 500 0 m 500 842 l S\n"
        "0 100 m 595 100 l S 0 300 m 595 300 l S 0 500 m 595 500 l S 0 700 m 595 700 l S\n"
        "0 g 100 600 100 100 re f\n"
        "0 0 0.8 rg 300 150 200 40 re f\n";
    std::vector<std::string> objects;
    std::string kids;
    // Objects 1 to 3 are the catalog, the page tree and the shared content, so pages start at 4.
    // Two pages give "4 0 R 5 0 R ".
    for (int i = 0; i < pages; ++i)
        kids += std::to_string(4 + i) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
    for (int i = 0; i < pages; ++i)
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 3 0 R >>");

    std::ostringstream out;
    out << "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object's header is written, as the table must point at the "N 0 obj"
        // line.
        offsets.push_back(static_cast<size_t>(out.tellp()));
        out << (i + 1) << " 0 obj\n" << objects[i] << "\nendobj\n";
    }
    const size_t xref = static_cast<size_t>(out.tellp());
    out << "xref\n0 " << objects.size() + 1 << "\n0000000000 65535 f \n";
    for (size_t off : offsets) {
        char line[32];
        // A table entry must be exactly 20 bytes, hence the zero padding and the space before the
        // newline.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        out << line;
    }
    out << "trailer\n<< /Size " << objects.size() + 1 << " /Root 1 0 R >>\nstartxref\n" << xref << "\n%%EOF\n";
    // A separate file, so qpdf never reads and writes the same one. If qpdf fails, runChecked
    // throws and the raw file stays.
    const std::filesystem::path raw = path.string() + ".raw";
    std::ofstream(raw, std::ios::binary) << out.str();
    orvalis::test::runChecked({"qpdf", raw.string(), path.string()});
    std::filesystem::remove(raw);
}

PlacementTestWindow::PlacementTestWindow(const std::filesystem::path &pdf, const std::filesystem::path &imageFolder)
    : pdf(pdf), folder(imageFolder)
{
    auto *layout = new QVBoxLayout(this);
    // The side margins and the fixed-height strip take up the frame allowance; the stretch of 1
    // gives the frame the remaining height.
    layout->setContentsMargins(PlacementViewModel::frameAllowanceWidth / 2, 0,
                               PlacementViewModel::frameAllowanceWidth / 2, 0);
    layout->setSpacing(0);
    auto *controls = new QWidget(this);
    controls->setFixedHeight(PlacementViewModel::frameAllowanceHeight);
    layout->addWidget(controls);
    frame = new QFrame(this);
    QPalette grey = frame->palette();
    grey.setColor(QPalette::Window, Qt::gray);
    frame->setPalette(grey);
    frame->setAutoFillBackground(true);
    auto *inner = new QVBoxLayout(frame);
    inner->setContentsMargins(0, 0, 0, 0);
    labelImage = new QLabelExtended(frame);
    // Without tracking, moves would arrive only while a button is held.
    labelImage->setMouseTracking(true);
    labelImage->setCursor(Qt::CrossCursor);
    inner->addWidget(labelImage);
    layout->addWidget(frame, 1);
    view = new PlacementPageView(this, labelImage, [this](int level) { return levelImage(level); });
}

QString PlacementTestWindow::levelImagePath(int level) const
{
    return QString::fromStdString((folder / (std::to_string(level) + "_000001.png")).string());
}

// The PNG's existence is the cache, so another PDF needs its own image folder. `renders` counts
// pdftoppm runs, not requests.
QString PlacementTestWindow::levelImage(int level)
{
    const QString path = levelImagePath(level);
    if (!QFile::exists(path)) {
        ++renders;
        // No extension here: with -singlefile pdftoppm adds just ".png", which yields the name
        // levelImagePath gives.
        const std::string prefix = (folder / (std::to_string(level) + "_000001")).string();
        orvalis::test::runChecked({"pdftoppm", "-r", std::to_string(PlacementViewModel::renderDpi(level)), "-f", "1",
                                   "-l", "1", "-png", "-singlefile", pdf.string(), prefix});
    }
    return path;
}

void PlacementTestWindow::wheelEvent(QWheelEvent *event)
{
    view->wheelEvent(event);
}

void PlacementTestWindow::mousePressEvent(QMouseEvent *event)
{
    view->mousePressEvent(event);
}

void PlacementTestWindow::mouseMoveEvent(QMouseEvent *event)
{
    view->mouseMoveEvent(event);
}

void PlacementTestWindow::keyPressEvent(QKeyEvent *event)
{
    // Keys the view declines keep their usual dialog meaning, such as Escape closing it.
    if (!view->keyPressEvent(event))
        QDialog::keyPressEvent(event);
}

void PlacementTestWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    view->resizeEvent(event);
}
