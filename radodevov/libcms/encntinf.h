#pragma once

// CMS EncryptedContentInfo and EncryptedData (RFC 5652 sections 6.1 and 8)
// and ECC-CMS-SharedInfo (RFC 5753 section 7.2).

#include <cstdint>
#include <memory>

#include "libasn/asnexpl.h"
#include "libasn/asnint.h"
#include "libasn/asnobjid.h"
#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "libasn/asnsetl.h"
#include "libasn/asnstreamctx.h"
#include "libx509/algid.h"

class RecipientInfo;

// Incremental reading and writing of EncryptedContentInfo: `stage` and
// `writeStage` are the member steps, `consumed` the content octets taken.
class EncryptedContentInfoStreamCtx : public ASNStreamCtx {
public:
    void reset() override {
        ASNStreamCtx::reset();
        headerCount = 0;
    }
    // Identifier and first length octet of the encryptedContent, collected
    // in the indefinite form to tell it from the end-of-contents.
    std::uint8_t header[2] = {0, 0};
    int headerCount = 0;
};

// EncryptedContentInfo ::= SEQUENCE { contentType ContentType,
//     contentEncryptionAlgorithm AlgorithmIdentifier,
//     encryptedContent [0] IMPLICIT OCTET STRING OPTIONAL }
// The encrypted octets can be read incrementally and passed to a sink.
class EncryptedContentInfo : public ASNsequenceF {
public:
    explicit EncryptedContentInfo(std::uint8_t t = 0);
    ~EncryptedContentInfo() override;

    int read_contents(GenericFile &in, int length) override;
    int readIndefiniteContents(GenericFile &in, int maxLength) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;
    // Empties the encrypted content (still marked present) and drops the
    // recipient-infos reference.
    void clear() override;
    void createStreamContext() override;
    int streamReadContents(GenericFile &in, int length, GenericFile *sink) override;
    int streamWriteContents(GenericFile &source, bool last, GenericFile &out) override;

    // PKCS#12 PBE of `content` (its DER) under the password bytes as given:
    // cipher 4 (triple DES, 24-octet key) or 7 (RC2, 5- or 16-octet key).
    // 1, or -1 on failure; another cipher/key-length pair throws VididException.
    int encryptWithPassword(int cipherId, int keyLength, const std::uint8_t *password, int passwordLength,
                            const std::uint8_t *salt, int saltLength, int iterations, ASNobject &content);

    ASNobjectId contentType;
    AlgorithmIdentifier contentEncryptionAlgorithm{0x30};
    ASNoctstr encryptedContent{0x80};
    bool encryptedContentPresent = true;
    // The recipients of the enclosing enveloped data (not owned, not encoded).
    ASNsetList<RecipientInfo> *recipientInfos = nullptr;

private:
    // The end of the streamed encryptedContent: its read result `r`.
    int finishEncryptedContent(int r, int length);
};

// EncryptedData ::= SEQUENCE { version CMSVersion,
//     encryptedContentInfo EncryptedContentInfo }
class EncryptedData : public ASNsequenceF {
public:
    explicit EncryptedData(std::uint8_t t = 0);
    ~EncryptedData() override;

    int read_contents(GenericFile &in, int length) override;
    int readIndefiniteContents(GenericFile &in, int maxLength) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNinteger version;
    EncryptedContentInfo encryptedContentInfo;
};

// ECC-CMS-SharedInfo ::= SEQUENCE { keyInfo AlgorithmIdentifier,
//     entityUInfo [0] EXPLICIT OCTET STRING OPTIONAL,
//     suppPubInfo [2] EXPLICIT OCTET STRING }
class SharedInfo : public ASNsequenceF {
public:
    explicit SharedInfo(std::uint8_t t = 0);
    ~SharedInfo() override;

    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    // suppPubInfo := the key length in bits (four octets, big-endian) of an
    // AES key-wrap identifier; false, nothing changed, for any other one.
    bool setKeyWrapAlgorithm(const AlgorithmIdentifier &keyWrap);

    AlgorithmIdentifier keyInfo{0x30};
    std::unique_ptr<ASNexpl<ASNoctstr>> entityUInfo;  // [0], null when absent
    ASNexpl<ASNoctstr> suppPubInfo{0xA2};
};
