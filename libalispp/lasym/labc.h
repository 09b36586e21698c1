#pragma once

#include <cstddef>
#include <cstdint>

#include "labasic/latypes.h"
#include "lasym/lasym.h"

struct LaGhashTable;

// Which key schedule LaBc::expandKey builds. Other values expand nothing in a
// cipher with separate schedules (they are then built on first use).
enum LaKeyExpansionOption : int {
    LA_EXPAND_ENCRYPT = 0,
    LA_EXPAND_DECRYPT = 1,
    LA_EXPAND_BOTH = 2,
};

// Block-cipher identifiers (getId, laBcCreateObject).
constexpr unsigned int LA_BC_AES = 1;
constexpr unsigned int LA_BC_RIJNDAEL = 2;
constexpr unsigned int LA_BC_DES = 3;
constexpr unsigned int LA_BC_TDES = 4;
constexpr unsigned int LA_BC_DES_EEE = 5;
constexpr unsigned int LA_BC_DES_XEEEX = 6;
constexpr unsigned int LA_BC_RC2 = 7;

// Abstract block cipher. It owns the life of a key: the length is checked
// against the cipher's range, the cipher checks and stores the key
// (_setKey), and the schedules are expanded once per key, at once or on
// first use. Concrete ciphers supply constants, the key check, the
// expansion and the raw block kernels.
class LaBc : public LaSym {
public:
    LaBc() = default;
    LaBc(const LaBc &other) = default;
    LaBc &operator=(const LaBc &other) = default;
    ~LaBc() override;

    // New object of the same class, owned by the caller.
    virtual LaBc *clone() const = 0;
    // Checks and accepts a new key, then expandKey(expOption). A rejected
    // key leaves the previous key, its schedules and flags in force.
    virtual void setKey(const LaOctet *externalKey, unsigned int externalKeyOctets,
                        LaKeyExpansionOption expOption);
    // Expands what `expOption` asks for and is not yet expanded.
    virtual void expandKey(LaKeyExpansionOption expOption);
    virtual unsigned int getId() const = 0;
    virtual const char *getName() const = 0;
    virtual unsigned int getBlockOctets() const = 0;
    virtual unsigned int getMinKeyOctets() const = 0;
    virtual unsigned int getMaxKeyOctets() const = 0;
    // 0 or 1: any length between the minimum and the maximum.
    virtual unsigned int getStepKeyOctets() const = 0;
    // The number of arcs, then the arcs.
    virtual const std::uint32_t *getOidArcs() const = 0;
    // DER of the same identifier: 0x06, length, content.
    virtual const LaOctet *getOidDer() const = 0;
    // One block with the expanded schedule, no checks. The whole input is
    // read before the output is written, so input == output is allowed.
    virtual void _encryptBlock(const LaOctet *input, LaOctet *output) = 0;
    virtual void _decryptBlock(const LaOctet *input, LaOctet *output) = 0;
    virtual bool hasSeparateDecryptionKey() const = 0;

protected:
    // Cipher-specific key checks, then store the key into `key`.
    virtual void _setKey(const LaOctet *key, unsigned int keyOctets);
    virtual void _expandEncryptionKey();
    virtual void _expandDecryptionKey();
    // The single schedule of a cipher without a separate decryption schedule.
    virtual void _expandKey();

public:
    // Bulk kernels over whole blocks of getBlockOctets() octets. No checks:
    // the schedule they use must be expanded (expandKey) beforehand.
    // `in` == `out` is allowed; other overlaps are not. The defaults loop
    // over _encryptBlock / _decryptBlock; ciphers override them with faster
    // routines giving identical results.
    //
    // ECB: out[i] = E(in[i]).
    virtual void _encryptBlocks(const LaOctet *in, LaOctet *out, std::size_t blocks);
    // ECB: out[i] = D(in[i]).
    virtual void _decryptBlocks(const LaOctet *in, LaOctet *out, std::size_t blocks);
    // CBC encryption: out[i] = E(in[i] XOR c[i-1]) with c[-1] = iv; `iv` ends
    // as the last ciphertext block (unchanged when blocks is 0).
    virtual void _cbcEncryptBlocks(LaOctet *iv, const LaOctet *in, LaOctet *out, std::size_t blocks);
    // CBC decryption: out[i] = D(in[i]) XOR c[i-1] with c[-1] = iv; `iv`
    // ends as the last ciphertext block; `out` may be `in`.
    virtual void _cbcDecryptBlocks(LaOctet *iv, const LaOctet *in, LaOctet *out, std::size_t blocks);
    // Counter mode: out[i] = in[i] XOR E(counter + i), where only the last
    // four octets of the counter count (big-endian, modulo 2^32); `counter`
    // ends advanced by `blocks`.
    virtual void _ctr32EncryptBlocks(LaOctet *counter, const LaOctet *in, LaOctet *out,
                                     std::size_t blocks);
    // GCM over whole blocks: _ctr32EncryptBlocks with the GHASH of the
    // ciphertext (`out` when encrypting, `in` when decrypting) absorbed into
    // the running value `y` by the carry-less powers of `table`, in one
    // routine; `in` and `out` must not overlap. False, with nothing done,
    // where the cipher has no such routine (the default).
    virtual bool _gcmCryptBlocks(bool decrypt, LaOctet *counter, const LaGhashTable &table, LaOctet *y,
                                 const LaOctet *in, LaOctet *out, std::size_t blocks);

    // One block of getBlockOctets() octets; a null `output` works in place.
    // Without a key: LaNotInitException. Expands the schedule on first use.
    void encryptBlock(const LaOctet *input, LaOctet *output);
    void decryptBlock(const LaOctet *input, LaOctet *output);

    // Whether setKey has accepted a key.
    bool isKeySet() const { return keySet != 0; }

protected:
    LaOctet keySet = 0;
    LaOctet encryptionKeyExpanded = 0;
    LaOctet decryptionKeyExpanded = 0;
};

// A new cipher for identifier 1 to 7 (LA_BC_*), without a key, owned by the
// caller. LA_BC_RIJNDAEL gives a block of 4 words. Other identifiers throw
// LaLibNotImplementedException.
LaBc *laBcCreateObject(unsigned int id);
