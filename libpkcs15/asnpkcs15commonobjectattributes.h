#pragma once

// CommonObjectAttributes of every PKCS#15 object record: label, object
// flags, the identifier of the PIN that protects the object, user consent
// and the access control rules (kept raw).

#include <cstdint>

#include "libasn/asnany.h"
#include "libasn/asnbitst.h"
#include "libasn/asnint.h"
#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "libasn/asnu8str.h"

// Named bits of CommonObjectFlags (bit n has the value 1 << n).
constexpr std::uint32_t PKCS15_OBJECT_FLAG_PRIVATE = 0x1;
constexpr std::uint32_t PKCS15_OBJECT_FLAG_MODIFIABLE = 0x2;

class ASNPkcs15CommonObjectAttributes : public ASNsequenceF {
public:
    explicit ASNPkcs15CommonObjectAttributes(std::uint8_t t = TAG_SEQUENCE);
    ~ASNPkcs15CommonObjectAttributes() override;

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    // The presence flags, then the value of every present field;
    // std::bad_alloc when memory fails.
    ASNPkcs15CommonObjectAttributes &operator=(const ASNPkcs15CommonObjectAttributes &other);

    // label null, objectFlags 0xFFFFFFFF, authId null or of length 0 and
    // userConsent 0 leave that field absent; the access control rules stay
    // as they are. False when memory fails (fields set before keep their
    // new values).
    bool set(const char *labelText, std::uint32_t flagBits, const std::uint8_t *authIdBytes, int authIdLength,
             int consent);

    ASNUtf8String label;
    ASNbitstr objectFlags;
    ASNoctstr authId;
    ASNinteger userConsent;
    ASNany accessControlRules;

    bool wasLabel = false;
    bool wasObjectFlags = false;
    bool wasAuthId = false;
    bool wasUserConsent = false;
    bool wasAccessControlRules = false;
};
