#pragma once

// Geometry shared by the module's dialogs.

#include <cstdint>

struct DlgRect {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
};

// Dialog units: across, a quarter of the dialog font's average character
// width; down, an eighth of its height.
struct DlgUnits {
    int baseX = 6;
    int baseY = 13;
    int X(int units) const { return (units * baseX + 2) / 4; }
    int Y(int units) const { return (units * baseY + 4) / 8; }
};

// The top-left corner of a dialog centred over its owner (or the desktop):
// negative positions become 0,
// and one that would reach past the work area's width (height) becomes that
// width (height) minus the dialog's.
void CentreOver(const DlgRect &owner, std::int32_t width, std::int32_t height, const DlgRect &workArea,
                std::int32_t &x, std::int32_t &y);
