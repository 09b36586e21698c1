#pragma once

// The page images of the visible signature's placement: the two outside
// programs of the installation's "pdftopng" folder (the renderer, a link to
// pdftoppm, and pdfinfo), run with an argument vector and a time limit, the
// private images folder and the names of its files, and the page count from
// the engine's PDF reader.

#include <QByteArray>
#include <QString>
#include <QStringList>

class PageRenderer {
public:
    // Time limits of the page information and of one rendering.
    static constexpr int kInfoLimitMs = 30000;
    static constexpr int kRenderLimitMs = 40000;

    struct ProgramRun {
        bool started = false;
        // Ended by itself (not by a signal, not at the limit).
        bool exitedNormally = false;
        int exitCode = -1;
        // The first 64 KiB of its standard error.
        QByteArray errorOutput;
        bool succeeded() const { return started && exitedNormally && exitCode == 0; }
    };

    // Runs `program` (an absolute path; anything else is not started) with
    // `arguments`, standard input and output on /dev/null, and waits at most
    // `limitMs`; a program still running then is killed and counts as not
    // ended normally.
    static ProgramRun runProgram(const QString &program, const QStringList &arguments, int limitMs);

    // The renderer and pdfinfo: "GuiPDFToPNGFilePath" of the user's settings
    // when it names an existing file (pdfinfo beside it), else
    // "<InstDir>/pdftopng/pdftopng" and ".../pdfinfo" of the machine's
    // program key. False when neither gives an existing renderer or the
    // path is not absolute.
    static bool locatePrograms(QString &renderer, QString &info);
    // pdfinfo's path for a renderer's: every "pdftopng" of the file name
    // replaced by "pdfinfo", the folder kept.
    static QString infoProgramFor(const QString &renderer);

    // trunc(50 * 1.25^level) dots per inch.
    static int resolution(int level);
    // "-png", "-r", the resolution, ("-f", first, "-l", last unless `first`
    // is -1), the document and the output root `folder`.
    static QStringList renderArguments(int level, int first, int last, const QString &document, const QString &folder);
    // Gives each "-<digits>.png" of `folder` its name at `level`
    // (pageImageName); the number of files named.
    static int nameRenderedPages(const QString &folder, int level);
    // "<level>_<page, at least six digits>.png"; a negative level names the
    // level-0 file.
    static QString pageImageName(int level, int page);
    // Deletes every "*.png" file of `folder`.
    static void removePageImages(const QString &folder);

    // The folder "images" in the program's private cache folder (made 0700
    // when missing), with a trailing separator; empty when it cannot be made.
    static QString imagesFolder();

    // The pages of the PDF at `path` as the engine's reader finds them in the
    // first trailer's page tree. 0 when the file cannot be opened (`readError`
    // false) or the reader refuses it (`readError` true).
    static int countPages(const QString &path, bool &readError);
};
