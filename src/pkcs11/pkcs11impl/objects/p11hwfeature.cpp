#include <new>

#include "p11checkrules.h"
#include "p11otherobjects.h"

namespace {

constexpr CK_ULONG NONE = CK_UNAVAILABLE_INFORMATION;

constexpr P11AttrRow featureRows[] = {
    P11Ulong(CKA_HW_FEATURE_TYPE, P11StoreRule::Exact, 0, P11_ATTR_CTOR_VALUE),
};
constexpr P11AttrRow clockRows[] = {P11Bytes(CKA_VALUE)};
constexpr P11AttrRow counterRows[] = {
    P11Bool(CKA_RESET_ON_INIT, CK_FALSE),
    {CKA_HAS_RESET, P11AttrKind::Bool4, P11StoreRule::Bool, 0, 0, 0, 0},
    P11Bytes(CKA_VALUE),
};
constexpr P11AttrRow userInterfaceRows[] = {
    P11Ulong(CKA_PIXEL_X, P11StoreRule::Exact, NONE),
    P11Ulong(CKA_PIXEL_Y, P11StoreRule::Exact, NONE),
    P11Ulong(CKA_RESOLUTION, P11StoreRule::Exact, NONE),
    P11Ulong(CKA_CHAR_ROWS, P11StoreRule::Exact, NONE),
    P11Ulong(CKA_CHAR_COLUMNS, P11StoreRule::Exact, NONE),
    P11Bool(CKA_COLOR, CK_FALSE),
    P11Ulong(CKA_BITS_PER_PIXEL, P11StoreRule::Exact, NONE),
    P11Bytes(CKA_CHAR_SETS),
    P11Bytes(CKA_ENCODING_METHODS),
    P11Bytes(CKA_MIME_TYPES),
};
constexpr P11AttrRow tokenInfoRows[] = {
    P11Bool(CKA_KALVEX_NOT_ACTIVATED, CK_FALSE),
    P11Bytes(CKA_KALVEX_SYSAUTH_KEY),
    P11Bytes(CKA_KALVEX_SYSAUTH_KEY_DERIVATION_DATA),
    P11Ulong(CKA_KALVEX_SYSAUTH_KEY_DERIVATION_TYPE, P11StoreRule::Exact, 0),
    P11Bool(CKA_KALVEX_AGENT_AUTHENTICATED, CK_FALSE),
    P11Bool(CKA_KALVEX_QUENZEL_TOKEN, CK_FALSE),
    P11Bool(CKA_KALVEX_ACTIVATE_FOLLOWS_INITIALIZE, CK_FALSE),
    P11Bool(CKA_KALVEX_SECURE_MESSAGING_AVAILABLE, CK_FALSE),
    P11Bool(CKA_KALVEX_SECURE_MESSAGING_ENABLED, CK_FALSE),
};

const P11AttrTable featureLayout[] = {P11_ROOT_ATTRS, P11AttrTable{featureRows}};
const P11AttrTable clockLayout[] = {P11_ROOT_ATTRS, P11AttrTable{featureRows}, P11AttrTable{clockRows}};
const P11AttrTable counterLayout[] = {P11_ROOT_ATTRS, P11AttrTable{featureRows}, P11AttrTable{counterRows}};
const P11AttrTable userInterfaceLayout[] = {P11_ROOT_ATTRS, P11AttrTable{featureRows},
                                            P11AttrTable{userInterfaceRows}};
const P11AttrTable tokenInfoLayout[] = {P11_ROOT_ATTRS, P11AttrTable{featureRows}, P11AttrTable{tokenInfoRows}};
const P11ClassInfo featureInfo{featureLayout};
const P11ClassInfo clockInfo{clockLayout};
const P11ClassInfo counterInfo{counterLayout};
const P11ClassInfo userInterfaceInfo{userInterfaceLayout};
const P11ClassInfo tokenInfoInfo{tokenInfoLayout};

const P11ClassInfo &infoOf(CK_HW_FEATURE_TYPE type) {
    switch (type) {
    case CKH_CLOCK:
        return clockInfo;
    case CKH_MONOTONIC_COUNTER:
        return counterInfo;
    case CKH_USER_INTERFACE:
        return userInterfaceInfo;
    case CKH_KALVEX_TOKEN_INFO:
        return tokenInfoInfo;
    default:
        return featureInfo;
    }
}

bool noGroups(CK_ULONG) { return false; }

} // namespace

CPkcs11ObjectHwFeature::CPkcs11ObjectHwFeature(CK_HW_FEATURE_TYPE featureType)
    : CPkcs11Object(featureInfo, CKO_HW_FEATURE, featureType) {}
CPkcs11ObjectHwClock::CPkcs11ObjectHwClock() : CPkcs11ObjectHwFeature(clockInfo, CKH_CLOCK) {}
CPkcs11ObjectHwMonotonicCounter::CPkcs11ObjectHwMonotonicCounter()
    : CPkcs11ObjectHwFeature(counterInfo, CKH_MONOTONIC_COUNTER) {}
CPkcs11ObjectHwUserInterface::CPkcs11ObjectHwUserInterface()
    : CPkcs11ObjectHwFeature(userInterfaceInfo, CKH_USER_INTERFACE) {}
CPkcs11ObjectHwKalvexTokenInfo::CPkcs11ObjectHwKalvexTokenInfo()
    : CPkcs11ObjectHwFeature(tokenInfoInfo, CKH_KALVEX_TOKEN_INFO) {}

CK_RV CheckHwFeatureTemplate(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ULONG operation, CK_ULONG subtype,
                             CK_ULONG version) {
    CK_HW_FEATURE_TYPE type = EffectiveSubtype(templ, count, CKA_HW_FEATURE_TYPE, subtype, noGroups);
    CK_RV rv = RefuseInvalidAttributes(templ, count, infoOf(type), version);
    if (rv == CKR_OK)
        rv = CheckClassAttribute(templ, count, operation, CKO_HW_FEATURE);
    if (rv == CKR_OK)
        rv = CheckTypeAttribute(templ, count, operation, CKA_HW_FEATURE_TYPE, subtype);
    if (rv == CKR_OK)
        rv = CheckCommonRules(templ, count, operation, false);
    if (rv == CKR_OK && (operation == P11_OP_CREATE || operation == P11_OP_GENERATE) && version < P11_VERSION_2_11)
        rv = CKR_TEMPLATE_INCONSISTENT;
    return rv;
}

CK_RV CreateHwFeatureObject(const CK_ATTRIBUTE *templ, CK_ULONG count, CPkcs11Object **newObject, CK_ULONG version) {
    CK_RV rv = CheckHwFeatureTemplate(templ, count, P11_OP_CREATE, P11_NO_SUBTYPE, version);
    if (rv != CKR_OK)
        return rv;
    if (!newObject)
        return CKR_FUNCTION_FAILED;
    CK_OBJECT_CLASS objectClass;
    rv = GetTemplateClass(templ, count, &objectClass);
    if (rv != CKR_ATTRIBUTE_NOT_FOUND && (rv != CKR_OK || objectClass != CKO_HW_FEATURE))
        return CKR_TEMPLATE_INCONSISTENT;
    CK_HW_FEATURE_TYPE type;
    rv = GetTemplateUlong(templ, count, CKA_HW_FEATURE_TYPE, &type);
    if (rv == CKR_ATTRIBUTE_NOT_FOUND)
        return CKR_TEMPLATE_INCOMPLETE;
    if (rv != CKR_OK)
        return rv;
    CPkcs11Object *object = nullptr;
    switch (type) {
    case CKH_MONOTONIC_COUNTER:
        object = new (std::nothrow) CPkcs11ObjectHwMonotonicCounter;
        break;
    case CKH_CLOCK:
        object = new (std::nothrow) CPkcs11ObjectHwClock;
        break;
    case CKH_USER_INTERFACE:
        if (version < P11_VERSION_2_20)
            return CKR_TEMPLATE_INCONSISTENT;
        object = new (std::nothrow) CPkcs11ObjectHwUserInterface;
        break;
    case CKH_KALVEX_TOKEN_INFO:
        object = new (std::nothrow) CPkcs11ObjectHwKalvexTokenInfo;
        break;
    default:
        if (version < P11_VERSION_2_11)
            return CKR_TEMPLATE_INCONSISTENT;
        // Attributes a plain feature does not hold are dropped.
        return FinishObject(new (std::nothrow) CPkcs11ObjectHwFeature(type), templ, count, version, newObject, true);
    }
    if (version < P11_VERSION_2_11) {
        delete object;
        return CKR_TEMPLATE_INCONSISTENT;
    }
    return FinishObject(object, templ, count, version, newObject);
}
