// Card file operations of the path objects: selection along a path with
// the fewest SELECTs, windowed reads, writes that create missing files,
// deletion and free file ids; one re-login after 6982.
#include "libpkcs15/scpkcs15pathobjectinfo.h"

#include <cstring>
#include <new>
#include <vector>

#include "libpkcs15/pkcs15assert.h"
#include "libpkcs15/scpkcs15appinterface.h"
#include "libsmartcard/sc_filehdr.h"
#include "libutils/src/memfile.h"

namespace {

constexpr const char *kUnit = "scpkcs15pathobjectfile.cpp";
constexpr std::uint16_t kNoFileId = 0xFFFF;
constexpr std::uint32_t kMaxRead = 0xFFFF;

// The lookup mask of the free-id search: every directory file, EF(TokenInfo), EF(ODF).
constexpr std::uint32_t kAllFiles = 0x31FF;

// A copy of the absolute path the object's own paths may change under.
bool copyIds(const std::uint16_t *ids, std::uint16_t count, std::vector<std::uint16_t> &out)
{
    try {
        out.assign(ids, ids + count);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

}  // namespace

ScStatus SCPkcs15PathObjectInfo::SelectPath(const std::uint16_t *ids, std::uint16_t count, SCPath *current,
                                            SCFileHeader **header)
{
    PKCS15_ASSERT(m_pCard != nullptr, "m_pCard", kUnit);
    if (current != nullptr && !scPathIsMasterFile(current->GetIds(), current->GetCount())) {
        if (current->IsEqual(ids, count))
            return SC_OK;
        std::uint16_t tailCount = 0;
        const std::uint16_t *tail =
            scPathRelativeTo(ids, count, current->GetIds(), current->GetCount(), &tailCount);
        if (tail != nullptr && tailCount > 0) {
            const std::uint16_t reached = static_cast<std::uint16_t>(count - tailCount);
            for (std::uint16_t i = 0; i < tailCount; ++i) {
                const bool last = i + 1 == tailCount;
                const ScStatus rv = m_pCard->SelectFileById(tail[i], last ? header : nullptr);
                if (rv != SC_OK)
                    return rv;
                if (!current->Set(ids, static_cast<std::uint16_t>(reached + i + 1)))
                    return SC_E_NO_MEMORY;
            }
            return SC_OK;
        }
    }
    const ScStatus rv = m_pCard->SelectFileByPath(ids, count, header);
    if (rv == SC_OK && current != nullptr && !current->Set(ids, count))
        return SC_E_NO_MEMORY;
    return rv;
}

ScStatus SCPkcs15PathObjectInfo::SelectLocation(SCPath &location, SCPath *current, SCFileHeader **header)
{
    PKCS15_ASSERT(m_pCard != nullptr, "m_pCard", kUnit);
    if (location.HasName()) {
        std::uint16_t aidLength = 0;
        const std::uint8_t *aid = location.GetName(&aidLength);
        const ScStatus rv = m_pCard->SelectApplication(aid, static_cast<std::uint8_t>(aidLength), 0,
                                                       location.GetCount() == 0 ? header : nullptr);
        if (rv != SC_OK)
            return rv;
        if (current != nullptr && (!current->SetName(aid, aidLength) || !current->Set(nullptr, 0)))
            return SC_E_NO_MEMORY;
        if (location.GetCount() == 0)
            return SC_OK;
    }
    return SelectPath(location.GetIds(), location.GetCount(), current, header);
}

ScStatus SCPkcs15PathObjectInfo::SelectFile(const std::uint16_t *ids, std::uint16_t count, SCPath *current,
                                            SCFileHeader **header)
{
    PKCS15_ASSERT(m_pCard != nullptr, "m_pCard", kUnit);
    if (current != nullptr && !scPathIsMasterFile(current->GetIds(), current->GetCount()) && count > 0) {
        std::uint16_t tailCount = 0;
        const std::uint16_t *tail =
            scPathRelativeTo(ids, count, current->GetIds(), current->GetCount(), &tailCount);
        if (tail != nullptr && tailCount > 0) {
            const std::uint16_t reached = static_cast<std::uint16_t>(count - tailCount);
            for (std::uint16_t i = 0; i + 1 < tailCount; ++i) {
                const ScStatus rv = m_pCard->SelectFileById(tail[i], nullptr);
                if (rv != SC_OK)
                    return rv;
                if (!current->Set(ids, static_cast<std::uint16_t>(reached + i + 1)))
                    return SC_E_NO_MEMORY;
            }
            return m_pCard->SelectEf(tail[tailCount - 1], header);
        }
    }
    const ScStatus rv = m_pCard->SelectEfByPath(ids, count, header);
    if (rv == SC_OK && current != nullptr && count > 0 &&
        !current->Set(ids, static_cast<std::uint16_t>(count - 1)))
        return SC_E_NO_MEMORY;
    return rv;
}

ScStatus SCPkcs15PathObjectInfo::ReadData(MemFile &out)
{
    if (m_pCard == nullptr)
        return SC_E_BAD_USAGE;
    const std::uint32_t fileSize = m_pFileHeader != nullptr ? m_pFileHeader->GetFileSize() : kMaxRead;
    std::uint32_t wanted = m_dataLength != 0 ? m_dataLength : fileSize;
    if (wanted > kMaxRead)
        wanted = kMaxRead;
    if (!out.SetSize(static_cast<std::int32_t>(wanted)))
        return SC_E_NO_MEMORY;
    if (wanted == 0)
        return 0;
    std::uint32_t readLength = wanted;
    if (m_dataOffset != 0) {
        const ScStatus rv = m_pCard->ReadBinary(m_dataOffset, out.GetPointer(0), wanted);
        if (rv >= 0) {
            out.SetSize(rv);
            return rv;
        }
        if (rv != SC_E_UNSUPPORTED_FEATURE)
            return rv;
        // The card reads only from the start: the whole file, then the window.
        if (fileSize == 0) {
            out.SetSize(0);
            return 0;
        }
        if (!out.SetSize(static_cast<std::int32_t>(fileSize)))
            return SC_E_NO_MEMORY;
        readLength = fileSize;
    }
    const ScStatus got = m_pCard->ReadWholeFile(out.GetPointer(0), readLength);
    if (got < 0)
        return got;
    if (m_dataOffset == 0 && m_dataLength == 0)
        return got;
    const std::uint64_t end = std::uint64_t{m_dataOffset} + m_dataLength;
    std::int64_t window = 0;
    if (m_dataLength != 0 && static_cast<std::uint64_t>(got) >= end)
        window = m_dataLength;
    else
        window = static_cast<std::int64_t>(got) - static_cast<std::int64_t>(m_dataOffset);
    if (window <= 0) {
        out.SetSize(0);
        return 0;
    }
    if (m_dataOffset != 0)
        std::memmove(out.GetPointer(0), out.GetPointer(static_cast<std::int32_t>(m_dataOffset)),
                     static_cast<std::size_t>(window));
    out.SetSize(static_cast<std::int32_t>(window));
    return static_cast<ScStatus>(window);
}

ScStatus SCPkcs15PathObjectInfo::ReadFile(MemFile &out, bool force)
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
    if (rv == SC_OK && !copyIds(found, count, ids))
        rv = SC_E_NO_MEMORY;
    if (rv != SC_OK) {
        m_lastStatus = rv;
        return rv;
    }
    if (!force && StatusKnownMissing())
        return SC_E_FILE_NOT_FOUND;
    m_state |= SC_PKCS15_STATE_STATUS_KNOWN;
    SCCardTransaction transaction(*m_pCard, true);
    if (force)
        ReplaceHeader(m_pFileHeader, nullptr);
    SCPath current;
    for (int pass = 0;; ++pass) {
        if (pass == 0) {
            SCFileHeader *header = nullptr;
            rv = m_pCard->SelectFileByPath(ids.data(), count, m_pFileHeader == nullptr ? &header : nullptr);
            if (header != nullptr)
                ReplaceHeader(m_pFileHeader, header);
            if (rv == SC_OK && !current.Set(ids.data(), static_cast<std::uint16_t>(count - 1)))
                rv = SC_E_NO_MEMORY;
        } else {
            SCFileHeader *header = nullptr;
            rv = SelectFile(ids.data(), count, &current, &header);
            if (header != nullptr)
                ReplaceHeader(m_pFileHeader, header);
        }
        if (rv == SC_OK && m_pFileHeader != nullptr) {
            const std::uint16_t type = m_pFileHeader->GetFileType();
            if (type == SC_FILE_TYPE_DIRECTORY)
                rv = SC_E_NOT_FILE;
            else if (type != SC_FILE_TYPE_UNKNOWN && type != SC_FILE_TYPE_TRANSPARENT)
                rv = SC_E_INVALID_FILE_TYPE;
        }
        if (rv == SC_OK)
            rv = ReadData(out);
        if (rv != SC_E_ACCESS_DENIED)
            break;
        if (pass != 0 || m_pPkcs15App == nullptr || !m_pPkcs15App->IsPinVerified(m_pAuthObject))
            break;
        const ScStatus relogin = m_pPkcs15App->ReverifyPin(m_pAuthObject, &current);
        if (relogin != SC_OK) {
            rv = relogin;
            break;
        }
    }
    if (rv >= 0) {
        m_state = (m_state & ~SC_PKCS15_STATE_MODIFIED) | SC_PKCS15_STATE_LOADED;
        m_lastStatus = SC_OK;
    } else {
        m_lastStatus = rv;
    }
    return rv;
}

ScStatus SCPkcs15PathObjectInfo::WriteFile(const std::uint8_t *data, std::uint32_t length, SCPath *current)
{
    if (m_pCard == nullptr)
        return SC_E_BAD_USAGE;
    MemFile encoded;
    if (data == nullptr) {
        const ScStatus rv = Encode(encoded);
        if (rv < 0)
            return rv;
        length = static_cast<std::uint32_t>(encoded.GetSize());
        data = length != 0 ? encoded.GetPointer(0) : nullptr;
    }
    const std::uint16_t *found = nullptr;
    std::uint16_t count = 0;
    ScStatus rv = AbsolutePathStatus(found, count);
    if (rv != SC_OK)
        return rv;
    std::vector<std::uint16_t> ids;
    if (!copyIds(found, count, ids))
        return SC_E_NO_MEMORY;
    if (count < 2)
        return SC_E_NOT_FILE;
    const std::uint16_t fileId = ids[count - 1];
    SCCardTransaction transaction(*m_pCard, true);
    ReplaceHeader(m_pFileHeader, nullptr);
    SCPath work;
    if (current != nullptr && !work.Set(current->GetIds(), current->GetCount()))
        return SC_E_NO_MEMORY;
    for (int pass = 0; pass < 2; ++pass) {
        SCFileHeader *parent = nullptr;
        rv = SelectPath(ids.data(), static_cast<std::uint16_t>(count - 1), &work,
                        m_pParentHeader == nullptr ? &parent : nullptr);
        if (parent != nullptr)
            ReplaceHeader(m_pParentHeader, parent);
        if (rv != SC_OK)
            break;
        SCFileHeader *header = nullptr;
        rv = m_pCard->SelectEf(fileId, &header);
        ReplaceHeader(m_pFileHeader, header);
        const bool exists = rv != SC_E_FILE_NOT_FOUND;
        if (m_path.GetCount() == 0 && !m_path.Set(ids.data(), count)) {
            rv = SC_E_NO_MEMORY;
            break;
        }
        if (exists) {
            rv = SC_OK;
            if (m_pFileHeader == nullptr || m_pFileHeader->GetFileSize() != length) {
                ReplaceHeader(m_pFileHeader, nullptr);
                rv = m_pCard->ResizeFile(fileId, length);
                // A card without a resize answers as one that cannot resize.
                if (rv == SC_E_UNIMPLEMENTED_FEATURE)
                    rv = SC_E_UNSUPPORTED_FEATURE;
            }
            if (length == 0) {
                if (rv == SC_E_UNSUPPORTED_FEATURE)
                    rv = m_pCard->EraseWholeFile();
            } else if (rv == SC_OK || rv == SC_E_UNSUPPORTED_FEATURE) {
                rv = m_pCard->UpdateWholeFile(data, length);
            }
        } else if (m_accessFlags == SC_PKCS15_ACCESS_NOT_SET || !m_secAttrsSet) {
            rv = SC_E_BAD_USAGE;
        } else if (length >= SC_PKCS15_MAX_NEW_FILE) {
            rv = SC_E_TOO_MUCH_DATA;
        } else {
            header = nullptr;
            rv = m_pCard->CreateBinaryFile(length, fileId, m_createKind, static_cast<std::uint32_t>(m_accessFlags),
                                           &m_secAttrs, &header);
            ReplaceHeader(m_pFileHeader, header);
            if (rv == SC_OK && length > 0)
                rv = m_pCard->UpdateWholeFile(data, length);
        }
        if (rv != SC_E_ACCESS_DENIED || pass != 0 || m_pPkcs15App == nullptr)
            break;
        const ScStatus relogin = m_pPkcs15App->ReverifyPin(m_pAuthObject, &work);
        if (relogin != SC_OK) {
            rv = relogin;
            break;
        }
    }
    if (current != nullptr && !current->Set(work.GetIds(), work.GetCount()) && rv == SC_OK)
        rv = SC_E_NO_MEMORY;
    if (rv == SC_OK) {
        m_state = (m_state & ~SC_PKCS15_STATE_MODIFIED) | SC_PKCS15_STATE_LOADED;
        m_lastStatus = SC_OK;
    }
    return rv;
}

ScStatus SCPkcs15PathObjectInfo::DeleteFile()
{
    if (m_pCard == nullptr)
        return SC_E_BAD_USAGE;
    const std::uint16_t *found = nullptr;
    std::uint16_t count = 0;
    ScStatus rv = AbsolutePathStatus(found, count);
    if (rv != SC_OK)
        return rv;
    std::vector<std::uint16_t> ids;
    if (!copyIds(found, count, ids))
        return SC_E_NO_MEMORY;
    if (count < 2)
        return SC_E_NOT_FILE;
    SCCardTransaction transaction(*m_pCard, true);
    SCPath current;
    for (int pass = 0;; ++pass) {
        rv = SelectPath(ids.data(), static_cast<std::uint16_t>(count - 1), &current, nullptr);
        if (rv == SC_OK)
            rv = m_pCard->DeleteFile(ids[count - 1]);
        if (rv != SC_E_ACCESS_DENIED)
            break;
        if (pass != 0)
            return rv;
        if (m_pPkcs15App != nullptr && m_pPkcs15App->ReverifyPin(m_pAuthObject, &current) != SC_OK)
            return 1;
    }
    if (rv == SC_OK) {
        // The file is gone: later reads and queries need not ask the card.
        ReplaceHeader(m_pFileHeader, nullptr);
        m_state = (m_state & ~SC_PKCS15_STATE_LOADED) | SC_PKCS15_STATE_STATUS_KNOWN;
        m_lastStatus = SC_E_FILE_NOT_FOUND;
    }
    return rv;
}

ScStatus SCPkcs15PathObjectInfo::AllocateFileId(std::uint16_t firstId, const std::uint16_t *dirIds,
                                                std::uint16_t dirCount)
{
    if (m_pCard == nullptr || m_pPkcs15App == nullptr)
        return SC_E_BAD_USAGE;
    std::vector<std::uint16_t> candidate;
    if (dirCount != 0) {
        if (dirIds == nullptr || dirIds[0] != SC_FILE_ID_MASTER_FILE)
            return SC_E_BAD_PARAMS;
        if (!copyIds(dirIds, dirCount, candidate))
            return SC_E_NO_MEMORY;
    } else {
        const std::uint16_t *found = nullptr;
        std::uint16_t count = 0;
        const ScStatus rv = AbsolutePathStatus(found, count);
        if (rv != SC_OK)
            return rv;
        if (!copyIds(found, count, candidate))
            return SC_E_NO_MEMORY;
    }
    if (candidate.size() >= 0xFFFF)
        return SC_E_BAD_PARAMS;
    const std::uint16_t directoryCount = static_cast<std::uint16_t>(candidate.size());
    try {
        candidate.push_back(firstId);
    } catch (const std::bad_alloc &) {
        return SC_E_NO_MEMORY;
    }
    const std::uint16_t count = static_cast<std::uint16_t>(candidate.size());
    SCCardTransaction transaction(*m_pCard, true);
    bool asked = false;
    bool taken = false;
    // Bounded: a card answering ids below the candidate cannot keep the search going.
    for (std::uint32_t steps = 0; !taken && candidate.back() != kNoFileId && steps < 0x20000; ++steps) {
        if (m_pPkcs15App->IsPathUsed(candidate.data(), count, kAllFiles, nullptr)) {
            ++candidate.back();
            asked = false;
            continue;
        }
        if (asked) {
            taken = true;
            break;
        }
        const ScStatus free = m_pCard->FindFreeFileId(candidate.data(), directoryCount, candidate.back());
        if (free < 0)
            return free;
        asked = true;
        taken = static_cast<std::uint16_t>(free) == candidate.back();
        candidate.back() = static_cast<std::uint16_t>(free);
    }
    if (!taken)
        return SC_E_NO_SPACE_ON_CARD;
    if (!m_path.Set(candidate.data(), count))
        return SC_E_NO_MEMORY;
    m_dataOffset = 0;
    m_dataLength = 0;
    return SC_OK;
}
