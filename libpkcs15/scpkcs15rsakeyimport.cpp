// RSA private key import into a card key file: the key (and on cards that
// address keys as files its directory) created where missing, the value
// filled to match the card, the key at the object's place removed when a
// step fails.
#include <vector>

#include "libpkcs15/scpkcs15appinterface.h"
#include "libpkcs15/scpkcs15rsakeyobject.h"
#include "libpkcs15/scpkcs15status.h"
#include "libsmartcard/sc_filehdr.h"

namespace {

constexpr std::uint32_t kCapPrivateAsFile = 0x8000000;
constexpr int kDirectoryWithoutObjects = static_cast<int>(0x80000025u);
// The key given as modulus and private exponent only.
constexpr std::uint32_t kOptionPlainForm = 0x100;
// The kind of the deletion by reference after a failed import.
constexpr int kAnyKey = 100;

struct Component {
    const std::uint8_t *bytes;
    std::uint32_t length;
    std::uint32_t bits;
};

Component component(const std::uint8_t *bytes, std::uint32_t length)
{
    return {length != 0 ? bytes : nullptr, length, BitLength(bytes, length)};
}

}  // namespace

ScStatus SCPkcs15PrivateRsaKeyObject::ImportKey(std::uint32_t options, const std::uint8_t *modulus,
                                                std::uint32_t modulusLength, const std::uint8_t *privateExponent,
                                                std::uint32_t privateExponentLength,
                                                const std::uint8_t *publicExponent,
                                                std::uint32_t publicExponentLength, const std::uint8_t *prime1,
                                                std::uint32_t prime1Length, const std::uint8_t *prime2,
                                                std::uint32_t prime2Length, const std::uint8_t *exponent1,
                                                std::uint32_t exponent1Length, const std::uint8_t *exponent2,
                                                std::uint32_t exponent2Length, const std::uint8_t *coefficient,
                                                std::uint32_t coefficientLength)
{
    if (m_pCard == nullptr || m_accessFlags == SC_PKCS15_ACCESS_NOT_SET || GetCreationTemplate() == nullptr)
        return SC_E_BAD_USAGE;
    const Component n = component(modulus, modulusLength);
    const Component d = component(privateExponent, privateExponentLength);
    const Component e = component(publicExponent, publicExponentLength);
    const Component p = component(prime1, prime1Length);
    const Component q = component(prime2, prime2Length);
    const Component dp = component(exponent1, exponent1Length);
    const Component dq = component(exponent2, exponent2Length);
    const Component qi = component(coefficient, coefficientLength);
    if (n.bits == 0 || e.bits == 0)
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
    if (count < 2)
        return SC_E_BAD_USAGE;

    ClearContents();
    SCCardTransaction transaction(*m_pCard, true);
    if (q.bits == 0 && p.bits == 0 && dp.bits == 0 && dq.bits == 0 && qi.bits == 0 && d.bits != 0)
        options |= kOptionPlainForm;
    const std::uint8_t reference = m_keyRef;
    const bool asFile = (CardInfo().algorithms & kCapPrivateAsFile) != 0;
    const int family = CardFamily();
    const std::uint16_t fileId = asFile ? 0 : ids[count - 1];
    const std::uint16_t selectCount = asFile ? count : static_cast<std::uint16_t>(count - 1);
    const auto flags = static_cast<std::uint32_t>(m_accessFlags);
    (void)options;  // the driver's import takes no option word of its own

    const auto import = [&](bool shortForm) {
        SCRsaPrivateKey key;
        key.modulus = n.bytes, key.modulusBits = n.bits;
        key.privateExponent = d.bytes, key.privateExponentBits = d.bits;
        key.publicExponent = e.bytes, key.publicExponentBits = e.bits;
        if (!shortForm) {
            key.p = p.bytes, key.pBits = p.bits;
            key.q = q.bytes, key.qBits = q.bits;
            key.dP = dp.bytes, key.dPBits = dp.bits;
            key.dQ = dq.bytes, key.dQBits = dq.bits;
            key.qInv = qi.bytes, key.qInvBits = qi.bits;
        }
        return m_pCard->ImportPrivateKey(key, fileId,
                                         reference == SC_PKCS15_NO_KEY_REFERENCE ? -1 : static_cast<int>(reference),
                                         flags, &m_secAttrs, -1, -1);
    };
    const auto ends = [](ScStatus r) {
        return r == SC_E_UNSUPPORTED_EXPONENT || r == SC_E_INVALID_EXPONENT || r == SC_E_INVALID_DATA_VALUE;
    };
    const auto removeKey = [&]() {
        if (reference == 0)
            m_pCard->DeleteChildFile(fileId);
        else
            DeleteKeyByReference(kAnyKey);
    };

    SCPath current;
    bool created = false;
    bool directoryCreated = false;
    bool done = false;
    for (int pass = 0; pass < 2 && !done; ++pass) {
        rv = SelectPath(ids.data(), selectCount, &current, nullptr);
        if (asFile && rv == SC_E_FILE_NOT_FOUND) {
            rv = SelectPath(ids.data(), static_cast<std::uint16_t>(selectCount - 1), &current, nullptr);
            if (rv == SC_OK) {
                rv = m_pCard->CreateDirectory(0, ids[selectCount - 1], nullptr, 0, 0, kDirectoryWithoutObjects,
                                              &m_secAttrs, nullptr);
                directoryCreated = directoryCreated || rv == SC_OK;
                if (rv == SC_OK && !current.Append(&ids[selectCount - 1], 1))
                    rv = SC_E_NO_MEMORY;
                if (rv != SC_OK && rv != SC_E_ACCESS_DENIED)
                    rv = SC_E_FILE_NOT_FOUND;  // the key file is created below
            } else if (rv != SC_E_ACCESS_DENIED) {
                return rv;
            }
        } else if (rv != SC_OK && rv != SC_E_ACCESS_DENIED) {
            return rv;
        }
        if (rv == SC_OK && !created) {
            ReplaceHeader(m_pFileHeader, nullptr);
            if (family == static_cast<int>(SC_CARD_TYPE_CLASSIC) && d.bits != 0) {
                rv = import(true);
                if (rv == SC_OK) {
                    done = true;
                    break;
                }
            }
            if (rv != SC_E_ACCESS_DENIED) {
                rv = import(false);
                if (family == static_cast<int>(SC_CARD_TYPE_IAS_ECC) &&
                    (rv == SC_E_ALREADY_INITIALIZED || rv == scStatusFromSw(0x6A89)) &&
                    DeleteKeyByReference(SC_FILE_TYPE_SETCOS43_KEY) == SC_OK)
                    rv = import(false);
            }
            if (ends(rv))
                break;
            if (rv == SC_OK) {
                done = true;
                break;
            }
        }
        if (rv != SC_E_ACCESS_DENIED && !created) {
            const auto create = [&](int type) {
                SCFileHeader *header = nullptr;
                const ScStatus r = m_pCard->CreateKeyFile(type, n.bits, fileId, flags, &m_secAttrs, reference, &header);
                ReplaceHeader(m_pFileHeader, header);
                return r;
            };
            rv = create(SC_FILE_TYPE_RSA_PRIVATE);
            if (rv == SC_E_INVALID_FILE_TYPE)
                rv = create(SC_FILE_TYPE_RSA_OTHER);
            if (rv == SC_E_INVALID_FILE_TYPE)
                rv = create(SC_FILE_TYPE_SETCOS43_KEY);
            if (rv == SC_OK) {
                created = true;
                rv = import(false);
                if (rv == SC_OK) {
                    done = true;
                    break;
                }
                if (rv == SC_E_ACCESS_DENIED) {
                    removeKey();
                    created = false;
                }
            }
            if (rv != SC_E_ACCESS_DENIED)
                break;
        }
        if (rv != SC_E_ACCESS_DENIED || pass != 0)
            break;
        const ScStatus relogin =
            m_pPkcs15App != nullptr ? m_pPkcs15App->ReverifyPin(m_pAuthObject, &current) : SC_E_ACCESS_DENIED;
        if (relogin != SC_OK) {
            rv = relogin;
            break;
        }
    }
    if (!done) {
        removeKey();
        // A directory made for the key goes with it.
        if (directoryCreated && SelectPath(ids.data(), static_cast<std::uint16_t>(selectCount - 1), nullptr,
                                           nullptr) == SC_OK)
            m_pCard->DeleteFile(ids[selectCount - 1]);
        return rv;
    }

    m_state &= ~(SC_PKCS15_STATE_LOADED | SC_PKCS15_STATE_STATUS_KNOWN);
    if (family != static_cast<int>(SC_CARD_TYPE_CLASSIC)) {
        rv = Load(true);
        if (rv == SC_OK) {
            m_state &= ~SC_PKCS15_STATE_MODIFIED;
            m_local = 0;
            return SC_OK;
        }
        if (rv != SC_E_INVALID_FILE_TYPE && rv != SC_E_UNSUPPORTED_FEATURE) {
            removeKey();
            return rv;
        }
    }
    ClearContents();
    const auto store = [](ASNinteger &member, bool &present, const Component &c) {
        if (c.bits == 0)
            return true;
        present = true;
        return member.setUnsigned(c.bytes, static_cast<int>(c.length)) == 1;
    };
    const bool stored = store(m_value.modulus, m_value.wasModulus, n) &&
                        store(m_value.publicExponent, m_value.wasPublicExponent, e) &&
                        store(m_value.privateExponent, m_value.wasPrivateExponent, d) &&
                        store(m_value.prime1, m_value.wasPrime1, p) && store(m_value.prime2, m_value.wasPrime2, q) &&
                        store(m_value.exponent1, m_value.wasExponent1, dp) &&
                        store(m_value.exponent2, m_value.wasExponent2, dq) &&
                        store(m_value.coefficient, m_value.wasCoefficient, qi);
    if (!stored) {
        ClearContents();
        removeKey();
        return SC_E_NO_MEMORY;
    }
    m_state = (m_state & ~SC_PKCS15_STATE_MODIFIED) | SC_PKCS15_STATE_LOADED;
    m_local = 0;
    return SC_OK;
}
