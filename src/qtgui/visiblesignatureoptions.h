#pragma once

// The options file of the visible signature ("Options.txt" in the program's
// private cache folder): line 1 "false" (no logo), the logo's path, or empty
// (a logo that did not load); line 2 "true" when the caption text is shown.
// Written whole by the options window, read by it and by the picture's
// drawing. Qt Core only.

#include <QByteArray>
#include <QString>

struct VisibleSignatureOptions {
    // The file's first line is longer than this: it names no file.
    static constexpr int kMaxLineBytes = 4096;
    // Only the start of a larger file is read.
    static constexpr int kMaxFileBytes = 64 * 1024;
    // A larger graphic (line 1) is not loaded.
    static constexpr qint64 kMaxGraphicBytes = 32 << 20;

    // The file held at least one line.
    bool hasLogoLine = false;
    // Line 1 as written; empty when it holds a NUL byte or is over
    // kMaxLineBytes.
    QString logo;
    bool hasTextLine = false;
    // Line 2 is exactly "true".
    bool text = false;

    // Line 1 is exactly "false".
    bool logoOff() const { return hasLogoLine && logo == QLatin1String("false"); }

    // The two lines of `content` (LF or CR LF ends); nothing is assumed
    // about its encoding beyond UTF-8.
    static VisibleSignatureOptions parse(const QByteArray &content);
    // The file's text for `logoLine` and the caption choice.
    static QByteArray format(const QString &logoLine, bool text);

    // The file's path; empty when the private folder cannot be made.
    static QString filePath();
    // False when `path` cannot be opened for reading (`options` then
    // default).
    static bool read(const QString &path, VisibleSignatureOptions &options);
    // Rewrites `path` whole; false when it cannot be written.
    static bool write(const QString &path, const QString &logoLine, bool text);
};
