// Dialog images: any bytes decode or fail with a code, and a decoded image
// scales and renders (by regions taken from the input) without fault.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "src/pkcs11/pkcs11impl/dialogs/dlgimage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    PngImage *image = nullptr;
    const int rc = DecodePngFromMemory(data, size, &image);
    if (rc != 0) {
        if (image || (rc != 1 && rc != 2 && rc != 3))
            __builtin_trap();
        return 0;
    }
    // Decoded images stay small for rendering: a 64-pixel limit per side.
    if (PngImageWidth(image) <= 64 && PngImageHeight(image) <= 64) {
        DlgRegion region{};
        if (size >= 16)
            std::memcpy(&region, data + size - 16, 16);
        DlgBitmap bitmap;
        CreateBitmapFromImage(image, 0xFF808080u, true, &region, 0xFF000000u, 0, kDlgDisabledLook, bitmap);
        BitmapFromImage(image, 0xFFFFFFFFu, bitmap);
        PngImage *scaled = ScaleImage(image, PngImageWidth(image) / 2 + 1, PngImageHeight(image) + 3);
        FreePngImage(scaled);
    }
    FreePngImage(image);
    return 0;
}
