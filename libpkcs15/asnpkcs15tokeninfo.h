#pragma once

// TokenInfo: EF(TokenInfo) of a PKCS#15 application.

#include <cstdint>

#include "libasn/asnany.h"
#include "libasn/asnbitst.h"
#include "libasn/asngent.h"
#include "libasn/asnint.h"
#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "libasn/asnu8str.h"
#include "libpkcs15/asnpkcs15algorithminfo.h"
#include "libpkcs15/asnpkcs15recordinfo.h"
#include "libpkcs15/asnpkcs15secenvinfo.h"

// TokenFlags.
constexpr unsigned PKCS15_TOKEN_READONLY = 0x1;
constexpr unsigned PKCS15_TOKEN_LOGIN_REQUIRED = 0x2;
constexpr unsigned PKCS15_TOKEN_PRN_GENERATION = 0x4;
constexpr unsigned PKCS15_TOKEN_EID_COMPLIANT = 0x8;

class ASNPkcs15TokenInfo : public ASNsequenceF {
public:
    explicit ASNPkcs15TokenInfo(std::uint8_t t = TAG_SEQUENCE);
    ~ASNPkcs15TokenInfo() override;

    void clear() override;
    // Elements of unlisted tags, and optional elements that do not decode,
    // are skipped.
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    // Version 0; a null serial number, label or id leaves that field absent.
    bool set(const char *manufacturer, unsigned flagsValue, const char *labelText, const std::uint8_t *serial,
             unsigned serialLength, const char *issuer, const char *holder);
    bool setVersion(int value);
    // Null text: the field absent; false only when memory fails.
    bool setLabel(const char *text);
    bool setManufacturerID(const char *text);
    bool setIssuerId(const char *text);
    bool setHolderId(const char *text);

    ASNinteger version;
    ASNoctstr serialNumber;
    ASNUtf8String manufacturerID;
    ASNUtf8String label{0x80};
    ASNbitstr tokenflags;
    ASNsequenceList<ASNPkcs15SecEnvInfo> seInfo{TAG_SEQUENCE};
    ASNPkcs15RecordInfo recordInfo{0xA1};
    ASNsequenceList<ASNPkcs15AlgorithmInfo> supportedAlgorithms{0xA2};
    ASNUtf8String issuerId{0x83};
    ASNUtf8String holderId{0x84};
    ASNgenTime lastUpdate{0x85};
    ASNoctstr preferredLanguage{0x13};
    ASNsequenceList<ASNany> extensionElements{0xA6};

    bool wasSerialNumber = false;
    bool wasManufacturerID = false;
    bool wasLabel = false;
    bool wasSeInfo = false;
    bool wasRecordInfo = false;
    bool wasSupportedAlgorithms = false;
    bool wasIssuerId = false;
    bool wasHolderId = false;
    bool wasLastUpdate = false;
    bool wasPreferredLanguage = false;
    bool wasExtensionElements = false;

private:
    // Fields 2 to 13 in order (tokenflags included) with their presence.
    struct Field {
        ASNobject *member;
        bool *present;     // null for tokenflags (see tokenflagsRead)
        std::uint8_t tag;  // identifier with the constructed bit off (seInfo: 0x30)
        std::uint8_t kind; // how the member takes an element
    };
    static constexpr int FIELD_COUNT = 12;
    void fields(Field *out);
    // Taggings of a new object.
    void resetTagging(ASNobject *member);
    void resetTaggings();
    bool presentAt(Field *all, int index);
    bool setText(ASNUtf8String &field, bool &present, const char *text);
    void presentMembers(ASNobject **out);

    bool tokenflagsRead = false;
};
