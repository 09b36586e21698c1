// The key object base: reset, the load of a key file with one re-login
// and the deletion of a key on the card.
#include "libpkcs15/scpkcs15keyobject.h"

#include <new>
#include <vector>

#include "libasn/asnbase.h"
#include "libpkcs15/scpkcs15appinterface.h"
#include "libsmartcard/sc_card_ias.h"
#include "libsmartcard/sc_filehdr.h"
#include "libutils/src/memfile.h"

std::uint32_t BitLength(const std::uint8_t *bytes, std::uint32_t count)
{
    std::uint32_t i = 0;
    while (i < count && bytes[i] == 0)
        ++i;
    if (i == count)
        return 0;
    std::uint32_t bits = (count - i) * 8;
    for (std::uint8_t top = bytes[i]; (top & 0x80) == 0; top = static_cast<std::uint8_t>(top << 1))
        --bits;
    return bits;
}

SCPkcs15KeyObject::SCPkcs15KeyObject(SCCard *card, std::int32_t keyKind)
    : SCPkcs15PathObjectInfo(card), m_keyKind(keyKind)
{
}

void SCPkcs15KeyObject::Reset(bool full)
{
    m_valueForm = SC_PKCS15_VALUE_UNKNOWN;
    m_local = 0;
    m_keyRef = SC_PKCS15_NO_KEY_REFERENCE;
    SCPkcs15PathObjectInfo::Reset(full);
}

ScStatus SCPkcs15KeyObject::DecodeForm(ASNobject &object, GenericFile &in, std::int32_t length)
{
    const int rv = object.read(in, length);
    if (rv > 0)
        return rv;
    return rv == EASN_MEM ? SC_E_NO_MEMORY : SC_E_INVALID_DATA_FORMAT;
}

int SCPkcs15KeyObject::CardFamily()
{
    return m_pCard != nullptr ? static_cast<int>(m_pCard->GetCardType(nullptr)) : -1;
}

SCCardInfo SCPkcs15KeyObject::CardInfo()
{
    SCCardInfo info{};
    if (m_pCard != nullptr && m_pCard->GetCardInfo(&info) != SC_OK)
        info = SCCardInfo{};
    return info;
}

ScStatus SCPkcs15KeyObject::DecodeSelected(std::uint16_t type)
{
    ClearContents();
    MemFile file;
    ScStatus rv = ReadData(file);
    if (rv < 0)
        return rv;
    file.Seek(0);
    rv = Decode(file, rv);
    if (rv < 0)
        return type == SC_FILE_TYPE_TRANSPARENT ? rv : SC_E_INVALID_FILE_TYPE;
    if (rv == 0 && type != SC_FILE_TYPE_TRANSPARENT)
        return SC_E_INVALID_FILE_TYPE;
    m_local = 0;
    return SC_OK;
}

ScStatus SCPkcs15KeyObject::LoadKeyFile(bool force)
{
    m_state &= ~SC_PKCS15_STATE_LOADED;
    if (m_pCard == nullptr) {
        m_lastStatus = SC_E_BAD_USAGE;
        return m_lastStatus;
    }
    const std::uint16_t *found = nullptr;
    std::uint16_t count = 0;
    ScStatus rv = AbsolutePathStatus(found, count);
    std::vector<std::uint16_t> ids;
    if (rv == SC_OK) {
        try {
            ids.assign(found, found + count);
        } catch (const std::bad_alloc &) {
            rv = SC_E_NO_MEMORY;
        }
    }
    if (rv != SC_OK) {
        m_lastStatus = rv;
        return rv;
    }
    if (!force && StatusKnownMissing())
        return SC_E_FILE_NOT_FOUND;
    m_state |= SC_PKCS15_STATE_STATUS_KNOWN;
    m_local = 0;
    m_valueForm = SC_PKCS15_VALUE_UNKNOWN;
    SCCardTransaction transaction(*m_pCard, true);
    SCPath current;
    for (int pass = 0;; ++pass) {
        SCFileHeader *header = nullptr;
        rv = SelectFile(ids.data(), count, &current, m_pFileHeader == nullptr ? &header : nullptr);
        if (header != nullptr)
            ReplaceHeader(m_pFileHeader, header);
        if (rv == SC_OK)
            rv = LoadSelected(m_pFileHeader != nullptr ? m_pFileHeader->GetFileType() : SC_FILE_TYPE_UNKNOWN);
        if (rv != SC_E_ACCESS_DENIED || pass != 0)
            break;
        const ScStatus relogin = m_pPkcs15App != nullptr ? m_pPkcs15App->ReverifyPin(m_pAuthObject, &current)
                                                         : SC_E_ACCESS_DENIED;
        if (relogin != SC_OK) {
            rv = relogin;
            break;
        }
    }
    if (rv == SC_OK)
        m_state = (m_state & ~SC_PKCS15_STATE_MODIFIED) | SC_PKCS15_STATE_LOADED;
    m_lastStatus = rv;
    return rv;
}

ScStatus SCPkcs15KeyObject::DeleteKeyByReference(int kind)
{
    if (auto *ias = dynamic_cast<SCCard_IAS *>(m_pCard))
        return ias->DeleteKeyObjects(m_keyRef, kind);
    return m_pCard->DeleteKeyObjects(m_keyRef);
}

ScStatus SCPkcs15KeyObject::DeleteKey(bool addressedAsFile, int referenceKind, bool fileFirst)
{
    if (m_pCard == nullptr)
        return SC_E_BAD_USAGE;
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
    if (count < (addressedAsFile ? 1 : 2))
        return SC_E_BAD_USAGE;
    const bool byReference = m_keyRef != SC_PKCS15_NO_KEY_REFERENCE;
    // A key addressed as a file without a reference has nothing to delete by.
    if (fileFirst && addressedAsFile && !byReference)
        return SC_E_BAD_USAGE;
    const std::uint16_t selectionCount = addressedAsFile ? count : static_cast<std::uint16_t>(count - 1);
    const std::uint16_t fileId = addressedAsFile ? 0xFFFF : ids[count - 1];
    const bool deleteFile = !byReference || (fileFirst && !addressedAsFile);
    const bool classic = fileFirst && CardFamily() == static_cast<int>(SC_CARD_TYPE_CLASSIC) && selectionCount > 1;
    SCCardTransaction transaction(*m_pCard, true);
    SCPath current;
    for (int pass = 0;; ++pass) {
        rv = SelectPath(ids.data(), selectionCount, &current, nullptr);
        if (rv == SC_OK && deleteFile) {
            rv = m_pCard->DeleteChildFile(fileId);
        } else if (rv == SC_OK) {
            rv = DeleteKeyByReference(referenceKind);
            if (classic) {
                // The key's directory goes with it; other objects may still live there.
                rv = SelectPath(ids.data(), static_cast<std::uint16_t>(selectionCount - 1), &current, nullptr);
                if (rv == SC_OK)
                    rv = m_pCard->DeleteFile(ids[selectionCount - 1]);
                if (rv == SC_E_DIR_NOT_EMPTY)
                    rv = SC_OK;
            }
        }
        if (rv != SC_E_ACCESS_DENIED)
            break;
        if (pass != 0)
            return rv;
        if (m_pPkcs15App == nullptr || m_pPkcs15App->ReverifyPin(m_pAuthObject, &current) != SC_OK)
            return 1;
    }
    if (rv == SC_OK) {
        ReplaceHeader(m_pFileHeader, nullptr);
        m_state = (m_state & ~SC_PKCS15_STATE_LOADED) | SC_PKCS15_STATE_STATUS_KNOWN;
        m_lastStatus = SC_E_FILE_NOT_FOUND;
    }
    return rv;
}
