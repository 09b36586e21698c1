#pragma once

// Dialog images: PNG data decoded with libpng into a small in-memory image,
// scaled by area averaging and rendered, whole or by region, over a
// background colour into a 24-bit colour raster and a 1-bit mask.

#include <cstddef>
#include <cstdint>
#include <vector>

// Pixel types of PngImage.
inline constexpr std::int32_t kPngGrey = 0;        // 1 byte
inline constexpr std::int32_t kPngColour = 1;      // blue, green, red
inline constexpr std::int32_t kPngGreyAlpha = 2;   // grey, alpha
inline constexpr std::int32_t kPngColourAlpha = 3; // blue, green, red, alpha

// One allocation: this header followed by the rows of pixels (from the top,
// no padding).
struct PngImage {
    std::uint32_t width;
    std::uint32_t height;
    std::int32_t pixelType;
};
static_assert(sizeof(PngImage) == 12);

std::uint8_t *PngImagePixels(PngImage *image);
const std::uint8_t *PngImagePixels(const PngImage *image);
std::uint32_t PngImageWidth(const PngImage *image);   // 0 for none
std::uint32_t PngImageHeight(const PngImage *image);  // 0 for none
std::int32_t PngImagePixelType(const PngImage *image); // -1 for none
bool PngImageHasAlpha(const PngImage *image);
int PngBytesPerPixel(std::int32_t pixelType);  // 0 for an unknown type

// A zeroed image, or null when out of memory or the size is unusable.
PngImage *AllocPngImage(std::uint32_t width, std::uint32_t height, std::int32_t pixelType);
// Wipes the whole allocation, then frees it; accepts null.
void FreePngImage(PngImage *image);

// 0 success (the caller owns *out), -1 no output pointer, 2 not a PNG or a
// libpng error, 3 libpng structures or the row table not allocated, 1 an
// unsupported pixel layout or no memory for the image.
int DecodePngFromMemory(const void *bytes, std::size_t length, PngImage **out);

// The PNG images compiled into the dialogs, by id: 0, -1 no output pointer,
// 1 no such image, else DecodePngFromMemory's result.
int LoadPngResource(int id, PngImage **out);
// The compiled-in bytes of an image (null when there is none).
const std::uint8_t *FindPngResource(int id, std::size_t &length);

// A resampled copy (a plain copy at the same size); null on bad input.
PngImage *ScaleImage(const PngImage *image, std::uint32_t width, std::uint32_t height);

// Colours: red in the low byte, then green, blue, alpha.
constexpr std::uint32_t DlgRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 0)
{
    return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16 | std::uint32_t(a) << 24;
}
std::uint8_t DlgGreyValue(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// Render flags.
inline constexpr std::uint32_t kDlgGreyLook = 0x1;
inline constexpr std::uint32_t kDlgFadedLook = 0x8;
inline constexpr std::uint32_t kDlgDisabledLook = kDlgGreyLook | kDlgFadedLook;

struct DlgRegion {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// A rendered image: top-down rows of blue, green, red padded to 4 bytes, and
// when asked for a mask of 1 bit per pixel (most significant bit first, rows
// padded to 4 bytes, 1 = transparent).
struct DlgBitmap {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> colour;
    std::vector<std::uint8_t> mask;
    std::size_t colourStride() const { return (std::size_t(width) * 3 + 3) & ~std::size_t(3); }
    std::size_t maskStride() const { return ((std::size_t(width) + 31) / 32) * 4; }
    bool transparent(std::uint32_t x, std::uint32_t y) const;
    std::uint32_t pixel(std::uint32_t x, std::uint32_t y) const;  // as DlgRgb
};

// The region (null: the whole image) clipped to the image, rendered over the
// background; pixels of a type without alpha equal to colourKey are
// transparent, as are pixels with alpha at or below alphaThreshold. False for
// no image or an empty result.
bool CreateBitmapFromImage(const PngImage *image, std::uint32_t background, bool withMask,
                           const DlgRegion *region, std::uint32_t colourKey, std::uint8_t alphaThreshold,
                           std::uint32_t flags, DlgBitmap &out);
// The whole image over the background, without mask.
bool BitmapFromImage(const PngImage *image, std::uint32_t background, DlgBitmap &out);
