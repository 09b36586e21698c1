#pragma once

// Model of the key operations test dialog (template 429, "Operacje z
// kluczem"): the operation list and the mechanism list that follows the
// chosen operation, over the PKCS#11 module's mechanism table.

#include <vector>

#include "pkcs11.h"
#include "src/TokenDesk/textconv.h"

// Controls of template 429.
enum KeyOperationsControl {
    kKeyOpsOperationLabel = 1346,
    kKeyOpsOperation = 1337,
    kKeyOpsMechanismLabel = 1347,
    kKeyOpsMechanism = 1330,
    kKeyOpsParametersLabel = 1348,
    kKeyOpsParameters = 1333,
    kKeyOpsKeyLabel = 1064,
    kKeyOpsKey = 1359,
    kKeyOpsKeyMore = 1360,
    kKeyOpsInputLabel = 1351,
    kKeyOpsInput = 1332,
    kKeyOpsInputClear = 1354,
    kKeyOpsResultLabel = 1352,
    kKeyOpsResult = 1331,
    kKeyOpsResultClear = 1353,
    kKeyOpsLoad = 1118,
    kKeyOpsSwap = 1345,
    kKeyOpsSave = 1349,
    kKeyOpsMore = 1303,
    kKeyOpsBottomLine = 1088,
    kKeyOpsResultInWindow = 1343,
    kKeyOpsExecute = 1342,
    kKeyOpsClose = 8,
};

// One entry of a drop-down list: its text and item data.
struct ListChoice {
    CString text;
    long data = 0;
};

// A drop-down list's items and the selected index (-1 none).
struct ChoiceList {
    std::vector<ListChoice> items;
    int selected = -1;

    long SelectedData(long none) const;
    int IndexOfData(long data) const;
};

class KeyOperationsModel {
public:
    static constexpr int kModeFollowOperation = 0x2000;
    // Key classes of the mechanism table's matcher.
    static constexpr long kAnyKey = -2;
    static constexpr long kNoKey = -1;
    // Selection rules of the mechanism list.
    static constexpr long kSelectFirstOrKept = -3;
    static constexpr long kSelectKept = -2;

    // The ten operations, then the ending entry (CKF_GENERATE, never listed).
    struct Operation {
        const char *text;  // UTF-8
        CK_FLAGS flag;
    };
    static const std::vector<Operation> &Operations();
    // The flags of the ten operations.
    static CK_FLAGS AllOperationFlags();

    // The start: every operation ("Podpis" selected), then the RSA
    // mechanisms of the selected operation, the first of them selected.
    void OnInitDialog();
    // Fills the operation list with the operations of the mask; selects the
    // wanted flag (-1: the one selected before). The selected flag, 0 none.
    CK_FLAGS FillOperationList(CK_FLAGS mask, long wantedFlag, bool keep);
    // Fills the mechanism list; the selected mechanism, -1 none.
    long FillMechanismList(CK_FLAGS mask, long keyClass, long rule, int objectClass, bool keep);
    // Selection change of the operation list.
    void OnOperationChosen(int index);
    // Selection change of the mechanism list: nothing in this mode.
    void OnMechanismChosen(int index);

    // Whether the key row shows (hidden for "Skrót").
    bool KeyRowVisible() const { return keyRowVisible; }

    int mode = kModeFollowOperation;
    long keyClassFilter = kAnyKey;
    int objectClassFilter = -2;
    ChoiceList operations;
    ChoiceList mechanisms;
    bool keyRowVisible = true;
};
