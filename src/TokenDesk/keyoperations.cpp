/*
 * Keeps the contents and selections of two linked drop-down lists, where the chosen operation flag
 * decides which mechanisms are offered. The operation list is filled first, and the item data of
 * its selected entry then serves as the mask for the scan of the mechanism table. Both fills read
 * the old selection before clearing the list, so that it can be restored, and put in a placeholder
 * entry when nothing fits.
 */
#include "src/TokenDesk/keyoperations.h"

#include <cstdint>

#include "app/pkcs11_names.h"
#include "src/pkcs11/pkcs11impl/objects/p11template.h"

namespace {

// The matcher's key class of a dialog value: -1 no key, -2 any key.
CK_KEY_TYPE KeyClassValue(long keyClass)
{
    // Going through 32 bits keeps the two markers at 0xFFFFFFFF and 0xFFFFFFFE. Where CK_KEY_TYPE
    // is 64 bits wide, a direct cast of -2 would give 0xFFFFFFFFFFFFFFFE instead.
    return keyClass < 0 ? static_cast<CK_KEY_TYPE>(static_cast<std::uint32_t>(keyClass))
                        : static_cast<CK_KEY_TYPE>(keyClass);
}

}  // namespace

long ChoiceList::SelectedData(long none) const
{
    return selected >= 0 && selected < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(selected)].data
                                                                      : none;
}

int ChoiceList::IndexOfData(long data) const
{
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].data == data)
            return static_cast<int>(i);
    return -1;
}

const std::vector<KeyOperationsModel::Operation> &KeyOperationsModel::Operations()
{
    static const std::vector<Operation> table = {
        {"Podpis", CKF_SIGN},
        {"Weryfikacja", CKF_VERIFY},
        {"Szyfrowanie", CKF_ENCRYPT},
        {"Deszyfrowanie", CKF_DECRYPT},
        {"Podpis z odzyskiwaniem", CKF_SIGN_RECOVER},
        {"Weryfikacja i odzyskiwanie", CKF_VERIFY_RECOVER},
        {"Zabezpieczenie klucza", CKF_WRAP},
        {"Odbezpieczenie klucza", CKF_UNWRAP},
        {"Wyznaczenie klucza", CKF_DERIVE},
        {"Skrót", CKF_DIGEST},
        {"Wygenerowanie klucza", CKF_GENERATE},
    };
    return table;
}

CK_FLAGS KeyOperationsModel::AllOperationFlags()
{
    CK_FLAGS all = 0;
    for (const Operation &operation : Operations())
        if (operation.flag != CKF_GENERATE)
            all |= operation.flag;
    return all;
}

void KeyOperationsModel::OnInitDialog()
{
    // The operations come first because the mechanism mask below is read from their selection.
    FillOperationList(AllOperationFlags(), static_cast<long>(CKF_SIGN), false);
    const long flag = operations.SelectedData(0);
    const CK_FLAGS mask = flag > 0 ? static_cast<CK_FLAGS>(flag) : AllOperationFlags();
    FillMechanismList(mask, CKK_RSA, kSelectFirstOrKept, -2, false);
}

CK_FLAGS KeyOperationsModel::FillOperationList(CK_FLAGS mask, long wantedFlag, bool keep)
{
    // Read before the list is cleared, since a wantedFlag of -1 asks for this value to be selected
    // again.
    const long remembered = operations.SelectedData(0);
    if (!keep)
        operations = ChoiceList();
    bool added = false;
    for (const Operation &operation : Operations()) {
        if (operation.flag == CKF_GENERATE)
            break;
        if ((operation.flag & mask) == 0)
            continue;
        operations.items.push_back({CStringFromUtf8(operation.text, -1), static_cast<long>(operation.flag)});
        added = true;
    }
    const long target = wantedFlag == -1 ? remembered : wantedFlag;
    // IndexOfData returns the first match, so with keep set an older entry wins over a new one
    // with the same flag.
    operations.selected = operations.IndexOfData(target);
    // The placeholder carries data 0, so the function returns 0 for it. When operations were added
    // but the target is not among them, the list is left without a selection and the result is 0
    // as well.
    if (operations.selected < 0 && !added) {
        operations.items.push_back({CStringFromUtf8("<Brak dostępnych operacji dla wybranego mechanizmu>", -1), 0});
        operations.selected = static_cast<int>(operations.items.size()) - 1;
    }
    const long selected = operations.SelectedData(0);
    return selected > 0 ? static_cast<CK_FLAGS>(selected) : 0;
}

long KeyOperationsModel::FillMechanismList(CK_FLAGS mask, long keyClass, long rule, int objectClass, bool keep)
{
    const long remembered = mechanisms.SelectedData(-1);
    if (!keep)
        mechanisms = ChoiceList();
    // Classes 3 and 2 are CKO_PRIVATE_KEY and CKO_PUBLIC_KEY. Each loses the operations of the
    // other half of the pair: CKF_SIGN | CKF_VERIFY becomes CKF_SIGN for a private key. Other
    // values leave the mask alone.
    if (objectClass == 3)
        mask &= ~(CKF_ENCRYPT | CKF_VERIFY | CKF_VERIFY_RECOVER | CKF_WRAP);
    else if (objectClass == 2)
        mask &= ~(CKF_DECRYPT | CKF_SIGN | CKF_SIGN_RECOVER | CKF_UNWRAP);
    const CK_KEY_TYPE wanted = KeyClassValue(keyClass);
    // Marks where this fill starts, so that with keep set the first new entry can be told from the
    // older ones.
    const std::size_t first = mechanisms.items.size();
    bool rememberedAdded = false;
    for (std::size_t i = 0; i < kMechanismNames.size(); ++i) {
        const auto &entry = reinterpret_cast<const CkMechanismEntry &>(kMechanismNames[i]);
        if ((entry.operations & mask) == 0 || !KeyTypeMatches(wanted, entry.keyType))
            continue;
        const long type = static_cast<long>(entry.id.value);
        mechanisms.items.push_back({CStringFromUtf8(entry.id.name, -1), type});
        rememberedAdded = rememberedAdded || type == remembered;
    }
    const bool added = mechanisms.items.size() > first;
    mechanisms.selected = -1;
    if (rule == kSelectFirstOrKept) {
        if (rememberedAdded)
            mechanisms.selected = mechanisms.IndexOfData(remembered);
        else if (added)
            mechanisms.selected = static_cast<int>(first);
    } else if (rule == kSelectKept) {
        if (rememberedAdded)
            mechanisms.selected = mechanisms.IndexOfData(remembered);
    } else {
        // Here the rule is itself a mechanism type; if it is not listed, nothing is selected.
        mechanisms.selected = mechanisms.IndexOfData(rule);
    }
    if (mechanisms.selected < 0 && !added) {
        mechanisms.items.push_back({CStringFromUtf8("<Brak dostępnych mechanizmów>", -1), -1});
        mechanisms.selected = static_cast<int>(mechanisms.items.size()) - 1;
    }
    return mechanisms.SelectedData(-1);
}

void KeyOperationsModel::OnOperationChosen(int index)
{
    if (index < 0 || index >= static_cast<int>(operations.items.size()))
        return;
    operations.selected = index;
    // The placeholder's data 0 makes an empty mask: no table entry passes, and the mechanism list
    // shows its own placeholder. A digest works without a key, so it bypasses both key filters.
    const long flag = operations.items[static_cast<std::size_t>(index)].data;
    const bool digest = flag == static_cast<long>(CKF_DIGEST);
    FillMechanismList(static_cast<CK_FLAGS>(flag), digest ? kNoKey : keyClassFilter, kSelectFirstOrKept,
                      digest ? -2 : objectClassFilter, false);
    keyRowVisible = !digest;
}

void KeyOperationsModel::OnMechanismChosen(int index)
{
    if (index >= 0 && index < static_cast<int>(mechanisms.items.size()))
        mechanisms.selected = index;
}
