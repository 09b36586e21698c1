#pragma once

// The growable, owning array of PKCS#11 attribute records with which the key
// generation dialogs assemble the templates of the keys to generate. The
// records are CK_ATTRIBUTEs in one array (a template of Count() records for
// the module); whether a record owns its value is kept beside them.

#include <cstdint>
#include <vector>

#include "pkcs11.h"

class AttributeTemplateList {
public:
    // Type of a fresh record.
    static constexpr CK_ATTRIBUTE_TYPE kFreshType = 0xFFFFFFFFul;
    // Modes of Set: 2 copies the value; 1 stores the caller's pointer and
    // frees it later (it must come from new[]); any other stores it unowned.
    enum Mode { kReference = 0, kTakeOver = 1, kCopy = 2 };

    AttributeTemplateList() = default;
    ~AttributeTemplateList() { Clear(); }
    AttributeTemplateList(const AttributeTemplateList &) = delete;
    AttributeTemplateList &operator=(const AttributeTemplateList &) = delete;

    // Index of the first record of `type`; -1 when none.
    int Find(CK_ATTRIBUTE_TYPE type) const;
    const CK_ATTRIBUTE *Get(CK_ATTRIBUTE_TYPE type) const;
    // Sets the first record of `type`, appending one when there is none.
    bool Set(CK_ATTRIBUTE_TYPE type, const void *data, CK_ULONG length, int mode);
    // Sets the first record of `type`; false (no change) when there is none.
    bool SetIfPresent(CK_ATTRIBUTE_TYPE type, const void *data, CK_ULONG length, int mode);
    // Appends a record and sets it.
    bool SetLast(CK_ATTRIBUTE_TYPE type, const void *data, CK_ULONG length, int mode);
    // Removes every record of `type`; the others keep their order.
    bool RemoveType(CK_ATTRIBUTE_TYPE type);
    bool SwapRecords(int a, int b);
    bool SwapTypes(CK_ATTRIBUTE_TYPE a, CK_ATTRIBUTE_TYPE b);
    // n records; new ones fresh, dropped ones freed (owned values wiped).
    bool Resize(std::uint32_t n);
    void Clear();

    std::uint32_t Count() const { return static_cast<std::uint32_t>(m_records.size()); }
    bool IsEmpty() const { return m_records.empty(); }
    // The template for the module; null for the empty list.
    CK_ATTRIBUTE *Records() { return m_records.empty() ? nullptr : m_records.data(); }
    const CK_ATTRIBUTE &At(std::uint32_t index) const { return m_records[index]; }
    bool Owned(std::uint32_t index) const { return m_owned[index] != 0; }

    // The value length that marks a record unavailable.
    static bool IsUnavailableLength(CK_ULONG length) {
        return length == CK_UNAVAILABLE_INFORMATION || length == 0xFFFFFFFFul;
    }

private:
    void SetRecord(std::uint32_t index, CK_ATTRIBUTE_TYPE type, const void *data, CK_ULONG length, int mode);
    void FreeValue(std::uint32_t index);

    std::vector<CK_ATTRIBUTE> m_records;
    std::vector<std::uint8_t> m_owned;
};
