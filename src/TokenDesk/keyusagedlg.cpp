#include "src/TokenDesk/keyusagedlg.h"

#include "src/TokenDesk/commandids.h"

const std::array<CString, CKeyUsageDlg::kItemCount> &CKeyUsageDlg::ItemTexts() {
    static const std::array<CString, kItemCount> texts = {
        CStringFromUtf8("  Podpis elektroniczny", -1), CStringFromUtf8("  Niezaprzeczalność", -1),
        CStringFromUtf8("  Szyfrowanie klucza", -1),   CStringFromUtf8("  Szyfrowanie danych", -1),
        CStringFromUtf8("  Uzgadnianie klucza", -1),   CStringFromUtf8("  Podpis certyfikatu", -1),
        CStringFromUtf8("  Podpis CRL-a", -1),         CStringFromUtf8("  Tylko szyfrowanie", -1),
        CStringFromUtf8("  Tylko deszyfrowanie", -1)};
    return texts;
}

void CKeyUsageDlg::OnInitDialog() {
    for (int i = 0; i < kItemCount; ++i) ticked[static_cast<std::size_t>(i)] = (keyUsageBits & (1U << i)) != 0;
}

bool CKeyUsageDlg::OnOK(RequestDialogUi &ui) {
    for (int i = 0; i < kItemCount; ++i) {
        if (ticked[static_cast<std::size_t>(i)])
            keyUsageBits |= 1U << i;
        else
            keyUsageBits &= ~(1U << i);
    }
    const unsigned style = MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2;
    if ((keyUsageBits & 0x180) != 0 && (keyUsageBits & 0x10) == 0 &&
        ui.Message(CStringFromUtf8("Bity 'Tylko szyfrowanie' oraz 'tylko deszyfrowanie' nie mają znaczenia, jeśli "
                                   "nie jest ustawiony bit 'uzgadnianie klucza'.\n\nCzy chcesz pozostawić je w "
                                   "podanym stanie?",
                                   -1),
                   CString(), style) != IDOK)
        return false;
    if (keyUsageBits == 0 &&
        ui.Message(CStringFromUtf8("Żaden z bitów przeznaczenia klucza nie jest ustawiony. Może to skutkować tym, że "
                                   "klucza nie będzie można użyć.\n\nCzy na pewno chcesz pozostawić je w podanym "
                                   "stanie?",
                                   -1),
                   CString(), style) != IDOK)
        return false;
    return true;
}
