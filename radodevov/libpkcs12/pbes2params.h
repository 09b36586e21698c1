#pragma once

// Parameter structures of PBES2 with PBKDF2 (RFC 8018).

#include <cstdint>
#include <memory>

#include "libasn/asnchoice.h"
#include "libasn/asnint.h"
#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "libx509/algid.h"

// PBES2-params ::= SEQUENCE { keyDerivationFunc AlgorithmIdentifier,
//     encryptionScheme AlgorithmIdentifier }
class Pbe2Parameters : public ASNsequenceF {
public:
    explicit Pbe2Parameters(std::uint8_t t = 0) : ASNsequenceF(t) {}

    int read_contents(GenericFile &in, int length) override;
    int readIndefiniteContents(GenericFile &in, int maxLength) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    AlgorithmIdentifier keyDerivationFunc{0x30};
    AlgorithmIdentifier encryptionScheme{0x30};
};

// The salt of PBKDF2-params: CHOICE { specified OCTET STRING,
// otherSource AlgorithmIdentifier }; a new object has nothing chosen.
class _Salt : public ASNchoice {
public:
    _Salt() = default;
    ASNobject **objectList() override;

    ASNoctstr specified;
    AlgorithmIdentifier otherSource{0x30};

private:
    ASNobject *alternatives[3] = {&specified, &otherSource, nullptr};
};

// PBKDF2-params ::= SEQUENCE { salt CHOICE, iterationCount INTEGER,
//     keyLength INTEGER OPTIONAL, prf AlgorithmIdentifier DEFAULT hmacWithSHA1 }
class Pbkdf2Params : public ASNsequenceF {
public:
    explicit Pbkdf2Params(std::uint8_t t = 0) : ASNsequenceF(t) {}

    int read_contents(GenericFile &in, int length) override;
    int readIndefiniteContents(GenericFile &in, int maxLength) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    // Whether `prf` is written (it differs from hmacWithSHA1 without parameters).
    bool prfWritten() const;

    _Salt salt;
    ASNinteger iterationCount;
    std::unique_ptr<ASNinteger> keyLength;  // null when absent
    struct {
        AlgorithmIdentifier value;
        AlgorithmIdentifier defaultValue;
    } prf;
};

// RC2-CBC-Parameter ::= SEQUENCE { rc2ParameterVersion INTEGER OPTIONAL,
//     iv OCTET STRING }
class Rc2CbcParameter : public ASNsequenceF {
public:
    explicit Rc2CbcParameter(std::uint8_t t = 0) : ASNsequenceF(t) {}

    int read_contents(GenericFile &in, int length) override;
    int readIndefiniteContents(GenericFile &in, int maxLength) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    std::unique_ptr<ASNinteger> rc2ParameterVersion;  // null when absent
    ASNoctstr iv;
};
