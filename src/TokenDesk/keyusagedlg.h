#pragma once

// Model of the key usage dialog (template 124, "Użycie klucza"): the nine
// X.509 KeyUsage bits as ticks of a check list.

#include <array>
#include <cstdint>

#include "src/TokenDesk/requestui.h"

class CKeyUsageDlg {
public:
    static constexpr int kItemCount = 9;
    // The list's texts (each begins with two blanks).
    static const std::array<CString, kItemCount> &ItemTexts();

    // The ticks shown at the start.
    void OnInitDialog();
    // OK: the ticks into the mask, then the warnings; true to close with IDOK.
    bool OnOK(RequestDialogUi &ui);

    std::uint32_t keyUsageBits = 0;
    CString promptText = EmptyCString();
    std::array<bool, kItemCount> ticked{};
};
