#pragma once

// Geometry shared by the module's dialogs.

#include <cstdint>

struct DlgRect {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
};

// Dialog units of the dialogs' fonts to pixels.
inline constexpr int DluX(int units) { return units * 3 / 2; }
inline constexpr int DluY(int units) { return units * 13 / 8; }

// The top-left corner of a dialog centred over its owner (or the desktop):
// negative positions become 0,
// and one that would reach past the work area's width (height) becomes that
// width (height) minus the dialog's.
void CentreOver(const DlgRect &owner, std::int32_t width, std::int32_t height, const DlgRect &workArea,
                std::int32_t &x, std::int32_t &y);
