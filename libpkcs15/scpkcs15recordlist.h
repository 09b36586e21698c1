#pragma once

// The entries of one PKCS#15 record file (a directory file, EF(ODF),
// EF(DIR)): those that decode as the record type T, in file order, and
// those that do not, kept as raw DER so that a rewrite loses nothing.
// Records are held as ASNobject pointers (to T objects), the form in which
// the object lists hand them out.

#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

#include "libasn/asnany.h"
#include "libpkcs15/scpkcs15status.h"
#include "libsmartcard/sc_status.h"
#include "libutils/src/memfile.h"
#include "libutils/src/ptrlist.h"

// Decoding mode bits.
constexpr std::uint32_t SC_PKCS15_RECORDS_CONTEXT = 0x1;  // entries read with ASN_FLAG_CONTEXT
constexpr std::uint32_t SC_PKCS15_RECORDS_ANY_TAG = 0x2;  // any first octet makes a record
constexpr int SC_PKCS15_RECORDS_READ_SHIFT = 4;          // higher bits: the DER read options

template <class T>
class RecordList : public TypedPointerList<ASNobject> {
public:
    // Called for every new record before it is decoded; non-zero stops the decoding.
    using Hook = ScStatus (*)(T *record, std::uint32_t mode);

    RecordList(std::uint32_t mode, std::uint8_t expectedTag)
        : TypedPointerList<ASNobject>(1), m_mode(mode), m_expectedTag(expectedTag)
    {
    }
    // Members go first: the raw entries, then the records.
    ~RecordList() override = default;

    std::uint32_t GetMode() const { return m_mode; }
    std::uint8_t GetExpectedTag() const { return m_expectedTag; }
    Hook GetHook() const { return m_hook; }
    void SetHook(Hook hook) { m_hook = hook; }

    T *GetRecordAt(ListPosition position) const { return static_cast<T *>(GetAt(position)); }
    T *GetNextRecord(ListPosition &position) const { return static_cast<T *>(GetNext(position)); }

    TypedPointerList<ASNany> &RawEntries() { return m_raw; }
    const TypedPointerList<ASNany> &RawEntries() const { return m_raw; }

    // A new empty record of type T carrying `tag`; null without memory.
    static T *NewEmptyRecord(std::uint8_t tag)
    {
        T *record;
        if constexpr (std::is_default_constructible_v<T>)
            record = new (std::nothrow) T();
        else
            record = new (std::nothrow) T(tag);
        if (record != nullptr)
            record->tag = tag;
        return record;
    }

    // The entries of a file image of `length` octets: `length`, 0 for an
    // empty image, or an error. Records decoded before a failure stay.
    ScStatus Decode(GenericFile &in, std::int32_t length)
    {
        DeleteAll();
        m_raw.Clear();
        if (length == 0)
            return 0;
        if (length < 0)
            return SC_E_INVALID_DATA_FORMAT;
        const std::uint8_t readOptions = static_cast<std::uint8_t>(m_mode >> SC_PKCS15_RECORDS_READ_SHIFT);
        std::unique_ptr<ASNany> holder;
        std::int32_t consumed = 0;
        while (consumed < length) {
            const std::int32_t start = in.Tell();
            std::uint8_t first = 0;
            std::int32_t got = 0;
            if (in.Read(1, &first, &got) != 0 || got != 1)
                return SC_E_PKCS15_FILE;
            if (first == 0x00 || first == 0xFF) {
                if (consumed == 0)
                    return 0;
                ++consumed;
                continue;
            }
            if (in.Seek(start) != 0)
                return SC_E_PKCS15_FILE;
            if (holder == nullptr) {
                holder.reset(new (std::nothrow) ASNany(TAG_ANY));
                if (holder == nullptr)
                    return SC_E_NO_MEMORY;
            }
            if (m_mode & SC_PKCS15_RECORDS_CONTEXT)
                holder->flags |= ASN_FLAG_CONTEXT;
            else
                holder->flags &= ~ASN_FLAG_CONTEXT;
            const int read = holder->read(in, length - consumed, readOptions);
            // A stream that ends inside the element is a malformed image too.
            if (read == 0 || read == EASN_INDEFINITE || read == EASN_FILE || read == EASN_INCOMPLETE)
                return SC_E_INVALID_DATA_FORMAT;
            if (read < 1)
                return SC_E_NO_MEMORY;
            const ScStatus kept = takeEntry(holder);
            if (kept != SC_OK)
                return kept;
            consumed += read;
        }
        return consumed == length ? length : SC_E_INVALID_DATA_FORMAT;
    }

private:
    // One decoded element: a new record, or a raw entry (the holder moves
    // there). SC_OK or an error.
    ScStatus takeEntry(std::unique_ptr<ASNany> &holder)
    {
        const std::uint8_t tag = holder->tag;
        T *record = NewEmptyRecord(tag);
        if (record == nullptr)
            return SC_E_NO_MEMORY;
        try {
            AddTail(record);
        } catch (const std::bad_alloc &) {
            delete record;
            return SC_E_NO_MEMORY;
        }
        if (m_mode & SC_PKCS15_RECORDS_CONTEXT)
            record->flags |= ASN_FLAG_CONTEXT;
        else
            record->flags &= ~ASN_FLAG_CONTEXT;
        if (m_hook != nullptr) {
            const ScStatus answer = m_hook(record, m_mode);
            if (answer != 0) {
                DeleteTail();
                return answer;
            }
        }
        const int decoded = record->readFromAny(*holder);
        if (decoded >= 2 ||
            (decoded == 1 && ((m_mode & SC_PKCS15_RECORDS_ANY_TAG) || tag == m_expectedTag)))
            return SC_OK;
        DeleteTail();
        if (decoded == EASN_FILE)
            return SC_E_PKCS15_FILE;
        if (decoded == EASN_MEM)
            return SC_E_NO_MEMORY;
        try {
            m_raw.AddTail(holder.get());
        } catch (const std::bad_alloc &) {
            return SC_E_NO_MEMORY;
        }
        holder.release();
        return SC_OK;
    }

    TypedPointerList<ASNany> m_raw{1};
    Hook m_hook = nullptr;
    std::uint32_t m_mode;
    std::uint8_t m_expectedTag;
};
