// Exports of objects and object search.

#include "src/pkcs11/pkcs11impl/module/exportcall.h"

namespace {

std::string templateText(const CK_ATTRIBUTE *attributes, CK_ULONG count, bool withValues) {
    LogText text(Pkcs11Log::FormatTemplate(attributes, count, withValues, "\n    "));
    return text.c_str();
}

}  // namespace

extern "C" CK_RV C_CreateObject(CK_SESSION_HANDLE hSession, CK_ATTRIBUTE_PTR pTemplate, CK_ULONG ulCount,
                                CK_OBJECT_HANDLE_PTR phObject) {
    ExportCall call("C_CreateObject");
    return call.Run([&]() -> CK_RV {
        if (call.On())
            call.Line(Pkcs11Log::Starting, CKR_OK, "Session: %08lX,\n  Template:\n  ( %s\n  )", hSession,
                      templateText(pTemplate, ulCount, true).c_str());
        const CK_RV rv = CPkcs11App::Instance().CreateObject(hSession, pTemplate, ulCount, phObject);
        if (rv != CKR_OK)
            call.Line(Pkcs11Log::Error, rv);
        else if (phObject)
            call.Line(Pkcs11Log::Complete, rv, "New object: %08lx", *phObject);
        else
            call.Line(Pkcs11Log::Complete, rv, "New object ptr: %p", static_cast<void *>(phObject));
        return rv;
    });
}

extern "C" CK_RV C_CopyObject(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject, CK_ATTRIBUTE_PTR pTemplate,
                              CK_ULONG ulCount, CK_OBJECT_HANDLE_PTR phNewObject) {
    ExportCall call("C_CopyObject");
    return call.Run([&]() -> CK_RV {
        if (call.On())
            call.Line(Pkcs11Log::Starting, CKR_OK, "Session: %08lX, object: %08lX,\n  Template:\n  ( %s\n  )",
                      hSession, hObject, templateText(pTemplate, ulCount, true).c_str());
        const CK_RV rv = CPkcs11App::Instance().CopyObject(hSession, hObject, pTemplate, ulCount, phNewObject);
        if (rv != CKR_OK || !phNewObject)
            call.Done(rv, "New object ptr: %p", static_cast<void *>(phNewObject));
        else
            call.Line(Pkcs11Log::Complete, rv, "New object: %08lX", *phNewObject);
        return rv;
    });
}

extern "C" CK_RV C_DestroyObject(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject) {
    ExportCall call("C_DestroyObject");
    return call.Run([&]() -> CK_RV {
        call.Line(Pkcs11Log::Starting, CKR_OK, "Session: %08lx, hObject: %08lx", hSession, hObject);
        const CK_RV rv = CPkcs11App::Instance().DestroyObject(hSession, hObject);
        call.Done(rv);
        return rv;
    });
}

extern "C" CK_RV C_GetObjectSize(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject, CK_ULONG_PTR pulSize) {
    ExportCall call("C_GetObjectSize");
    return call.Run([&]() -> CK_RV {
        call.Line(Pkcs11Log::Starting, CKR_OK, "Session: %08lX, hObject %08lX, pulSize: %p", hSession, hObject,
                  static_cast<void *>(pulSize));
        const CK_RV rv = CPkcs11App::Instance().GetObjectSize(hSession, hObject, pulSize);
        if (call.On()) call.Done(rv, "Object size: %s", CountText(pulSize).c_str());
        return rv;
    });
}

extern "C" CK_RV C_GetAttributeValue(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject, CK_ATTRIBUTE_PTR pTemplate,
                                     CK_ULONG ulCount) {
    ExportCall call("C_GetAttributeValue");
    return call.Run([&]() -> CK_RV {
        if (call.On())
            call.Line(Pkcs11Log::Starting, CKR_OK, "Session: %08lX, hObject: %08lX,\n  Template requested:\n  ( %s\n  )",
                      hSession, hObject, templateText(pTemplate, ulCount, false).c_str());
        const CK_RV rv = CPkcs11App::Instance().GetAttributeValue(hSession, hObject, pTemplate, ulCount);
        if (call.On())
            call.Done(rv, "\n  Template returned:\n  (%s\n  )", templateText(pTemplate, ulCount, true).c_str());
        return rv;
    });
}

extern "C" CK_RV C_SetAttributeValue(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject, CK_ATTRIBUTE_PTR pTemplate,
                                     CK_ULONG ulCount) {
    ExportCall call("C_SetAttributeValue");
    return call.Run([&]() -> CK_RV {
        if (call.On())
            call.Line(Pkcs11Log::Starting, CKR_OK, "Session %08lX, hObject %08lX,\n  Template:\n  ( %s\n  )", hSession,
                      hObject, templateText(pTemplate, ulCount, true).c_str());
        const CK_RV rv = CPkcs11App::Instance().SetAttributeValue(hSession, hObject, pTemplate, ulCount);
        call.Line(Pkcs11Log::Complete, rv);
        return rv;
    });
}

extern "C" CK_RV C_FindObjectsInit(CK_SESSION_HANDLE hSession, CK_ATTRIBUTE_PTR pTemplate, CK_ULONG ulCount) {
    ExportCall call("C_FindObjectsInit");
    return call.Run([&]() -> CK_RV {
        if (call.On())
            call.Line(Pkcs11Log::Starting, CKR_OK, "Session %08lX,\n  Template:\n  ( %s\n  )", hSession,
                      templateText(pTemplate, ulCount, true).c_str());
        const CK_RV rv = CPkcs11App::Instance().FindObjectsInit(hSession, pTemplate, ulCount);
        call.Done(rv);
        return rv;
    });
}

extern "C" CK_RV C_FindObjects(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE_PTR phObject, CK_ULONG ulMaxObjectCount,
                               CK_ULONG_PTR pulObjectCount) {
    ExportCall call("C_FindObjects");
    return call.Run([&]() -> CK_RV {
        call.Line(Pkcs11Log::Starting, CKR_OK, "Session %08lx, ulMaxObjectCount: %ld, pulObjectCount: %p", hSession,
                  static_cast<long>(ulMaxObjectCount), static_cast<void *>(pulObjectCount));
        const CK_RV rv = CPkcs11App::Instance().FindObjects(hSession, phObject, ulMaxObjectCount, pulObjectCount);
        if (!call.On()) return rv;
        if (rv != CKR_OK) {
            call.Line(Pkcs11Log::Error, rv);
        } else if (!pulObjectCount) {
            call.Line(Pkcs11Log::Warning, rv, "pulObjectsCount = <null>");
        } else {
            LogText handles(Pkcs11Log::FormatUlongArray(phObject, pulObjectCount, true, true, false));
            call.Line(Pkcs11Log::Complete, rv, "Objects returned %ld: (%s)", static_cast<long>(*pulObjectCount),
                      handles.c_str());
        }
        return rv;
    });
}

extern "C" CK_RV C_FindObjectsFinal(CK_SESSION_HANDLE hSession) {
    ExportCall call("C_FindObjectsFinal");
    return call.Run([&]() -> CK_RV {
        call.Line(Pkcs11Log::Starting, CKR_OK, "Session %08lx", hSession);
        const CK_RV rv = CPkcs11App::Instance().FindObjectsFinal(hSession);
        call.Done(rv);
        return rv;
    });
}
