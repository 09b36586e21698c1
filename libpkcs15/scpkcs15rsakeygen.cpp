// RSA key pair generation on the card: the key files created (the key's
// directory too on cards that address keys as files), the pair generated,
// its public values read back where the card does not hand them out, both
// key objects filled, the public key written where it is not a card key
// beside the private one; what was created is removed when a step fails.
#include <algorithm>
#include <vector>

#include "libpkcs15/pkcs15assert.h"
#include "libpkcs15/scpkcs15appinterface.h"
#include "libpkcs15/scpkcs15rsakeyobject.h"
#include "libpkcs15/scpkcs15status.h"
#include "libsmartcard/sc_bytebuffer.h"
#include "libsmartcard/sc_filehdr.h"

namespace {

constexpr char kUnit[] = "scpkcs15rsakeygen.cpp";
constexpr std::uint32_t kCapGeneration = 0x1;
constexpr std::uint32_t kCapNeedPublic = 0x2;
constexpr std::uint32_t kCapPublicCardKeys = 0x20 | 0x80;
constexpr std::uint32_t kCapReadFromPrivate = 0x8000;
constexpr std::uint32_t kCapPublicAsFile = 0x4000000;
constexpr std::uint32_t kCapPrivateAsFile = 0x8000000;
constexpr int kDirectoryWithoutObjects = static_cast<int>(0x80000025u);
constexpr std::uint16_t kFirstPublicKeyFile = 0x7000;
const std::uint8_t kDefaultExponent[] = {0x01, 0x00, 0x01};

bool copyIds(const std::uint16_t *ids, std::uint16_t count, std::vector<std::uint16_t> &out)
{
    try {
        out.assign(ids, ids + count);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

// A buffer with at least one non-zero byte stored as an unsigned integer; 1 stored, 0 empty, -1 no memory.
int storeIfGiven(const SCByteBuffer &buffer, ASNinteger &target)
{
    const std::uint8_t *bytes = buffer.Data();
    const std::uint32_t size = buffer.Size();
    bool nonZero = false;
    for (std::uint32_t i = 0; i < size && !nonZero; ++i)
        nonZero = bytes[i] != 0;
    if (!nonZero)
        return 0;
    return target.setUnsigned(bytes, static_cast<int>(size)) ? 1 : -1;
}

}  // namespace

ScStatus SCPkcs15RsaKeyObject::FillGenerated(SCPkcs15RsaKeyObject &key, ASNinteger &modulus, ASNinteger &exponent)
{
    key.ClearContents();
    if (!key.StoreValues(modulus.valueData(), static_cast<std::uint32_t>(modulus.length), exponent.valueData(),
                         static_cast<std::uint32_t>(exponent.length)))
        return SC_E_NO_MEMORY;
    key.m_local = 1;
    return SC_OK;
}

ScStatus SCPkcs15RsaKeyObject::GenerateKeyPair(SCPkcs15PrivateRsaKeyObject *pPrivatePart,
                                               SCPkcs15PublicRsaKeyObject *pPublicPart, std::uint32_t modulusBits,
                                               const std::uint8_t *exponent, std::uint32_t exponentLength,
                                               std::uint32_t options)
{
    PKCS15_ASSERT(pPrivatePart != nullptr, "pPrivatePart", kUnit);
    PKCS15_ASSERT(pPrivatePart->m_pCard != nullptr, "pPrivatePart->m_pCard", kUnit);
    PKCS15_ASSERT(pPrivatePart->m_pPkcs15App != nullptr, "pPrivatePart->m_pPkcs15App", kUnit);
    PKCS15_ASSERT(pPublicPart == nullptr || pPublicPart->m_pCard == pPrivatePart->m_pCard,
                  "!pPublicPart || (pPublicPart->m_pCard == pPrivatePart->m_pCard)", kUnit);
    PKCS15_ASSERT(pPublicPart == nullptr || pPublicPart->m_pPkcs15App == pPrivatePart->m_pPkcs15App,
                  "!pPublicPart || (pPublicPart->m_pPkcs15App == pPrivatePart->m_pPkcs15App)", kUnit);
    SCPkcs15PrivateRsaKeyObject &k = *pPrivatePart;
    SCCard &card = *k.m_pCard;
    const SCCardInfo info = k.CardInfo();
    const std::uint32_t caps = info.algorithms;
    if ((caps & kCapGeneration) == 0)
        return SC_E_UNSUPPORTED_FEATURE;
    PKCS15_ASSERT(pPublicPart != nullptr || (caps & kCapNeedPublic) == 0,
                  "pPublicPart || !(ci.rsaCaps & SC_RSA_CAP_NEED_PUB)", kUnit);
    if (k.GetCreationTemplate() == nullptr || k.m_accessFlags == SC_PKCS15_ACCESS_NOT_SET)
        return SC_E_BAD_USAGE;
    if (pPublicPart != nullptr &&
        (pPublicPart->GetCreationTemplate() == nullptr || pPublicPart->m_accessFlags == SC_PKCS15_ACCESS_NOT_SET))
        return SC_E_BAD_USAGE;
    std::uint32_t exponentBits = exponentLength * 8;
    if (exponent == nullptr || exponentLength == 0) {
        exponent = kDefaultExponent;
        exponentLength = sizeof kDefaultExponent;
        exponentBits = 17;
    }
    if (k.CardFamily() == static_cast<int>(SC_CARD_TYPE_IAS_ECC))
        return GenerateOnIas(k, pPublicPart, modulusBits, exponent, exponentLength, exponentBits, options);

    // Where the private key is selected and created.
    const std::uint16_t *found = nullptr;
    std::uint16_t count = 0;
    ScStatus rv = k.AbsolutePathStatus(found, count);
    if (rv != SC_OK)
        return rv;
    std::vector<std::uint16_t> kPath;
    if (!copyIds(found, count, kPath))
        return SC_E_NO_MEMORY;
    if (count < 2)
        return SC_E_BAD_USAGE;
    const bool privateAsFile = (caps & kCapPrivateAsFile) != 0;
    const std::uint16_t kSelectCount = privateAsFile ? count : static_cast<std::uint16_t>(count - 1);
    const std::uint16_t kFileId = privateAsFile ? 0 : kPath[count - 1];
    const std::uint8_t kRef = k.m_keyRef;

    SCPkcs15PublicRsaKeyObject *p = pPublicPart;
    std::vector<std::uint16_t> pPath;
    std::uint16_t pSelectCount = 0;
    std::uint16_t pFileId = 0;
    bool separate = false;
    if (p != nullptr) {
        rv = p->AbsolutePathStatus(found, count);
        if (rv != SC_OK)
            return rv;
        if (!copyIds(found, count, pPath))
            return SC_E_NO_MEMORY;
        if (count < 2)
            return SC_E_BAD_USAGE;
        const bool publicAsFile = (caps & kCapPublicAsFile) != 0;
        pSelectCount = publicAsFile ? count : static_cast<std::uint16_t>(count - 1);
        pFileId = publicAsFile ? 0 : pPath[count - 1];
        separate = pSelectCount != kSelectCount ||
                   !std::equal(pPath.begin(), pPath.begin() + pSelectCount, kPath.begin());
    }

    SCCardTransaction transaction(card, true);
    SCPath current;
    ASNinteger modulus;
    ASNinteger publicExponent;
    bool privateCreated = false;
    bool publicCreated = false;
    bool publicSeparate = false;
    bool publicAsPlainFile = false;
    bool generated = false;
    const auto flags = static_cast<std::uint32_t>(k.m_accessFlags);
    (void)options;  // the key-use restrictions have no place in the driver's file creation
    for (int pass = 0; pass < 2; ++pass) {
        // a. The private key's location.
        if (privateAsFile) {
            rv = k.SelectPath(kPath.data(), kSelectCount, &current, nullptr);
            if (rv == SC_E_FILE_NOT_FOUND) {
                rv = k.SelectPath(kPath.data(), static_cast<std::uint16_t>(kSelectCount - 1), &current, nullptr);
                if (rv == SC_OK)
                    rv = card.CreateDirectory(0, kPath[kSelectCount - 1], nullptr, 0, 0, kDirectoryWithoutObjects,
                                              &k.m_secAttrs, nullptr);
                if (rv == SC_OK && !current.Append(&kPath[kSelectCount - 1], 1))
                    rv = SC_E_NO_MEMORY;
            }
        } else {
            rv = k.SelectPath(kPath.data(), kSelectCount, &current, nullptr);
        }
        // b. The private key file.
        if (rv == SC_OK && !privateCreated) {
            k.ReplaceHeader(k.m_pFileHeader, nullptr);
            const auto create = [&](int type) {
                SCFileHeader *header = nullptr;
                const ScStatus created =
                    card.CreateKeyFile(type, modulusBits, kFileId, flags, &k.m_secAttrs, kRef, &header);
                k.ReplaceHeader(k.m_pFileHeader, header);
                return created;
            };
            rv = create(SC_FILE_TYPE_RSA_PRIVATE);
            if (rv == SC_E_ACCESS_DENIED && k.CardFamily() == static_cast<int>(SC_CARD_TYPE_CLASSIC)) {
                // A key of that reference left over: deleted, then created again.
                const ScStatus deleted = card.DeleteKeyObjects(kRef);
                rv = deleted == SC_OK ? create(SC_FILE_TYPE_RSA_PRIVATE) : SC_E_ACCESS_DENIED;
            }
            if (rv == SC_E_INVALID_FILE_TYPE)
                rv = create(SC_FILE_TYPE_RSA_OTHER);
            if (rv == SC_E_INVALID_FILE_TYPE)
                rv = create(SC_FILE_TYPE_SETCOS43_KEY);
            privateCreated = rv == SC_OK;
        }
        // c. The public key file.
        if (rv == SC_OK && p != nullptr && !publicCreated && !publicAsPlainFile) {
            if (separate && pFileId == 0) {
                const ScStatus free = card.FindFreeFileId(kPath.data(), kSelectCount, kFirstPublicKeyFile);
                rv = free < 0 ? free : SC_OK;
                if (free >= 0)
                    pFileId = static_cast<std::uint16_t>(free);
            }
            const auto create = [&](int type) {
                SCFileHeader *header = nullptr;
                const ScStatus created = card.CreateKeyFile(type, modulusBits, pFileId, flags, &p->m_secAttrs,
                                                            p->m_keyRef, &header);
                p->ReplaceHeader(p->m_pFileHeader, header);
                return created;
            };
            int type = SC_FILE_TYPE_RSA_PUBLIC;
            if (rv == SC_OK) {
                rv = create(type);
                if (rv == SC_E_INVALID_FILE_TYPE)
                    rv = create(type = SC_FILE_TYPE_SETCOS43_KEY);
                if (rv == SC_E_ALREADY_INITIALIZED && separate && pFileId != 0) {
                    card.DeleteChildFile(pFileId);
                    rv = create(type);
                }
                if (rv == SC_E_INVALID_FILE_TYPE) {
                    // No public key files: the public key goes into a plain file.
                    publicAsPlainFile = true;
                    rv = SC_OK;
                } else if (rv == SC_OK) {
                    publicCreated = true;
                    publicSeparate = separate;
                }
            }
        }
        // d. The generation.
        if (rv == SC_OK && !generated) {
            SCByteBuffer modulusOut;
            SCByteBuffer exponentOut;
            if (modulusOut.ResizeData((modulusBits + 7) / 8, false) == nullptr ||
                exponentOut.ResizeData(exponentLength, false) == nullptr) {
                rv = SC_E_NO_MEMORY;
            } else {
                std::fill_n(modulusOut.ResizeData((modulusBits + 7) / 8, false), (modulusBits + 7) / 8, 0);
                std::fill_n(exponentOut.ResizeData(exponentLength, false), exponentLength, 0);
                rv = card.GenerateKeyPair(modulusBits, kFileId, publicCreated ? pFileId : 0,
                                          kRef == SC_PKCS15_NO_KEY_REFERENCE ? -1 : kRef, exponentBits, exponent,
                                          &modulusOut, &exponentOut);
            }
            if (rv == SC_OK) {
                generated = true;
                const int m = storeIfGiven(modulusOut, modulus);
                const int e = storeIfGiven(exponentOut, publicExponent);
                if (m < 0 || e < 0)
                    rv = SC_E_NO_MEMORY;
                // e. Values the generation did not hand out are read back.
                if (rv == SC_OK && (m == 0 || e == 0)) {
                    rv = SC_E_INVALID_FILE_TYPE;
                    if (caps & kCapReadFromPrivate) {
                        rv = k.SelectFile(kPath.data(), static_cast<std::uint16_t>(kPath.size()), &current, nullptr);
                        if (rv == SC_OK)
                            rv = k.ReadPublicKeyFromCard(modulus, publicExponent);
                    }
                    if (rv == SC_E_INVALID_FILE_TYPE && publicCreated) {
                        rv = card.SelectEf(pFileId, nullptr);
                        if (rv == SC_OK)
                            rv = p->ReadPublicKeyFromCard(modulus, publicExponent);
                    }
                }
            }
        }
        // f. A public key file made only for the generation.
        if (rv == SC_OK && publicSeparate) {
            rv = card.DeleteChildFile(pFileId);
            if (rv == SC_OK)
                publicCreated = publicSeparate = false;
        }
        if (rv != SC_E_ACCESS_DENIED || pass != 0)
            break;
        const ScStatus relogin = k.m_pPkcs15App->ReverifyPin(k.m_pAuthObject, &current);
        if (relogin != SC_OK) {
            rv = relogin;
            break;
        }
        current.Set(nullptr, 0);
    }

    if (rv != SC_OK) {
        if (publicCreated && k.SelectPath(kPath.data(), kSelectCount, nullptr, nullptr) == SC_OK)
            card.DeleteChildFile(pFileId);
        if (privateCreated) {
            if (kFileId != 0 && kRef != SC_PKCS15_NO_KEY_REFERENCE) {
                if (k.SelectPath(kPath.data(), kSelectCount, nullptr, nullptr) == SC_OK)
                    card.DeleteChildFile(kFileId);
            } else if ((kFileId != 0 && kRef == SC_PKCS15_NO_KEY_REFERENCE) ||
                       (kFileId == 0 && kRef != 0)) {
                if (k.SelectPath(kPath.data(), kSelectCount, nullptr, nullptr) == SC_OK)
                    k.DeleteKeyByReference(SC_FILE_TYPE_SETCOS43_KEY);
                if (k.CardFamily() == static_cast<int>(SC_CARD_TYPE_CLASSIC) && card.SelectParent(nullptr) == SC_OK)
                    card.DeleteFile(kPath.back());
            }
        }
        return rv;
    }

    rv = FillGenerated(k, modulus, publicExponent);
    if (rv != SC_OK)
        return rv;
    k.m_valueForm = SC_PKCS15_VALUE_CARD_KEY;
    k.m_state = (k.m_state & ~SC_PKCS15_STATE_MODIFIED) | SC_PKCS15_STATE_LOADED;
    if (p == nullptr)
        return SC_OK;
    rv = FillGenerated(*p, modulus, publicExponent);
    if (rv != SC_OK)
        return rv;
    if (!publicAsPlainFile && !separate) {
        p->m_valueForm = SC_PKCS15_VALUE_CARD_KEY;
        p->m_state = (p->m_state & ~SC_PKCS15_STATE_MODIFIED) | SC_PKCS15_STATE_LOADED;
        return SC_OK;
    }
    p->m_valueForm = publicAsPlainFile || (caps & kCapPublicCardKeys) == 0 ? SC_PKCS15_VALUE_OBJECT
                                                                          : SC_PKCS15_VALUE_CARD_KEY;
    p->m_state |= SC_PKCS15_STATE_LOADED | SC_PKCS15_STATE_MODIFIED;
    rv = p->WritePublicKey(nullptr, 0, nullptr, 0);
    if (rv == SC_E_INVALID_FILE_TYPE && p->m_valueForm == SC_PKCS15_VALUE_CARD_KEY) {
        p->m_valueForm = SC_PKCS15_VALUE_OBJECT;
        rv = p->WritePublicKey(nullptr, 0, nullptr, 0);
    }
    p->m_local = 1;
    if (rv != SC_OK) {
        // No key is left on the card without its public key.
        p->DeleteFile();
        k.DeleteFile();
    }
    return rv;
}

ScStatus SCPkcs15RsaKeyObject::GenerateOnIas(SCPkcs15PrivateRsaKeyObject &k, SCPkcs15PublicRsaKeyObject *p,
                                             std::uint32_t modulusBits, const std::uint8_t *exponent,
                                             std::uint32_t exponentLength, std::uint32_t exponentBits,
                                             std::uint32_t options)
{
    (void)options;
    SCCard &card = *k.m_pCard;
    const std::uint8_t kRef = k.m_keyRef;
    if (kRef < 1 || kRef > 254)
        return SC_E_BAD_USAGE;
    SCPath kPath;
    if (!k.GetAbsolutePath(kPath))
        return SC_E_NO_MEMORY;
    if (!kPath.HasName() && kPath.GetCount() < 2)
        return SC_E_BAD_USAGE;
    if (p != nullptr) {
        SCPath pPath;
        if (!p->GetAbsolutePath(pPath))
            return SC_E_NO_MEMORY;
        if (!kPath.HasName() && pPath.GetCount() < 2)
            return SC_E_BAD_USAGE;
    }
    SCCardTransaction transaction(card, true);
    SCPath current;
    ASNinteger modulus;
    ASNinteger publicExponent;
    bool created = false;
    bool generated = false;
    ScStatus rv = SC_OK;
    const auto flags = static_cast<std::uint32_t>(k.m_accessFlags);
    for (int pass = 0; pass < 2; ++pass) {
        rv = k.SelectLocation(kPath, &current, nullptr);
        if (rv == SC_E_FILE_NOT_FOUND && kPath.GetCount() == 0)
            return SC_E_PKCS15_UNSUPPORTED_PROFILE;
        if (rv == SC_OK && kPath.GetCount() > 1)
            rv = k.SelectPath(kPath.GetIds(), static_cast<std::uint16_t>(kPath.GetCount() - 1), &current, nullptr);
        if (rv == SC_OK && !created) {
            k.ReplaceHeader(k.m_pFileHeader, nullptr);
            const std::uint16_t fileId = kPath.GetCount() > 0 ? kPath.GetIds()[kPath.GetCount() - 1] : 0;
            const auto create = [&]() {
                SCFileHeader *header = nullptr;
                const ScStatus result = card.CreateKeyFile(SC_FILE_TYPE_SETCOS43_KEY, modulusBits, fileId, flags,
                                                           &k.m_secAttrs, kRef, &header);
                k.ReplaceHeader(k.m_pFileHeader, header);
                return result;
            };
            rv = create();
            if (rv == SC_E_ALREADY_INITIALIZED || rv == scStatusFromSw(0x6A89)) {
                if (k.DeleteKeyByReference(SC_FILE_TYPE_SETCOS43_KEY) == SC_OK)
                    rv = create();
            }
            created = rv == SC_OK;
        }
        if (rv == SC_OK && !generated) {
            SCByteBuffer modulusOut;
            SCByteBuffer exponentOut;
            std::uint8_t *m = modulusOut.ResizeData((modulusBits + 7) / 8, false);
            std::uint8_t *e = exponentOut.ResizeData(exponentLength, false);
            if (m == nullptr || e == nullptr) {
                rv = SC_E_NO_MEMORY;
            } else {
                std::fill_n(m, (modulusBits + 7) / 8, 0);
                std::fill_n(e, exponentLength, 0);
                rv = card.GenerateKeyPair(modulusBits, 0, kRef, kRef, exponentBits, exponent, &modulusOut,
                                          &exponentOut);
            }
            if (rv == SC_OK) {
                generated = true;
                const int gotModulus = storeIfGiven(modulusOut, modulus);
                const int gotExponent = storeIfGiven(exponentOut, publicExponent);
                if (gotModulus < 0 || gotExponent < 0)
                    rv = SC_E_NO_MEMORY;
                else if (gotModulus == 0 || gotExponent == 0) {
                    if (kPath.GetCount() > 1)
                        rv = k.SelectPath(kPath.GetIds(), static_cast<std::uint16_t>(kPath.GetCount() - 1),
                                          &current, nullptr);
                    if (rv == SC_OK)
                        rv = k.ReadPublicKeyFromCard(modulus, publicExponent);
                }
            }
        }
        if (rv != SC_E_ACCESS_DENIED || pass != 0)
            break;
        const ScStatus relogin = k.m_pPkcs15App->ReverifyPin(k.m_pAuthObject, &current);
        if (relogin != SC_OK) {
            rv = relogin;
            break;
        }
        current.Set(nullptr, 0);
    }
    if (rv != SC_OK) {
        if (created)
            k.DeleteKeyByReference(SC_FILE_TYPE_SETCOS43_KEY);
        return rv;
    }
    rv = FillGenerated(k, modulus, publicExponent);
    if (rv != SC_OK)
        return rv;
    k.m_valueForm = SC_PKCS15_VALUE_CARD_KEY;
    k.m_state = (k.m_state & ~SC_PKCS15_STATE_MODIFIED) | SC_PKCS15_STATE_LOADED;
    if (p == nullptr)
        return SC_OK;
    rv = FillGenerated(*p, modulus, publicExponent);
    if (rv != SC_OK)
        return rv;
    p->m_valueForm = SC_PKCS15_VALUE_OBJECT;
    p->m_state |= SC_PKCS15_STATE_LOADED | SC_PKCS15_STATE_MODIFIED;
    rv = p->WritePublicKey(nullptr, 0, nullptr, 0);
    if (rv != SC_OK) {
        p->DeleteFile();
        k.DeleteKeyByReference(SC_FILE_TYPE_SETCOS43_KEY);
    }
    return rv;
}
