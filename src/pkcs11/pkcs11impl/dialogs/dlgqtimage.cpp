#include "src/pkcs11/pkcs11impl/dialogs/dlgqtimage.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

#include <cstdlib>
#include <memory>

namespace {

struct ImageFree {
    void operator()(PngImage *image) const { FreePngImage(image); }
};
using ImageHolder = std::unique_ptr<PngImage, ImageFree>;

ImageHolder Load(int id)
{
    PngImage *image = nullptr;
    LoadPngResource(id, &image);
    return ImageHolder(image);
}

}  // namespace

QImage ImageFromBitmap(const DlgBitmap &bitmap)
{
    QImage image(int(bitmap.width), int(bitmap.height), QImage::Format_ARGB32);
    for (std::uint32_t y = 0; y < bitmap.height; ++y)
        for (std::uint32_t x = 0; x < bitmap.width; ++x) {
            const std::uint32_t c = bitmap.pixel(x, y);
            const int alpha = bitmap.transparent(x, y) ? 0 : 255;
            image.setPixel(int(x), int(y), qRgba(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, alpha));
        }
    return image;
}

std::uint32_t DlgColour(const QColor &colour)
{
    return DlgRgb(std::uint8_t(colour.red()), std::uint8_t(colour.green()), std::uint8_t(colour.blue()), 0xFF);
}

std::uint32_t SysColorWithAlpha(int index)
{
    if (index < 0 || index > 30)
        return 0;
    const QPalette palette = QApplication::palette();
    QPalette::ColorRole role;
    switch (index) {
    case 5: role = QPalette::Base; break;                 // window
    case 8: role = QPalette::Text; break;                 // window text
    case 13: role = QPalette::Highlight; break;
    case 14: role = QPalette::HighlightedText; break;
    case 15: role = QPalette::Button; break;              // button face
    case 18: role = QPalette::ButtonText; break;
    case kSysColourInfoText: role = QPalette::ToolTipText; break;
    case kSysColourInfoBackground: role = QPalette::ToolTipBase; break;
    default: role = QPalette::Window; break;
    }
    return DlgColour(palette.color(role));
}

int ScreenDepth()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->depth() : 0;
}

QPixmap CreateIconFromImage(int pngId, const DlgRegion &region, std::uint32_t background, bool disabled)
{
    ImageHolder image = Load(pngId);
    DlgBitmap bitmap;
    if (!CreateBitmapFromImage(image.get(), background, true, &region, 0, 0, disabled ? kDlgDisabledLook : 0,
                               bitmap))
        return {};
    return QPixmap::fromImage(ImageFromBitmap(bitmap));
}

QPixmap LoadBanner(QSize control, std::uint32_t background)
{
    ImageHolder image = Load(ScreenDepth() > 8 ? 106 : 105);
    if (!image)
        return {};
    if (control.width() > 0 && control.height() > 0 &&
        (std::abs(control.width() - int(image->width)) > 5 || std::abs(control.height() - int(image->height)) > 5)) {
        ImageHolder scaled(ScaleImage(image.get(), std::uint32_t(control.width()), std::uint32_t(control.height())));
        if (!scaled)
            return {};
        image = std::move(scaled);
    }
    DlgBitmap bitmap;
    if (!BitmapFromImage(image.get(), background, bitmap))
        return {};
    return QPixmap::fromImage(ImageFromBitmap(bitmap));
}
