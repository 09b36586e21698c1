// EF(ODF): decoding with 00/FF padding, records of any tag, unrecognised
// elements kept and written back.
#include "libpkcs15/scpkcs15odf.h"

#include <memory>
#include <new>

#include "libpkcs15/scpkcs15status.h"
#include "libutils/src/memfile.h"

SCPkcs15ODF::SCPkcs15ODF(SCCard *card) : SCPkcs15PathObjectInfo(card) {}

SCPkcs15ODF::~SCPkcs15ODF()
{
    delete m_holder;
}

void SCPkcs15ODF::ClearContents()
{
    m_records.Clear();
}

ScStatus SCPkcs15ODF::Decode(GenericFile &in, std::int32_t length)
{
    m_records.Clear();
    m_unrecognised.Clear();
    if (length == 0)
        return 0;
    if (length < 0)
        return SC_E_INVALID_DATA_FORMAT;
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
        if (m_holder == nullptr) {
            m_holder = new (std::nothrow) ASNany(TAG_ANY);
            if (m_holder == nullptr)
                return SC_E_NO_MEMORY;
        }
        const int read = m_holder->read(in, length - consumed);
        if (read == 0 || read == EASN_INDEFINITE)
            return SC_E_INVALID_DATA_FORMAT;
        if (read < 0)
            return SC_E_NO_MEMORY;
        std::unique_ptr<SCPkcs15OdfRecord> record(new (std::nothrow) SCPkcs15OdfRecord(m_holder->tag));
        if (record == nullptr)
            return SC_E_NO_MEMORY;
        record->flags |= ASN_FLAG_CONTEXT;
        const int converted = record->readFromAny(*m_holder);
        if (converted >= 1) {
            m_records.AddTail(record.release());
        } else if (converted == EASN_FILE) {
            return SC_E_PKCS15_FILE;
        } else if (converted == EASN_MEM) {
            return SC_E_NO_MEMORY;
        } else {
            m_unrecognised.AddTail(m_holder);
            m_holder = nullptr;
        }
        consumed += read;
    }
    if (consumed != length)
        return SC_E_INVALID_DATA_FORMAT;
    for (ListPosition position = m_records.GetHeadPosition(); position != nullptr;) {
        const std::uint8_t tag = m_records.GetNext(position)->tag;
        if (tag < SC_PKCS15_ODF_PRIVATE_KEYS || tag > SC_PKCS15_ODF_AUTH_OBJECTS)
            return SC_E_INVALID_DATA_FORMAT;
    }
    return consumed;
}

ScStatus SCPkcs15ODF::Encode(GenericFile &out)
{
    std::int32_t total = 0;
    for (ListPosition position = m_records.GetHeadPosition(); position != nullptr;) {
        const int n = m_records.GetNext(position)->write(out);
        if (n <= 0)
            return SC_E_NO_MEMORY;
        total += n;
    }
    for (ListPosition position = m_unrecognised.GetHeadPosition(); position != nullptr;) {
        const int n = m_unrecognised.GetNext(position)->write(out);
        if (n <= 0)
            return SC_E_NO_MEMORY;
        total += n;
    }
    return total;
}

SCPkcs15OdfRecord *SCPkcs15ODF::AddRecord(std::uint8_t tag, const std::uint16_t *ids, std::uint16_t count)
{
    std::unique_ptr<SCPkcs15OdfRecord> record(new (std::nothrow) SCPkcs15OdfRecord(tag | 0x20));
    if (record == nullptr)
        return nullptr;
    try {
        if (!record->inner.setFileIds(ids, count))
            return nullptr;
        m_records.AddTail(record.get());
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    return record.release();
}

void SCPkcs15ODF::RemoveRecord(ASNobject *record)
{
    for (ListPosition position = m_records.GetHeadPosition(); position != nullptr;) {
        const ListPosition here = position;
        if (m_records.GetNext(position) == record) {
            m_records.DeleteAt(here);
            return;
        }
    }
}

SCPkcs15OdfRecord *SCPkcs15ODF::FirstRecord()
{
    return m_records.IsEmpty() ? nullptr : m_records.GetHead();
}

SCPkcs15OdfRecord *SCPkcs15ODF::NextRecord(ListPosition &position)
{
    return position != nullptr ? m_records.GetNext(position) : nullptr;
}
