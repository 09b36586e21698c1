#pragma once

#include <cstdint>

#include "libsmartcard/sc_filehdr.h"

// Template tag of a GET STATUS entry in TLV form.
constexpr std::uint32_t SC_TEMPLATE_GP_STATUS_ENTRY = 0xE3;

// The header of GlobalPlatform cards: the FCI of a selected application or
// of the card manager, a GET STATUS entry (TLV or the older opaque form:
// length byte, AID, life cycle, privileges) or the card recognition data.
// The applet headers derive from it.
class SCFileHeader_GlobalPlatform : public SCFileHeader {
public:
    SCFileHeader_GlobalPlatform() : SCFileHeader_GlobalPlatform(false, false) {}

    // Always template tag FCI.
    SCFileHeader *NewHeader(bool fcp) const override;
    std::uint16_t GetFileType() const override;
    bool SetFileType(std::uint16_t type) override;
    int GetLifeCycle() const override;
    bool SetLifeCycle(int state) override;
    const std::uint8_t *GetDfName(std::uint16_t *length) const override;
    int Encode(std::uint8_t *buffer, std::uint32_t length) const override;
    // The top-level objects in ascending tag order (equal tags in content
    // order); the plain encoding when the content does not parse or holds
    // more than 33 objects.
    virtual int EncodeSorted(std::uint8_t *buffer, std::uint32_t length) const;

    // Card recognition data: the value of tag 73.
    const std::uint8_t *GetCardRecognitionData(std::uint16_t *length) const;
    // In the recognition data, the value of the top-level OBJECT IDENTIFIER
    // (tag 06) or of the OID that opens a constructed non-universal tag.
    const std::uint8_t *FindCardRecognitionOid(std::uint32_t tag, std::uint16_t *length) const;
    // The OID in tag 73 is 1.2.840.114283.1.
    bool IsGlobalPlatformRecognitionData() const;
    // v1 << 24 | v2 << 16 | v3 << 8 from 1.2.840.114283.2.v1.v2.v3; 0 when absent.
    std::uint32_t GetCardManagementVersion() const;
    // Protocol and option from 1.2.840.114283.4.scp.i; false when absent.
    bool GetSecureChannelProtocol(int *scp, int *option) const;

protected:
    SCFileHeader_GlobalPlatform(bool fcp, bool sorted) : SCFileHeader(fcp), sortedEncoding(sorted) {}

    bool sortedEncoding;
};
