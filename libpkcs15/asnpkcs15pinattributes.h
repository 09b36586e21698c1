#pragma once

// PinAttributes: the type attributes of PIN objects.

#include <cstdint>

#include "libasn/asnbitst.h"
#include "libasn/asngent.h"
#include "libasn/asnint.h"
#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "libpkcs15/asnpkcs15path.h"

// PinFlags.
constexpr unsigned PKCS15_PIN_CASE_SENSITIVE = 0x001;
constexpr unsigned PKCS15_PIN_LOCAL = 0x002;
constexpr unsigned PKCS15_PIN_CHANGE_DISABLED = 0x004;
constexpr unsigned PKCS15_PIN_UNBLOCK_DISABLED = 0x008;
constexpr unsigned PKCS15_PIN_INITIALIZED = 0x010;
constexpr unsigned PKCS15_PIN_NEEDS_PADDING = 0x020;
constexpr unsigned PKCS15_PIN_UNBLOCKING_PIN = 0x040;
constexpr unsigned PKCS15_PIN_SO_PIN = 0x080;
constexpr unsigned PKCS15_PIN_DISABLE_ALLOWED = 0x100;
constexpr unsigned PKCS15_PIN_INTEGRITY_PROTECTED = 0x200;
constexpr unsigned PKCS15_PIN_CONFIDENTIALITY_PROTECTED = 0x400;
constexpr unsigned PKCS15_PIN_EXCHANGE_REF_DATA = 0x800;

// PinType.
constexpr int PKCS15_PIN_TYPE_BCD = 0;
constexpr int PKCS15_PIN_TYPE_ASCII_NUMERIC = 1;
constexpr int PKCS15_PIN_TYPE_UTF8 = 2;
constexpr int PKCS15_PIN_TYPE_HALF_NIBBLE_BCD = 3;
constexpr int PKCS15_PIN_TYPE_ISO9564_1 = 4;

class ASNPkcs15PinAttributes : public ASNsequenceF {
public:
    explicit ASNPkcs15PinAttributes(std::uint8_t t = TAG_SEQUENCE);
    ~ASNPkcs15PinAttributes() override;
    // Not on a constant element (VididException); std::bad_alloc when memory fails.
    ASNPkcs15PinAttributes &operator=(const ASNPkcs15PinAttributes &other);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    // minLength at least 4; maxLength and pinReference absent when 0; padChar
    // only with needs-padding; the path only with pathIds; lastPinChange
    // untouched. Not on a constant element (VididException).
    bool set(unsigned pinFlagsValue, int pinTypeValue, const unsigned short *pathIds, int pathCount,
             int minLengthValue, int storedLengthValue, int maxLengthValue, int pinReferenceValue,
             unsigned char padCharValue);

    ASNbitstr pinFlags;
    ASNenum pinType;
    ASNinteger minLength;
    ASNinteger storedLength;
    ASNinteger maxLength;
    ASNinteger pinReference;
    ASNoctstr padChar;
    ASNgenTime lastPinChange;
    ASNPkcs15Path path{TAG_SEQUENCE};

    bool wasMaxLength = false;
    bool wasPinReference = false;
    bool wasPadChar = false;
    bool wasLastPinChange = false;
    bool wasPath = false;

private:
    void resetOptional();
    void presentMembers(ASNobject **out);
};
