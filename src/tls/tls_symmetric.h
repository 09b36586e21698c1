#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "lasym/lacbc.h"
#include "lasym/lagcm128.h"
#include "src/tls/tls_buffer.h"
#include "src/tls/tls_keyrecord.h"

namespace TLSAPI {

constexpr std::uint8_t TLS_CIPHER_CBC = 1;
constexpr std::uint8_t TLS_CIPHER_AEAD = 2;

// The additional data of one TLS 1.0-1.2 AEAD record.
class AeadAdditionalData {
public:
    bool set(std::uint64_t sequenceNumber, std::uint8_t contentType, std::uint16_t version, std::uint16_t length);
    // seq (8) || type (1) || version (2) || length (2), replacing `out`; false when never set.
    bool build(ByteVector &out) const;

private:
    bool isSet = false;
    std::uint64_t sequenceNumber = 0;
    std::uint8_t contentType = 0;
    std::uint16_t version = 0;
    std::uint16_t length = 0;
};

// The symmetric half of a cipher suite: protects a record body and takes
// the protection off. MAC, padding, nonce and additional data are the
// record protection's; encrypt and decrypt append to `out` on success only.
class TLSSymmetricAlgorithm {
public:
    static constexpr std::size_t WORK_BUFFER_SIZE = 16384 + 2048;
    // Room beyond the input that a mode may write (one block).
    static constexpr std::size_t BLOCK_ROOM = 16;

    TLSSymmetricAlgorithm(const TLSSymmetricAlgorithm &) = delete;
    TLSSymmetricAlgorithm &operator=(const TLSSymmetricAlgorithm &) = delete;
    virtual ~TLSSymmetricAlgorithm();

    virtual unsigned int getKeyLength() const = 0;
    virtual unsigned int getIVLength() const = 0;
    virtual unsigned int getIVFixedLength() const { return 0; }
    virtual unsigned int getIVExplicitLength() const { return 0; }
    virtual unsigned int getTagLength() const { return 0; }
    virtual bool setAdditionalData(const ByteVector &) { return false; }
    virtual bool getAdditionalData(ByteVector &) const { return false; }
    IOStatus encrypt(TLSKeyRecord &keys, std::span<const std::uint8_t> in, ByteVector &out);
    IOStatus decrypt(TLSKeyRecord &keys, std::span<const std::uint8_t> in, ByteVector &out);
    std::uint8_t getSymmetricCipherType() const { return cipherType; }

protected:
    TLSSymmetricAlgorithm();

    virtual IOStatus doEncrypt(TLSKeyRecord &keys, std::span<const std::uint8_t> in, ByteVector &out);
    virtual IOStatus doDecrypt(TLSKeyRecord &keys, std::span<const std::uint8_t> in, ByteVector &out);
    // Gives `key` to the mode; the schedules are built again only when it
    // differs from the key given last. Throws what setKey throws.
    void useKey(const TLSSecretBytes &key);
    // mode->process of `in` written after the bytes `out` holds; `out` ends
    // with exactly the octets written (or as it was, wiped, when process throws).
    unsigned int processInto(int direction, const TLSSecretBytes &iv, std::span<const std::uint8_t> in,
                             ByteVector &out);

    std::uint8_t cipherType = TLS_CIPHER_CBC;
    // The mode object the subclass embeds; set once its construction succeeded.
    LaSymEnc *mode = nullptr;
    TLSSecretBytes keyInUse;
};

class TLSAesCbc : public TLSSymmetricAlgorithm {
public:
    explicit TLSAesCbc(unsigned int keyBits);
    unsigned int getKeyLength() const override { return keyBits / 8; }
    unsigned int getIVLength() const override { return 16; }

private:
    unsigned int keyBits;
    LaCbc cbc;
};

class TLS3DesEdeCbc : public TLSSymmetricAlgorithm {
public:
    TLS3DesEdeCbc();
    unsigned int getKeyLength() const override { return 24; }
    unsigned int getIVLength() const override { return 8; }

private:
    LaCbc cbc;
};

class TLSAesGcm : public TLSSymmetricAlgorithm {
public:
    explicit TLSAesGcm(unsigned int keyBits);
    unsigned int getKeyLength() const override { return keyBits / 8; }
    unsigned int getIVLength() const override { return 12; }
    unsigned int getIVFixedLength() const override { return 4; }
    unsigned int getIVExplicitLength() const override { return 8; }
    unsigned int getTagLength() const override { return 16; }
    bool setAdditionalData(const ByteVector &data) override;
    bool getAdditionalData(ByteVector &out) const override;

protected:
    IOStatus doEncrypt(TLSKeyRecord &keys, std::span<const std::uint8_t> in, ByteVector &out) override;
    IOStatus doDecrypt(TLSKeyRecord &keys, std::span<const std::uint8_t> in, ByteVector &out) override;

private:
    unsigned int keyBits;
    LaGcm128 gcm;
    ByteVector additionalData;
};

}  // namespace TLSAPI
