#include "libutils/src/b64file.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "labasic/lasecure.h"
#include "libutils/src/base64.h"
#include "libutils/src/base64writer.h"
#include "libutils/src/vidid.h"

namespace {

constexpr std::int32_t kReadChunk = 3200;

bool isSkipped(char c) { return c == '\0' || c == ' ' || (c >= '\t' && c <= '\r'); }

// Removes the skipped characters from text[from, from + n); returns the new end.
std::int32_t stripWhiteSpace(char *text, std::int32_t from, std::int32_t n) {
    std::int32_t end = from;
    for (std::int32_t i = from; i < from + n; ++i)
        if (!isSkipped(text[i])) text[end++] = text[i];
    return end;
}

}  // namespace

Base64File::Base64File(GenericFile *file, std::int32_t lineLength, std::int32_t limit)
    : binFile(file), lineLen(lineLength), encodedLimit(limit > 0 ? limit : 0) {
    VIDID_ASSERT(binFile != NULL);
    startPos = binFile->Tell();
}

Base64File::Base64File(const Base64File &other) : GenericFile(other) {
    binFile = other.binFile;
    std::memcpy(carry, other.carry, sizeof carry);
    carryCount = other.carryCount;
    std::memcpy(pending, other.pending, sizeof pending);
    pendingCount = other.pendingCount;
    lineLen = other.lineLen;
    linePos = other.linePos;
    startPos = other.startPos;
    decodedPos = other.decodedPos;
    decodedSize = other.decodedSize;
    encodedLimit = other.encodedLimit;
    encodedCount = other.encodedCount;
}

Base64File::~Base64File() {
    if (writing) Flush();
    laSecureZero(pending, sizeof pending);
    laSecureZero(carry, sizeof carry);
}

void Base64File::resetDecoding() {
    laSecureZero(pending, sizeof pending);
    laSecureZero(carry, sizeof carry);
    carryCount = pendingCount = 0;
    linePos = 0;
    encodedCount = 0;
    decodedPos = 0;
}

std::int16_t Base64File::Write(std::int32_t len, const void *buf) {
    if (len < 0 || (len > 0 && !buf)) return -1;
    if (len == 0) return 0;
    if (decodedPos > std::numeric_limits<std::int32_t>::max() - len) return -1;
    writing = true;
    decodedPos += len;
    if (decodedSize >= 0 && decodedSize < decodedPos) decodedSize = decodedPos;

    const auto *bytes = static_cast<const std::uint8_t *>(buf);
    if (pendingCount + len < 3) {
        std::memcpy(pending + pendingCount, bytes, static_cast<std::size_t>(len));
        pendingCount += len;
        return 0;
    }
    Base64LineWriter writer(*binFile, lineLen, linePos);
    bool ok = true;
    if (pendingCount > 0) {
        const int fill = 3 - pendingCount;
        std::memcpy(pending + pendingCount, bytes, static_cast<std::size_t>(fill));
        ok = writer.putGroups(pending, 3);
        bytes += fill;
        len -= fill;
        laSecureZero(pending, sizeof pending);
    }
    const std::int32_t whole = len / 3 * 3;
    ok = ok && writer.putGroups(bytes, static_cast<std::size_t>(whole));
    pendingCount = len - whole;
    std::memcpy(pending, bytes + whole, static_cast<std::size_t>(pendingCount));
    ok = writer.flush() && ok;
    linePos = writer.linePosition();
    return ok ? 0 : -1;
}

std::int16_t Base64File::Flush() {
    if (!binFile) return -1;
    if (pendingCount == 0) return 0;
    Base64LineWriter writer(*binFile, lineLen, linePos);
    const bool ok = writer.putFinal(pending, pendingCount) && writer.flush();
    linePos = writer.linePosition();
    laSecureZero(pending, sizeof pending);
    pendingCount = 0;
    return ok ? 0 : -1;
}

std::int16_t Base64File::Read(std::int32_t len, void *buf, std::int32_t *got) {
    if (got) *got = 0;
    if (len < 0 || (len > 0 && !buf)) return -1;
    auto *out = static_cast<std::uint8_t *>(buf);
    std::int32_t done = std::min(pendingCount, len);
    std::memcpy(out, pending, static_cast<std::size_t>(done));
    pendingCount -= done;
    std::memmove(pending, pending + done, static_cast<std::size_t>(pendingCount));

    char work[kReadChunk];
    ZeroizedMemFile wipeWork(work, sizeof work);
    std::int32_t present = carryCount;
    std::memcpy(work, carry, static_cast<std::size_t>(carryCount));
    carryCount = 0;
    std::int16_t status = 0;

    while (done < len) {
        std::int32_t want = len - done;
        std::int64_t ask = std::min<std::int64_t>(4 * ((std::int64_t{want} + 2) / 3), kReadChunk) - present;
        bool exhausted = false;
        // With enough characters already present (a padded group decoded
        // fewer octets than wanted), decode them before reading more.
        if (ask > 0) {
            if (encodedLimit > 0) ask = std::min<std::int64_t>(ask, encodedLimit - encodedCount);
            if (ask <= 0) {
                // The limit is reached: what is present is all there is.
                exhausted = true;
            } else {
                std::int32_t delivered = 0;
                status = binFile->Read(static_cast<std::int32_t>(ask), work + present, &delivered);
                if (status != 0) break;
                if (delivered < 0 || delivered > ask) {
                    status = -1;
                    break;
                }
                encodedCount += delivered;
                present = stripWhiteSpace(work, present, delivered);
                exhausted = delivered < ask;
                if (present < 4 && !exhausted) continue;
            }
        }

        const std::int32_t fullBlockBytes = std::min(present / 4, want / 3) * 4;
        VIDID_ASSERT(fullBlockBytes/4 <= len/3);
        if (fullBlockBytes > 0) {
            const std::int32_t decoded = base64Decode(work, fullBlockBytes, out + done);
            if (decoded == 0) {
                status = -1;
                break;
            }
            done += decoded;
        }
        const std::int32_t encodedPos = present;
        VIDID_ASSERT(encodedPos-fullBlockBytes <= 4);
        present = encodedPos - fullBlockBytes;
        std::memmove(work, work + fullBlockBytes, static_cast<std::size_t>(present));

        want = len - done;
        if (want > 0 && want < 3 && present >= 4) {
            std::uint8_t group[3];
            const std::int32_t decoded = base64Decode(work, 4, group);
            if (decoded == 0) {
                status = -1;
                break;
            }
            const std::int32_t take = std::min(want, decoded);
            std::memcpy(out + done, group, static_cast<std::size_t>(take));
            done += take;
            pendingCount = decoded - take;
            std::memcpy(pending, group + take, static_cast<std::size_t>(pendingCount));
            laSecureZero(group, sizeof group);
            present -= 4;
            std::memmove(work, work + 4, static_cast<std::size_t>(present));
        }
        if (exhausted) {
            // Characters left that do not make a group end the text early.
            if (present > 0 && done < len) status = -1;
            break;
        }
    }
    if (status == 0) {
        carryCount = present;
        std::memcpy(carry, work, static_cast<std::size_t>(present));
    }
    decodedPos += done;
    if (got) *got = done;
    return status;
}

std::int16_t Base64File::Seek(std::int32_t pos) {
    if (pos < 0 || binFile->Seek(startPos) != 0) return -1;
    resetDecoding();
    if (pos == 0) return 0;
    ZeroFile skipped;
    std::int32_t copied = 0;
    return CopyTo(skipped, pos, &copied) == 0 && copied == pos ? 0 : -1;
}

std::int32_t Base64File::GetSize() {
    if (decodedSize >= 0) return decodedSize;
    const std::int32_t saved = binFile->Tell();
    if (saved < 0) return -1;
    Base64File rest(*this);
    ZeroFile sink;
    std::int32_t copied = 0;
    const bool drained = rest.CopyTo(sink, -1, &copied) == 0;
    const bool movedBack = binFile->Seek(saved) == 0;
    if (!drained) return -1;
    decodedSize = rest.decodedPos;
    return movedBack ? decodedSize : -1;
}
