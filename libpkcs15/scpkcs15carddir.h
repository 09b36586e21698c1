#pragma once

// EF(DIR), the card's application directory 2F00: the templates of PKCS#15
// applications as DIR records, the template of the German signature
// application, and every other element kept as read so that a rewrite
// loses nothing.

#include <cstdint>
#include <exception>

#include "libasn/asnany.h"
#include "libpkcs15/asnpkcs15dirrecord.h"
#include "libpkcs15/asnsiggdirrecord.h"
#include "libpkcs15/scpkcs15pathobjectinfo.h"
#include "libpkcs15/scpkcs15recordlist.h"

// An EF(DIR) element that cannot be read.
class invalid_format_exception : public std::exception {
public:
    invalid_format_exception() = default;
    invalid_format_exception(const invalid_format_exception &) = default;
    ~invalid_format_exception() override = default;
    const char *what() const noexcept override { return "invalid_format_exception"; }
};

// Longest AID MakeApplicationAid builds.
constexpr int SC_PKCS15_MAX_AID = 16;

class SCPkcs15CardDir : public SCPkcs15PathObjectInfo {
public:
    explicit SCPkcs15CardDir(SCCard *card);
    ~SCPkcs15CardDir() override;

    ScStatus Decode(GenericFile &in, std::int32_t length) override;
    void ClearContents() override;
    ScStatus Encode(GenericFile &out) override;

    // No DIR record and no kept element (the SigG record does not count).
    bool IsEmpty() const;
    // A new record tagged 0x61 at the end of the records; null without memory.
    ASNPkcs15DIRRecord *NewDirRecord();
    // Unlinks and destroys `record` when it is one of the records.
    void RemoveDirRecord(ASNPkcs15DIRRecord *record);
    // 0 while no record has the PKCS#15 AID, else the length of the first
    // free AID E8 28 BD 08 0F "KALVEX", "KALVEX2", ... placed in `out`.
    int MakeApplicationAid(std::uint8_t out[SC_PKCS15_MAX_AID]);

    RecordList<ASNPkcs15DIRRecord> &Records() { return m_records; }
    RecordList<ASNany> &OtherEntries() { return m_otherEntries; }
    ASNSigGDirRecord &SigGRecord() { return m_sigGRecord; }
    bool IsSigGPresent() const { return m_sigGPresent; }
    void SetSigGPresent(bool present) { m_sigGPresent = present; }

private:
    // One element of the file; throws invalid_format_exception when it cannot be read.
    ScStatus DecodeElement(GenericFile &in, std::int32_t budget, ASNany *&bareAid, std::int32_t &consumed);
    ScStatus TakeTemplate(ASNany &element);

    RecordList<ASNPkcs15DIRRecord> m_records{0, 0x61};
    ASNSigGDirRecord m_sigGRecord;
    bool m_sigGPresent = false;
    RecordList<ASNany> m_otherEntries{0, 0};
};
