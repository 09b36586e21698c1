#pragma once

// Steps the certificate, data-object and key lists share over their own
// records: appending a new record, finding or creating the value-file
// object of a record, and the read-only answer of a record.

#include <new>

#include "libasn/asnany.h"
#include "libpkcs15/asnpkcs15commonobjectattributes.h"
#include "libpkcs15/scpkcs15listaccess.h"
#include "libpkcs15/scpkcs15objectattrs.h"
#include "libpkcs15/scpkcs15pathobjectinfo.h"
#include "libsmartcard/sc_status.h"

// Appends `created` (null: out of memory) to the records of `list`, which
// then own it, and gives it out in `record` (may be null). SC_E_NO_MEMORY
// destroys the record.
template <class List>
ScStatus scPkcs15AppendRecord(List &list, typename List::Record *created, ASNobject **record)
{
    if (created == nullptr)
        return SC_E_NO_MEMORY;
    try {
        list.Records().AddTail(created);
    } catch (const std::bad_alloc &) {
        delete created;
        return SC_E_NO_MEMORY;
    }
    if (record != nullptr)
        *record = created;
    return SC_OK;
}

// The value-file object of `record`, one of the records of `list`, in
// `object` (may be null): null for a record whose value is not a path;
// `find(own)` finds it, and with `create` a missing one is made by
// `make(own)`. SC_E_PKCS15_INVALID_HANDLE for a record of another list.
template <class List, class Find, class Make>
ScStatus scPkcs15LookUpValueObject(List &list, const ASNobject *record, SCPkcs15PathObjectInfo **object,
                                   bool create, Find find, Make make)
{
    if (object != nullptr)
        *object = nullptr;
    typename List::Record *own = list.OwnRecord(record);
    if (own == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    if (list.GetRecordPath(own) == nullptr)
        return SC_OK;
    SCPkcs15PathObjectInfo *found = find(*own);
    if (found == nullptr && create) {
        const ScStatus rv = make(own);
        if (rv != SC_OK)
            return rv;
        found = find(*own);
    }
    if (object != nullptr)
        *object = found;
    return SC_OK;
}

// Whether `own`, a record of `list` with the common attributes `common`
// (may be null), is private: by its object flags when it has them, else 1
// when the list's file cannot be read, else whether `hidden(value)` holds
// for its value-file object (0 without one).
template <class List, class Hidden>
ScStatus scPkcs15RecordPrivate(List &list, typename List::Record &own, ASNPkcs15CommonObjectAttributes *common,
                               Hidden hidden)
{
    if (common != nullptr && common->wasObjectFlags)
        return scPkcs15FlagPrivate(common);
    if (!list.CanRead(0))
        return 1;
    SCPkcs15PathObjectInfo *value = nullptr;
    const ScStatus rv = list.GetValueObject(&own, &value, true);
    if (rv != SC_OK)
        return rv;
    return value != nullptr && hidden(*value) ? 1 : 0;
}

// Whether `own`, a record of `list` with the common attributes `common`
// (may be null), is read-only: by its object flags when it has them, else
// by the access of the list's file and of its value file (see
// scPkcs15ReadOnlyWithoutFlags for `onlyExisting`).
template <class List>
ScStatus scPkcs15RecordReadOnly(List &list, typename List::Record &own, ASNPkcs15CommonObjectAttributes *common,
                                bool onlyExisting)
{
    if (common != nullptr && common->wasObjectFlags)
        return scPkcs15FlagReadOnly(common);
    SCPkcs15PathObjectInfo *value = nullptr;
    const ScStatus rv = list.GetValueObject(&own, &value, true);
    if (rv != SC_OK)
        return rv;
    return scPkcs15ReadOnlyWithoutFlags(list, value, onlyExisting);
}
