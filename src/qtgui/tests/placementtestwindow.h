// A small placement window around the page view for tests: the page view in
// a frame with room for the window's controls, every event forwarded as the
// placement window does, page images of a PDF rendered by pdftoppm on demand.
#pragma once

#include <QDialog>
#include <QString>

#include <filesystem>

class QFrame;
class QLabelExtended;
class PlacementPageView;

// Writes an A4 PDF of `pages` pages (a grid, a black square with its top-left
// corner at 100 pt from the left and 142 pt from the top, a blue bar below)
// and passes it through qpdf; throws when qpdf fails.
void MakeTestPdf(const std::filesystem::path &path, int pages);

class PlacementTestWindow : public QDialog {
public:
    // Shows page 1 of `pdf`; images go to `imageFolder`.
    PlacementTestWindow(const std::filesystem::path &pdf, const std::filesystem::path &imageFolder);

    // Page 1 at a level >= 0, rendered when missing.
    QString levelImage(int level);
    QString levelImagePath(int level) const;

    QFrame *frame;
    QLabelExtended *labelImage;
    PlacementPageView *view;
    int renders = 0;

protected:
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *) override {}
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    std::filesystem::path pdf;
    std::filesystem::path folder;
};
