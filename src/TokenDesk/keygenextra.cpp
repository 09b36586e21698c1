/*
 * Keeps the three-state boxes of two attribute lists, one for the private and one for the public
 * key, and converts between them and a caller's override lists. CopyIn fills a list with defaults
 * overlaid by overrides, OnInitDialog derives the box states, OnOK writes them back into the
 * lists, and CopyBack reduces a list to overrides again. The calls must come in that order,
 * because each step reads what the one before it stored. An attribute missing from a list means
 * "not used", which is a different state from FALSE.
 */
#include "src/TokenDesk/keygenextra.h"

#include <algorithm>

#include "src/TokenDesk/p11valuenames.h"

namespace {

// The attributes visited first, in this order, by both copies.
std::vector<CK_ATTRIBUTE_TYPE> FirstVisited(bool privateKey) {
    // These are exactly the types for which DefaultOf gives 0 or 1. CopyIn relies on that: a type
    // that is neither here nor among the overrides is not visited, so a new default must be added
    // in both places.
    if (privateKey) return {CKA_TOKEN, CKA_PRIVATE, CKA_MODIFIABLE, CKA_SIGN, CKA_DECRYPT};
    return {CKA_TOKEN, CKA_PRIVATE, CKA_MODIFIABLE};
}

bool Contains(const std::vector<CK_ATTRIBUTE_TYPE> &types, CK_ATTRIBUTE_TYPE type) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

void SetBool(AttributeTemplateList &list, CK_ATTRIBUTE_TYPE type, bool value) {
    // The value is a local variable, so the list has to take a copy of it; a kept pointer would
    // dangle once this function returns.
    const CK_BBOOL b = value ? CK_TRUE : CK_FALSE;
    list.Set(type, &b, sizeof b, AttributeTemplateList::kCopy);
}

// 1 TRUE, 0 FALSE, -1 another value length; the record must be present.
int BoolOf(const CK_ATTRIBUTE &record) {
    // Only a one-byte value counts as a boolean. The -1 result lets CopyIn and CopyBack carry
    // longer values over unchanged instead of squeezing them into TRUE or FALSE.
    if (record.ulValueLen != 1 || record.pValue == nullptr) return -1;
    return *static_cast<const CK_BYTE *>(record.pValue) != 0 ? 1 : 0;
}

bool AnyNonZero(const CK_ATTRIBUTE &record) {
    // PKCS#11 marks an unreadable value with a special length, the largest CK_ULONG. Without this
    // test that length would be used as the end of the byte range below. Such a record, like a
    // null one, counts as zero.
    if (record.pValue == nullptr || AttributeTemplateList::IsUnavailableLength(record.ulValueLen)) return false;
    const auto *bytes = static_cast<const CK_BYTE *>(record.pValue);
    return std::any_of(bytes, bytes + record.ulValueLen, [](CK_BYTE b) { return b != 0; });
}

}  // namespace

const std::vector<CGenerateKeysExtraOptionsDialog::Box> &CGenerateKeysExtraOptionsDialog::Boxes() {
    static const std::vector<Box> boxes = {
        {1379, true, CKA_TOKEN, "Generuj na urządzeniu (CKA_&TOKEN)"},
        {1375, true, CKA_PRIVATE, "Obiekt prywatny (CKA_&PRIVATE)"},
        {1380, true, CKA_MODIFIABLE, "Modyfikowalny później (CKA_&MODIFIABLE)"},
        {1395, true, CKA_COPYABLE, "Możliwy do skopiowania (CKA_COPYA&BLE)"},
        {1382, true, CKA_SENSITIVE, "Obiekt wrażliwy (CKA_&SENSITIVE)"},
        {1383, true, CKA_EXTRACTABLE, "Można wyeksportować wartość (CKA_E&XTRACTABLE)"},
        {1374, true, CKA_SIGN, "Do podpisu (CKA_SI&GN)"},
        {1378, true, CKA_DECRYPT, "Do deszyfrowania (CKA_&DECRYPT)"},
        {1376, true, CKA_SIGN_RECOVER, "Do podpisu z odzyskiwaniem (CKA_SIG&N_RECOVER)"},
        {1377, true, CKA_UNWRAP, "Do odbezpieczania kluczy (CKA_&UNWRAP)"},
        {1381, true, CKA_DERIVE, "Do wyznaczania kluczy (CKA_DE&RIVE)"},
        {1384, true, CKA_ALWAYS_AUTHENTICATE, "Dodatkowe uwierzytelnienie (CKA_&ALWAYS_AUTHENTICATE)"},
        {1398, true, CKA_WRAP_WITH_TRUSTED, "Zabezpiecz tylko zaufanym (CKA_WRAP_WIT&H_TRUSTED)"},
        {1386, false, CKA_TOKEN, "Generuj na urządzeniu (CKA_T&OKEN)"},
        {1385, false, CKA_PRIVATE, "Obiekt prywatny (C&KA_PRIVATE)"},
        {1387, false, CKA_MODIFIABLE, "Modyfikowalny później (CKA_MODI&FIABLE)"},
        {1396, false, CKA_COPYABLE, "Możliwy do skopiowania (CKA_COPYAB&LE)"},
        {1388, false, CKA_VERIFY, "Do weryfikacji (CKA_&VERIFY)"},
        {1391, false, CKA_ENCRYPT, "Do szyfrowania (CKA_&ENCRYPT)"},
        {1389, false, CKA_VERIFY_RECOVER, "Do weryfikacji z odzyskiwaniem (CKA_VERIFY_RE&COVER)"},
        {1390, false, CKA_WRAP, "Do zabezpieczania kluczy (CKA_&WRAP)"},
        {1392, false, CKA_DERIVE, "Do wyznaczania kluczy (CKA_DER&IVE)"},
        {1397, false, CKA_TRUSTED, "Klucz &zaufany (CKA_TRUSTED)"},
    };
    return boxes;
}

// The answer depends on the key: CKA_PRIVATE is TRUE for the private and FALSE for the public key,
// while CKA_SIGN and CKA_DECRYPT have a default for the private key only.
int CGenerateKeysExtraOptionsDialog::DefaultOf(bool privateKey, CK_ATTRIBUTE_TYPE type) {
    switch (type) {
        case CKA_TOKEN:
        case CKA_MODIFIABLE: return 1;
        case CKA_PRIVATE: return privateKey ? 1 : 0;
        case CKA_SIGN:
        case CKA_DECRYPT: return privateKey ? 1 : -1;
        default: return -1;
    }
}

CString CGenerateKeysExtraOptionsDialog::TitleText() const {
    return CStringFromUtf8("Dodatkowe opcje dla generowanej pary kluczy", -1);
}

void CGenerateKeysExtraOptionsDialog::OnInitDialog() {
    // Rebuilt from the lists on each call, so changes made through SetState but not yet stored by
    // OnOK are lost here.
    m_states.clear();
    for (const Box &box : Boxes()) {
        const AttributeTemplateList &list = box.privateKey ? privateAttributes : publicAttributes;
        const CK_ATTRIBUTE *record = list.Get(box.type);
        int state = kTriIndeterminate;
        // A record that is present never gives the third state: zero bytes, a null value or an
        // unavailable length leave the box unchecked, and one nonzero byte checks it.
        if (record != nullptr) state = AnyNonZero(*record) ? kTriChecked : kTriUnchecked;
        m_states.emplace_back(box.id, state);
    }
    // The dialog's own version wins and 0 falls back to the global one. If the result is -1, no
    // box is hidden.
    const int v = pkcs11Version != 0 ? pkcs11Version : static_cast<int>(GetAttributeReadingVersion());
    m_hidden.clear();
    if (v != -1) {
        // The limits are major * 256 + minor. With 532 (2 * 256 + 20) the two CKA_COPYABLE boxes
        // are hidden, since 532 < 542, but 1398 stays because 532 is not below 532. With 523 only
        // 1397 of these five boxes remains.
        if (v < 542) m_hidden.insert(m_hidden.end(), {1395, 1396});
        if (v < 532) m_hidden.push_back(1398);
        if (v < 524) m_hidden.push_back(1384);
        if (v < 523) m_hidden.push_back(1397);
    }
}

int CGenerateKeysExtraOptionsDialog::State(int id) const {
    // Before OnInitDialog there are no states, so each id reads as indeterminate; an OnOK at that
    // point would remove the attribute of each box from the lists.
    for (const auto &[box, state] : m_states)
        if (box == id) return state;
    return kTriIndeterminate;
}

void CGenerateKeysExtraOptionsDialog::SetState(int id, int state) {
    // An unknown id changes nothing and adds no entry.
    for (auto &[box, value] : m_states)
        if (box == id) value = state;
}

bool CGenerateKeysExtraOptionsDialog::Visible(int id) const {
    return std::find(m_hidden.begin(), m_hidden.end(), id) == m_hidden.end();
}

void CGenerateKeysExtraOptionsDialog::OnOK() {
    // Hidden boxes are stored too. Types without a box are left as CopyIn put them.
    for (const Box &box : Boxes()) {
        AttributeTemplateList &list = box.privateKey ? privateAttributes : publicAttributes;
        const int state = State(box.id);
        if (state == kTriIndeterminate)
            list.RemoveType(box.type);
        else
            SetBool(list, box.type, state == kTriChecked);
    }
}

void CGenerateKeysExtraOptionsDialog::CopyIn(const AttributeTemplateList &overrides, bool privateKey) {
    AttributeTemplateList &list = privateKey ? privateAttributes : publicAttributes;
    const std::vector<CK_ATTRIBUTE_TYPE> first = FirstVisited(privateKey);
    std::vector<CK_ATTRIBUTE_TYPE> order = first;
    // Overrides follow the default types, each type once, so types this dialog has no box for
    // reach the list as well.
    for (std::uint32_t i = 0; i < overrides.Count(); ++i)
        if (!Contains(order, overrides.At(i).type)) order.push_back(overrides.At(i).type);
    for (CK_ATTRIBUTE_TYPE type : order) {
        const CK_ATTRIBUTE *record = overrides.Get(type);
        // No override: the default is written out, so that its box shows a definite state instead
        // of the third one.
        if (record == nullptr) {
            const int def = DefaultOf(privateKey, type);
            if (def < 0)
                list.RemoveType(type);
            else
                SetBool(list, type, def == 1);
        } else if (record->pValue == nullptr || record->ulValueLen == 0) {
            // An empty override is the mark CopyBack leaves for an attribute that is not to be
            // used, so it must suppress the default here.
            list.RemoveType(type);
        } else if (BoolOf(*record) >= 0) {
            SetBool(list, type, BoolOf(*record) == 1);
        } else {
            list.Set(type, record->pValue, record->ulValueLen, AttributeTemplateList::kCopy);
        }
    }
}

void CGenerateKeysExtraOptionsDialog::CopyBack(AttributeTemplateList &overrides, bool privateKey) const {
    const AttributeTemplateList &list = privateKey ? privateAttributes : publicAttributes;
    std::vector<CK_ATTRIBUTE_TYPE> order = FirstVisited(privateKey);
    // Only types with a box or a default are walked; other overrides stay in the caller's list
    // untouched.
    for (const Box &box : Boxes())
        if (box.privateKey == privateKey && !Contains(order, box.type)) order.push_back(box.type);
    for (CK_ATTRIBUTE_TYPE type : order) {
        const CK_ATTRIBUTE *record = list.Get(type);
        if (record == nullptr) {
            // The attribute was switched off. Simply removing the override would bring the default
            // back at the next CopyIn, so an empty record is kept in its place.
            overrides.Set(type, nullptr, 0, AttributeTemplateList::kCopy);
            continue;
        }
        const int value = BoolOf(*record);
        // The test for value >= 0 matters: without it a longer value (-1) of a type with no
        // default (also -1) would look equal and be dropped. For a public key's CKA_PRIVATE, FALSE
        // gives 0 == 0 and the override goes away, while TRUE is kept as a one-byte record.
        if (value >= 0 && value == DefaultOf(privateKey, type))
            overrides.RemoveType(type);
        else
            overrides.Set(type, record->pValue, record->ulValueLen, AttributeTemplateList::kCopy);
    }
}
