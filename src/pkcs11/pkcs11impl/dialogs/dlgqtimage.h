#pragma once

// Dialog images as Qt pixmaps: the rendered bitmaps of dlgimage over the
// palette's colours.

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QSize>

#include "src/pkcs11/pkcs11impl/dialogs/dlgimage.h"

// A rendered bitmap as an image; pixels under the mask are transparent.
QImage ImageFromBitmap(const DlgBitmap &bitmap);
// A colour of the dialogs' form (red in the low byte).
std::uint32_t DlgColour(const QColor &colour);

// Window-system colour indices the dialogs use.
inline constexpr int kSysColourInfoText = 23;
inline constexpr int kSysColourInfoBackground = 24;
inline constexpr int kSysColourButtonFace = 15;
// The colour of an index with alpha 0xFF; 0 for indices above 30.
std::uint32_t SysColorWithAlpha(int index);

// Bits per pixel of the primary screen.
int ScreenDepth();

// The region of a PNG strip as an icon over the background, in the disabled
// look when asked; null when the image cannot be used.
QPixmap CreateIconFromImage(int pngId, const DlgRegion &region, std::uint32_t background, bool disabled);
// The banner (PNG 106, or 105 on screens of 8 bits or less) for a control of
// the given size, scaled when either side differs by more than 5 pixels.
QPixmap LoadBanner(QSize control, std::uint32_t background);
