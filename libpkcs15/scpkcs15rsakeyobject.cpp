// The RSA key object: the load of a key file or a card key, the public
// values of a card key and the write of a public key to the card.
#include "libpkcs15/scpkcs15rsakeyobject.h"

#include <new>
#include <vector>

#include "libasn/asnint.h"
#include "libpkcs15/pkcs15assert.h"
#include "libpkcs15/scpkcs15appinterface.h"
#include "libsmartcard/sc_card_ias.h"
#include "libsmartcard/sc_filehdr.h"
#include "libsmartcard/sc_secretbytes.h"

namespace {

constexpr const char *kUnit = "scpkcs15rsakeyobject.cpp";
constexpr std::uint32_t kReadBuffer = 1024;
// Card answers larger than this are not believed.
constexpr std::uint32_t kMaxComponent = 0x10000;

// The magnitude without its leading zero octets.
void skipZeros(const std::uint8_t *&bytes, std::uint32_t &count)
{
    // Pointer and count move together: 00 00 01 00 01 with count 5 becomes 01 00 01 with count 3.
    // The count is tested before the octet is read, so an all-zero value ends at count 0.
    while (count > 0 && *bytes == 0) {
        ++bytes;
        --count;
    }
}

}  // namespace

SCPkcs15RsaKeyObject::SCPkcs15RsaKeyObject(SCCard *card) : SCPkcs15KeyObject(card, 0) {}

void SCPkcs15RsaKeyObject::Reset(bool full)
{
    SCPkcs15PathObjectInfo::Reset(full);
}

ScStatus SCPkcs15RsaKeyObject::Load(bool force)
{
    return LoadKeyFile(force);
}

// The type of the selected file decides where the value comes from: transparent and unknown files
// are decoded from their bytes, key files are asked for their public values through the card.
ScStatus SCPkcs15RsaKeyObject::LoadSelected(std::uint16_t type)
{
    switch (type) {
    case SC_FILE_TYPE_UNKNOWN:
    case SC_FILE_TYPE_TRANSPARENT:
        return DecodeSelected(type);
    case SC_FILE_TYPE_DIRECTORY:
        if (m_keyRef == SC_PKCS15_NO_KEY_REFERENCE)
            return SC_E_NOT_FILE;
        break;
    case SC_FILE_TYPE_LINEAR_VARIABLE:
        if (CardFamily() != static_cast<int>(SC_CARD_TYPE_CLASSIC))
            return SC_E_INVALID_FILE_TYPE;
        break;
    case SC_FILE_TYPE_SETCOS43_KEY:
    case SC_FILE_TYPE_RSA_PRIVATE:
    case SC_FILE_TYPE_RSA_PUBLIC:
    case SC_FILE_TYPE_RSA_OTHER:
        break;
    default:
        return SC_E_INVALID_FILE_TYPE;
    }
    // This form later sends WritePublicKey to WriteCardKey and makes the private key's Encode
    // answer SC_E_BAD_USAGE.
    m_valueForm = SC_PKCS15_VALUE_CARD_KEY;
    return ReadKeyFromCard();
}

// Asks the card with the default buffers and at most once more with the sizes it named. The two
// integers are written only after a successful, non-empty answer whose lengths fit the buffers;
// the status is also kept in m_lastStatus.
ScStatus SCPkcs15RsaKeyObject::ReadPublicKeyFromCard(ASNinteger &modulus, ASNinteger &exponent)
{
    PKCS15_ASSERT(m_pCard != nullptr, "m_pCard", kUnit);
    SCSecretBytes modulusBuffer(nullptr, kReadBuffer);
    SCSecretBytes exponentBuffer(nullptr, kReadBuffer);
    if (modulusBuffer.Data() == nullptr || exponentBuffer.Data() == nullptr) {
        m_lastStatus = SC_E_NO_MEMORY;
        return m_lastStatus;
    }
    // Held across both asks, since drivers other than IAS depend on the file selected before the
    // call.
    SCCardTransaction transaction(*m_pCard, true);
    auto *ias = dynamic_cast<SCCard_IAS *>(m_pCard);
    // The IAS driver reads a key by its reference; the others read the key file just selected.
    const auto ask = [&](std::uint32_t &modulusLength, std::uint32_t &exponentLength, int &state) {
        // Reset for each ask. The IAS call takes no state argument, so the -1 stays and m_local
        // ends as 0.
        state = -1;
        if (ias != nullptr)
            return ias->ReadPublicKey(&modulusLength, &exponentLength, modulusBuffer.Data(), exponentBuffer.Data(),
                                      nullptr, m_keyRef);
        return m_pCard->ReadPublicKey(&modulusLength, &exponentLength, modulusBuffer.Data(), exponentBuffer.Data(),
                                      &state);
    };
    std::uint32_t modulusLength = kReadBuffer;
    std::uint32_t exponentLength = kReadBuffer;
    int state = -1;
    ScStatus rv = ask(modulusLength, exponentLength, state);
    if (rv == SC_E_INSUFFICIENT_BUFFER) {
        if (modulusLength > kMaxComponent || exponentLength > kMaxComponent) {
            m_lastStatus = SC_E_INVALID_DATA_LENGTH;
            return m_lastStatus;
        }
        // Only a buffer that is too small grows: needs of 2000 and 3 octets make the modulus
        // buffer 2000 and leave the exponent buffer at 1024.
        if ((modulusLength > kReadBuffer && modulusBuffer.Resize(modulusLength, false) == nullptr) ||
            (exponentLength > kReadBuffer && exponentBuffer.Resize(exponentLength, false) == nullptr)) {
            m_lastStatus = SC_E_NO_MEMORY;
            return m_lastStatus;
        }
        modulusLength = static_cast<std::uint32_t>(modulusBuffer.Length());
        exponentLength = static_cast<std::uint32_t>(exponentBuffer.Length());
        rv = ask(modulusLength, exponentLength, state);
        PKCS15_ASSERT(rv != SC_E_INSUFFICIENT_BUFFER, "rv != (long)SC_E_INSUFFICIENT_BUFFER", kUnit);
    }
    if (rv == SC_OK && (modulusLength == 0 || exponentLength == 0))
        rv = SC_E_KEY_CONTAINS_NO_DATA;
    // Checked before the buffers are read below. It also keeps both lengths within kMaxComponent,
    // so the casts to int cannot overflow.
    if (rv == SC_OK && (modulusLength > modulusBuffer.Length() || exponentLength > exponentBuffer.Length()))
        rv = SC_E_INVALID_DATA_LENGTH;
    if (rv == SC_OK) {
        m_local = state == 1 ? 1 : 0;
        if (!modulus.setUnsigned(modulusBuffer.Data(), static_cast<int>(modulusLength)) ||
            !exponent.setUnsigned(exponentBuffer.Data(), static_cast<int>(exponentLength)))
            rv = SC_E_NO_MEMORY;
    }
    m_lastStatus = rv;
    return rv;
}

// The values are cut to their significant octets and then go into a card key file or an ordinary
// file, as m_valueForm says. Card, access flags and security attributes must be set beforehand.
ScStatus SCPkcs15RsaKeyObject::WritePublicKey(const std::uint8_t *modulus, std::uint32_t modulusLength,
                                              const std::uint8_t *exponent, std::uint32_t exponentLength)
{
    if (m_pCard == nullptr || m_accessFlags == SC_PKCS15_ACCESS_NOT_SET || !m_secAttrsSet)
        return SC_E_BAD_USAGE;
    // A partly empty set of arguments does not count as own: a null modulus beside a given
    // exponent ends below in SC_E_INSUFFICIENT_DATA.
    const bool own = modulus == nullptr && modulusLength == 0 && exponent == nullptr && exponentLength == 0;
    // These copies live until the return, so the pointers taken from them do not depend on the
    // object's integers while the card is at work.
    std::vector<std::uint8_t> ownModulus;
    std::vector<std::uint8_t> ownExponent;
    if (own) {
        try {
            ASNinteger &n = Modulus();
            ASNinteger &e = PublicExponent();
            if (n.data != nullptr)
                ownModulus.assign(n.data, n.data + n.length);
            if (e.data != nullptr)
                ownExponent.assign(e.data, e.data + e.length);
        } catch (const std::bad_alloc &) {
            return SC_E_NO_MEMORY;
        }
        modulus = ownModulus.data();
        modulusLength = static_cast<std::uint32_t>(ownModulus.size());
        exponent = ownExponent.data();
        exponentLength = static_cast<std::uint32_t>(ownExponent.size());
    }
    if (modulus != nullptr)
        skipZeros(modulus, modulusLength);
    if (exponent != nullptr)
        skipZeros(exponent, exponentLength);
    if (modulus == nullptr || exponent == nullptr || BitLength(modulus, modulusLength) == 0 ||
        BitLength(exponent, exponentLength) == 0)
        return SC_E_INSUFFICIENT_DATA;
    const std::uint16_t *found = nullptr;
    std::uint16_t count = 0;
    ScStatus rv = AbsolutePathStatus(found, count);
    if (rv != SC_OK)
        return rv;
    std::vector<std::uint16_t> ids;
    try {
        ids.assign(found, found + count);
    } catch (const std::bad_alloc &) {
        return SC_E_NO_MEMORY;
    }
    // The last id names the key file and those before it the directory, so a path of one id leaves
    // no directory to select.
    if (count < 2)
        return SC_E_BAD_USAGE;
    if (m_valueForm == SC_PKCS15_VALUE_UNKNOWN)
        m_valueForm = (CardInfo().algorithms & SC_PKCS15_CAP_PUBLIC_KEY_FILES) != 0 ? SC_PKCS15_VALUE_CARD_KEY
                                                                                    : SC_PKCS15_VALUE_OBJECT;
    // WriteFile is handed no bytes, so the caller's values must be in the object before it runs.
    // In the card key branch they are stored only after the card took them, and a failed write
    // keeps the earlier values.
    if (m_valueForm != SC_PKCS15_VALUE_CARD_KEY) {
        if (!own && !StoreValues(modulus, modulusLength, exponent, exponentLength))
            return SC_E_NO_MEMORY;
        return WriteFile(nullptr, 0, nullptr);
    }
    rv = WriteCardKey(modulus, modulusLength, exponent, exponentLength, ids.data(), count);
    if (rv != SC_OK)
        return rv;
    if (!own && !StoreValues(modulus, modulusLength, exponent, exponentLength))
        return SC_E_NO_MEMORY;
    m_state &= ~SC_PKCS15_STATE_MODIFIED;
    m_local = 0;
    return SC_OK;
}

// Tries to import into an existing key file first and creates the file only when that fails for a
// reason other than denied access. A second pass runs only after a denial in the first one and a
// successful PIN re-verification.
ScStatus SCPkcs15RsaKeyObject::WriteCardKey(const std::uint8_t *modulus, std::uint32_t modulusLength,
                                            const std::uint8_t *exponent, std::uint32_t exponentLength,
                                            const std::uint16_t *ids, std::uint16_t count)
{
    const std::uint32_t modulusBits = BitLength(modulus, modulusLength);
    const std::uint32_t exponentBits = BitLength(exponent, exponentLength);
    // For the path 3F00 5015 4B01 the file id is 4B01, and the loop selects the two ids before it.
    const std::uint16_t fileId = ids[count - 1];
    const auto flags = static_cast<std::uint32_t>(m_accessFlags);
    SCCardTransaction transaction(*m_pCard, true);
    SCPath current;
    bool created = false;
    ScStatus rv = SC_OK;
    for (int pass = 0; pass < 2; ++pass) {
        rv = SelectPath(ids, static_cast<std::uint16_t>(count - 1), &current, nullptr);
        if (rv == SC_OK) {
            ReplaceHeader(m_pFileHeader, nullptr);
            rv = m_pCard->ImportPublicKey(modulus, modulusBits, exponent, exponentBits, fileId, flags, &m_secAttrs);
            // An unsupported exponent ends the loop at once, because a newly created file would
            // meet the same exponent.
            if (rv == SC_OK || rv == SC_E_UNSUPPORTED_EXPONENT)
                break;
            // The created flag keeps the second pass from making the file again when the first
            // pass created it and only the import was denied.
            if (rv != SC_E_ACCESS_DENIED && !created) {
                SCFileHeader *header = nullptr;
                rv = m_pCard->CreateKeyFile(SC_FILE_TYPE_RSA_PUBLIC, modulusBits, fileId, flags, &m_secAttrs, m_keyRef,
                                            &header);
                if (rv == SC_E_INVALID_FILE_TYPE) {
                    // The second creation attempt writes to the same pointer, so a header left by
                    // the first has to be released before it.
                    ReleaseHeader(header);
                    header = nullptr;
                    rv = m_pCard->CreateKeyFile(SC_FILE_TYPE_SETCOS43_KEY, modulusBits, fileId, flags, &m_secAttrs,
                                                m_keyRef, &header);
                }
                ReplaceHeader(m_pFileHeader, header);
                if (rv == SC_OK) {
                    created = true;
                    rv = m_pCard->ImportPublicKey(modulus, modulusBits, exponent, exponentBits, 0xFFFF, flags,
                                                  nullptr);
                }
            }
        }
        if (rv != SC_E_ACCESS_DENIED || pass != 0)
            break;
        const ScStatus relogin = m_pPkcs15App != nullptr ? m_pPkcs15App->ReverifyPin(m_pAuthObject, &current)
                                                         : SC_E_ACCESS_DENIED;
        if (relogin != SC_OK) {
            rv = relogin;
            break;
        }
    }
    // Removes only a file that this call created; one that was there before stays. The result of
    // the deletion is ignored so that the caller gets the status of the failed write.
    if (created && rv != SC_OK) {
        ReplaceHeader(m_pFileHeader, nullptr);
        if (SelectPath(ids, static_cast<std::uint16_t>(count - 1), nullptr, nullptr) == SC_OK)
            m_pCard->DeleteChildFile(fileId);
    }
    return rv;
}
