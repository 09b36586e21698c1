// Build-time tool: draws the dialogs' images and writes them, PNG-encoded,
// as a C++ source with FindPngResource.
//   dlgpnggen OUTPUT.cpp

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "src/pkcs11/pkcs11impl/dialogs/dlgpngwrite.h"

namespace {

struct Rgba {
    std::uint8_t r, g, b, a;
};

// A canvas of straight (not premultiplied) RGBA pixels.
struct Canvas {
    std::uint32_t width, height;
    // Row by row from the top; at() does not check its coordinates.
    std::vector<Rgba> pixels;
    Canvas(std::uint32_t w, std::uint32_t h, Rgba fill) : width(w), height(h), pixels(std::size_t(w) * h, fill) {}
    Rgba &at(std::uint32_t x, std::uint32_t y) { return pixels[std::size_t(y) * width + x]; }
};

// Coverage of a pixel by a disc; hard edges give 0 or 1.
double DiscCoverage(double px, double py, double cx, double cy, double radius, bool smooth)
{
    // Measured from the pixel's centre. With smooth, coverage falls from 1 to 0 over one pixel:
    // for radius 15, a distance of 14.5 gives 1, 15 gives 0.5 and 15.5 gives 0.
    const double d = std::hypot(px + 0.5 - cx, py + 0.5 - cy);
    if (!smooth)
        return d <= radius ? 1.0 : 0.0;
    return std::clamp(radius - d + 0.5, 0.0, 1.0);
}

// Composites src over dst with straight alpha, so the colours are weighted by alpha and divided by
// the resulting alpha. Half coverage of an opaque colour over an empty pixel keeps the colour and
// gives alpha 128.
void Over(Rgba &dst, Rgba src, double coverage)
{
    const double a = src.a / 255.0 * coverage;
    // Also keeps out above 0 for the division in mix.
    if (a <= 0)
        return;
    const double da = dst.a / 255.0;
    const double out = a + da * (1 - a);
    auto mix = [&](std::uint8_t s, std::uint8_t d) { return std::uint8_t(std::lround((s * a + d * da * (1 - a)) / out)); };
    dst = {mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b), std::uint8_t(std::lround(out * 255))};
}

// One icon of a strip: a disc in the icon's colour with a white mark.
void DrawIcon(Canvas &c, std::uint32_t x0, std::uint32_t size, int kind, bool smooth)
{
    static const Rgba colours[] = {{0x1f, 0x5f, 0xbf, 255}, {0x1f, 0x7f, 0xdf, 255}, {0x9f, 0x3f, 0xbf, 255},
                                   {0x2f, 0x9f, 0x4f, 255}, {0xef, 0x9f, 0x1f, 255}, {0xcf, 0x2f, 0x2f, 255},
                                   {0x5f, 0x6f, 0x7f, 255}};
    const Rgba white{255, 255, 255, 255};
    // For size 32 the disc has radius 15 around (x0 + 16, 16), which leaves a pixel free at each
    // side.
    const double r = size / 2.0 - 1, cx = x0 + size / 2.0, cy = size / 2.0;
    for (std::uint32_t y = 0; y < size; ++y)
        for (std::uint32_t x = x0; x < x0 + size; ++x) {
            Over(c.at(x, y), colours[kind % 7], DiscCoverage(x, y, cx, cy, r, smooth));
            // The mark: a vertical bar with a dot above it.
            const double u = x + 0.5 - cx, v = y + 0.5 - cy;
            // At size 32 the bar is 6 pixels wide, as u must stay within 2.79 of the centre, and
            // 13 rows high.
            const bool bar = std::fabs(u) < size / 14.0 + 0.5 && v > -size / 8.0 && v < size / 3.5;
            // The mark has hard edges in both styles, so a strip drawn without smoothing holds
            // only the seven disc colours, white and clear pixels, few enough for Palette.
            const bool dot = DiscCoverage(x, y, cx, cy - size / 4.0, size / 11.0 + 0.5, false) > 0;
            if (bar || dot)
                Over(c.at(x, y), white, 1.0);
        }
}

Canvas Strip(std::uint32_t size, bool smooth)
{
    // Seven icons side by side on a clear canvas: size 32 gives 224 by 32.
    Canvas c(size * 7, size, {0, 0, 0, 0});
    for (int i = 0; i < 7; ++i)
        DrawIcon(c, size * i, size, i, smooth);
    return c;
}

Canvas Banner(bool withAlpha)
{
    Canvas c(428, 94, {0, 0, 0, 0});
    for (std::uint32_t y = 0; y < c.height; ++y)
        for (std::uint32_t x = 0; x < c.width; ++x) {
            // Runs from 0 at the left edge to 1 at the right, so red goes from 0x10 to 0x40.
            const double t = double(x) / (c.width - 1);
            Rgba p{std::uint8_t(0x10 + 0x30 * t), std::uint8_t(0x40 + 0x40 * t), std::uint8_t(0x90 + 0x50 * t), 255};
            // Rounded corners, transparent in the image with alpha.
            const double rx = std::min<double>(x, c.width - 1 - x), ry = std::min<double>(y, c.height - 1 - y);
            // rx and ry count from the nearest edges, so one disc around (8, 8) rounds all four
            // corners.
            if (withAlpha && rx < 8 && ry < 8)
                p.a = std::uint8_t(255 * DiscCoverage(rx, ry, 8, 8, 8, true));
            c.at(x, y) = p;
        }
    // A row of light discs as the emblem.
    for (int i = 0; i < 3; ++i)
        for (std::uint32_t y = 0; y < c.height; ++y)
            for (std::uint32_t x = 0; x < 120; ++x)
                Over(c.at(x, y), {0xf0, 0xf4, 0xff, std::uint8_t(200 - 50 * i)},
                     DiscCoverage(x, y, 30 + 30 * i, 47, 20 - 3 * i, true));
    return c;
}

std::vector<std::uint8_t> Rgba8(const Canvas &c)
{
    PngEncodeInput in{c.width, c.height, PNG_COLOR_TYPE_RGB_ALPHA, 8, {}, {}, {}, true};
    for (const Rgba &p : c.pixels)
        in.rows.insert(in.rows.end(), {p.r, p.g, p.b, p.a});
    return EncodePngToMemory(in);
}

// Drops alpha, so the canvas should be opaque, as Banner(false) is.
std::vector<std::uint8_t> Rgb8(const Canvas &c)
{
    PngEncodeInput in{c.width, c.height, PNG_COLOR_TYPE_RGB, 8, {}, {}, {}, true};
    for (const Rgba &p : c.pixels)
        in.rows.insert(in.rows.end(), {p.r, p.g, p.b});
    return EncodePngToMemory(in);
}

// Palette image with a transparent entry 0; the canvas must hold few colours.
std::vector<std::uint8_t> Palette(const Canvas &c, int bitDepth)
{
    PngEncodeInput in{c.width, c.height, PNG_COLOR_TYPE_PALETTE, bitDepth, {}, {0, 0, 0}, {0}, false};
    std::map<std::uint32_t, std::uint8_t> index;
    std::vector<std::uint8_t> indices;
    for (const Rgba &p : c.pixels) {
        // Alpha has only two levels here: below 128 becomes entry 0, anything else is fully
        // opaque.
        if (p.a < 128) {
            indices.push_back(0);
            continue;
        }
        const std::uint32_t key = p.r | p.g << 8 | p.b << 16;
        auto found = index.find(key);
        if (found == index.end()) {
            // Entry 0 is taken, so 4 bits leave room for 15 colours; a sixteenth gives an empty
            // result, which main reports.
            if (index.size() + 1 >= (1u << bitDepth))
                return {};
            // The index is the position of the colour in palette and trns, so the three must grow
            // together.
            found = index.emplace(key, std::uint8_t(index.size() + 1)).first;
            in.palette.insert(in.palette.end(), {p.r, p.g, p.b});
            in.trns.push_back(255);
        }
        indices.push_back(found->second);
    }
    const std::uint32_t perByte = 8 / bitDepth;
    const std::size_t stride = (c.width + perByte - 1) / perByte;
    in.rows.assign(stride * c.height, 0);
    for (std::uint32_t y = 0; y < c.height; ++y)
        for (std::uint32_t x = 0; x < c.width; ++x) {
            // PNG puts the leftmost pixel in the high bits: with 4 bits, indices 3 and 5 make the
            // byte 0x35.
            const unsigned shift = 8 - bitDepth * (x % perByte + 1);
            in.rows[y * stride + x / perByte] |= std::uint8_t(indices[std::size_t(y) * c.width + x] << shift);
        }
    return EncodePngToMemory(in);
}

}  // namespace

// Builds the whole source text in memory before opening the output, so an image that fails to
// encode leaves an existing file untouched. Returns 2 for wrong usage and 1 when encoding or
// writing fails.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
        return 2;
    }
    const std::vector<std::pair<int, std::vector<std::uint8_t>>> images = {
        {101, Rgba8(Strip(32, true))},  {102, Palette(Strip(32, false), 4)},
        {103, Rgba8(Strip(20, true))},  {104, Palette(Strip(20, false), 8)},
        {105, Rgb8(Banner(false))},     {106, Rgba8(Banner(true))},
    };
    std::string text = "// Generated by dlgpnggen: the dialogs' PNG images.\n"
                       "#include \"src/pkcs11/pkcs11impl/dialogs/dlgimage.h\"\n\nnamespace {\n";
    for (const auto &[id, bytes] : images) {
        if (bytes.empty()) {
            std::fprintf(stderr, "dlgpnggen: image %d not encoded\n", id);
            return 1;
        }
        text += "const std::uint8_t kPng" + std::to_string(id) + "[] = {";
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (i % 20 == 0) text += '\n';
            text.append(std::to_string(bytes[i])).append(",");
        }
        text += "\n};\n";
    }
    // The arrays stay private to the generated source, while FindPngResource lies outside the
    // namespace so that LoadPngResource can link to it.
    text += "}  // namespace\n\nconst std::uint8_t *FindPngResource(int id, std::size_t &length)\n{\n"
            "    switch (id) {\n";
    for (const auto &[id, bytes] : images)
        text += "    case " + std::to_string(id) + ": length = sizeof kPng" + std::to_string(id) +
                "; return kPng" + std::to_string(id) + ";\n";
    text += "    default: length = 0; return nullptr;\n    }\n}\n";
    FILE *out = std::fopen(argv[1], "wb");
    // fclose is part of the test because buffered bytes may fail to be written only then.
    if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "dlgpnggen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
