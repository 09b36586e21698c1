#pragma once

// The placement of visible signatures: for each PDF document in turn the
// user looks at its pages (images drawn by the installation's renderer),
// draws the rectangle of the signature's appearance and confirms, skips the
// document or applies the place to all that follow; one placement record per
// document, in file order. After the last document the appearance options
// window follows when at least one document got a place.

#include <QDialog>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include "src/pdf/pdfsigappctx.h"

class PlacementPageView;
class QFrame;
class QKeyEvent;
class QLabel;
class QLabelExtended;
class QMouseEvent;
class QPushButton;
class QResizeEvent;
class QToolButton;
class QWheelEvent;

class GraphicalSignature : public QDialog {
    Q_OBJECT
public:
    // `placements` is filled with one record per file on acceptance and
    // emptied by a confirmed cancel. The window deletes itself when closed.
    GraphicalSignature(const QStringList &files, QVector<PdfSigAppCtx> &placements, const QString &signerName,
                       bool sealMode, QWidget *parent);
    ~GraphicalSignature() override;

    // For tests.
    int pageCountShown() const { return pageCount; }
    int currentPageShown() const { return currentPage; }
    int documentIndex() const { return currentFileIndex; }
    QString pageImagesFolder() const { return imagesFolder; }
    PlacementPageView *placementView() const { return pageView; }
    QLabelExtended *pageImageLabel() const { return labelImage; }

public slots:
    void ok();
    void cancel();
    void reject() override;
    void on_applyForAllPushButton_clicked();
    void on_skipPushButton_clicked();
    void on_firstPagePushButton_clicked();
    void on_previousPagePushButton_clicked();
    void on_nextPagePushButton_clicked();
    void on_lastPagePushButton_clicked();
    void on_infoToolButton_clicked();
    void on_zoomInToolButton_clicked();
    void on_zoomOutToolButton_clicked();

protected:
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void onSelectionChanged(bool hasSelection);

private:
    void buildForm();
    void prepareView();
    void loadDocument(const QString &path);
    void readPageCount(bool showFailure);
    // False after the renderer failed (its message shown).
    bool renderPages(const QString &path, int level, int firstPage, int lastPage);
    void reloadDocument(bool showFailure);
    void resetPages();
    // The level-0 file name's stem of `page` ("<level>_<NNNNNN>"); the view
    // takes `level` as its zoom level.
    QString pageImageStem(int page, int level);
    // The current page's image at `level` (0 for negative levels).
    QString levelImagePath(int level) const;
    // levelImagePath, rendered first when missing; empty when there is none.
    QString levelImage(int level);
    void showFirstPage();
    // Shows `page` after a page button; `previous` for the previous-page rule.
    void showPage(int page, bool previous, bool next);
    void updateNavigationButtons();
    void updatePageLabel();
    void applyAreaRule(int pageBefore);
    PdfSigAppCtx makePlacement() const;
    void setDocumentTitle();

    QStringList files;
    QVector<PdfSigAppCtx> &placements;
    int fileCount = 0;
    int currentFileIndex = 0;
    int placedCount = 0;
    int pageCount = 0;
    int currentPage = 1;
    int areaPage = 0;
    QString imagesFolder;
    QString parentTitle;
    QString signerName;
    bool sealMode = false;
    QWidget *parentWidget = nullptr;
    bool moreFiles = false;
    PdfSigAppCtx lastPlacement;
    QString pdfToPngPath;
    QString pdfInfoPath;
    QString documentPath;
    int stemPage = 1;

    QLabel *infoLabel = nullptr;
    QLabel *pageLabel = nullptr;
    QFrame *verticalFrame = nullptr;
    QToolButton *zoomOutToolButton = nullptr;
    QToolButton *zoomInToolButton = nullptr;
    QToolButton *infoToolButton = nullptr;
    QLabelExtended *labelImage = nullptr;
    QPushButton *firstPagePushButton = nullptr;
    QPushButton *previousPagePushButton = nullptr;
    QPushButton *nextPagePushButton = nullptr;
    QPushButton *lastPagePushButton = nullptr;
    QPushButton *applyForAllPushButton = nullptr;
    QPushButton *skipPushButton = nullptr;
    QPushButton *OkButton = nullptr;
    QPushButton *cancelPushButton = nullptr;
    PlacementPageView *pageView = nullptr;
};
