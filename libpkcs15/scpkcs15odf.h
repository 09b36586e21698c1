#pragma once

// EF(ODF) as a path object: one record per directory file, its explicit
// tag the kind of objects (A0 private keys to A8 authentication objects),
// its content the directory file's Path. Elements that are not such a
// record are kept as read and written back after the records.

#include <cstdint>

#include "libasn/asnany.h"
#include "libasn/asnexpl.h"
#include "libpkcs15/asnpkcs15path.h"
#include "libpkcs15/scpkcs15pathobjectinfo.h"
#include "libutils/src/ptrlist.h"

using SCPkcs15OdfRecord = ASNexpl<ASNPkcs15Path>;

// ODF record tags.
constexpr std::uint8_t SC_PKCS15_ODF_PRIVATE_KEYS = 0xA0;
constexpr std::uint8_t SC_PKCS15_ODF_PUBLIC_KEYS = 0xA1;
constexpr std::uint8_t SC_PKCS15_ODF_TRUSTED_PUBLIC_KEYS = 0xA2;
constexpr std::uint8_t SC_PKCS15_ODF_SECRET_KEYS = 0xA3;
constexpr std::uint8_t SC_PKCS15_ODF_CERTIFICATES = 0xA4;
constexpr std::uint8_t SC_PKCS15_ODF_TRUSTED_CERTIFICATES = 0xA5;
constexpr std::uint8_t SC_PKCS15_ODF_USEFUL_CERTIFICATES = 0xA6;
constexpr std::uint8_t SC_PKCS15_ODF_DATA_OBJECTS = 0xA7;
constexpr std::uint8_t SC_PKCS15_ODF_AUTH_OBJECTS = 0xA8;

class SCPkcs15ODF : public SCPkcs15PathObjectInfo {
public:
    explicit SCPkcs15ODF(SCCard *card);
    ~SCPkcs15ODF() override;

    ScStatus Decode(GenericFile &in, std::int32_t length) override;
    void ClearContents() override;
    ScStatus Encode(GenericFile &out) override;

    // A record of tag `tag` | 0x20 naming the ids; null without memory.
    SCPkcs15OdfRecord *AddRecord(std::uint8_t tag, const std::uint16_t *ids, std::uint16_t count);
    // Forgets one of the records (in memory only).
    void RemoveRecord(ASNobject *record) override;
    SCPkcs15OdfRecord *FirstRecord();
    // The record at `position` (advanced), null at the end.
    SCPkcs15OdfRecord *NextRecord(ListPosition &position);
    ListPosition FirstPosition() const { return m_records.GetHeadPosition(); }

    const TypedPointerList<SCPkcs15OdfRecord> &Records() const { return m_records; }
    const TypedPointerList<ASNany> &UnrecognisedRecords() const { return m_unrecognised; }

private:
    TypedPointerList<SCPkcs15OdfRecord> m_records{1};
    TypedPointerList<ASNany> m_unrecognised{1};
    // Reused for the next element unless kept as an unrecognised record.
    ASNany *m_holder = nullptr;
};
