#pragma once

// Model of the key generation extra options dialog (template 433,
// "Zaawansowane atrybuty generowanych kluczy"): a three-state box per
// boolean attribute of the private and the public key. It edits copies of
// the key generation dialog's override lists; the copies in and back keep
// in those lists only what differs from the defaults.

#include <cstdint>
#include <vector>

#include "pkcs11.h"
#include "src/TokenDesk/attributetemplatelist.h"
#include "src/TokenDesk/textconv.h"

// States of a three-state box.
enum TriState { kTriUnchecked = 0, kTriChecked = 1, kTriIndeterminate = 2 };

class CGenerateKeysExtraOptionsDialog {
public:
    struct Box {
        int id;
        bool privateKey;
        CK_ATTRIBUTE_TYPE type;
        const char *caption;
    };
    // The boxes in the order both OnInitDialog and OnOK walk.
    static const std::vector<Box> &Boxes();
    // The default of an attribute: 1 TRUE, 0 FALSE, -1 none.
    static int DefaultOf(bool privateKey, CK_ATTRIBUTE_TYPE type);

    CString TitleText() const;
    void OnInitDialog();
    // The state of box `id` (the view's), kTriIndeterminate for an unknown id.
    int State(int id) const;
    void SetState(int id, int state);
    bool Visible(int id) const;
    // Stores the boxes into the lists; the dialog closes with IDOK.
    void OnOK();

    // Override list of the key generation dialog into this dialog's list.
    void CopyIn(const AttributeTemplateList &overrides, bool privateKey);
    // This dialog's list back into the override list.
    void CopyBack(AttributeTemplateList &overrides, bool privateKey) const;

    AttributeTemplateList privateAttributes;
    AttributeTemplateList publicAttributes;
    // major * 256 + minor; 0: the attribute-interpretation version; -1: all boxes.
    int pkcs11Version = 0;

private:
    std::vector<std::pair<int, int>> m_states;
    std::vector<int> m_hidden;
};
