/*
 * Carries out the PKCS#11 object operations on the records of the card's PKCS#15 application. The
 * table m_handles pairs the caller's handles with record addresses; a method given a handle looks
 * up the record there, has CheckState supply the application and then asks for the record's class
 * code, which steers the translation between templates and attribute lists. New certificates,
 * changes and deletions are offered to the qualified-object functions first and take the general
 * path only on CKR_QUALIFIED_NOT_CONCERNED. FindObjects returns records, not handles, and
 * m_loggedInUser decides whether private ones are included.
 */
#include <cstring>
#include <vector>

#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15pathobjectinfo.h"
#include "objects/p11classcheck.h"
#include "objects/p11template.h"
#include "scardmgr/card_result.h"
#include "scardmgr/card_state.h"
#include "scardmgr/qualified_part.h"
#include "src/pkcs11/pkcs11impl/pkcs15token/attributemap.h"
#include "src/pkcs11/pkcs11impl/pkcs15token/pkcs15token.h"
#include "src/pkcs11/pkcs11impl/token/readerinfo.h"

namespace {

// Handles of the module that the table pairs with the application's records.
ASNobject *recordOf(CPkcs11Object *object) { return reinterpret_cast<ASNobject *>(object); }
// The cast changes the type alone: the pointer still holds the record's address and must not be
// dereferenced as a CPkcs11Object.
CPkcs11Object *referenceOf(ASNobject *record) { return reinterpret_cast<CPkcs11Object *>(record); }

// Another program's use of the card that outlasted the tries.
bool cardUpset(ScStatus e)
{
    return e == SC_E_CARD_WAS_RESET || e == SC_E_CARD_PROTO_MISMATCH || e == SC_E_CARD_IS_USED;
}

CK_RV classCodeOf(SCPkcs15App &application, const ASNobject *record, std::uint32_t &code)
{
    // One signed result carries both meanings: below zero it is an error, otherwise the class
    // code. On an error the caller's code stays as it was.
    const ScStatus c = application.GetObjectType(record);
    if (c < 0) return MapScErrorToCkr(c);
    code = static_cast<std::uint32_t>(c);
    return CKR_OK;
}

// The values the token computes itself rather than reads from the card.
// `room` holds the buffer lengths the caller gave, which the copy of the
// read values may have overwritten.
CK_RV fillComputedAttributes(SCPkcs15App &application, const ASNobject *record, std::uint32_t code,
                             CK_ATTRIBUTE *templ, CK_ULONG count, const CK_ULONG *room)
{
    // Holds the first error while the loop runs on, so that one bad attribute does not keep the
    // later ones from being filled. Only a lack of memory ends the loop early.
    CK_RV result = CKR_OK;
    auto keep = [&result](CK_RV rv) {
        if (result == CKR_OK) result = rv;
    };
    CK_ULONG given = 0;  // the caller's length of the attribute at hand
    auto ulong = [&](CK_ATTRIBUTE &a, CK_ULONG value) {
        // As a value this means that the object has no such attribute, for example
        // CKA_CERTIFICATE_TYPE asked of a key.
        if (value == CK_UNAVAILABLE_INFORMATION) {
            a.ulValueLen = CK_UNAVAILABLE_INFORMATION;
            return CKR_ATTRIBUTE_TYPE_INVALID;
        }
        // A null pValue is a question for the length and skips this test. Where CK_ULONG has 8
        // bytes, a buffer of 4 gets no data, its length becomes CK_UNAVAILABLE_INFORMATION and the
        // result is CKR_BUFFER_TOO_SMALL.
        if (a.pValue && given < sizeof value) {
            a.ulValueLen = CK_UNAVAILABLE_INFORMATION;
            return CKR_BUFFER_TOO_SMALL;
        }
        // Copied by bytes because the caller's buffer need not be aligned for a CK_ULONG.
        if (a.pValue) std::memcpy(a.pValue, &value, sizeof value);
        a.ulValueLen = sizeof value;
        return CKR_OK;
    };
    auto boolean = [&given](CK_ATTRIBUTE &a, bool value) {
        if (a.pValue && given < 1) {
            a.ulValueLen = CK_UNAVAILABLE_INFORMATION;
            return CKR_BUFFER_TOO_SMALL;
        }
        if (a.pValue) *static_cast<CK_BBOOL *>(a.pValue) = value ? CK_TRUE : CK_FALSE;
        a.ulValueLen = 1;
        return CKR_OK;
    };
    for (CK_ULONG i = 0; i < count; ++i) {
        CK_ATTRIBUTE &a = templ[i];
        // Both lambdas read this variable by reference, so it must be set before either is called.
        given = room[i];
        switch (a.type) {
        case CKA_CLASS: {
            const CK_OBJECT_CLASS objectClass = ObjectClassOfCode(code);
            if (objectClass == CK_UNAVAILABLE_INFORMATION) {
                a.ulValueLen = CK_UNAVAILABLE_INFORMATION;
                keep(CKR_FUNCTION_FAILED);
            } else {
                keep(ulong(a, objectClass));
            }
            break;
        }
        case CKA_TOKEN: keep(boolean(a, true)); break;
        case CKA_CERTIFICATE_TYPE:
            // Only the low 16 bits count: a code of 0x10200 passes just as 0x0200 does.
            keep(ulong(a, (code & 0xFFFF) == 0x0200 ? CKC_X_509 : CK_UNAVAILABLE_INFORMATION));
            break;
        case CKA_KEY_TYPE: keep(ulong(a, KeyTypeOfCode(code))); break;
        case CKA_KEY_GEN_MECHANISM: {
            SCPkcs15ObjectAttribute access(0x104);
            const ScStatus r = application.GetAttribute(record, &access);
            std::uint32_t flags = 0;
            if (r == SC_E_PKCS15_INVALID_ATTR) {
                a.ulValueLen = CK_UNAVAILABLE_INFORMATION;
                keep(CKR_ATTRIBUTE_TYPE_INVALID);
                break;
            }
            if (r == SC_E_NO_MEMORY) return CKR_HOST_MEMORY;
            // An attribute that is merely not found is no error: flags stays 0 and the mechanism
            // is worked out from the class code with that.
            if (r < 0 && r != SC_E_PKCS15_ATTR_NOT_FOUND) {
                keep(MapScErrorToCkr(r));
                break;
            }
            if (r >= 0) access.GetFlags(&flags, nullptr);
            // Not passed through ulong: in PKCS#11, CK_UNAVAILABLE_INFORMATION is a proper value
            // of this attribute, and ulong would turn it into an error.
            const CK_MECHANISM_TYPE mechanism = KeyGenMechanismOfCode(code, flags);
            if (a.pValue && given < sizeof mechanism) {
                a.ulValueLen = CK_UNAVAILABLE_INFORMATION;
                keep(CKR_BUFFER_TOO_SMALL);
            } else {
                if (a.pValue) std::memcpy(a.pValue, &mechanism, sizeof mechanism);
                a.ulValueLen = sizeof mechanism;
            }
            break;
        }
        case CKA_SECONDARY_AUTH: keep(boolean(a, false)); break;
        case CKA_AUTH_PIN_FLAGS: keep(ulong(a, 0)); break;
        case CKA_KALVEX_QUALIFIED_OBJECT:
            keep(boolean(a, ClassifyQualifiedObject(application, record) != QUALIFIED_NONE));
            break;
        default: break;
        }
    }
    return result;
}

// The security officer does not count as logged in here, so private objects stay hidden from that
// role.
bool loggedIn(CK_USER_TYPE user) { return user == CKU_USER || user == CKU_KALVEX_PERSONALIZATION_AGENT; }

}  // namespace

// Takes an untyped record address, so that ASNobject pointers and the entries of the handle table
// can both be passed without a cast.
bool CPkcs15Token::IsPrivateObject(const void *reference) const
{
    SCPkcs15App *application = GetApplication();
    if (!application || !reference) return false;
    const auto *record = static_cast<const ASNobject *>(reference);
    SCPkcs15PathObjectInfo *file = application->FindObjectList(record);
    return file && file->IsPrivate(record) > 0;
}

// Handle 0 removes the pairing, and an object without an entry gets a new one. An existing nonzero
// handle changes only with replace: for an object paired with 5, assigning 7 returns 8 and keeps 5
// when replace is false, and stores 7 when it is true.
CK_RV CPkcs15Token::AssignHandle(CPkcs11Object *object, CK_OBJECT_HANDLE handle, bool replace)
{
    if (handle == 0) return m_handles.RemoveByObject(object) ? CKR_OK : 8;
    ObjectHandleTable::Entry *entry = m_handles.FindByObject(object);
    if (!entry) return m_handles.Add(object, handle) ? CKR_OK : CKR_HOST_MEMORY;
    if (entry->handle == 0 || replace) {
        entry->handle = handle;
        return CKR_OK;
    }
    return 8;
}

// Unlike AssignHandle, this does not look for an existing entry first, and it ignores a null
// object or a zero handle without telling the caller.
void CPkcs15Token::AddHandle(CPkcs11Object *object, CK_OBJECT_HANDLE handle)
{
    if (object && handle) m_handles.Add(object, handle);
}

CK_RV CPkcs15Token::GetHandle(CPkcs11Object *object, CK_OBJECT_HANDLE *handle)
{
    if (!object) return CKR_OBJECT_HANDLE_INVALID;
    // The handle pointer may be null; the call then only checks that an object was given.
    if (handle) *handle = m_handles.HandleOf(object);
    return CKR_OK;
}

void CPkcs15Token::RemoveHandle(CK_OBJECT_HANDLE handle)
{
    if (handle) m_handles.RemoveAllByHandle(handle);
}

// With privateOnly set, this must run while the application is still available: IsPrivateObject
// needs it to look up the record and answers false without it, which would leave the private
// handles in the table.
void CPkcs15Token::PurgeHandles(bool privateOnly)
{
    if (m_handles.Count() == 0) return;
    if (!privateOnly) {
        m_handles.Clear();
        return;
    }
    // Runs over the capacity, not the count, because used entries may lie anywhere in the table;
    // empty places are skipped.
    for (std::int32_t i = 0; i < m_handles.Capacity(); ++i) {
        ObjectHandleTable::Entry *entry = m_handles.EntryAt(i);
        if (entry && entry->object && IsPrivateObject(entry->object)) m_handles.RemoveAllByObject(entry->object);
    }
}

CK_OBJECT_HANDLE CPkcs15Token::GetHandleOfObject(CPkcs11Object *object)
{
    return object ? m_handles.HandleOf(object) : 0;
}

// Handle 0 never names an object. The methods that take a handle turn the null result into
// CKR_OBJECT_HANDLE_INVALID.
CPkcs11Object *CPkcs15Token::GetObjectOfHandle(CK_OBJECT_HANDLE handle)
{
    return handle ? static_cast<CPkcs11Object *>(m_handles.ObjectOf(handle)) : nullptr;
}

CK_RV CPkcs15Token::CreateObject(CK_ATTRIBUTE *pTemplate, CK_ULONG count, CK_OBJECT_HANDLE handle)
{
    if (!pTemplate || count == 0) return CKR_ARGUMENTS_BAD;
    SCPkcs15App *application = nullptr;
    CK_RV rv = CheckState(&application, nullptr);
    if (rv != CKR_OK) return rv;
    CK_OBJECT_CLASS objectClass;
    rv = GetTemplateUlong(pTemplate, count, CKA_CLASS, &objectClass);
    if (rv == CKR_ATTRIBUTE_NOT_FOUND) return CKR_TEMPLATE_INCOMPLETE;
    if (rv != CKR_OK) return rv;
    std::uint32_t code = ClassCodeOfObjectClass(objectClass);
    // Code 0 stands for an object class that has no counterpart on the card.
    if (code == 0) return CKR_TEMPLATE_INCONSISTENT;
    if (objectClass == CKO_PUBLIC_KEY || objectClass == CKO_PRIVATE_KEY) {
        CK_KEY_TYPE keyType = CKK_RSA;
        rv = GetTemplateUlong(pTemplate, count, CKA_KEY_TYPE, &keyType);
        // A key template without CKA_KEY_TYPE is taken as RSA; an entry that is there but cannot
        // be read ends the call.
        if (rv == CKR_ATTRIBUTE_NOT_FOUND) keyType = CKK_RSA;
        else if (rv != CKR_OK) return rv;
        std::uint32_t algorithm = 0;
        switch (keyType) {
        case CKK_RSA: algorithm = P15_ALG_RSA; break;
        case CKK_EC: algorithm = P15_ALG_EC; break;
        case CKK_DH: algorithm = P15_ALG_DH; break;
        case CKK_DSA: algorithm = P15_ALG_DSA; break;
        case CKK_KEA: algorithm = P15_ALG_KEA; break;
        default: return CKR_TEMPLATE_INCONSISTENT;
        }
        // Joins the algorithm with the public or private class found above; the attribute
        // translation below needs this complete code.
        code = P15KeyClass(algorithm, code);
    } else if (objectClass == CKO_CERTIFICATE) {
        CK_CERTIFICATE_TYPE certType = CKC_X_509;
        rv = GetTemplateUlong(pTemplate, count, CKA_CERTIFICATE_TYPE, &certType);
        if (rv != CKR_OK && rv != CKR_ATTRIBUTE_NOT_FOUND) return rv;
        // The type may be left out, but if given it must be X.509, the one kind of certificate
        // created here.
        if (rv == CKR_OK && certType != CKC_X_509) return CKR_TEMPLATE_INCONSISTENT;
        code = P15_CLASS_X509;
    }
    // Tested before anything is written to the card, so that a handle already in use does not
    // leave a new object behind. Handle 0 skips the test, and the object is then created without a
    // pairing.
    if (handle && m_handles.FindByHandle(handle)) return CKR_OBJECT_HANDLE_INVALID;

    SCPkcs15ObjectAttributeList list;
    // A partly translated template is still created; only memory ends it.
    if (BuildAttributeList(code, true, pTemplate, count, list) == CKR_HOST_MEMORY) return CKR_HOST_MEMORY;
    if (code == P15_CLASS_X509) {
        CK_BBOOL qualified = CK_FALSE;
        rv = GetTemplateBool(pTemplate, count, CKA_KALVEX_QUALIFIED_OBJECT, &qualified);
        if (rv != CKR_OK && rv != CKR_ATTRIBUTE_NOT_FOUND) return rv;
        // A caller cannot declare a certificate qualified: true is refused, while false or a
        // missing attribute goes on. CreateQualifiedCertificate decides from the list itself.
        if (rv == CKR_OK && qualified) return CKR_ATTRIBUTE_VALUE_INVALID;
    }
    ASNobject *created = nullptr;
    rv = code == P15_CLASS_X509 ? CreateQualifiedCertificate(*application, list, &created)
                                : CKR_QUALIFIED_NOT_CONCERNED;
    // An internal answer that must not reach the caller. Keys and data objects are given it
    // outright and so go straight to the general path; a certificate gets there only if
    // CreateQualifiedCertificate declines it.
    if (rv == CKR_QUALIFIED_NOT_CONCERNED) {
        const ScStatus r = application->CreateObject(&list, &created, 0);
        if (r != 0) return MapScErrorToCkr(r);
        rv = CKR_OK;
    }
    if (rv == CKR_OK && handle && created) m_handles.Add(referenceOf(created), handle);
    return rv;
}

CK_RV CPkcs15Token::GetAttributeValue(CK_OBJECT_HANDLE handle, CK_ATTRIBUTE *pTemplate, CK_ULONG count)
{
    if (!pTemplate || count == 0) return CKR_ARGUMENTS_BAD;
    ASNobject *record = recordOf(GetObjectOfHandle(handle));
    if (!record) return CKR_OBJECT_HANDLE_INVALID;
    SCPkcs15App *application = nullptr;
    CK_RV rv = CheckState(&application, nullptr);
    if (rv != CKR_OK) return rv;
    std::uint32_t code = 0;
    rv = classCodeOf(*application, record, code);
    if (rv != CKR_OK) return rv;
    // Without a login the private object is treated as if its handle did not exist, whereas
    // GetObjectSize reports CKR_INFORMATION_SENSITIVE.
    if (!loggedIn(m_loggedInUser) && IsPrivateObject(record)) return CKR_OBJECT_HANDLE_INVALID;

    SCPkcs15ObjectAttributeList list;
    const CK_RV e = BuildAttributeList(code, false, pTemplate, count, list);
    // Other translation errors are held back until the end, so that the attributes that could be
    // translated are still read.
    if (e == CKR_HOST_MEMORY) return e;
    // The list can be empty when the template asks only for values computed here, such as
    // CKA_TOKEN; the card's attributes are then not read.
    if (!list.IsEmpty()) {
        const ScStatus r = application->GetAttributes(record, list);
        if (r == SC_E_NO_MEMORY) return CKR_HOST_MEMORY;
        if (r == SC_E_PKCS15_INVALID_HANDLE) return CKR_OBJECT_HANDLE_INVALID;
    }
    std::vector<CK_ULONG> room(count);
    for (CK_ULONG i = 0; i < count; ++i) room[i] = pTemplate[i].ulValueLen;
    // All three passes run before any result is looked at, so each can fill or mark its attributes
    // even when another fails. CopyAttributesOut comes before the computed values, and the lengths
    // it may change are saved in room.
    const CK_RV f = CopyAttributesOut(code, list, pTemplate, count);
    const CK_RV g = fillComputedAttributes(*application, record, code, pTemplate, count, room.data());
    const CK_RV h = MarkUnknownAttributes(pTemplate, count);
    // One code has to stand for the whole template: unknown attributes come first, then computed
    // values, then the copied ones, and last the translation error held back above.
    if (h != CKR_OK) return h;
    if (g != CKR_OK) return g;
    return f != CKR_OK ? f : e;
}

CK_RV CPkcs15Token::SetAttributeValue(CK_OBJECT_HANDLE handle, CK_ATTRIBUTE *pTemplate, CK_ULONG count)
{
    if (!pTemplate || count == 0) return CKR_ARGUMENTS_BAD;
    ASNobject *record = recordOf(GetObjectOfHandle(handle));
    if (!record) return CKR_OBJECT_HANDLE_INVALID;
    SCPkcs15App *application = nullptr;
    CK_RV rv = CheckState(&application, nullptr);
    if (rv != CKR_OK) return rv;
    // Write protection of the whole application is tested first, then that of the single record.
    if ((application->GetState() & SC_PKCS15_APP_MODIFIABLE) == 0) return CKR_TOKEN_WRITE_PROTECTED;
    SCPkcs15PathObjectInfo *file = application->FindObjectList(record);
    if (file && file->IsReadOnly(record) >= 1) return CKR_ATTRIBUTE_READ_ONLY;
    std::uint32_t code = 0;
    rv = classCodeOf(*application, record, code);
    if (rv != CKR_OK) return rv;

    const CK_OBJECT_CLASS objectClass = ObjectClassOfCode(code);
    // These two classes are checked by the short list below; keys go through CheckClassTemplate
    // instead, which also takes the key type into account.
    if (objectClass == CKO_CERTIFICATE || objectClass == CKO_DATA) {
        for (CK_ULONG i = 0; i < count; ++i) {
            switch (pTemplate[i].type) {
            case CKA_CLASS:
            case CKA_TOKEN:
            case CKA_PRIVATE:
            case CKA_MODIFIABLE: return CKR_ATTRIBUTE_READ_ONLY;
            case CKA_VALUE:
            case CKA_CERTIFICATE_TYPE:
            case CKA_SUBJECT:
                // The content of a data object may be replaced, but a certificate's value, type
                // and subject are fixed once it exists.
                if (objectClass == CKO_CERTIFICATE) return CKR_ATTRIBUTE_READ_ONLY;
                break;
            default: break;
            }
        }
    } else if (objectClass == CKO_PRIVATE_KEY || objectClass == CKO_PUBLIC_KEY) {
        rv = CheckClassTemplate(pTemplate, count, P11_OP_MODIFY, objectClass, KeyTypeOfCode(code), 0);
        if (rv != CKR_OK) return rv;
    }

    SCPkcs15ObjectAttributeList list;
    rv = BuildAttributeList(code, true, pTemplate, count, list);
    // Stricter than CreateObject: an error in translating any attribute ends the call before the
    // card is changed.
    if (rv != CKR_OK) return rv;
    // Nothing is left to write, which counts as success.
    if (list.IsEmpty()) return CKR_OK;
    rv = CheckQualifiedSetAttributes(*application, record, list);
    // Any other answer, success included, means that the qualified part has dealt with the change,
    // so the general path must not run as well.
    if (rv != CKR_QUALIFIED_NOT_CONCERNED) return rv;
    const ScStatus r = application->SetObjectAttributes(record, list);
    if (r == SC_E_NO_MEMORY) return CKR_HOST_MEMORY;
    if (r == SC_E_PKCS15_INVALID_HANDLE) return CKR_OBJECT_HANDLE_INVALID;
    return MapScErrorToCkr(r);
}

CK_RV CPkcs15Token::DestroyObject(CK_OBJECT_HANDLE handle)
{
    if (!IsBound()) return CKR_GENERAL_ERROR;
    ASNobject *record = recordOf(GetObjectOfHandle(handle));
    if (!record) return CKR_OBJECT_HANDLE_INVALID;
    // Any login is enough here, the security officer's too, unlike the test for reading private
    // objects.
    if (m_loggedInUser == kNoUser) return CKR_USER_NOT_LOGGED_IN;
    SCPkcs15App *application = nullptr;
    CK_RV rv = CheckState(&application, nullptr);
    if (rv != CKR_OK) return rv;
    std::uint32_t code = 0;
    rv = classCodeOf(*application, record, code);
    if (rv != CKR_OK) return rv;
    if ((application->GetState() & SC_PKCS15_APP_MODIFIABLE) == 0) return CKR_TOKEN_WRITE_PROTECTED;
    rv = CheckQualifiedDelete(*application, record);
    if (rv == CKR_QUALIFIED_NOT_CONCERNED) {
        // Reached only when CheckQualifiedDelete has no say over the record; any other answer,
        // whether success or refusal, is final.
        const ScStatus r = application->DeleteObject(record, true);
        if (r != 0) return MapScErrorToCkr(r);
        rv = CKR_OK;
    }
    // The pairing goes only after the deletion has succeeded, so a failed call leaves the handle
    // usable.
    if (rv == CKR_OK) m_handles.RemoveByObject(record);
    return rv;
}

CK_RV CPkcs15Token::CheckObjectHandle(CK_OBJECT_HANDLE handle)
{
    ASNobject *record = recordOf(GetObjectOfHandle(handle));
    if (!record) return CKR_OBJECT_HANDLE_INVALID;
    SCPkcs15App *application = nullptr;
    CK_RV rv = CheckState(&application, nullptr);
    if (rv != CKR_OK) return rv;
    std::uint32_t code = 0;
    // An entry in the table is not enough: the application must still be able to name the record's
    // class.
    return classCodeOf(*application, record, code);
}

CK_RV CPkcs15Token::GetObjectSize(CK_OBJECT_HANDLE handle, CK_ULONG *size)
{
    ASNobject *record = recordOf(GetObjectOfHandle(handle));
    if (!record) return CKR_OBJECT_HANDLE_INVALID;
    SCPkcs15App *application = nullptr;
    const CK_RV rv = CheckState(&application, nullptr);
    if (rv != CKR_OK) return rv;
    if (!loggedIn(m_loggedInUser) && IsPrivateObject(record)) {
        if (size) *size = CK_UNAVAILABLE_INFORMATION;
        return CKR_INFORMATION_SENSITIVE;
    }
    const ScStatus b = application->GetObjectSize(record);
    // Exactly -1 means that the size is not known and is no error: the caller gets CKR_OK with
    // CK_UNAVAILABLE_INFORMATION. Results below -1 are errors, and 120 is returned as 120.
    if (b < -1) return MapScErrorToCkr(b);
    if (size) *size = b == -1 ? CK_UNAVAILABLE_INFORMATION : static_cast<CK_ULONG>(b);
    return CKR_OK;
}

CK_RV CPkcs15Token::FindObjects(CK_ATTRIBUTE *pTemplate, CK_ULONG count, PointerList &objects, bool clearFirst)
{
    if (!pTemplate && count > 0) return CKR_ARGUMENTS_BAD;
    if (!IsBound()) return CKR_GENERAL_ERROR;
    SCPkcs15App *application = nullptr;
    SCReaderInfo *record = nullptr;
    const CK_RV rv = CheckState(&application, &record);
    if (rv != CKR_OK) return rv;
    SCPkcs15ObjectAttributeList list;
    const CK_RV c = BuildSearchList(pTemplate, count, list);
    // A template that no object can meet is an ordinary search without results, so the application
    // is not asked.
    if (c == P15_SEARCH_MATCHES_NOTHING) return CKR_OK;
    if (c != CKR_OK) return c;
    if (clearFirst) objects.RemoveAll();

    const bool publicOnly = !loggedIn(m_loggedInUser);
    TypedPointerList<ASNobject> found(0);
    // The directory files are read here, the first time they are searched:
    // another program's reset under the reads is met as under the profile
    // read, over a new connection.
    ScStatus e = RetryWhileCardUpset(record ? record->Reader() : nullptr, CardStep::ReadsOnly, [&] {
        // Each try starts with an empty list, so that records gathered before an interruption are
        // not returned twice.
        found.RemoveAll();
        return application->FindObjects(&list, found, publicOnly);
    });
    if (cardUpset(e)) return CKR_DEVICE_ERROR;
    // A certificate asked for by a long identifier is also found by its first 20 bytes.
    if (e >= 0 && count == 4 && pTemplate[0].type == CKA_CLASS && pTemplate[0].ulValueLen == sizeof(CK_ULONG) &&
        pTemplate[1].type == CKA_TOKEN && pTemplate[1].ulValueLen == 1 && pTemplate[2].type == CKA_CERTIFICATE_TYPE &&
        pTemplate[2].ulValueLen == sizeof(CK_ULONG) && pTemplate[3].type == CKA_ID && pTemplate[3].ulValueLen == 256 &&
        pTemplate[3].pValue) {
        // The identifier may stand in the list under either of two codes, so both are tried.
        SCPkcs15ObjectAttribute *id = list.Find(static_cast<std::int32_t>(0xFF000001u));
        if (!id) id = list.Find(0x201);
        // Only the identifier is cut from 256 to 20 bytes; the other conditions in the list still
        // hold for the second search. If SetData fails, the result of the first search stands.
        if (id && id->SetData(pTemplate[3].pValue, 20)) e = application->FindObjects(&list, found, publicOnly);
    }
    // Only objects of the qualified part are asked for.
    CK_BBOOL qualified = CK_FALSE;
    // A missing attribute or a value of false filters nothing; it does not limit the search to
    // objects outside the qualified part.
    const bool onlyQualified =
        e >= 0 && GetTemplateBool(pTemplate, count, CKA_KALVEX_QUALIFIED_OBJECT, &qualified) == CKR_OK && qualified;
    for (ListPosition pos = found.GetHeadPosition(); pos;) {
        ASNobject *object = found.GetNext(pos);
        if (onlyQualified && ClassifyQualifiedObject(*application, object) == QUALIFIED_NONE) continue;
        // The list receives record addresses without handles; pairing them is left to AssignHandle
        // or AddHandle.
        if (!objects.AddTail(object)) return CKR_HOST_MEMORY;
    }
    return MapScErrorToCkr(e);
}
