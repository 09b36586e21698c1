#pragma once

// The card manager's shared images, drawn by the program: one icon per
// index (readers, tokens, keys, certificates, data objects, states) in a
// 20-pixel and a 32-pixel size, on a given background colour.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>

class CImageObjectHolder {
public:
    static constexpr int kImageCount = 40;
    // Indexes with a fixed meaning.
    static constexpr int kReader = 0;
    static constexpr int kTokenInitialized = 1;
    static constexpr int kTokenUnrecognized = 2;
    static constexpr int kInformation = 23;
    static constexpr int kReading = 24;
    static constexpr int kError = 27;
    static constexpr int kNoReaders = 28;
    static constexpr int kTokenInactive = 31;
    static constexpr int kTokenNotInitialized = 32;

    // The icon of an index on `background` (transparent when invalid), from
    // the 20-pixel or the 32-pixel set; a null icon for an index outside.
    QIcon GetIcon(int index, const QColor &background = QColor(), bool large = false) const;
    QPixmap GetPixmap(int index, int size, const QColor &background = QColor()) const;
    // The mark (UTF-8) drawn on an index's image; empty outside the list.
    static const char *GetMark(int index);
    int GetImageCount() const { return kImageCount; }
    QSize GetMenuImageSize() const { return QSize(16, 16); }
    bool IsFullColor() const { return true; }
    // The login banner at its own size, and drawn at a given size.
    QPixmap GetLoginBanner() const;
    QPixmap RenderLoginBanner(int width, int height) const;
};
