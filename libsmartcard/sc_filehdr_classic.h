#pragma once

#include <cstdint>

#include "libsmartcard/sc_filehdr_globalplatform.h"

class SCCardProfile;

// The header of the ClassIC applet's files: an ISO/IEC 7816-4 FCP with the
// size in tag 80 (files) or 81 (directories), a three-byte descriptor in
// tag 82, an eight-byte object description of keys and PINs in tag 85 and
// a nine-byte access-condition array in tag 86.
class SCFileHeader_ClassIC : public SCFileHeader_GlobalPlatform {
public:
    explicit SCFileHeader_ClassIC(bool fcp) : SCFileHeader_GlobalPlatform(fcp, false) {}
    static SCFileHeader *Create(bool fcp);

    SCFileHeader *NewHeader(bool fcp) const override;
    std::uint16_t GetFileType() const override;
    bool SetFileType(std::uint16_t type) override;
    std::uint16_t GetFileSize() const override;
    bool SetFileSize(std::uint16_t size) override;
    bool GetRecordInfo(std::uint16_t *recordSize, std::uint16_t *recordCount) const override;
    bool SetRecordInfo(std::uint16_t recordSize, std::uint16_t recordCount) override;
    int GetDirectoryCapacity(std::int16_t *used) const override;
    bool SetDirectoryCapacity(std::uint16_t count) override;
    bool IsKeyFile() const override;
    ScStatus GetAccessCondition(SCAccessCondition *list, const SCCardProfile *profile) const override;
    ScStatus ApplyAccessTemplate(std::uint64_t accessTemplate, const SCCardProfile *profile) override;

private:
    ScStatus applyDirectoryTemplate(std::uint32_t accessTemplate, const SCCardProfile &profile);
    ScStatus applyFileTemplate(std::uint32_t accessTemplate, const SCCardProfile &profile, bool records);
};

// The reference a ClassIC access template grants to the operation whose
// bits start at `shift`: 0 (always), a PIN or key reference, a combined
// reference of the profile, or SC_PD_UNUSED. A null profile uses none.
std::uint8_t SelectTemplateReference(int shift, std::uint32_t accessTemplate, const SCCardProfile *profile);
