#pragma once

// A key of the PKCS#15 application: the path object of its value, with the
// key's algorithm kind, its reference on the card, the form in which the
// value is stored and whether the pair was generated on the card.

#include <cstdint>

#include "libpkcs15/scpkcs15pathobjectinfo.h"

// How a key value is stored.
constexpr std::int32_t SC_PKCS15_VALUE_UNKNOWN = -1;
constexpr std::int32_t SC_PKCS15_VALUE_CARD_KEY = 0;
constexpr std::int32_t SC_PKCS15_VALUE_OBJECT = 1;
constexpr std::int32_t SC_PKCS15_VALUE_PKCS1_PRIVATE = 2;
constexpr std::int32_t SC_PKCS15_VALUE_SPKI_IMPLICIT = 3;
constexpr std::int32_t SC_PKCS15_VALUE_SPKI_EXPLICIT = 4;

constexpr std::uint8_t SC_PKCS15_NO_KEY_REFERENCE = 0xFF;

// Bits of the card capability words read by the key objects.
constexpr std::uint32_t SC_PKCS15_CAP_PUBLIC_KEY_FILES = 0x8;
constexpr std::uint32_t SC_PKCS15_CAP_EC_GENERATION = 0x1;
constexpr std::uint32_t SC_PKCS15_CAP_KEY_AS_FILE = 0x8000000;

// Significant bits of a big-endian unsigned value; 0 for an empty or zero value.
std::uint32_t BitLength(const std::uint8_t *bytes, std::uint32_t count);

class SCPkcs15KeyObject : public SCPkcs15PathObjectInfo {
public:
    SCPkcs15KeyObject(SCCard *card, std::int32_t keyKind);

    void Reset(bool full) override;
    virtual ScStatus ReadKeyFromCard() = 0;

    std::int32_t GetKeyKind() const { return m_keyKind; }
    std::int32_t GetValueForm() const { return m_valueForm; }
    void SetValueForm(std::int32_t form) { m_valueForm = form; }
    bool IsCardKey() const { return m_valueForm == SC_PKCS15_VALUE_CARD_KEY; }
    void ClearValueForm() { m_valueForm = SC_PKCS15_VALUE_CARD_KEY; }
    bool IsLocal() const { return m_local != 0; }
    void SetLocal(bool local) { m_local = local ? 1 : 0; }
    std::uint8_t GetKeyReference() const { return m_keyRef; }
    void SetKeyReference(std::uint8_t ref) { m_keyRef = ref; }

protected:
    // The load of a key file: select with one re-login after 6982, then
    // LoadSelected on the file type (0 without a header).
    ScStatus LoadKeyFile(bool force);
    virtual ScStatus LoadSelected(std::uint16_t type) = 0;
    // A transparent (2) or unrecognised (0) file: read and decoded.
    ScStatus DecodeSelected(std::uint16_t type);
    // One encoding of a key value: the bytes consumed, SC_E_NO_MEMORY, or
    // SC_E_INVALID_DATA_FORMAT for anything that is not this encoding.
    static ScStatus DecodeForm(ASNobject &object, GenericFile &in, std::int32_t length);
    // The card family code (SC_CARD_TYPE_*), -1 without a card.
    int CardFamily();
    // The card's capability record; zeros when it has none.
    SCCardInfo CardInfo();
    // Deletes the key on the card: with `addressedAsFile` the whole path
    // is selected and the key has no file id of its own, otherwise the
    // parent DF and the last id. `fileFirst` (RSA and DSA-family keys): a
    // key file id deletes the file, a key addressed as a file without a
    // reference answers SC_E_BAD_USAGE and sends nothing, and a ClassIC
    // card then deletes the key's directory. Otherwise (EC): without a
    // reference the file (0xFFFF the current one), with one the key by
    // reference of `referenceKind`. One re-login after 6982 (1 when it fails).
    ScStatus DeleteKey(bool addressedAsFile, int referenceKind, bool fileFirst);
    // The card's deletion of the key by reference of `kind`.
    ScStatus DeleteKeyByReference(int kind);

    std::int32_t m_keyKind;
    std::int32_t m_valueForm = SC_PKCS15_VALUE_UNKNOWN;
    std::uint8_t m_local = 0;
    std::uint8_t m_keyRef = SC_PKCS15_NO_KEY_REFERENCE;
};
