// Wiring of value-file objects to their lists and records.
#include "libpkcs15/scpkcs15valuefile.h"

#include <new>
#include <vector>

#include "libpkcs15/asnpkcs15path.h"
#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15appinterface.h"
#include "libpkcs15/scpkcs15status.h"

namespace {

// The directory that holds the list's own file: its path without the last element.
void setAppPathFromList(SCPkcs15PathObjectInfo &list, SCPkcs15PathObjectInfo &object)
{
    const SCPath &own = list.GetPath();
    // With a list file at 3F00/5015/4401 the count is 3 and the first two identifiers, 3F00/5015,
    // become the application path. A single identifier has no directory in front of it, so it
    // takes the fallback, as does a failed SetAppPath.
    if (own.GetCount() > 1 && object.SetAppPath(own.GetIds(), static_cast<std::uint16_t>(own.GetCount() - 1)))
        return;
    // A relative directory-file path: its value files are below the application too.
    object.SetAppPath(list.GetAppPath());
}

// The PIN object that protects `record`.
ScStatus protectingPin(SCPkcs15PathObjectInfo &list, const ASNobject *record, bool userPinFallback,
                       const ASNobject *&pin)
{
    // The list's own PIN object is the default; it stays in place when there is no application or
    // the application finds nothing better.
    pin = list.GetAuthObject();
    SCPkcs15AppInterface *app = list.GetPkcs15App();
    if (app == nullptr)
        return SC_OK;
    ASNobject *found = nullptr;
    const ScStatus rv = app->FindAuthObjectOf(record, &found, false);
    // Lack of memory is the one failure passed on. Other failures count as "no answer" and leave
    // the default standing.
    if (rv == SC_E_NO_MEMORY)
        return rv;
    if (rv == SC_OK && found != nullptr) {
        pin = found;
        return SC_OK;
    }
    // Last resort, tried only when the list has no PIN object either. If this fails too, pin stays
    // null and the result is still SC_OK.
    if (userPinFallback && pin == nullptr) {
        ASNobject *user = nullptr;
        if (app->GetAuthObjectInfo(SC_PKCS15_USER_PIN, &user) == SC_OK && user != nullptr)
            pin = user;
    }
    return SC_OK;
}

}  // namespace

ScStatus scPkcs15AddValueObject(SCPkcs15PathObjectInfo &list, TypedPointerList<SCPkcs15PathObjectInfo> &objects,
                                SCPkcs15PathObjectInfo *object, ASNPkcs15Path *path, const ASNobject *record,
                                bool userPinFallback)
{
    if (object == nullptr)
        return SC_E_NO_MEMORY;
    try {
        // Appending comes first so that the list owns the object through the later steps. After a
        // failure further down the caller must not delete it; only a failed append destroys it
        // here.
        objects.AddTail(object);
    } catch (const std::bad_alloc &) {
        delete object;
        return SC_E_NO_MEMORY;
    }
    if (path != nullptr && !object->SetPathFromRecord(*path))
        return SC_E_NO_MEMORY;
    setAppPathFromList(list, *object);
    object->SetCard(list.GetCard());
    object->SetPkcs15App(list.GetPkcs15App());
    // The object keeps its own kind and access flags; only the security attributes are taken from
    // the list.
    object->SetCreationTemplate(object->GetCreateKind(), object->GetAccessFlags(), list.GetCreationTemplate());
    const ASNobject *pin = nullptr;
    const ScStatus rv = protectingPin(list, record, userPinFallback, pin);
    if (rv != SC_OK)
        return rv;
    object->SetAuthObject(pin);
    return SC_OK;
}

ScStatus scPkcs15AssignValueFile(SCPkcs15PathObjectInfo &list, SCPkcs15PathObjectInfo &object,
                                 std::uint16_t firstId, ASNPkcs15Path &recordPath, const ASNPkcs15Path *path)
{
    if (path != nullptr) {
        try {
            // The caller may pass the record's own path, in which case there is nothing to copy
            // and only the object's file is set.
            if (path != &recordPath)
                recordPath = *path;
        } catch (const std::bad_alloc &) {
            return SC_E_NO_MEMORY;
        }
        return object.SetPathFromRecord(recordPath) ? SC_OK : SC_E_NO_MEMORY;
    }
    std::uint16_t count = 0;
    const std::uint16_t *ids = list.GetAbsolutePath(&count);
    // A null result has two meanings, told apart by the count: nonzero means the path exists but
    // memory ran out, zero means the list has no path to offer.
    if (ids == nullptr)
        return count != 0 ? SC_E_NO_MEMORY : SC_E_BAD_USAGE;
    // At least a directory and a file are needed; with one identifier the directory below would be
    // empty.
    if (count < 2)
        return SC_E_BAD_USAGE;
    std::vector<std::uint16_t> directory;
    try {
        // Drops the list's own file: 3F00/5015/4401 leaves 3F00/5015, where the free identifier is
        // searched.
        directory.assign(ids, ids + count - 1);
    } catch (const std::bad_alloc &) {
        return SC_E_NO_MEMORY;
    }
    const ScStatus rv =
        object.AllocateFileId(firstId, directory.data(), static_cast<std::uint16_t>(directory.size()));
    if (rv != SC_OK)
        return rv;
    // The record's path is written only after the allocation succeeded, so a failed search leaves
    // it as it was.
    const SCPath &allocated = object.GetPath();
    return recordPath.set(allocated.GetIds(), allocated.GetCount(), 0, 0) ? SC_OK : SC_E_NO_MEMORY;
}

ScStatus scPkcs15PrepareValueFile(SCPkcs15PathObjectInfo &list, SCPkcs15PathObjectInfo &object,
                                  std::uint16_t firstId, ASNPkcs15Path &recordPath, int kind,
                                  std::uint64_t accessFlags, const SCCardProfile *secAttrs)
{
    // The null path selects the branch that allocates a free identifier.
    const ScStatus rv = scPkcs15AssignValueFile(list, object, firstId, recordPath, nullptr);
    if (rv != SC_OK)
        return rv;
    object.SetCreationTemplate(kind, accessFlags, secAttrs);
    // The file does not exist on the card yet, so the contents in memory must count as loaded; the
    // modified bit makes a later save write them.
    object.SetStateBits(SC_PKCS15_STATE_MODIFIED | SC_PKCS15_STATE_LOADED);
    return SC_OK;
}

ScStatus scPkcs15AttachValueFile(SCPkcs15PathObjectInfo &object, ASNPkcs15Path &recordPath,
                                 const std::uint16_t *ids, std::uint16_t count)
{
    if (ids == nullptr || count == 0)
        return SC_E_BAD_PARAMS;
    if (!recordPath.set(ids, count, 0, 0) || !object.SetPathFromRecord(recordPath))
        return SC_E_NO_MEMORY;
    // Contents held for an earlier file no longer apply: clearing the loaded bit makes them be
    // read again, and clearing the modified bit drops a pending write.
    object.ClearStateBits(SC_PKCS15_STATE_MODIFIED | SC_PKCS15_STATE_LOADED);
    return SC_OK;
}
