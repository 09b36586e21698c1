#include "src/pkcs11/pkcs11impl/dialogs/dlgpngwrite.h"

#include <png.h>

#include <csetjmp>

namespace {

void AppendToVector(png_structp png, png_bytep data, png_size_t length)
{
    auto *out = static_cast<std::vector<std::uint8_t> *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

bool Encode(png_structp png, png_infop info, const PngEncodeInput &in, std::vector<std::uint8_t> &out,
            std::vector<png_bytep> &rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, &out, AppendToVector, NoFlush);
    png_set_IHDR(png, info, in.width, in.height, in.bitDepth, in.colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!in.palette.empty())
        png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(in.palette.data()), int(in.palette.size() / 3));
    if (!in.trns.empty()) {
        if (in.colourType == PNG_COLOR_TYPE_PALETTE) {
            png_set_tRNS(png, info, in.trns.data(), int(in.trns.size()), nullptr);
        } else {
            png_color_16 colour{};
            auto sample = [&](std::size_t i) {
                return png_uint_16(i * 2 + 1 < in.trns.size() ? in.trns[i * 2] << 8 | in.trns[i * 2 + 1] : 0);
            };
            colour.gray = colour.red = sample(0);
            colour.green = sample(1);
            colour.blue = sample(2);
            png_set_tRNS(png, info, nullptr, 0, &colour);
        }
    }
    if (in.srgb)
        png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

std::vector<std::uint8_t> EncodePngToMemory(const PngEncodeInput &input)
{
    std::vector<std::uint8_t> out;
    if (input.width == 0 || input.height == 0 || input.rows.size() % input.height != 0)
        return out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return out;
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows(input.height);
    const std::size_t stride = input.rows.size() / input.height;
    for (std::uint32_t y = 0; y < input.height; ++y)
        rows[y] = const_cast<png_bytep>(input.rows.data() + y * stride);
    if (!info || !Encode(png, info, input, out, rows))
        out.clear();
    png_destroy_write_struct(&png, &info);
    return out;
}
