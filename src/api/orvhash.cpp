/*
 * Hashes a memory block in one call: the digest number selects an algorithm, and a hash object
 * takes the data through init, step and finish. A LaException becomes EORV_API_INV_PAR.
 */
#include "src/api/orvhash.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "labasic/laexception.h"
#include "lahash/lahash.h"
#include "src/api/orvhashtable.h"
#include "src/api/orvresultcodes.h"

std::int32_t orvHashMem(const void *data, std::size_t length, std::int32_t digest, std::uint8_t *out,
                        std::uint32_t *outLength) {
    // Null data is accepted with a zero length; the loop below then never runs and the result is
    // the digest of empty input.
    if ((!data && length) || !out || !outLength) return EORV_API_INV_PAR;
    const int algorithm = internalDigest(digest);
    if (!algorithm) return EORV_API_INV_PAR;
    try {
        std::unique_ptr<LaHash> hash(laHashCreateObject(static_cast<LaHashAlgo>(algorithm)));
        if (!hash) return EORV_API_INV_PAR;
        const unsigned int size = hash->getHashOctets();
        if (*outLength < size) {
            *outLength = size;
            return EORV_API_INV_PAR;
        }
        hash->init();
        const auto *bytes = static_cast<const LaOctet *>(data);
        while (length) {
            // step() counts in unsigned int, so longer data is cut up. With a 32-bit unsigned int
            // a piece is at most 2147483647 bytes, and 5000000000 bytes take three steps.
            const std::size_t step = std::min<std::size_t>(length, UINT_MAX / 2);
            hash->step(bytes, static_cast<unsigned int>(step));
            bytes += step;
            length -= step;
        }
        hash->finish();
        hash->getHash(size, out);
        *outLength = size;
        return 0;
    } catch (const LaException &) {
        return EORV_API_INV_PAR;
    }
}
