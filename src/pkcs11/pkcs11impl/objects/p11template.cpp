#include "p11template.h"

#include <cstring>
#include <cstdint>
#include <new>
#include <utility>

#include "labasic/lasecure.h"
#include "libutils/src/utfcodec.h"

CK_ULONG DefaultObjectVersion() { return P11_VERSION_DEFAULT; }

bool FindTemplateAttribute(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ATTRIBUTE_TYPE type, CK_ULONG *index) {
    if (!templ)
        return false;
    for (CK_ULONG i = 0; i < count; ++i) {
        if (templ[i].type == type) {
            if (index)
                *index = i;
            return true;
        }
    }
    return false;
}

bool FindTemplateValue(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ATTRIBUTE_TYPE type, const void **value,
                       CK_ULONG *length) {
    CK_ULONG i = 0;
    if (!FindTemplateAttribute(templ, count, type, &i))
        return false;
    if (value)
        *value = templ[i].pValue;
    if (length)
        *length = templ[i].ulValueLen;
    return true;
}

bool HasTemplateAttribute(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ATTRIBUTE_TYPE type) {
    return FindTemplateAttribute(templ, count, type);
}

CK_RV GetTemplateBool(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ATTRIBUTE_TYPE type, CK_BBOOL *out) {
    *out = CK_FALSE;
    const void *value = nullptr;
    CK_ULONG length = 0;
    if (!FindTemplateValue(templ, count, type, &value, &length))
        return CKR_ATTRIBUTE_NOT_FOUND;
    if (!value || length != 1)
        return CKR_ATTRIBUTE_VALUE_INVALID;
    *out = *static_cast<const CK_BBOOL *>(value);
    return CKR_OK;
}

namespace {

CK_RV getNumber(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ATTRIBUTE_TYPE type, CK_ULONG *out, CK_ULONG initial) {
    *out = initial;
    const void *value = nullptr;
    CK_ULONG length = 0;
    if (!FindTemplateValue(templ, count, type, &value, &length))
        return CKR_ATTRIBUTE_NOT_FOUND;
    if (!value || length != sizeof(CK_ULONG))
        return CKR_ATTRIBUTE_VALUE_INVALID;
    std::memcpy(out, value, sizeof(CK_ULONG));
    return CKR_OK;
}

bool isKeyTypeGroup(CK_KEY_TYPE t) { return t >= CKK_GENERIC_OR_GOST28147 && t <= CKK_ANY; }

bool groupHas(CK_KEY_TYPE group, CK_KEY_TYPE t) {
    switch (group) {
    case CKK_ANY:
        return t != P11_NO_SUBTYPE;
    case CKK_ANY_ASSYMETRIC:
        return t == CKK_RSA || t == CKK_DSA || t == CKK_DH || t == CKK_EC || t == CKK_X9_42_DH || t == CKK_KEA ||
               t == 0xCE534351UL;
    case CKK_ANY_SECRET:
        return (t >= CKK_GENERIC_SECRET && t <= CKK_TWOFISH) || t == 0x24 || t == 0x25;
    case CKK_ANY_DES:
        return t >= CKK_DES && t <= CKK_DES3;
    case CKK_ANY_3DES:
        return t == CKK_DES2 || t == CKK_DES3;
    case CKK_ANY_OTP:
        return t >= CKK_SECURID && t <= CKK_ACTI;
    case CKK_ANY_DSA_OR_KEA:
        return t == CKK_DSA || t == CKK_KEA;
    case CKK_ANY_SKIPJACK_BATON_JUNIPER:
        return t >= CKK_SKIPJACK && t <= CKK_JUNIPER;
    case CKK_GENERIC_OR_GOST28147:
        return t == CKK_GENERIC_SECRET || t == CKK_GOST28147;
    default:
        return false;
    }
}

} // namespace

CK_RV GetTemplateUlong(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ATTRIBUTE_TYPE type, CK_ULONG *out) {
    return getNumber(templ, count, type, out, 0);
}

CK_RV GetTemplateClass(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_OBJECT_CLASS *out) {
    return getNumber(templ, count, CKA_CLASS, out, CK_UNAVAILABLE_INFORMATION);
}

CK_RV GetTemplateKeyType(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_KEY_TYPE *out) {
    return getNumber(templ, count, CKA_KEY_TYPE, out, CK_UNAVAILABLE_INFORMATION);
}

CK_RV GetTemplateCertificateType(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_CERTIFICATE_TYPE *out) {
    return getNumber(templ, count, CKA_CERTIFICATE_TYPE, out, CK_UNAVAILABLE_INFORMATION);
}

bool IsPrivateTemplate(const CK_ATTRIBUTE *templ, CK_ULONG count) {
    const void *value = nullptr;
    CK_ULONG length = 0;
    if (!FindTemplateValue(templ, count, CKA_PRIVATE, &value, &length) || !value || length == 0 ||
        length == CK_UNAVAILABLE_INFORMATION)
        return false;
    return *static_cast<const CK_BBOOL *>(value) == CK_TRUE;
}

bool MatchTemplate(const CK_ATTRIBUTE *search, CK_ULONG searchCount, const CK_ATTRIBUTE *object,
                   CK_ULONG objectCount) {
    if (!search)
        return true;
    for (CK_ULONG i = 0; i < searchCount; ++i) {
        const void *value = nullptr;
        CK_ULONG length = 0;
        if (!FindTemplateValue(object, objectCount, search[i].type, &value, &length))
            continue;
        if (length != search[i].ulValueLen)
            return false;
        if (length == 0 || length == CK_UNAVAILABLE_INFORMATION)
            continue;
        if (!value || !search[i].pValue)
            return value == search[i].pValue;
        if (std::memcmp(value, search[i].pValue, length) != 0)
            return false;
    }
    return true;
}

bool CopyTemplateValues(CK_ATTRIBUTE *caller, CK_ULONG callerCount, const CK_ATTRIBUTE *object,
                        CK_ULONG objectCount) {
    if (!caller)
        return true;
    for (CK_ULONG i = 0; i < callerCount; ++i) {
        const void *value = nullptr;
        CK_ULONG length = 0;
        if (!FindTemplateValue(object, objectCount, caller[i].type, &value, &length))
            continue;
        if (caller[i].pValue) {
            if (caller[i].ulValueLen < length)
                return false;
            if (value && length != CK_UNAVAILABLE_INFORMATION)
                std::memcpy(caller[i].pValue, value, length);
        }
        caller[i].ulValueLen = length;
    }
    return true;
}

bool AllocateTemplateBuffers(CK_ATTRIBUTE *templ, CK_ULONG count) {
    if (!templ)
        return true;
    for (CK_ULONG i = 0; i < count; ++i) {
        CK_ULONG length = templ[i].ulValueLen;
        if (templ[i].pValue || length == 0 || length > 0xFFFFFFFEUL)
            continue;
        auto *buffer = new (std::nothrow) unsigned char[length]();
        if (!buffer)
            return false;
        templ[i].pValue = buffer;
    }
    return true;
}

void ReleaseTemplateBuffers(CK_ATTRIBUTE *templ, const CK_ATTRIBUTE *before, CK_ULONG count) {
    if (!templ || !before)
        return;
    for (CK_ULONG i = 0; i < count; ++i) {
        if (!templ[i].pValue || before[i].pValue)
            continue;
        if (templ[i].ulValueLen != CK_UNAVAILABLE_INFORMATION)
            laSecureZero(templ[i].pValue, templ[i].ulValueLen);
        delete[] static_cast<unsigned char *>(templ[i].pValue);
        templ[i].pValue = nullptr;
    }
}

CK_ULONG TemplateSize(const CK_ATTRIBUTE *templ, CK_ULONG count) {
    CK_ULONG total = 0;
    for (CK_ULONG i = 0; templ && i < count; ++i)
        total += templ[i].ulValueLen;
    return total;
}

bool RepairTextField(unsigned char *field, std::size_t length, unsigned char pad) {
    if (!field || length > 0x7FFFFFFF)
        return false;
    auto *text = reinterpret_cast<const char *>(field);
    auto len = static_cast<std::int32_t>(length);
    if (len == 0 || utf8Check(text, len) != 0)
        return false;
    for (std::int32_t cut = 1; cut <= 5 && cut <= len; ++cut) {
        std::int32_t keep = len - cut;
        if (keep == 0 || utf8Check(text, keep) != 0) {
            std::memset(field + keep, pad, static_cast<std::size_t>(cut));
            return true;
        }
    }
    return false;
}

bool IsCommonAttribute(CK_ATTRIBUTE_TYPE type, CK_ULONG version) {
    switch (type) {
    case CKA_CLASS:
    case CKA_TOKEN:
    case CKA_PRIVATE:
    case CKA_LABEL:
    case CKA_MODIFIABLE:
        return true;
    case CKA_COPYABLE:
        return version > 0x021D;
    default:
        return false;
    }
}

bool KeyTypeMatches(CK_KEY_TYPE wanted, CK_KEY_TYPE found) {
    if (wanted == P11_NO_SUBTYPE)
        return found == P11_NO_SUBTYPE;
    if (!isKeyTypeGroup(wanted)) {
        if (!isKeyTypeGroup(found))
            return wanted == found;
        std::swap(wanted, found);
    }
    return groupHas(wanted, found);
}

bool ClassMatches(CK_OBJECT_CLASS wanted, CK_OBJECT_CLASS found) {
    switch (wanted) {
    case CKO_ANY:
        return true;
    case CKO_ANY_KEY_PAIR:
        return found == CKO_ANY_KEY_PAIR || found == CKO_PUBLIC_KEY || found == CKO_PRIVATE_KEY;
    case CKO_ANY_KEY:
        return found == CKO_ANY_KEY_PAIR || found == CKO_PUBLIC_KEY || found == CKO_PRIVATE_KEY ||
               found == CKO_SECRET_KEY || found == CKO_DOMAIN_PARAMETERS || found == CKO_OTP_KEY;
    default:
        return wanted == found;
    }
}
