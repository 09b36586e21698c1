#pragma once

// PNG encoding to memory with libpng: used to make the dialogs' images at
// build time and test images in the tests.

#include <cstdint>
#include <vector>

struct PngEncodeInput {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int colourType = 0;  // a PNG_COLOR_TYPE_* value
    int bitDepth = 8;
    std::vector<std::uint8_t> rows;  // packed rows as the PNG stores them, from the top
    std::vector<std::uint8_t> palette;  // red, green, blue triples
    std::vector<std::uint8_t> trns;     // palette alphas, or a grey/RGB transparent colour (16-bit samples)
    bool srgb = false;
};

// The PNG file, empty when libpng refuses the input.
std::vector<std::uint8_t> EncodePngToMemory(const PngEncodeInput &input);
