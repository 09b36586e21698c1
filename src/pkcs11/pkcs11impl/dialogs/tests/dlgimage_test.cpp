/*
 * Exercises the dialog image code from PNG bytes to finished pixels. EncodePngToMemory builds
 * small files in memory, DecodePngFromMemory turns them into a PngImage, and CreateBitmapFromImage
 * or ScaleImage works on the result, which is compared with values worked out by hand. Refused
 * input is checked by its return code and by the image pointer coming back null. Decoded images
 * are held in an owning pointer, so an ASSERT that leaves a test early still frees them. Some
 * tests load images compiled into the library by their number instead.
 */
#include <png.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>

#include "src/pkcs11/pkcs11impl/dialogs/dlgimage.h"
#include "src/pkcs11/pkcs11impl/dialogs/dlgpngwrite.h"

namespace {

// Deleter for the raw pointers that the decoder, the resource loader, the allocator and the scaler
// hand to their caller. unique_ptr does not run it for null, so an Image made from a failed call
// needs no special handling.
struct ImageFree {
    void operator()(PngImage *image) const { FreePngImage(image); }
};
using Image = std::unique_ptr<PngImage, ImageFree>;

// Decodes and takes ownership in one step. The pointer starts as null, so a refused file gives an
// empty Image, while the return code goes out through `rc` for the test to check separately.
Image Decode(const std::vector<std::uint8_t> &png, int &rc)
{
    PngImage *image = nullptr;
    rc = DecodePngFromMemory(png.data(), png.size(), &image);
    return Image(image);
}

// An RGBA image; `pixel(x, y)` gives red, green, blue, alpha.
template <class F>
std::vector<std::uint8_t> RgbaPng(std::uint32_t w, std::uint32_t h, F pixel)
{
    PngEncodeInput in{w, h, PNG_COLOR_TYPE_RGB_ALPHA, 8, {}, {}, {}, true};
    // Rows go top to bottom and pixels left to right, packed at 4 bytes each without padding: a
    // 224 x 32 image gives 28672 bytes.
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::array<std::uint8_t, 4> p = pixel(x, y);
            in.rows.insert(in.rows.end(), p.begin(), p.end());
        }
    return EncodePngToMemory(in);
}

// Tells the failure codes apart: 2 for data that does not decode, -1 for a null output pointer and
// 1 for a resource number that does not exist.
TEST(DlgPngDecode, RefusesWhatIsNoPng)
{
    // Seven bytes, one short of the eight-byte PNG signature.
    const std::uint8_t shortData[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A};
    // Long enough to hold a signature, but its eighth byte is 0x0B where PNG has 0x0A, so the
    // content and not the length causes the refusal.
    const std::uint8_t wrongSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0B, 0, 0, 0, 0};
    // Starts as a non-null value so that the null check below proves the decoder clears the output
    // on failure. It must not be freed or dereferenced.
    PngImage *image = reinterpret_cast<PngImage *>(1);
    EXPECT_EQ(DecodePngFromMemory(shortData, sizeof shortData, &image), 2);
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(DecodePngFromMemory(wrongSignature, sizeof wrongSignature, &image), 2);
    EXPECT_EQ(DecodePngFromMemory(shortData, sizeof shortData, nullptr), -1);
    EXPECT_EQ(LoadPngResource(101, nullptr), -1);
    EXPECT_EQ(LoadPngResource(999, &image), 1);

    // A truncated file reads zeros past its end and fails inside libpng.
    std::vector<std::uint8_t> png = RgbaPng(16, 16, [](auto x, auto y) {
        return std::array<std::uint8_t, 4>{std::uint8_t(x * 16), std::uint8_t(y * 16), 7, 255};
    });
    // An empty buffer would be refused too, and the truncation would go untested.
    ASSERT_FALSE(png.empty());
    png.resize(png.size() / 2);
    int rc = 0;
    EXPECT_EQ(Decode(png, rc), nullptr);
    EXPECT_EQ(rc, 2);

    // A header claiming a huge image is refused before any pixel memory.
    PngEncodeInput wide{5000, 1, PNG_COLOR_TYPE_GRAY, 8, std::vector<std::uint8_t>(5000), {}, {}, false};
    // The image is a single row of 5000 bytes, so its width has to bring the refusal, not the
    // amount of pixel data.
    EXPECT_EQ(Decode(EncodePngToMemory(wide), rc), nullptr);
    EXPECT_EQ(rc, 2);
}

// Encodes one tiny PNG per case and checks which pixel type the decoder settles on. A tRNS chunk
// turns a palette image into colour with alpha, but on grey or RGB it is refused with 1.
TEST(DlgPngDecode, PixelTypesByPngKind)
{
    // `type` is -1 for a refused file, because PngImagePixelType answers that for the null image
    // left behind.
    struct Case {
        const char *name;
        PngEncodeInput input;
        int rc;
        int type;
    };
    const std::vector<std::uint8_t> palette = {255, 0, 0, 0, 255, 0};
    // The row bytes follow the bit depth: 0xA5 at 1 bit is eight grey pixels, six bytes at 16 bits
    // are one RGB pixel, and 0x01 at 4 bits is palette index 0 followed by index 1.
    const Case cases[] = {
        {"grey 8", {2, 1, PNG_COLOR_TYPE_GRAY, 8, {10, 20}, {}, {}, false}, 0, kPngGrey},
        {"grey 1 expanded", {8, 1, PNG_COLOR_TYPE_GRAY, 1, {0xA5}, {}, {}, false}, 0, kPngGrey},
        {"grey alpha", {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {10, 20}, {}, {}, false}, 0, kPngGreyAlpha},
        {"rgb 16 stripped", {1, 1, PNG_COLOR_TYPE_RGB, 16, {1, 2, 3, 4, 5, 6}, {}, {}, false}, 0, kPngColour},
        {"palette", {2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, palette, {}, false}, 0, kPngColour},
        {"palette with tRNS", {2, 1, PNG_COLOR_TYPE_PALETTE, 4, {0x01}, palette, {0, 255}, false}, 0,
         kPngColourAlpha},
        {"rgb with tRNS", {1, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3}, {}, {0, 1, 0, 2, 0, 3}, false}, 1, -1},
        {"grey with tRNS", {1, 1, PNG_COLOR_TYPE_GRAY, 8, {9}, {}, {0, 9}, false}, 1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> png = EncodePngToMemory(c.input);
        ASSERT_FALSE(png.empty());
        // A value no case expects, so a code left unset cannot pass for a real answer.
        int rc = -5;
        Image image = Decode(png, rc);
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(PngImagePixelType(image.get()), c.type);
    }
}

TEST(DlgPngDecode, ChannelsInBlueGreenRedOrderAndPaletteTransparency)
{
    int rc = 0;
    Image rgba = Decode(RgbaPng(1, 1, [](auto, auto) { return std::array<std::uint8_t, 4>{200, 100, 50, 128}; }), rc);
    ASSERT_EQ(rc, 0);
    const std::uint8_t *p = PngImagePixels(rgba.get());
    // Red 200, green 100, blue 50 is stored as 50, 100, 200, with alpha last. The extra
    // parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), (std::array<int, 4>{50, 100, 200, 128}));

    // The byte 0x01 holds indices 0 and 1 at 4 bits each. Entry 0 is red with alpha 0 and entry 1
    // is blue with alpha 255, so the second pixel, from byte 4 on, reads 255, 0, 0, 255.
    PngEncodeInput in{2, 1, PNG_COLOR_TYPE_PALETTE, 4, {0x01}, {255, 0, 0, 0, 0, 255}, {0, 255}, false};
    Image pal = Decode(EncodePngToMemory(in), rc);
    ASSERT_EQ(rc, 0);
    p = PngImagePixels(pal.get());
    EXPECT_EQ(p[3], 0);                                   // entry 0: transparent
    EXPECT_EQ((std::array<int, 4>{p[4], p[5], p[6], p[7]}), (std::array<int, 4>{255, 0, 0, 255}));
}

TEST(DlgPngDecode, CompiledInImagesHaveTheirSizesAndKinds)
{
    const struct {
        int id;
        std::uint32_t w, h;
        int type;
    } images[] = {{101, 224, 32, kPngColourAlpha}, {102, 224, 32, kPngColourAlpha}, {103, 140, 20, kPngColourAlpha},
                  {104, 140, 20, kPngColourAlpha}, {105, 428, 94, kPngColour},      {106, 428, 94, kPngColourAlpha}};
    for (const auto &i : images) {
        SCOPED_TRACE(i.id);
        PngImage *raw = nullptr;
        ASSERT_EQ(LoadPngResource(i.id, &raw), 0);
        // Owned from here on; `raw` stays usable as a plain view while `image` lives.
        Image image(raw);
        EXPECT_EQ(PngImageWidth(raw), i.w);
        EXPECT_EQ(PngImageHeight(raw), i.h);
        EXPECT_EQ(PngImagePixelType(raw), i.type);
    }
    // The accessors accept null and answer 0, -1 and false, so the result of a failed load can be
    // queried without a check.
    EXPECT_EQ(PngImageWidth(nullptr), 0u);
    EXPECT_EQ(PngImagePixelType(nullptr), -1);
    EXPECT_FALSE(PngImageHasAlpha(nullptr));
}

// A 224 x 32 strip: in the region 32-64, a transparent left half, a
// half-transparent blue quarter and an opaque green quarter.
TEST(DlgRender, StripRegionAsIconWithMaskAndBlend)
{
    int rc = 0;
    Image strip = Decode(RgbaPng(224, 32, [](std::uint32_t x, std::uint32_t) -> std::array<std::uint8_t, 4> {
                             // Opaque white outside the region, so a copy taken from the wrong
                             // columns shows up in the checks below.
                             if (x < 32 || x >= 64)
                                 return {255, 255, 255, 255};
                             if (x < 48)
                                 return {9, 9, 9, 0};
                             if (x < 56)
                                 return {0, 0, 255, 128};
                             return {0, 255, 0, 255};
                         }),
                         rc);
    ASSERT_EQ(rc, 0);
    const std::uint32_t background = DlgRgb(200, 100, 0, 0xFF);
    // Read as left, top, right, bottom, this runs from 64 back to 32 and from 32 back to 0, yet
    // the bitmap must come out 32 x 32.
    const DlgRegion region{64, 32, 32, 0};  // given unordered
    DlgBitmap icon;
    ASSERT_TRUE(CreateBitmapFromImage(strip.get(), background, true, &region, 0, 0, 0, icon));
    EXPECT_EQ(icon.width, 32u);
    EXPECT_EQ(icon.height, 32u);
    // Three bytes per pixel make 96 for a row of 32, and one mask bit per pixel makes 4.
    EXPECT_EQ(icon.colourStride(), 96u);
    EXPECT_EQ(icon.maskStride(), 4u);
    EXPECT_TRUE(icon.transparent(0, 0));
    // With a mask, a transparent pixel is stored as black: neither its own 9, 9, 9 nor the
    // background shows through.
    EXPECT_EQ(icon.pixel(0, 0), 0u);
    // blue 255 over 0 at alpha 128; red 0 over 200; green 0 over 100
    auto blend = [](unsigned bg, unsigned px, unsigned a) {
        // Divides by 255 with rounding, using shifts. For red, 200 * 127 + 0 + 128 is 25528;
        // adding its upper part 99 gives 25627, and shifting that by 8 gives 100.
        const unsigned x = bg * (255 - a) + px * a + 128;
        return ((x >> 8) + x) >> 8;
    };
    // Icon column 16 is strip column 48, the first of the half-transparent blue ones.
    EXPECT_FALSE(icon.transparent(16, 5));
    EXPECT_EQ(icon.pixel(16, 5), DlgRgb(blend(200, 0, 128), blend(100, 0, 128), blend(0, 255, 128)));
    // The same pixel in plain numbers, so an error in the lambda above cannot hide one in the
    // renderer.
    EXPECT_EQ(icon.pixel(16, 5), DlgRgb(100, 50, 128));
    EXPECT_EQ(icon.pixel(31, 31), DlgRgb(0, 255, 0));
    EXPECT_FALSE(icon.transparent(31, 31));

    // Without a mask a transparent pixel takes the background.
    DlgBitmap plain;
    ASSERT_TRUE(CreateBitmapFromImage(strip.get(), background, false, &region, 0, 0, 0, plain));
    EXPECT_TRUE(plain.mask.empty());
    EXPECT_EQ(plain.pixel(0, 0), DlgRgb(200, 100, 0));

    // A region beyond the image is clipped; an empty one gives nothing.
    const DlgRegion beyond{200, -5, 300, 10};
    // Of columns 200 to 300 the image has 24, up to 224, and of rows -5 to 10 it has 10, from 0
    // on.
    ASSERT_TRUE(CreateBitmapFromImage(strip.get(), background, true, &beyond, 0, 0, 0, plain));
    EXPECT_EQ(plain.width, 24u);
    EXPECT_EQ(plain.height, 10u);
    // Starts past the right edge at 224, so nothing is left after clipping.
    const DlgRegion outside{300, 0, 400, 10};
    EXPECT_FALSE(CreateBitmapFromImage(strip.get(), background, true, &outside, 0, 0, 0, plain));
    EXPECT_FALSE(BitmapFromImage(nullptr, background, plain));
}

TEST(DlgRender, DisabledLookGreysAndFades)
{
    int rc = 0;
    Image red = Decode(RgbaPng(1, 1, [](auto, auto) { return std::array<std::uint8_t, 4>{255, 0, 0, 255}; }), rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(DlgGreyValue(255, 0, 0), 27);
    EXPECT_EQ(255u * 3 / 4, 191u);
    // Grey 27 at alpha 143 over a white background.
    const unsigned x = 255 * (255 - 143) + 27 * 143 + 128;
    const std::uint8_t expected = std::uint8_t(((x >> 8) + x) >> 8);
    DlgBitmap bitmap;
    ASSERT_TRUE(CreateBitmapFromImage(red.get(), DlgRgb(255, 255, 255), true, nullptr, 0, 0, kDlgDisabledLook, bitmap));
    EXPECT_EQ(bitmap.pixel(0, 0), DlgRgb(expected, expected, expected));
    // Grey look alone keeps the pixel opaque.
    ASSERT_TRUE(CreateBitmapFromImage(red.get(), DlgRgb(255, 255, 255), true, nullptr, 0, 0, kDlgGreyLook, bitmap));
    EXPECT_EQ(bitmap.pixel(0, 0), DlgRgb(27, 27, 27));
}

TEST(DlgRender, ColourKeyMakesPixelsOfImagesWithoutAlphaTransparent)
{
    PngEncodeInput in{2, 1, PNG_COLOR_TYPE_RGB, 8, {10, 20, 30, 40, 50, 60}, {}, {}, true};
    int rc = 0;
    Image image = Decode(EncodePngToMemory(in), rc);
    ASSERT_EQ(rc, 0);
    DlgBitmap bitmap;
    // The key is given as red, green, blue and equals the first pixel exactly; the second differs,
    // stays opaque and keeps its colour.
    ASSERT_TRUE(CreateBitmapFromImage(image.get(), 0, true, nullptr, DlgRgb(10, 20, 30, 0xFF), 0, 0, bitmap));
    EXPECT_TRUE(bitmap.transparent(0, 0));
    EXPECT_FALSE(bitmap.transparent(1, 0));
    EXPECT_EQ(bitmap.pixel(1, 0), DlgRgb(40, 50, 60));
}

TEST(DlgScale, AreaAveragingAndPlainCopy)
{
    PngImage *raw = AllocPngImage(4, 2, kPngGrey);
    ASSERT_NE(raw, nullptr);
    Image image(raw);
    // One byte per pixel in two rows of four: 0, 100, 200, 40 above four tens.
    const std::uint8_t values[] = {0, 100, 200, 40, 10, 10, 10, 10};
    std::copy(std::begin(values), std::end(values), PngImagePixels(raw));

    Image half(ScaleImage(raw, 2, 1));
    ASSERT_NE(half, nullptr);
    // (0+100+10+10)/4 and (200+40+10+10)/4
    EXPECT_EQ(PngImagePixels(half.get())[0], 30);
    EXPECT_EQ(PngImagePixels(half.get())[1], 65);

    // 4 -> 3 along a row: target j covers 4 units of sources covering 3.
    Image three(ScaleImage(raw, 3, 2));
    ASSERT_NE(three, nullptr);
    // Counting in thirds of a source pixel, each target takes 4 units: 3 of the first and 1 of the
    // second, then 2 and 2, then 1 and 3. That gives 25, 150 and 80, and the unchanged height
    // keeps the rows from mixing.
    EXPECT_EQ(PngImagePixels(three.get())[0], (3 * 0 + 1 * 100) / 4);
    EXPECT_EQ(PngImagePixels(three.get())[1], (2 * 100 + 2 * 200) / 4);
    EXPECT_EQ(PngImagePixels(three.get())[2], (1 * 200 + 3 * 40) / 4);

    PngImage *banner = nullptr;
    ASSERT_EQ(LoadPngResource(106, &banner), 0);
    Image held(banner);
    Image same(ScaleImage(banner, 428, 94));
    ASSERT_NE(same, nullptr);
    // At the same size the pixels must come out byte for byte equal, here 4 bytes for each of 428
    // x 94.
    EXPECT_EQ(std::memcmp(PngImagePixels(same.get()), PngImagePixels(banner), 428 * 94 * 4), 0);
    Image smaller(ScaleImage(banner, 420, 90));
    ASSERT_NE(smaller, nullptr);
    EXPECT_EQ(PngImageWidth(smaller.get()), 420u);
    EXPECT_EQ(PngImageHeight(smaller.get()), 90u);
    // A zero size or a null source gives null, so there is no image to free.
    EXPECT_EQ(ScaleImage(banner, 0, 90), nullptr);
    EXPECT_EQ(ScaleImage(nullptr, 10, 10), nullptr);
}

}  // namespace
