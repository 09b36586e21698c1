// PNG decoding with libpng into PngImage.

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "src/pkcs11/pkcs11impl/dialogs/dlgimage.h"

namespace {

constexpr png_uint_32 kPngMaxSide = 4096;

// The position never passes length, as each read takes at most what is left, so the subtraction in
// ReadFromMemory cannot wrap.
struct MemoryReader {
    const std::uint8_t *data;
    std::size_t length;
    std::size_t position;
};

// Clears the requested buffer and copies what remains of it, at most the
// requested count; the position then moves on (to the end when short).
void ReadFromMemory(png_structp png, png_bytep buffer, png_size_t count)
{
    auto *reader = static_cast<MemoryReader *>(png_get_io_ptr(png));
    if (!reader)
        png_error(png, "niezainicjalizowany kontekst");
    std::memset(buffer, 0, count);
    const std::size_t left = reader->length - reader->position;
    const std::size_t take = count < left ? count : left;
    std::memcpy(buffer, reader->data + reader->position, take);
    reader->position += take;
}

void SilentWarning(png_structp, png_const_charp) {}
// libpng does not allow its error handler to return, so control goes back to the setjmp in Decode;
// the message is dropped.
void JumpOnError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// hasTrns counts only for palette images; grey and RGB files with a tRNS chunk are turned away by
// the row size check in Decode.
int PixelTypeOf(int colourType, bool hasTrns)
{
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY: return kPngGrey;
    case PNG_COLOR_TYPE_PALETTE: return hasTrns ? kPngColourAlpha : kPngColour;
    case PNG_COLOR_TYPE_RGB: return kPngColour;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return kPngGreyAlpha;
    case PNG_COLOR_TYPE_RGB_ALPHA: return kPngColourAlpha;
    default: return -1;
    }
}

// The state that survives a longjmp out of libpng lives outside the frame
// that calls setjmp.
struct DecodeState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngImage *image = nullptr;
    std::vector<png_bytep> rows;
    int failure = 2;
};

int Decode(DecodeState &state, MemoryReader &reader)
{
    png_structp png = state.png;
    png_infop info = state.info;
    if (setjmp(png_jmpbuf(png)))
        return state.failure;
    png_set_read_fn(png, &reader, ReadFromMemory);
    // The dialogs' images are small; larger claimed sizes are refused.
    png_set_user_limits(png, kPngMaxSide, kPngMaxSide);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;

    // These two calls bring samples to 8 bits: 16-bit ones are cut down, and 1, 2 or 4-bit ones
    // each get a byte of their own.
    png_set_strip_16(png);
    png_set_packing(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (hasTrns)
        png_set_tRNS_to_alpha(png);
    // The palette type has the colour bit too, so its expanded pixels also come out blue first.
    if (colourType & PNG_COLOR_MASK_COLOR)
        png_set_bgr(png);
    // This value stays for files with an sRGB chunk or without gAMA; 2.2 * 0.45455 is about 1,
    // which leaves the samples as they are.
    double fileGamma = 0.45455;
    if (!png_get_valid(png, info, PNG_INFO_sRGB))
        png_get_gAMA(png, info, &fileGamma);
    png_set_gamma(png, 2.2, fileGamma);
    // Must follow the transformations, so that png_get_rowbytes reports the row after them.
    png_read_update_info(png, info);

    const int pixelType = PixelTypeOf(colourType, hasTrns);
    if (pixelType < 0)
        return 1;
    state.image = AllocPngImage(width, height, pixelType);
    if (!state.image)
        return 1;
    const std::size_t rowBytes = std::size_t(width) * PngBytesPerPixel(pixelType);
    // png_read_image writes rows of libpng's size into the image. A grey file with tRNS would have
    // 2 bytes a pixel where 1 was allocated, and would write past its end.
    if (png_get_rowbytes(png, info) != rowBytes)
        return 1;
    state.failure = 3;
    state.rows.resize(height);
    state.failure = 2;
    for (png_uint_32 y = 0; y < height; ++y)
        state.rows[y] = PngImagePixels(state.image) + y * rowBytes;
    png_read_image(png, state.rows.data());
    png_read_end(png, nullptr);
    return 0;
}

}  // namespace

int DecodePngFromMemory(const void *bytes, std::size_t length, PngImage **out)
{
    if (!out)
        return -1;
    *out = nullptr;
    // The check leaves the reader at position 0, so libpng sees the signature again.
    if (!bytes || length < 8 || png_sig_cmp(static_cast<png_const_bytep>(bytes), 0, 8) != 0)
        return 2;
    DecodeState state;
    state.png = png_create_read_struct("1.6.32", nullptr, JumpOnError, SilentWarning);
    if (!state.png)
        return 3;
    state.info = png_create_info_struct(state.png);
    if (!state.info) {
        png_destroy_read_struct(&state.png, nullptr, nullptr);
        return 3;
    }
    MemoryReader reader{static_cast<const std::uint8_t *>(bytes), length, 0};
    int result;
    // rows.resize can throw; catching it here lets the libpng structures be released below.
    try {
        result = Decode(state, reader);
    } catch (const std::bad_alloc &) {
        result = 3;
    }
    // Done on success and failure alike. The pixels lie in the PngImage, not in libpng's memory,
    // so they outlive this.
    png_destroy_read_struct(&state.png, &state.info, nullptr);
    if (result != 0) {
        FreePngImage(state.image);
        return result;
    }
    *out = state.image;
    return 0;
}

int LoadPngResource(int id, PngImage **out)
{
    if (!out)
        return -1;
    *out = nullptr;
    std::size_t length = 0;
    // The source written by dlgpnggen answers to ids 101 to 106.
    const std::uint8_t *bytes = FindPngResource(id, length);
    if (!bytes)
        return 1;
    return DecodePngFromMemory(bytes, length, out);
}
