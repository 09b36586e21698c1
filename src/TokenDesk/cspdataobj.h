#pragma once

// The value of the CSP data object that the card line's CryptoAPI provider
// keeps on a token: a SEQUENCE OF key-container records, each naming a
// container and tying it to the token's keys (by CKA_ID) and certificates
// (by SHA-1 hash) for the two key types AT_SIGNATURE and AT_KEYEXCHANGE.
//
//   CSPContainerObj_v11 ::= SEQUENCE {
//       default          BOOLEAN,
//       name         [0] IMPLICIT OCTET STRING,           -- UTF-8
//       signatureKey [1] IMPLICIT OCTET STRING OPTIONAL,  -- CKA_ID
//       exchangeKey  [2] IMPLICIT OCTET STRING OPTIONAL,  -- CKA_ID
//       signatureCertificateHash [3] IMPLICIT OCTET STRING OPTIONAL,
//       exchangeCertificateHash  [4] IMPLICIT OCTET STRING OPTIONAL }

#include <cstddef>
#include <cstdint>
#include <vector>

#include "libasn/asnbool.h"
#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "src/TokenDesk/textconv.h"

class CSPContainerObj_v11 : public ASNsequenceF {
public:
    // The optional fields [1] to [4].
    enum Field : int { SignatureKeyId = 1, ExchangeKeyId = 2, SignatureCertHash = 3, ExchangeCertHash = 4 };

    // Default flag FALSE, empty name, no optional field.
    CSPContainerObj_v11();

    void clear() override;
    // Only the DER form is taken: the fields in order, primitive, each once.
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;
    // std::bad_alloc when memory fails.
    void copyFrom(CSPContainerObj_v11 &other);

    bool IsDefault() const { return isDefault.value() != 0; }
    void SetDefault(bool value) { isDefault.set(value); }

    // The name as stored (UTF-8 bytes) and decoded.
    std::vector<std::uint8_t> GetNameBytes();
    CString GetName();
    // False when memory fails.
    bool SetName(const CString &name);
    bool SetNameBytes(const std::uint8_t *bytes, std::size_t length);

    bool HasField(Field field) const;
    // The field's bytes; empty when absent.
    std::vector<std::uint8_t> GetField(Field field);
    // Null when absent; `length` gets the value's length.
    const std::uint8_t *FieldData(Field field, std::size_t &length);
    // Sets the value and marks the field present; false when memory fails.
    bool SetField(Field field, const std::uint8_t *bytes, std::size_t length);
    void RemoveField(Field field);

    ASNbool isDefault;
    ASNoctstr containerName{0x80};
    ASNoctstr signatureKeyId{0x81};
    ASNoctstr exchangeKeyId{0x82};
    ASNoctstr signatureCertHash{0x83};
    ASNoctstr exchangeCertHash{0x84};
    bool signatureKeyIdPresent = false;
    bool exchangeKeyIdPresent = false;
    bool signatureCertHashPresent = false;
    bool exchangeCertHashPresent = false;

private:
    ASNoctstr *FieldObject(Field field);
    bool *FieldPresence(Field field);
    // The fields in encoding order, null for the absent ones.
    std::vector<ASNobject *> members();
};

class CSPDataObj_v11 : public ASNsequenceList<CSPContainerObj_v11> {
public:
    // More containers than this in one record are refused on decoding.
    static constexpr int kMaxContainers = 4096;

    CSPDataObj_v11();
    // Every container copied; std::bad_alloc when memory fails.
    CSPDataObj_v11(const CSPDataObj_v11 &other);
    CSPDataObj_v11 &operator=(const CSPDataObj_v11 &other);

    // Replaces the content with the DER record of exactly `length` bytes: 1,
    // else below 1 (the record is then empty).
    int Decode(const std::uint8_t *data, std::size_t length);
    // The DER encoding; false when it cannot be made.
    bool Encode(std::vector<std::uint8_t> &out);
    bool Encode(MemFile &out);

    int GetContainerCount() const { return GetCount(); }
    // Null past the end.
    CSPContainerObj_v11 *GetContainer(int index) const;
    // A new empty container appended; null when memory fails.
    CSPContainerObj_v11 *AddContainer();
    // A copy of `source` appended; null when memory fails.
    CSPContainerObj_v11 *AddContainerCopy(CSPContainerObj_v11 &source);
    // Removes and deletes the container; false when it is not in the record.
    bool RemoveContainer(CSPContainerObj_v11 *container);
    void RemoveLastContainer();
    // The first container whose default flag is TRUE, or null.
    CSPContainerObj_v11 *getDefaultContainer() const;
};
