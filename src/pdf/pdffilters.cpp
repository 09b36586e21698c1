/*
 * Inflates and deflates Flate data through zlib and runs object data through RC4 or AES-CBC.
 * Reading a stream goes from decodeStreamData through decryptObjectData, which derives a key for
 * that object, into flateDecode; without a document the deciphering step is skipped. Both cipher
 * directions meet in cipherObjectData, which chooses by the document's cipher number: 0 is RC4, 1
 * and 2 are AES. Nothing is kept between calls, since key, cipher, random source and inflate limit
 * come from the document. Unusable keys or cipher data give a false return, while zlib and digest
 * failures throw.
 */
#include "src/pdf/pdffilters.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "labasic/laexception.h"
#include "labasic/lasecure.h"
#include "lasym/lacbc.h"
#include "libutils/src/memfile.h"
#include "src/core/orvhashtable.h"
#include "src/engine/orvhash.h"
#include "src/pdf/pdfdocument.h"

namespace {

constexpr std::int32_t kOutputTooLarge = 233;
constexpr int kMd5 = 8;
// Also the length of the IV that stands in front of AES data, and the most that PKCS#7 padding can
// add.
constexpr std::size_t kAesBlock = 16;
constexpr std::size_t kInflateChunk = std::size_t{1} << 16;

void md5(const std::uint8_t *data, std::size_t length, std::uint8_t digest[16]) {
    pdfDigest(kMd5, data, length, digest, 16);
}

}  // namespace

// `outLength` must be the digest's exact size, as the result is never truncated or filled up:
// asking for 32 bytes of a 16-byte digest throws. The length is tested first because the hash call
// takes an int.
void pdfDigest(int digest, const void *data, std::size_t length, std::uint8_t *out, std::uint32_t outLength) {
    std::uint8_t buffer[64];
    std::uint32_t size = sizeof buffer;
    if (length > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
        orvHashMem(data, static_cast<int>(length), apiHashValue(digest), buffer, &size) != 0 || size != outLength)
        throw PdfReadException();
    std::memcpy(out, buffer, outLength);
}

// `keyLength` must be positive, since the key index is taken modulo it.
void rc4Crypt(const std::uint8_t *key, std::int32_t keyLength, const std::uint8_t *data, std::size_t length,
              std::string &out) {
    std::uint8_t state[256];
    for (int i = 0; i < 256; ++i) state[i] = static_cast<std::uint8_t>(i);
    // Key schedule: a short key repeats over the 256 steps, so with 5 key bytes step 7 uses
    // key[2].
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + state[i] + key[i % keyLength]) & 0xff;
        std::swap(state[i], state[j]);
    }
    out.resize(length);
    for (std::size_t n = 0, i = 0, j = 0; n < length; ++n) {
        i = (i + 1) & 0xff;
        j = (j + state[i]) & 0xff;
        std::swap(state[i], state[j]);
        out[n] = static_cast<char>(data[n] ^ state[(state[i] + state[j]) & 0xff]);
    }
    // The final state would let the keystream be recomputed; a plain memset just before the return
    // could be optimised away.
    laSecureZero(state, sizeof state);
}

namespace {

// The per-object key; its length is 0 for a document without a usable key.
struct ObjectKey {
    // With length 0 the bytes stay uninitialised, so the length has to be tested before the key is
    // used.
    ObjectKey(const PdfDocument &document, std::int32_t number, std::int32_t generation) {
        objectKey(document, number, generation, bytes, length);
    }
    ~ObjectKey() { laSecureZero(bytes, sizeof bytes); }
    std::uint8_t bytes[32];
    std::int32_t length = 0;
};

// The first 16 bytes are the IV and the rest is ciphertext: 48 stored bytes hand 32 to the cipher.
// Testing for a full block first keeps the subtraction from wrapping. The result is built in a
// scratch buffer, so a failure leaves `out` as it was.
bool aesDecrypt(const ObjectKey &key, const std::uint8_t *data, std::size_t length, std::string &out) {
    if (length < kAesBlock || length - kAesBlock > std::numeric_limits<unsigned int>::max()) return false;
    std::vector<std::uint8_t> plain(length);
    try {
        LaCbc cbc(LA_BC_AES, LA_SYM_PAD_PKCS7);
        cbc.setKey(key.bytes, static_cast<unsigned int>(key.length));
        const unsigned int n = cbc.process(1, data, kAesBlock, data + kAesBlock,
                                           static_cast<unsigned int>(length - kAesBlock), plain.data());
        if (n == 0) return false;
        out.assign(reinterpret_cast<const char *>(plain.data()), n);
    } catch (const LaException &) {
        return false;
    }
    return true;
}

bool aesEncrypt(const PdfDocument &document, const ObjectKey &key, const std::uint8_t *data, std::size_t length,
                std::string &out) {
    if (!document.randomSource || length > std::numeric_limits<unsigned int>::max() - kAesBlock) return false;
    // Room for IV, data and padding. PKCS#7 adds 1 to 16 bytes, so 20 bytes of data become 32 of
    // ciphertext and 48 in all, while 32 bytes need the full 64.
    std::vector<std::uint8_t> sealed(kAesBlock + length + kAesBlock);
    // The IV is drawn straight into the front of the output, where aesDecrypt looks for it.
    if (!document.randomSource(sealed.data(), kAesBlock)) return false;
    try {
        LaCbc cbc(LA_BC_AES, LA_SYM_PAD_PKCS7);
        cbc.setKey(key.bytes, static_cast<unsigned int>(key.length));
        const unsigned int n = cbc.process(0, sealed.data(), kAesBlock, data, static_cast<unsigned int>(length),
                                           sealed.data() + kAesBlock);
        out.assign(reinterpret_cast<const char *>(sealed.data()), kAesBlock + n);
    } catch (const LaException &) {
        return false;
    }
    return true;
}

}  // namespace

void flateEncode(const void *data, std::size_t length, std::string &out) {
    if (length > std::numeric_limits<uInt>::max()) throw PdfFmtException();
    z_stream zs{};
    if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK) throw PdfFmtException();
    // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH is enough and
    // any result but Z_STREAM_END is a failure.
    std::string result(deflateBound(&zs, static_cast<uLong>(length)), '\0');
    zs.next_in = static_cast<Bytef *>(const_cast<void *>(data));
    zs.avail_in = static_cast<uInt>(length);
    zs.next_out = reinterpret_cast<Bytef *>(result.data());
    zs.avail_out = static_cast<uInt>(result.size());
    const int rc = deflate(&zs, Z_FINISH);
    // total_out is read while the zlib state still exists; the state is then released before the
    // result code is tested, so the throw does not leak it.
    result.resize(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) throw PdfFmtException();
    out.swap(result);
}

void flateDecode(const void *data, std::size_t length, std::string &out, std::size_t limit) {
    if (length > std::numeric_limits<uInt>::max()) throw PdfFmtException(kOutputTooLarge);
    if (length == 0) throw PdfFmtException();  // zlib can make no progress
    // 1000 input bytes stop at 200000 output bytes. An input too long for the product gets the
    // largest size instead of a wrapped, small one.
    const std::size_t cut = length > std::numeric_limits<std::size_t>::max() / 200 ? std::numeric_limits<std::size_t>::max()
                                                                                      : length * 200;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) throw PdfFmtException();
    zs.next_in = static_cast<Bytef *>(const_cast<void *>(data));
    zs.avail_in = static_cast<uInt>(length);
    // The buffer grows with the output rather than being reserved up front.
    std::string result;
    std::size_t produced = 0;
    while (produced < cut) {
        if (produced > limit) {
            inflateEnd(&zs);
            throw PdfFmtException(kOutputTooLarge);
        }
        // Asking for one byte past the limit tells output of exactly `limit` bytes from output
        // that is too long: with a limit of 100 the room is 101, and only a 101st byte causes the
        // throw. The last term makes the buffer double once it is past the first 65536 bytes.
        const std::size_t room = std::min({cut - produced, limit + 1 - produced, std::max(kInflateChunk, produced)});
        result.resize(produced + room);
        zs.next_out = reinterpret_cast<Bytef *>(result.data() + produced);
        zs.avail_out = static_cast<uInt>(std::min<std::size_t>(room, std::numeric_limits<uInt>::max()));
        // The room may have been capped to what zlib's counter holds, so progress is measured from
        // what was offered, not from `room`.
        const uInt offered = zs.avail_out;
        const int rc = inflate(&zs, Z_NO_FLUSH);
        produced += offered - zs.avail_out;
        if (rc == Z_STREAM_END) break;
        // Without any output so far, Z_BUF_ERROR falls through to the error below, as it is
        // negative too.
        if (rc == Z_BUF_ERROR && zs.total_out != 0) break;  // the data ends early
        if (rc < 0) {
            inflateEnd(&zs);
            throw PdfFmtException();
        }
        // Input used up with output space left means zlib has nothing pending. With a full buffer
        // there may be more to come, so the loop goes on.
        if (zs.avail_in == 0 && zs.avail_out != 0) break;
    }
    inflateEnd(&zs);
    // Needed again here, because a break can leave the loop with limit + 1 bytes produced.
    if (produced > limit) throw PdfFmtException(kOutputTooLarge);
    result.resize(produced);
    out.swap(result);
}

// Pass a document only for enciphered data: if it has no usable key, deciphering fails and this
// throws rather than inflating the bytes as they are.
void decodeStreamData(const std::string &stored, std::string &out, const PdfDocument *document,
                      std::int32_t objectNumber, std::int32_t generation) {
    const std::size_t limit = document ? document->inflateLimit : PDF_INFLATE_LIMIT;
    if (!document) {
        flateDecode(stored.data(), stored.size(), out, limit);
        return;
    }
    std::string plain;
    if (!decryptObjectData(*document, stored.data(), stored.size(), plain, objectNumber, generation))
        throw PdfFmtException("Cannot decrypt stream");
    flateDecode(plain.data(), plain.size(), out, limit);
}

void objectKey(const PdfDocument &document, std::int32_t objectNumber, std::int32_t generation, std::uint8_t *key,
               std::int32_t &keyLength) {
    keyLength = 0;
    const std::int32_t n = document.keyLength;
    // Keeps the copies below within the 32 bytes of `key` and `material`. The length 0 already set
    // tells the caller there is no key.
    if (n <= 0 || n > 32) return;
    // This cipher uses the file key for every object, so the object and generation numbers play no
    // part.
    if (document.cipher == 2) {
        std::memcpy(key, document.fileKey, static_cast<std::size_t>(n));
        keyLength = n;
        return;
    }
    if (document.cipher != 0 && document.cipher != 1) return;
    // Room for the longest file key, five bytes of object and generation number, and the four salt
    // bytes.
    std::uint8_t material[32 + 9] = {};
    std::memcpy(material, document.fileKey, static_cast<std::size_t>(n));
    std::size_t used = static_cast<std::size_t>(n);
    // Low byte first, three bytes of the object number and two of the generation: object 300,
    // generation 0 adds 2C 01 00 00 00.
    material[used++] = static_cast<std::uint8_t>(objectNumber);
    material[used++] = static_cast<std::uint8_t>(objectNumber >> 8);
    material[used++] = static_cast<std::uint8_t>(objectNumber >> 16);
    material[used++] = static_cast<std::uint8_t>(generation);
    material[used++] = static_cast<std::uint8_t>(generation >> 8);
    if (document.cipher == 1) {
        static constexpr std::uint8_t salt[] = {0x73, 0x41, 0x6C, 0x54};
        std::memcpy(material + used, salt, sizeof salt);
        used += sizeof salt;
    }
    std::uint8_t digest[16];
    md5(material, used, digest);
    // For RC4 the key is five bytes longer than the file key, up to the 16 of the digest: 5 gives
    // 10, and 16 stays 16.
    keyLength = document.cipher == 1 ? 16 : std::min(n + 5, 16);
    std::memcpy(key, digest, static_cast<std::size_t>(keyLength));
    laSecureZero(material, sizeof material);
    laSecureZero(digest, sizeof digest);
}

namespace {

// The object's data under its key, one way or the other.
bool cipherObjectData(const PdfDocument &document, const void *data, std::size_t length, std::string &out,
                      std::int32_t objectNumber, std::int32_t generation, bool encrypt) {
    if (document.cipher < 0 || document.cipher > 2) return false;
    const ObjectKey key(document, objectNumber, generation);
    if (key.length == 0) return false;
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    if (document.cipher == 0) {
        // RC4 is its own inverse, so `encrypt` does not matter here.
        rc4Crypt(key.bytes, key.length, bytes, length, out);
        return true;
    }
    return encrypt ? aesEncrypt(document, key, bytes, length, out) : aesDecrypt(key, bytes, length, out);
}

}  // namespace

bool decryptObjectData(const PdfDocument &document, const void *data, std::size_t length, std::string &out,
                       std::int32_t objectNumber, std::int32_t generation) {
    return cipherObjectData(document, data, length, out, objectNumber, generation, false);
}

bool encryptObjectData(const PdfDocument &document, const void *data, std::size_t length, std::string &out,
                       std::int32_t objectNumber, std::int32_t generation) {
    return cipherObjectData(document, data, length, out, objectNumber, generation, true);
}
