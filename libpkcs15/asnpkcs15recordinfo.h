#pragma once

// RecordInfo: record lengths of the linear-record directory files.

#include <cstdint>

#include "libasn/asnint.h"
#include "libasn/asnseql.h"

class ASNPkcs15RecordInfo : public ASNsequenceF {
public:
    static constexpr int FIELD_COUNT = 7;

    explicit ASNPkcs15RecordInfo(std::uint8_t t = TAG_SEQUENCE);
    ~ASNPkcs15RecordInfo() override;

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNinteger oDFRecordLength;
    ASNinteger prKDFRecordLength;
    ASNinteger puKDFRecordLength;
    ASNinteger sKDFRecordLength;
    ASNinteger cDFRecordLength;
    ASNinteger dODFRecordLength;
    ASNinteger aODFRecordLength;

    bool wasODFRecordLength = false;
    bool wasPrKDFRecordLength = false;
    bool wasPuKDFRecordLength = false;
    bool wasSKDFRecordLength = false;
    bool wasCDFRecordLength = false;
    bool wasDODFRecordLength = false;
    bool wasAODFRecordLength = false;

private:
    // Field n ([n] IMPLICIT INTEGER) and its presence flag.
    ASNinteger *field(int n);
    bool &present(int n);
    void presentMembers(ASNobject **out);
    // Every field [n] IMPLICIT again.
    void resetTags();
};
