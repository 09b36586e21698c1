/*
 * Decides whether a class has an attribute at a version level by searching its layout tables in
 * order, where the first matching row wins; level 0 stands for DefaultObjectVersion().
 */
#include "p11attribute.h"

#include "p11template.h"

bool IsSpecAtLevel(const P11AttrSpec &spec, CK_ULONG version) {
    if (version == 0)
        version = DefaultObjectVersion();
    // From this level up every row counts, even one whose `below` bound has been passed.
    if (version >= P11_VERSION_NEWEST)
        return true;
    return version >= spec.from && (spec.below == 0 || version < spec.below);
}

const P11AttrSpec *FindLayoutSpec(P11Layout layout, CK_ATTRIBUTE_TYPE type, CK_ULONG version) {
    for (const P11AttrTable &table : layout)
        for (const P11AttrSpec &spec : table)
            if (spec.type == type && IsSpecAtLevel(spec, version))
                return &spec;
    return nullptr;
}

bool IsValidClassAttribute(const P11ClassInfo &info, CK_ATTRIBUTE_TYPE type, CK_ULONG version, bool varLenHeld) {
    if (IsCommonAttribute(type, version ? version : DefaultObjectVersion()))
        return true;
    // This attribute needs no table row; if its own check fails, the layout is still searched.
    if (type == CKA_KALVEX_QUALIFIED_OBJECT && IsQualifiedAttributeValid(info, version))
        return true;
    const P11AttrSpec *spec = FindLayoutSpec(info.layout, type, version);
    // A row for variable-length keys only is refused when varLenHeld is false.
    return spec && (varLenHeld || !(spec->flags & P11_ATTR_VARLEN_ONLY));
}

bool IsQualifiedAttributeValid(const P11ClassInfo &info, CK_ULONG version) {
    if (version == 0)
        version = DefaultObjectVersion();
    return info.qualifiedObject && version >= info.qualifiedFrom;
}
