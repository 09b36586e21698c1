#pragma once

// The value-file objects of directory-file records: a record whose value
// lies in a file of its own (a certificate, a data object, a key) gets an
// object of its list that reads, writes and deletes that file. These are
// the steps every list shares to wire such an object to its list and
// record, and to give a new record a new file on the card.

#include <cstdint>

#include "libpkcs15/scpkcs15pathobjectinfo.h"
#include "libutils/src/ptrlist.h"

class ASNPkcs15Path;

// The first file identifier searched for a new value file of each list.
constexpr std::uint16_t SC_PKCS15_FIRST_CERTIFICATE_FILE = 0x9000;
constexpr std::uint16_t SC_PKCS15_FIRST_DATA_FILE = 0xA000;
constexpr std::uint16_t SC_PKCS15_FIRST_PRIVATE_KEY_FILE = 0x6000;
constexpr std::uint16_t SC_PKCS15_FIRST_PUBLIC_KEY_FILE = 0x7000;

// The value-file object of class `Object` that belongs to `record`, or null.
template <class Object, class Record>
Object *scPkcs15FindValueObject(const TypedPointerList<SCPkcs15PathObjectInfo> &objects, const Record *record)
{
    for (ListPosition position = objects.GetHeadPosition(); position != nullptr;) {
        auto *object = dynamic_cast<Object *>(objects.GetNext(position));
        if (object != nullptr && object->GetRecord() == record)
            return object;
    }
    return nullptr;
}

// Takes `object` (already linked to `record`, created without a card)
// into `objects`, the value-file objects of `list`, and wires it: its file
// from `path` (none: no file yet), its application path from the list's
// directory, the list's card, application and security attributes, and
// the PIN object that protects the record (the application's answer, else
// the list's own PIN object; with `userPinFallback`, the user PIN when the
// list has none). SC_OK or SC_E_NO_MEMORY; an object that could not be
// appended is destroyed, one appended stays in the list on a later failure.
ScStatus scPkcs15AddValueObject(SCPkcs15PathObjectInfo &list, TypedPointerList<SCPkcs15PathObjectInfo> &objects,
                                SCPkcs15PathObjectInfo *object, ASNPkcs15Path *path, const ASNobject *record,
                                bool userPinFallback);

// A new file for the value-file object `object` of `list`: a free file
// identifier from `firstId` in the directory of the list's file, copied
// into `recordPath` (no index, no length); the creation template; the
// object marked modified and loaded, so that saving the record creates
// and writes the file.
ScStatus scPkcs15PrepareValueFile(SCPkcs15PathObjectInfo &list, SCPkcs15PathObjectInfo &object,
                                  std::uint16_t firstId, ASNPkcs15Path &recordPath, int kind,
                                  std::uint64_t accessFlags, const SCCardProfile *secAttrs);

// The path of an existing file given as identifiers becomes `recordPath`
// (no index, no length) and the object's file, whose contents are then
// read from the card when needed. SC_E_BAD_PARAMS for no identifiers,
// SC_E_NO_MEMORY.
ScStatus scPkcs15AttachValueFile(SCPkcs15PathObjectInfo &object, ASNPkcs15Path &recordPath,
                                 const std::uint16_t *ids, std::uint16_t count);

// `path` (a copy) becomes `recordPath` and the object's file; without a
// path the object takes a free identifier from `firstId` in the directory
// of the list's file as for a new file.
ScStatus scPkcs15AssignValueFile(SCPkcs15PathObjectInfo &list, SCPkcs15PathObjectInfo &object,
                                 std::uint16_t firstId, ASNPkcs15Path &recordPath, const ASNPkcs15Path *path);
