#include "p11attribute.h"

#include "p11template.h"

bool IsRowAtLevel(const P11AttrRow &row, CK_ULONG version) {
    if (version == 0)
        version = DefaultObjectVersion();
    if (version >= P11_VERSION_NEWEST)
        return true;
    return version >= row.from && (row.below == 0 || version < row.below);
}

const P11AttrRow *FindLayoutRow(P11Layout layout, CK_ATTRIBUTE_TYPE type, CK_ULONG version) {
    for (const P11AttrTable &table : layout)
        for (const P11AttrRow &row : table)
            if (row.type == type && IsRowAtLevel(row, version))
                return &row;
    return nullptr;
}

bool IsValidClassAttribute(const P11ClassInfo &info, CK_ATTRIBUTE_TYPE type, CK_ULONG version, bool varLenHeld) {
    if (IsCommonAttribute(type, version ? version : DefaultObjectVersion()))
        return true;
    if (type == CKA_KALVEX_QUALIFIED_OBJECT && IsQualifiedAttributeValid(info, version))
        return true;
    const P11AttrRow *row = FindLayoutRow(info.layout, type, version);
    return row && (varLenHeld || !(row->flags & P11_ATTR_VARLEN_ONLY));
}

bool IsQualifiedAttributeValid(const P11ClassInfo &info, CK_ULONG version) {
    if (version == 0)
        version = DefaultObjectVersion();
    return info.qualifiedObject && version >= info.qualifiedFrom;
}
