#pragma once

// The in-memory image of one PKCS#15 object directory file (AODF, CDF,
// DODF, PrKDF, PuKDF, SKDF): its records in file order, the entries that
// did not decode (written back unchanged after the records) and the
// value-file objects of records whose value lies in a file of its own.
// Changes stay in memory until SaveObject, which re-reads and merges the
// card's file inside one card transaction before it rewrites it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "libasn/asnany.h"
#include "libpkcs15/asnpkcs15path.h"
#include "libpkcs15/objectattr.h"
#include "libpkcs15/pkcs15assert.h"
#include "libpkcs15/scpkcs15objectattrs.h"
#include "libpkcs15/scpkcs15pathobjectinfo.h"
#include "libpkcs15/scpkcs15recordlist.h"
#include "libpkcs15/scpkcs15status.h"
#include "libpkcs15/scpkcs15valuefile.h"
#include "libpkcs15/scpkcs15valuelist.h"
#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_status.h"
#include "libutils/src/memfile.h"

// A write whose file had no room and went with the failed resize (card status 6A84).
constexpr ScStatus SC_E_FILE_LOST_NO_ROOM = static_cast<ScStatus>(0xE0000027u);

// An alias attribute id (0xFF00xxxx) of a list and the id it stands for.
struct SCPkcs15AttributeAlias {
    std::uint32_t alias;
    std::uint32_t id;
};

// A list's MapAttributeType over its `aliases`: an id outside the alias
// range stands for itself, an alias not in `aliases` is
// SC_E_PKCS15_INVALID_ATTR.
template <std::size_t N>
ScStatus scPkcs15MapAttributeAlias(std::uint32_t id, const SCPkcs15AttributeAlias (&aliases)[N])
{
    if ((id & 0xFFFF0000u) != 0xFF000000u)
        return static_cast<ScStatus>(id);
    for (const SCPkcs15AttributeAlias &entry : aliases)
        if (entry.alias == id)
            return static_cast<ScStatus>(entry.id);
    return SC_E_PKCS15_INVALID_ATTR;
}

template <class T>
class SCPkcs15ObjectList : public SCPkcs15PathObjectInfo {
public:
    using Record = T;

    SCPkcs15ObjectList(SCCard *card, std::uint32_t objectClassBase)
        : SCPkcs15PathObjectInfo(card), m_objectClassBase(objectClassBase)
    {
    }
    // Raw entries, records, value-file objects, then the base.
    ~SCPkcs15ObjectList() override = default;

    void SetCard(SCCard *card) override
    {
        SCPkcs15PathObjectInfo::SetCard(card);
        for (ListPosition position = m_valueObjects.GetHeadPosition(); position != nullptr;)
            m_valueObjects.GetNext(position)->SetCard(card);
    }

    TypedPointerList<ASNobject> *GetRecordList() override { return &m_records; }
    RecordList<T> &Records() { return m_records; }
    const TypedPointerList<SCPkcs15PathObjectInfo> &ValueObjects() const { return m_valueObjects; }
    std::uint32_t GetObjectClassBase() const { return m_objectClassBase; }
    bool IsTrusted() const { return m_trusted; }
    void SetTrusted(bool trusted) { m_trusted = trusted; }

    // The record itself when it is one of this list's records, else null.
    T *OwnRecord(const ASNobject *record) const
    {
        if (record == nullptr || m_records.Find(record) == nullptr)
            return nullptr;
        return static_cast<T *>(const_cast<ASNobject *>(record));
    }

    ScStatus FindObject(ListPosition *position, const SCPkcs15ObjectAttributeList *templ, ASNobject **record,
                        bool publicOnly) override
    {
        if (record != nullptr)
            *record = nullptr;
        if ((m_state & SC_PKCS15_STATE_LOADED) == 0) {
            // A file the card does not have, or does not show yet, holds no
            // object; any other failed read is no empty list and is answered.
            const ScStatus loaded = Load(false);
            if (loaded < 0) {
                if (position != nullptr)
                    *position = nullptr;
                return loaded == SC_E_FILE_NOT_FOUND || loaded == SC_E_ACCESS_DENIED ? SC_OK : loaded;
            }
        }
        ListPosition next = m_records.GetHeadPosition();
        if (position != nullptr && *position != nullptr) {
            // Only a place of this list counts; any other ends the search.
            while (next != nullptr && next != *position)
                m_records.GetNext(next);
            if (next != nullptr)
                m_records.GetNext(next);
        }
        while (next != nullptr) {
            const ListPosition here = next;
            ASNobject *candidate = m_records.GetNext(next);
            PKCS15_ASSERT(candidate != nullptr, "findobj != NULL", "scpkcs15objectlist.h");
            if (position != nullptr)
                *position = here;
            const ScStatus matched = Matches(candidate, templ, publicOnly);
            if (matched < 0)
                return matched;
            if (matched > 0) {
                if (record != nullptr)
                    *record = candidate;
                return SC_OK;
            }
        }
        if (position != nullptr)
            *position = nullptr;
        return SC_OK;
    }

    ScStatus GetAttribute(const ASNobject *record, SCPkcs15ObjectAttribute *attribute) override
    {
        T *own = nullptr;
        const ScStatus mapped = OwnAttributeId(record, *attribute, own);
        if (mapped < 0)
            return mapped;
        const auto id = static_cast<std::uint32_t>(mapped);
        if (id & SC_PKCS15_ATTR_FAMILY_BITS)
            return SC_E_PKCS15_UNSUPPORTED_ATTR;
        if (id < SC_PKCS15_ATTR_CLASS || id > SC_PKCS15_ATTR_USER_CONSENT)
            return SC_E_PKCS15_INVALID_ATTR;
        const ScStatus objectType = id == SC_PKCS15_ATTR_CLASS ? GetObjectType(own) : 0;
        const ScStatus isPrivate = id == SC_PKCS15_ATTR_FLAGS ? IsPrivate(own) : 0;
        const ScStatus isReadOnly = id == SC_PKCS15_ATTR_FLAGS ? IsReadOnly(own) : 0;
        return scPkcs15GetCommonAttribute(commonObjectAttributesOf(*own), id, *attribute, objectType, isPrivate,
                                          isReadOnly);
    }

    ScStatus GetObjectType(const ASNobject *) override { return static_cast<ScStatus>(m_objectClassBase); }

    ScStatus GetObjectSize(const ASNobject *record) override
    {
        T *own = OwnRecord(record);
        if (own == nullptr)
            return SC_E_PKCS15_INVALID_HANDLE;
        SCPkcs15PathObjectInfo *value = nullptr;
        const ScStatus rv = GetValueObject(own, &value, true);
        if (rv < 0)
            return rv;
        const int own_length = own->encodedLength();
        if (own_length <= 0)
            return SC_E_NO_MEMORY;
        if (value == nullptr)
            return own_length;
        const std::int32_t size = value->GetDataSize();
        return size < 0 ? size : size + own_length;
    }

    ScStatus IsPrivate(const ASNobject *record) override
    {
        T *own = OwnRecord(record);
        return own == nullptr ? SC_E_PKCS15_INVALID_HANDLE : scPkcs15FlagPrivate(commonObjectAttributesOf(*own));
    }

    ScStatus IsReadOnly(const ASNobject *record) override
    {
        T *own = OwnRecord(record);
        return own == nullptr ? SC_E_PKCS15_INVALID_HANDLE : scPkcs15FlagReadOnly(commonObjectAttributesOf(*own));
    }

    ScStatus SetAttribute(const SCPkcs15ObjectAttribute *attribute, ASNobject *record) override
    {
        T *own = nullptr;
        const ScStatus mapped = OwnAttributeId(record, *attribute, own);
        if (mapped < 0)
            return mapped;
        const auto id = static_cast<std::uint32_t>(mapped);
        if (id & SC_PKCS15_ATTR_FAMILY_BITS)
            return SC_E_PKCS15_UNSUPPORTED_ATTR;
        const ScStatus rv = scPkcs15SetCommonAttribute(commonObjectAttributesOf(*own), id, *attribute);
        if (rv == SC_OK)
            m_state |= SC_PKCS15_STATE_MODIFIED;
        return rv;
    }

    ScStatus NewRecord(ASNobject **record, std::uint32_t) override
    {
        if (record != nullptr)
            *record = nullptr;
        const ScStatus loaded = EnsureLoaded();
        if (loaded < 0)
            return loaded;
        return scPkcs15AppendRecord(*this, new (std::nothrow) T(), record);
    }

    void RemoveRecord(ASNobject *record) override
    {
        T *own = OwnRecord(record);
        if (own == nullptr)
            return;
        DropValueObject(own);
        m_records.DeleteAt(m_records.Find(own));
    }

    ScStatus SaveObject(ASNobject *record) override
    {
        T *own = OwnRecord(record);
        if (own == nullptr)
            return SC_E_PKCS15_INVALID_HANDLE;
        if (m_pCard == nullptr)
            return SC_E_BAD_USAGE;
        SCCardTransaction transaction(*m_pCard, true);
        MemFile before;
        ScStatus beforeLength = SC_E_FILE_NOT_FOUND;
        const bool modified = (m_state & SC_PKCS15_STATE_MODIFIED) != 0;
        if (modified) {
            const ScStatus synced = Sync(own, before, beforeLength);
            if (synced != SC_OK && synced != SC_E_FILE_NOT_FOUND)
                return synced;
        }
        SCPkcs15PathObjectInfo *value = nullptr;
        ScStatus rv = GetValueObject(own, &value, false);
        if (rv < 0)
            return rv;
        bool newValueFile = false;
        if (value != nullptr && (value->GetState() & SC_PKCS15_STATE_MODIFIED) != 0) {
            newValueFile = !value->Exists();
            rv = value->WriteFile(nullptr, 0, nullptr);
            if (rv < 0)
                return rv;
        }
        if (!modified)
            return SC_OK;
        rv = WriteFile(nullptr, 0, nullptr);
        if (rv >= 0)
            return SC_OK;
        if (rv == SC_E_FILE_LOST_NO_ROOM && beforeLength >= 0) {
            // The file went with the failed resize: put back what the card held.
            const ScStatus restored =
                WriteFile(beforeLength > 0 ? before.GetPointer(0) : nullptr, static_cast<std::uint32_t>(beforeLength),
                          nullptr);
            m_state |= SC_PKCS15_STATE_MODIFIED;
            if (restored == SC_OK)
                rv = SC_E_NO_SPACE_ON_CARD;
        }
        if (newValueFile)
            DeleteObject(own, true);
        return rv;
    }

    ScStatus WriteValues() override
    {
        ScStatus first = SC_OK;
        for (ListPosition position = m_records.GetHeadPosition(); position != nullptr;) {
            ASNobject *record = m_records.GetNext(position);
            SCPkcs15PathObjectInfo *value = nullptr;
            ScStatus rv = GetValueObject(record, &value, true);
            if (rv == SC_OK && value != nullptr)
                rv = value->WriteFile(nullptr, 0, nullptr);
            if (rv != SC_OK && first == SC_OK)
                first = rv;
        }
        return first;
    }

    ScStatus DecodeRecord(ASNobject *record, GenericFile &in, std::int32_t length) override
    {
        T *own = OwnRecord(record);
        if (own == nullptr)
            return SC_E_PKCS15_INVALID_HANDLE;
        const int rv = own->read(in, length);
        if (rv == EASN_FILE || rv == EASN_MEM)
            return SC_E_NO_MEMORY;
        if (rv == 0 || rv == EASN_INDEFINITE || rv < 0)
            return SC_E_PKCS15_UNSUPPORTED_OBJECT;
        return rv;
    }

    ScStatus EncodeRecord(ASNobject *record, GenericFile &out) override
    {
        T *own = OwnRecord(record);
        if (own == nullptr)
            return SC_E_PKCS15_INVALID_HANDLE;
        const int rv = own->write(out);
        return rv <= 0 ? SC_E_NO_MEMORY : rv;
    }

    ScStatus DeleteObject(ASNobject *record, bool deleteValueFile) override
    {
        T *own = OwnRecord(record);
        if (own == nullptr)
            return SC_E_PKCS15_INVALID_HANDLE;
        if (m_pCard == nullptr)
            return SC_E_BAD_USAGE;
        SCCardTransaction transaction(*m_pCard, true);
        ScStatus rv = SyncWithCard(nullptr);
        if (rv != SC_OK && rv != SC_E_FILE_NOT_FOUND && rv != SC_E_NO_REFERENCED_DATA)
            return rv;
        if (OwnRecord(own) == nullptr)
            return SC_OK;
        SCPkcs15PathObjectInfo *value = nullptr;
        if (deleteValueFile) {
            rv = GetValueObject(own, &value, true);
            if (rv < 0)
                return rv;
            if (value != nullptr) {
                rv = value->DeleteFile();
                if (rv != SC_OK && rv != SC_E_FILE_NOT_FOUND && rv != SC_E_NO_REFERENCED_DATA)
                    return rv;
            }
        }
        MemFile image;
        rv = EncodeEntries(image, own);
        if (rv < 0)
            return rv;
        const std::int32_t size = image.GetSize();
        // Never null: no data would make WriteFile encode the list, the record still in it.
        static const std::uint8_t kNoBytes = 0;
        rv = WriteFile(size > 0 ? image.GetPointer(0) : &kNoBytes, static_cast<std::uint32_t>(size), nullptr);
        DropValueObject(own);
        m_records.DeleteAt(m_records.Find(own));
        return rv;
    }

    ScStatus Decode(GenericFile &in, std::int32_t length) override { return m_records.Decode(in, length); }

    void ClearContents() override
    {
        m_records.DeleteAll();
        m_valueObjects.DeleteAll();
    }

    ScStatus Encode(GenericFile &out) override { return EncodeEntries(out, nullptr); }

    // 0 when both records denote the same object, else a code.
    virtual ScStatus CompareRecords(ASNobject *first, ASNobject *second)
    {
        ASNPkcs15Path *a = GetRecordPath(first);
        ASNPkcs15Path *b = GetRecordPath(second);
        if (a == nullptr || b == nullptr)
            return SC_E_PKCS15_UNSUPPORTED_OBJECT;
        return SamePath(*a, *b) ? SC_OK : SC_E_PKCS15_DIFFERENT;
    }

    // Re-reads the directory file and merges it into the list; `kept` keeps its state.
    virtual ScStatus SyncWithCard(ASNobject *kept)
    {
        MemFile image;
        ScStatus length = 0;
        return Sync(kept, image, length);
    }

    // The path of the record's value file, or null.
    virtual ASNPkcs15Path *GetRecordPath(ASNobject *) { return nullptr; }
    virtual ScStatus MapAttributeType(std::uint32_t id) { return static_cast<ScStatus>(id); }

protected:
    // `own` for `record` when it is one of this list's records, and the id
    // `attribute` asks for, mapped from an alias: the id,
    // SC_E_PKCS15_INVALID_HANDLE or the mapping's error.
    ScStatus OwnAttributeId(const ASNobject *record, const SCPkcs15ObjectAttribute &attribute, T *&own)
    {
        own = OwnRecord(record);
        if (own == nullptr)
            return SC_E_PKCS15_INVALID_HANDLE;
        return MapAttributeType(static_cast<std::uint32_t>(attribute.GetType()));
    }
    // Creates the value-file object of class `Object` for `own` (nothing
    // when it has one), its file at the record's value path if any.
    template <class Object>
    ScStatus CreateValueObjectOf(T &own)
    {
        if (scPkcs15FindValueObject<Object>(m_valueObjects, &own) != nullptr)
            return SC_OK;
        auto *object = new (std::nothrow) Object(nullptr);
        if (object == nullptr)
            return SC_E_NO_MEMORY;
        object->SetRecord(&own);
        return scPkcs15AddValueObject(*this, m_valueObjects, object, GetRecordPath(&own), &own, false);
    }
    // A new value file for `own`, whose value has just become the path
    // `recordPath`: see scPkcs15PrepareValueFile; the list is then modified.
    template <class Object>
    ScStatus PrepareNewValueFile(T &own, ASNPkcs15Path &recordPath, std::uint16_t firstId, int kind,
                                 std::uint64_t accessFlags, const SCCardProfile *secAttrs)
    {
        const ScStatus rv = CreateValueObjectOf<Object>(own);
        if (rv != SC_OK)
            return rv;
        const ScStatus prepared = scPkcs15PrepareValueFile(*this, *scPkcs15FindValueObject<Object>(m_valueObjects, &own),
                                                           firstId, recordPath, kind, accessFlags, secAttrs);
        if (prepared == SC_OK)
            m_state |= SC_PKCS15_STATE_MODIFIED;
        return prepared;
    }

    // FindObject's test of one record: 1 match, 0 none, SC_E_NO_MEMORY.
    ScStatus Matches(ASNobject *candidate, const SCPkcs15ObjectAttributeList *templ, bool publicOnly)
    {
        if (templ != nullptr) {
            for (ListPosition position = templ->GetHeadPosition(); position != nullptr;) {
                const SCPkcs15ObjectAttribute *wanted = templ->GetNext(position);
                SCPkcs15ObjectAttribute value(wanted->GetType());
                const ScStatus rv = GetAttribute(candidate, &value);
                if (rv == SC_E_NO_MEMORY)
                    return rv;
                if (rv < 0 || wanted->Compare(value, true) != 0)
                    return 0;
            }
        }
        return publicOnly && IsPrivate(candidate) > 0 ? 0 : 1;
    }

    // The lazy load: a missing file is an empty list.
    ScStatus EnsureLoaded()
    {
        if (m_state & SC_PKCS15_STATE_LOADED)
            return SC_OK;
        const ScStatus loaded = Load(false);
        if (loaded == SC_E_FILE_NOT_FOUND) {
            // Loaded as empty, so that records added before the file exists stay.
            ClearContents();
            m_records.RawEntries().Clear();
            m_state |= SC_PKCS15_STATE_LOADED;
            return SC_OK;
        }
        return loaded < 0 ? loaded : SC_OK;
    }

    // Every record but `skipped` in order, then the raw entries.
    ScStatus EncodeEntries(GenericFile &out, const ASNobject *skipped)
    {
        std::int32_t total = 0;
        for (ListPosition position = m_records.GetHeadPosition(); position != nullptr;) {
            ASNobject *record = m_records.GetNext(position);
            if (record == skipped)
                continue;
            const int n = record->write(out);
            if (n <= 0)
                return SC_E_NO_MEMORY;
            total += n;
        }
        TypedPointerList<ASNany> &raw = m_records.RawEntries();
        for (ListPosition position = raw.GetHeadPosition(); position != nullptr;) {
            const int n = raw.GetNext(position)->write(out);
            if (n <= 0)
                return SC_E_NO_MEMORY;
            total += n;
        }
        return total;
    }

    void DropValueObject(T *record)
    {
        SCPkcs15PathObjectInfo *value = nullptr;
        if (GetValueObject(record, &value, false) != SC_OK || value == nullptr)
            return;
        const ListPosition at = m_valueObjects.Find(value);
        if (at != nullptr)
            m_valueObjects.DeleteAt(at);
    }

    // SyncWithCard, leaving the bytes read in `image` and their count (or
    // the read error) in `length`.
    ScStatus Sync(ASNobject *kept, MemFile &image, ScStatus &length)
    {
        length = ReadFile(image, true);
        if (length < 0 && length != SC_E_FILE_NOT_FOUND)
            return length;
        RecordList<T> card(m_records.GetMode(), m_records.GetExpectedTag());
        card.SetHook(m_records.GetHook());
        ScStatus decoded = SC_OK;
        if (length >= 0) {
            image.Seek(0);
            decoded = card.Decode(image, length);
        }
        m_state |= SC_PKCS15_STATE_MODIFIED;
        if (OwnRecord(kept) == nullptr)
            kept = nullptr;
        for (ListPosition position = m_records.GetHeadPosition(); position != nullptr;) {
            const ListPosition here = position;
            ASNobject *mine = m_records.GetNext(position);
            if (mine == kept)
                continue;
            ListPosition match = card.GetHeadPosition();
            while (match != nullptr && CompareRecords(mine, card.GetAt(match)) != SC_OK)
                card.GetNext(match);
            if (match == nullptr) {
                DropValueObject(static_cast<T *>(mine));
                m_records.DeleteAt(here);
                continue;
            }
            const int copied = mine->assign(*card.GetAt(match), 0);
            card.DeleteAt(match);
            if (copied != 1)
                return copied == 0 || copied == EASN_INDEFINITE ? SC_E_INVALID_DATA_FORMAT : SC_E_NO_MEMORY;
        }
        while (!card.IsEmpty()) {
            ASNobject *fresh = card.RemoveHead();
            if (kept != nullptr && CompareRecords(kept, fresh) == SC_OK) {
                delete fresh;
                continue;
            }
            try {
                m_records.AddTail(fresh);
            } catch (const std::bad_alloc &) {
                delete fresh;
                return SC_E_NO_MEMORY;
            }
        }
        TypedPointerList<ASNany> &raw = m_records.RawEntries();
        raw.Clear();
        TypedPointerList<ASNany> &cardRaw = card.RawEntries();
        while (!cardRaw.IsEmpty()) {
            ASNany *entry = cardRaw.RemoveHead();
            try {
                raw.AddTail(entry);
            } catch (const std::bad_alloc &) {
                delete entry;
                return SC_E_NO_MEMORY;
            }
        }
        if (decoded < 0)
            return decoded;
        return length == SC_E_FILE_NOT_FOUND ? SC_E_FILE_NOT_FOUND : SC_OK;
    }

    TypedPointerList<SCPkcs15PathObjectInfo> m_valueObjects{1};
    RecordList<T> m_records{SC_PKCS15_RECORDS_CONTEXT | SC_PKCS15_RECORDS_ANY_TAG, 255};
    std::uint32_t m_objectClassBase;
    bool m_trusted = false;
};
