/*
 * Holds the dialogs' images in memory, resamples them and renders them into bitmaps. A PngImage is
 * a single heap block whose header fields give the pixel stride and the size to wipe, so they must
 * stay as AllocPngImage set them. ScaleImage yields a new image for the caller to free, while
 * CreateBitmapFromImage fills a DlgBitmap with its own bytes, so the source can be freed
 * afterwards. Nothing here keeps state between calls.
 */
#include "src/pkcs11/pkcs11impl/dialogs/dlgimage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "libalispp/labasic/lasecure.h"

namespace {

std::size_t ImageAllocationSize(const PngImage *image)
{
    return sizeof(PngImage) + std::size_t(image->width) * image->height * PngBytesPerPixel(image->pixelType);
}

}  // namespace

// The pixels start 12 bytes into the block. Unlike the getters below, neither overload checks for
// null, so callers test the image first.
std::uint8_t *PngImagePixels(PngImage *image)
{
    return reinterpret_cast<std::uint8_t *>(image) + sizeof(PngImage);
}

const std::uint8_t *PngImagePixels(const PngImage *image)
{
    return reinterpret_cast<const std::uint8_t *>(image) + sizeof(PngImage);
}

std::uint32_t PngImageWidth(const PngImage *image) { return image ? image->width : 0; }
std::uint32_t PngImageHeight(const PngImage *image) { return image ? image->height : 0; }
std::int32_t PngImagePixelType(const PngImage *image) { return image ? image->pixelType : -1; }

bool PngImageHasAlpha(const PngImage *image)
{
    return image && (image->pixelType == kPngGreyAlpha || image->pixelType == kPngColourAlpha);
}

int PngBytesPerPixel(std::int32_t pixelType)
{
    switch (pixelType) {
    case kPngGrey: return 1;
    case kPngColour: return 3;
    case kPngGreyAlpha: return 2;
    case kPngColourAlpha: return 4;
    default: return 0;
    }
}

PngImage *AllocPngImage(std::uint32_t width, std::uint32_t height, std::int32_t pixelType)
{
    const int bpp = PngBytesPerPixel(pixelType);
    if (bpp == 0)
        return nullptr;
    // Dialog images are small; refuse sizes whose byte count would not fit.
    const std::size_t limit = (std::numeric_limits<std::size_t>::max() - sizeof(PngImage)) / 4;
    // The limit counts 4 bytes for a pixel, the widest type, so the product below cannot wrap for
    // a narrower one either. Dividing by width avoids an overflow in the test itself, and a zero
    // width is let through without the division, giving a header without pixels.
    if (width != 0 && std::size_t(height) > limit / width)
        return nullptr;
    const std::size_t bytes = sizeof(PngImage) + std::size_t(width) * height * bpp;
    void *memory = std::calloc(1, bytes);
    if (!memory)
        return nullptr;
    auto *image = static_cast<PngImage *>(memory);
    image->width = width;
    image->height = height;
    image->pixelType = pixelType;
    return image;
}

void FreePngImage(PngImage *image)
{
    if (!image)
        return;
    // The size comes from the header, so it is worked out before the wipe clears those fields.
    laSecureZero(image, ImageAllocationSize(image));
    std::free(image);
}

namespace {

// Area averaging along one axis: each source pixel covers `target` units and
// each target pixel `source` units.
void ScaleLine(const std::uint8_t *in, std::size_t inStep, std::uint32_t source, std::uint8_t *out,
               std::size_t outStep, std::uint32_t target)
{
    // On a common scale of source * target units, target pixel j spans source units from j *
    // source. Going from 3 pixels to 2, the first result is (2 * in[0] + 1 * in[1]) / 3 and the
    // second (1 * in[1] + 2 * in[2]) / 3. The weights add up to source, so an even area keeps its
    // value; the division rounds down.
    for (std::uint32_t j = 0; j < target; ++j) {
        const std::uint64_t begin = std::uint64_t(j) * source;
        const std::uint64_t end = begin + source;
        std::uint64_t sum = 0;
        for (std::uint64_t i = begin / target; i < source && i * target < end; ++i) {
            const std::uint64_t lo = std::max(begin, i * target);
            const std::uint64_t hi = std::min(end, (i + 1) * target);
            sum += (hi - lo) * in[i * inStep];
        }
        out[j * outStep] = std::uint8_t(sum / source);
    }
}

}  // namespace

PngImage *ScaleImage(const PngImage *image, std::uint32_t width, std::uint32_t height)
{
    // Zero sizes stop here because ScaleLine divides by both the source and the target length.
    if (!image || width == 0 || height == 0 || image->width == 0 || image->height == 0)
        return nullptr;
    const int bpp = PngBytesPerPixel(image->pixelType);
    if (bpp == 0)
        return nullptr;
    PngImage *result = AllocPngImage(width, height, image->pixelType);
    if (!result)
        return nullptr;
    if (width == image->width && height == image->height) {
        std::memcpy(PngImagePixels(result), PngImagePixels(image), std::size_t(width) * height * bpp);
        return result;
    }
    // Rows to the new width first, then columns to the new height.
    PngImage *rows = AllocPngImage(width, image->height, image->pixelType);
    if (!rows) {
        FreePngImage(result);
        return nullptr;
    }
    const std::uint8_t *src = PngImagePixels(image);
    std::uint8_t *mid = PngImagePixels(rows);
    for (std::uint32_t y = 0; y < image->height; ++y)
        for (int c = 0; c < bpp; ++c)
            ScaleLine(src + std::size_t(y) * image->width * bpp + c, bpp, image->width,
                      mid + std::size_t(y) * width * bpp + c, bpp, width);
    std::uint8_t *dst = PngImagePixels(result);
    const std::size_t rowBytes = std::size_t(width) * bpp;
    // The same routine runs down a column when its step is a whole row of bytes.
    for (std::uint32_t x = 0; x < width; ++x)
        for (int c = 0; c < bpp; ++c)
            ScaleLine(mid + std::size_t(x) * bpp + c, rowBytes, image->height, dst + std::size_t(x) * bpp + c,
                      rowBytes, height);
    FreePngImage(rows);
    return result;
}

std::uint8_t DlgGreyValue(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return std::uint8_t((std::uint32_t(red) * 6968 + std::uint32_t(green) * 23434 + std::uint32_t(blue) * 35134) >> 16);
}

bool DlgBitmap::transparent(std::uint32_t x, std::uint32_t y) const
{
    if (mask.empty() || x >= width || y >= height)
        return false;
    // Pixel x = 10 is in byte 1 of its row, at bit 5 counted from the lowest.
    return (mask[y * maskStride() + x / 8] >> (7 - x % 8)) & 1;
}

std::uint32_t DlgBitmap::pixel(std::uint32_t x, std::uint32_t y) const
{
    if (x >= width || y >= height)
        return 0;
    const std::uint8_t *p = &colour[y * colourStride() + std::size_t(x) * 3];
    return DlgRgb(p[2], p[1], p[0]);
}

namespace {

std::uint8_t Blend(std::uint8_t background, std::uint8_t pixel, std::uint32_t alpha)
{
    // Divides by 255 with rounding, using shifts only: background 100, pixel 200 and alpha 128
    // give x = 38428, then (150 + 38428) >> 8 = 150.
    const std::uint32_t x = std::uint32_t(background) * (255 - alpha) + std::uint32_t(pixel) * alpha + 128;
    return std::uint8_t(((x >> 8) + x) >> 8);
}

}  // namespace

bool CreateBitmapFromImage(const PngImage *image, std::uint32_t background, bool withMask,
                           const DlgRegion *region, std::uint32_t colourKey, std::uint8_t alphaThreshold,
                           std::uint32_t flags, DlgBitmap &out)
{
    // Cleared first, so a false return leaves an empty bitmap and not an earlier result.
    out = DlgBitmap{};
    if (!image || image->width == 0 || image->height == 0)
        return false;
    const int bpp = PngBytesPerPixel(image->pixelType);
    if (bpp == 0)
        return false;
    std::int64_t left = 0, top = 0, right = image->width, bottom = image->height;
    if (region) {
        // Corners may come in either order. On an image 32 wide, left 50 and right -10 become 0
        // and 32; a region wholly outside collapses to nothing and is refused below.
        left = std::min(region->left, region->right);
        right = std::max(region->left, region->right);
        top = std::min(region->top, region->bottom);
        bottom = std::max(region->top, region->bottom);
        left = std::clamp<std::int64_t>(left, 0, image->width);
        right = std::clamp<std::int64_t>(right, 0, image->width);
        top = std::clamp<std::int64_t>(top, 0, image->height);
        bottom = std::clamp<std::int64_t>(bottom, 0, image->height);
    }
    if (right <= left || bottom <= top)
        return false;
    out.width = std::uint32_t(right - left);
    out.height = std::uint32_t(bottom - top);
    out.colour.assign(out.colourStride() * out.height, 0);
    if (withMask)
        out.mask.assign(out.maskStride() * out.height, 0);
    const std::uint8_t bgRed = background & 0xFF, bgGreen = (background >> 8) & 0xFF,
                       bgBlue = (background >> 16) & 0xFF;
    const bool hasAlpha = PngImageHasAlpha(image);
    const std::uint8_t *pixels = PngImagePixels(image);
    for (std::uint32_t y = 0; y < out.height; ++y) {
        for (std::uint32_t x = 0; x < out.width; ++x) {
            const std::uint8_t *p =
                pixels + (std::size_t(top + y) * image->width + std::size_t(left + x)) * bpp;
            std::uint8_t blue, green, red, alpha = 255;
            if (image->pixelType == kPngGrey || image->pixelType == kPngGreyAlpha) {
                blue = green = red = p[0];
                if (hasAlpha)
                    alpha = p[1];
            } else {
                blue = p[0];
                green = p[1];
                red = p[2];
                if (hasAlpha)
                    alpha = p[3];
            }
            // The key is compared with alpha 255 in its top byte, so pure red needs 0xFF0000FF and
            // a key of 0 matches nothing. The test comes before the looks change the pixel.
            if (!hasAlpha && (std::uint32_t(alpha) << 24 | DlgRgb(red, green, blue)) == colourKey)
                alpha = 0;
            if ((flags & kDlgGreyLook) && !(red == green && green == blue))
                red = green = blue = DlgGreyValue(red, green, blue);
            // Full alpha 255 goes to 191 and then 143, so a faded pixel is blended or transparent,
            // never copied as it is.
            if (flags & kDlgFadedLook)
                alpha = std::uint8_t(std::uint32_t(alpha) * 3 / 4 * 3 / 4);
            std::uint8_t *c = &out.colour[y * out.colourStride() + std::size_t(x) * 3];
            if (alpha == 255) {
                c[0] = blue;
                c[1] = green;
                c[2] = red;
            } else if (alpha <= alphaThreshold) {
                if (withMask) {
                    c[0] = c[1] = c[2] = 0;
                    // For x = 10 this sets 0x20 in byte 1, the bit that transparent() reads.
                    out.mask[y * out.maskStride() + x / 8] |= std::uint8_t(0x80 >> (x % 8));
                } else {
                    c[0] = bgBlue;
                    c[1] = bgGreen;
                    c[2] = bgRed;
                }
            } else {
                c[0] = Blend(bgBlue, blue, alpha);
                c[1] = Blend(bgGreen, green, alpha);
                c[2] = Blend(bgRed, red, alpha);
            }
        }
    }
    return true;
}

bool BitmapFromImage(const PngImage *image, std::uint32_t background, DlgBitmap &out)
{
    // With key 0 and threshold 0 only pixels with alpha 0 count as transparent, and without a mask
    // they take the background colour.
    return CreateBitmapFromImage(image, background, false, nullptr, 0, 0, 0, out);
}
