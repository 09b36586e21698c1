#pragma once

// The property tree: what the card manager shows about a node of its card
// tree or a decoded structure, as rows of caption, value and an optional
// summary that the details view shows while a row is collapsed. A node owns
// its child rows; a root is embedded in its owner and never deleted through
// a list. Texts passed as a null CString (CString()) stand for "none".

#include "libutils/src/ptrlist.h"
#include "src/TokenDesk/textconv.h"

#include <cstddef>
#include <cstdint>
#include <string>

class ASNbitstr;
class ASNinteger;
class ASNobject;
class ASNoctstr;

class ObjectProperties {
public:
    ObjectProperties();
    ~ObjectProperties();
    ObjectProperties(const ObjectProperties &) = delete;
    ObjectProperties &operator=(const ObjectProperties &) = delete;

    ObjectProperties *GetParent() const { return m_parent; }
    int GetChildCount() const { return m_children.GetCount(); }
    // The child at `index` counted from 0 in list order; null out of range.
    ObjectProperties *GetChild(int index) const;
    // The first child with exactly this caption, or null.
    ObjectProperties *FindChild(const CString &caption) const;
    const CString &GetCaption() const { return m_caption; }
    const CString &GetValue() const { return m_value; }
    const CString &GetSummary() const { return m_summary; }
    bool HasSummary() const { return m_hasSummary; }
    // The value column: the summary while no children are visible, when
    // one was given and is not empty; else the value.
    const CString &GetShownValue(bool childrenVisible) const;
    // A top-level row starts collapsed when it carries a non-empty summary.
    bool StartsCollapsed() const { return m_hasSummary && !m_summary.isEmpty(); }

    void SetCaption(const CString &caption);
    // A null summary empties it and clears the summary flag.
    void SetValue(const CString &value, const CString &summary = CString());
    void SetSummary(const CString &summary);
    // The current value becomes the summary; `value` the shown value.
    void SetExpandedValue(const CString &value);
    void Set(const CString &caption, const CString &value, const CString &summary = CString());

    // A new last child; null for a null caption or when it cannot be made.
    // A null value is the empty text.
    ObjectProperties *AddChild(const CString &caption, const CString &value = CString(),
                               const CString &summary = CString());
    // The first child of that caption gets the value; 1 when one did.
    int SetChildValue(const CString &caption, const CString &value = CString(),
                      const CString &summary = CString());
    // A deep copy of `source` as the last child; null when it cannot be made.
    ObjectProperties *AddCopy(const ObjectProperties &source);
    // Deletes the child with its subtree; 1 when it was a child.
    int RemoveChild(ObjectProperties *child);
    // Moves this node to the end of `newParent`'s children; 0 when it has
    // no parent, `newParent` is null or lies in this node's own subtree.
    int MoveTo(ObjectProperties *newParent);
    // Moves or copies the children, in order, to the end of `destination`'s
    // (emptied first when asked); children that hold `destination` stay.
    void MoveChildrenTo(ObjectProperties *destination, bool clearFirst);
    void CopyChildrenTo(ObjectProperties *destination, bool clearFirst);
    void DeleteChildren();
    // Deletes the children and empties the texts; the parent link stays.
    void Clear();

    // Rows with generated values; each returns the new row or null.
    // Mode 1 decimal; mode 0 decimal below 0xFFFFFF, else "0x%08x"; other
    // modes "0x%08x".
    ObjectProperties *AddNumberRow(const CString &caption, std::uint32_t number, int mode = 0);
    // An unsigned big-endian integer: "<pusty ciąg>" without bytes, hex
    // text above four significant bytes, else a number as AddNumberRow
    // (mode 0: decimal up to three significant bytes).
    ObjectProperties *AddIntegerBytesRow(const CString &caption, const void *bytes, std::size_t length,
                                         int mode = 0);
    ObjectProperties *AddIntegerRow(const CString &caption, ASNinteger &value, int mode = 0);
    ObjectProperties *AddHexRow(const CString &caption, const void *bytes, std::size_t length);
    // The bits without the unused-bits octet.
    ObjectProperties *AddBitStringRow(const CString &caption, ASNbitstr &value);
    ObjectProperties *AddOctetStringRow(const CString &caption, ASNoctstr &value);
    // The complete DER encoding.
    ObjectProperties *AddDerRow(const CString &caption, ASNobject &value);
    // The content octets; no row when the value cannot be re-read.
    ObjectProperties *AddContentHexRow(const CString &caption, ASNobject &value);
    // The signature-algorithm table's name, or "<nieznany algorytm>".
    ObjectProperties *AddAlgorithmNameRow(const CString &caption, int algorithm);

private:
    static ObjectProperties *DetachedCopy(const ObjectProperties &source);
    bool Contains(const ObjectProperties *node) const;
    bool Append(ObjectProperties *child);
    void Detach(ObjectProperties *child);

    ObjectProperties *m_parent = nullptr;
    TypedPointerList<ObjectProperties> m_children{1};
    CString m_caption;
    CString m_value;
    CString m_summary;
    bool m_hasSummary = false;
};

// The hex text of a value's complete DER encoding; empty when it cannot be encoded.
CString DerHexCString(ASNobject &value);

// The tree below `root` as UTF-8 lines, two blanks of indent a level:
// "caption = value", with " [summary]" when a summary was given.
std::string DumpProperties(const ObjectProperties &root);
