/*
 * Lets libzip and the engine's streams stand in for each other. onCommand answers libzip's source
 * commands by calling the GenericFile passed as user data, and both zipSourceOver overloads
 * register it; openZipArchive goes on to open an archive over such a source. Reading and writing
 * share the stream's single position. AsicZipFile goes the other way and feeds an entry's bytes to
 * code that reads a GenericFile.
 */
#include "src/messages/asiczip.h"

#include <cstring>
#include <ctime>
#include <limits>

#include "src/base/orvresultcodes.h"

namespace {

// The stat record libzip hands the callback is filled whole.
constexpr zip_uint64_t kStatSize = 64;
// statStream checks the buffer against kStatSize but copies sizeof(zip_stat_t), so the two must be
// equal.
static_assert(sizeof(zip_stat_t) == kStatSize);

constexpr zip_int64_t kSupported = ZIP_SOURCE_SUPPORTS_WRITABLE;

// The absolute position a seek request asks for, or -1 when it lies
// outside what a stream can address.
zip_int64_t seekTarget(GenericFile &stream, const zip_source_args_seek_t &args) {
    zip_int64_t base = 0;
    switch (args.whence) {
    case SEEK_SET: break;
    case SEEK_CUR: base = stream.Tell(); break;
    case SEEK_END: base = stream.GetSize(); break;
    default: return -1;
    }
    if (base < 0) return -1;
    // Both operands stay within 32 bits, so the 64-bit sum cannot overflow. In a stream of 1000
    // bytes, SEEK_END with -22 gives 978, while -1001 gives a negative target and is refused.
    constexpr zip_int64_t kLimit = std::numeric_limits<std::int32_t>::max();
    if (args.offset > kLimit || args.offset < -kLimit) return -1;
    const zip_int64_t target = base + args.offset;
    return target < 0 || target > kLimit ? -1 : target;
}

zip_int64_t seekStream(GenericFile &stream, void *data, zip_uint64_t len) {
    if (len < sizeof(zip_source_args_seek_t)) return -1;
    zip_source_args_seek_t args;
    std::memcpy(&args, data, sizeof args);
    const zip_int64_t target = seekTarget(stream, args);
    if (target < 0 || stream.Seek(static_cast<std::int32_t>(target)) != 0) return -1;
    return 0;
}

zip_int64_t statStream(GenericFile &stream, void *data, zip_uint64_t len) {
    if (len < kStatSize) return -1;
    const std::int32_t size = stream.GetSize();
    if (size < 0) return -1;
    zip_stat_t stat;
    zip_stat_init(&stat);
    stat.size = static_cast<zip_uint64_t>(size);
    stat.mtime = std::time(nullptr);
    stat.valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
    std::memcpy(data, &stat, sizeof stat);
    return sizeof stat;
}

zip_int64_t onCommand(void *userdata, void *data, zip_uint64_t len, zip_source_cmd_t command) {
    GenericFile &stream = *static_cast<GenericFile *>(userdata);
    constexpr zip_uint64_t kMaxChunk = std::numeric_limits<std::int32_t>::max();
    switch (command) {
    // Opening does not rewind, and closing or freeing leaves the stream to its owner. Writes go
    // straight into the stream, so a commit has nothing left to do.
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
    case ZIP_SOURCE_BEGIN_WRITE:
    case ZIP_SOURCE_COMMIT_WRITE: return 0;
    case ZIP_SOURCE_READ: {
        std::int32_t got = 0;
        // GenericFile counts in 32 bits. A longer read is cut to the limit and ends as a short
        // read; a longer write is refused whole below.
        const auto want = static_cast<std::int32_t>(len < kMaxChunk ? len : kMaxChunk);
        if (stream.Read(want, data, &got) != 0 || got < 0) return -1;
        return got;
    }
    case ZIP_SOURCE_STAT: return statStream(stream, data, len);
    case ZIP_SOURCE_SEEK:
    case ZIP_SOURCE_SEEK_WRITE: return seekStream(stream, data, len);
    case ZIP_SOURCE_TELL:
    case ZIP_SOURCE_TELL_WRITE: {
        const std::int32_t position = stream.Tell();
        return position < 0 ? -1 : position;
    }
    case ZIP_SOURCE_WRITE: {
        if (len > kMaxChunk || stream.Write(static_cast<std::int32_t>(len), data) != 0) return -1;
        return static_cast<zip_int64_t>(len);
    }
    case ZIP_SOURCE_SUPPORTS: return kSupported;
    default: return -1;
    }
}

}  // namespace

AsicZipFile::~AsicZipFile() { zip_fclose(entry); }

// The end of the entry is a success with `*got` at 0. `consumed` advances by what was really read,
// since Seek compares against it.
std::int16_t AsicZipFile::Read(std::int32_t len, void *buf, std::int32_t *got) {
    if (got) *got = 0;
    if (len < 0) return -1;
    const zip_int64_t n = zip_fread(entry, buf, static_cast<zip_uint64_t>(len));
    if (n < 0) return -1;
    consumed += n;
    if (got) *got = static_cast<std::int32_t>(n);
    return 0;
}

std::int16_t AsicZipFile::Write(std::int32_t /*len*/, const void * /*buf*/) { return -1; }

// A rewind of a stream nothing was read from yet moves nothing, so the
// callers that rewind their input first can read an entry.
std::int16_t AsicZipFile::Seek(std::int32_t pos) { return pos == consumed ? 0 : -1; }

zip_source_t *zipSourceOver(GenericFile &stream, zip_error_t *error) {
    return zip_source_function_create(onCommand, &stream, error);
}

zip_source_t *zipSourceOver(zip_t *archive, GenericFile &stream) {
    return zip_source_function(archive, onCommand, &stream);
}

int openZipArchive(GenericFile &stream, ZipArchive &archive, int sourceFailure) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zipSourceOver(stream, &error);
    if (!source) {
        zip_error_fini(&error);
        return sourceFailure;
    }
    // reset also discards an archive the caller still held, even when opening fails.
    archive.reset(zip_open_from_source(source, 0, &error));
    zip_error_fini(&error);
    if (!archive) {
        // zip_open_from_source takes over the source only on success; after a failure it is still
        // ours to free.
        zip_source_free(source);
        return EORV_INV_ORV_MSG;
    }
    return ORV_OK;
}
