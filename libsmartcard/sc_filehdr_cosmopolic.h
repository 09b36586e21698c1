#pragma once

#include <cstdint>

#include "libsmartcard/sc_filehdr_globalplatform.h"

class SCCardProfile;

// The header of the CosmopolIC (AuthentIC applet) files and key files: an
// FCP or FCI with the descriptor in tag 82, sizes, directory capacity or
// key length in tag 85 and eight access-condition bytes in tag 86. Its
// top-level objects are always encoded in ascending tag order.
//
// PIN references are fixed by number: user PIN 1, one-time PIN 2, SO PIN 4.
// An access byte 20 | numbers asks for any of those PINs (28 | numbers for
// the user and one-time PIN together), 40 | key for a system key.
class SCFileHeader_CosmopolIC : public SCFileHeader_GlobalPlatform {
public:
    explicit SCFileHeader_CosmopolIC(bool fcp) : SCFileHeader_GlobalPlatform(fcp, true) {}
    static SCFileHeader *Create(bool fcp);
    // The key-file types: 111, 112, 113, 121, 122, 201, 202.
    static bool IsKeyType(std::uint16_t type);

    SCFileHeader *NewHeader(bool fcp) const override;
    std::uint16_t GetFileType() const override;
    bool SetFileType(std::uint16_t type) override;
    std::uint16_t GetFileSize() const override;
    bool SetFileSize(std::uint16_t size) override;
    bool GetRecordInfo(std::uint16_t *recordSize, std::uint16_t *recordCount) const override;
    bool SetRecordInfo(std::uint16_t recordSize, std::uint16_t recordCount) override;
    // Writes nothing.
    bool SetDfName(const std::uint8_t *name, std::uint16_t length) override;
    int GetDirectoryCapacity(std::int16_t *used) const override;
    bool SetDirectoryCapacity(std::uint16_t count) override;
    int GetKeyBits() const override;
    // The key length in bits, in tag 85.
    bool SetKeyLength(std::uint16_t bits) override;
    bool IsKeyFile() const override;
    ScStatus GetAccessCondition(SCAccessCondition *list, const SCCardProfile *profile) const override;
    bool HasPinReference(std::uint16_t reference) const override;
    ScStatus ApplyAccessTemplate(std::uint64_t accessTemplate, const SCCardProfile *profile) override;

    // The access bytes of a key file. `variant` bit 0 leaves the direct use
    // bytes (2, 3) unset, bit 1 the further use bytes (4 to 7).
    ScStatus ApplyKeyTemplate(std::uint32_t accessTemplate, const SCCardProfile *profile, std::uint32_t variant);

private:
    bool IsFcp() const { return m_templateTag == SC_TEMPLATE_FCP; }
};
