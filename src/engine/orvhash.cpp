// Digests of memory and files.

#include <algorithm>
#include <memory>

#include "labasic/lasecure.h"
#include "lahash/lahash.h"
#include "libutils/src/file.h"
#include "libutils/src/memfile.h"
#include "libutils/src/vidid.h"
#include "src/base/api/apiguard.h"
#include "src/core/orvhashtable.h"
#include "src/engine/apicalltracer.h"
#include "src/engine/orvapi_engine.h"

namespace {

constexpr std::int32_t kBlockSize = 40960;

// Zeroes and releases the block buffer on every path.
struct Block {
    // A size of 0, as for an empty file, still allocates one byte; the destructor repeats the same
    // size expression and must stay in step with it.
    explicit Block(std::int32_t size) : size(size), bytes(new std::uint8_t[size > 0 ? size : 1]) {}
    ~Block() {
        laSecureZero(bytes.get(), static_cast<std::size_t>(size > 0 ? size : 1));
    }
    std::int32_t size;
    std::unique_ptr<std::uint8_t[]> bytes;
};

int hashStream(GenericFile &in, int digest, std::uint8_t *out, std::uint32_t *length) {
    if (!out) return EORV_API_INV_PAR;
    const int algorithm = internalDigest(digest);
    if (!algorithm) return EORV_API_INV_PAR;
    std::unique_ptr<LaHash> hash(laHashCreateObject(static_cast<LaHashAlgo>(algorithm)));
    if (!hash) return EORV_API_INV_PAR;
    const unsigned int size = hash->getHashOctets();
    // With SHA-256 the digest has 32 octets: a *length of 20 is refused and stays 20, while 64 is
    // accepted and becomes 32. From here on *length holds the digest size even if reading then
    // fails.
    if (*length < size) return EORV_BUFF_TO_SHORT;
    *length = size;
    const std::int32_t total = in.GetSize();
    if (total < 0 || in.Seek(0) != 0) return EORV_RD_INFILE;
    Block block(std::min(total, kBlockSize));
    hash->init();
    // A total of 100000 is read as 40960, 40960 and 18080 bytes. A short read is fine because done
    // grows by what arrived, but a read of 0 bytes is an error, or the loop would never end. An
    // empty file skips the loop and gives the digest of no data.
    for (std::int32_t done = 0; done < total;) {
        const std::int32_t want = std::min(block.size, total - done);
        std::int32_t got = 0;
        if (in.Read(want, block.bytes.get(), &got) != 0 || got <= 0) return EORV_RD_INFILE;
        hash->step(block.bytes.get(), static_cast<unsigned int>(got));
        done += got;
    }
    hash->finish();
    hash->getHash(size, out);
    return ORV_OK;
}

}  // namespace

int orvHashMemAPI(const void *data, int length, int digest, std::uint8_t *out, std::uint32_t *outLength) {
    ORV_API_TRACER(__func__);
    const auto body = [&]() -> int {
        return orvApiGuard(0, [&] {
            // Stricter than the file function: empty data is refused here, and an output size of 0
            // is a parameter error, whereas orvHashFileAPI lets hashStream report the short
            // buffer.
            if (!data || length <= 0 || !outLength || *outLength == 0) return EORV_API_INV_PAR;
            MemFile memory(const_cast<void *>(data), length, false, false);
            return hashStream(memory, digest, out, outLength);
        });
    };
    return orvApiTracer.call(body, traceArg("mem", traceAsData(data)), traceArg("memLen", length), traceArg("hashType", digest), traceArg("hashBuf", traceAsData(out)), traceArg("hashBufLen", outLength));
}

int orvHashFileAPI(const char *path, int digest, std::uint8_t *out, std::uint32_t *outLength) {
    return orvApiGuard(0, [&] {
        if (!path || !outLength) return EORV_API_INV_PAR;
        File file;
        if (file.Open(path, "rb") != 0) return EORV_OP_INFILE;
        return hashStream(file, digest, out, outLength);
    });
}
