#pragma once

// Base of every ASN.1 type: one tag-length-value element read from BER and
// written in DER (or byte for byte as received), measured and hashed.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "libutils/src/memfile.h"

class LaHash;
class ASNany;
class ASNoctstr;
class ASNStreamCtx;

constexpr std::uint8_t TAG_ANY = 255;           // accept any tag on read and take it over
constexpr std::uint8_t TAG_GENERAL_TIME = 24;

// Bits of ASNobject::flags (and of the read flags).
constexpr std::uint32_t ASN_FLAG_CONST = 0x01;            // keeps the received encoding, read-only
constexpr std::uint32_t ASN_FLAG_COPY = 0x02;             // read flag: keep a private copy
constexpr std::uint32_t ASN_FLAG_CONTEXT = 0x04;          // non-universal tags accepted on read
constexpr std::uint32_t ASN_FLAG_INDEFINITE = 0x08;       // indefinite length form
constexpr std::uint32_t ASN_FLAG_CONSTRUCTED = 0x20;      // constructed encoding accepted on read
constexpr std::uint32_t ASN_FLAG_EXPLICIT = 0x40;         // wrapped in the outer tag explTag
constexpr std::uint32_t ASN_FLAG_EXPL_INDEFINITE = 0x80;  // outer tag has the indefinite form

// Results of read, write and stream operations: > 0 success, 0 no match.
constexpr int EASN_FILE = -1;
constexpr int EASN_MEM = -2;
constexpr int EASN_INCOMPLETE = -3;
constexpr int EASN_INDEFINITE = -4;

// Nesting of elements read inside one another (constructed strings,
// indefinite lengths, CHOICE, explicit tags) beyond which input is no match.
constexpr int ASN_MAX_NESTING = 100;

// The runtime error of values that cannot be encoded or compared.
class ASNexception : public std::runtime_error {
public:
    explicit ASNexception(const std::string &message) : std::runtime_error(message) {}
};

class ASNobject {
public:
    explicit ASNobject(std::uint8_t tag);
    ASNobject(const ASNobject &) = delete;
    ASNobject &operator=(const ASNobject &) = delete;

    // Virtual operations, in slot order.
    virtual ~ASNobject();
    // Reads one complete element; maxLength < 0 means no limit.
    virtual int read(GenericFile &in, int maxLength = -1, std::uint8_t readFlags = 0);
    virtual int write(GenericFile &out);
    // Hash `hashId` of the encoding into `out`, resized to the hash length.
    virtual void digest(int hashId, std::vector<std::uint8_t> &out);
    // The same into a caller buffer of at least the hash length; 1.
    virtual int digest(int hashId, std::uint8_t *digestBuff, int digestBuffLen);
    // Feeds exactly the octets write produces to a running hash.
    virtual void hashEncoding(LaHash *hash);
    virtual int encodedLength();
    virtual int readFromAny(ASNany &any);
    virtual void clear();
    virtual void resetStream();
    virtual int streamRead(const std::uint8_t *data, int length, std::uint8_t flags, GenericFile *sink);
    virtual int streamRead(GenericFile &in, std::uint8_t flags, GenericFile *sink);
    // lenOfBody plus a definite DER header, ignoring explicit tagging, kept
    // encodings and the indefinite flag.
    virtual int definiteLength();
    virtual void updateText();
    // Reads exactly `length` content octets: 1 valid, 0 no match, < 0 failure.
    virtual int read_contents(GenericFile &in, int length) = 0;
    // Writes the content octets: 1 or a negative code.
    virtual int write_contents(GenericFile &out) = 0;
    // Content octets of the DER encoding (no end-of-contents octets).
    virtual int lenOfBody() = 0;
    // Contents of an indefinite length up to and including the end-of-contents.
    virtual int readIndefiniteContents(GenericFile &in, int maxLength);
    virtual std::uint8_t defaultTag() = 0;
    virtual void hashContents(LaHash *hash);
    virtual void hashEndOfContents(LaHash *hash);
    virtual void createStreamContext();
    virtual void deleteStreamContext();
    virtual int streamReadHeader(GenericFile &in, int &length);
    virtual int streamReadContents(GenericFile &in, int length, GenericFile *sink);
    virtual int streamWriteContents(GenericFile &source, bool last, GenericFile &out);

    // Tagging.
    std::uint8_t outerTag() const;
    void setExplicit();
    void clearExplicit();
    void setTag(std::uint8_t t);

    // Copies a value of the same type by encoding; 1 on success.
    int assign(ASNobject &source, std::uint8_t readFlags);
    // readFromAny folded to 1, 0 (memory) or -1.
    int decodeFromAny(ASNany &any);
    // read from memory; length -1: no length bound (the caller guarantees the room).
    int readFrom(const std::uint8_t *data, int length, std::uint8_t readFlags);
    int readFrom(ASNoctstr &octets, std::uint8_t readFlags);
    int readFrom(const std::vector<std::uint8_t> &data, std::uint8_t readFlags);
    // The encoding into a vector sized to encodedLength; the result of write.
    int encode(std::vector<std::uint8_t> &out);
    // The encoding as the value of an octet string; the result of write.
    int encodeInto(ASNoctstr &target);
    int streamWrite(GenericFile &source, bool last, GenericFile &out);

    // Routines shared by all types.
    // Header of an element; `length` carries the limit in (negative: none)
    // and the content length out (-1 indefinite). Result: header octets read.
    int readTagAndLength(GenericFile &in, int &length);
    // Length octets; result: their count (0 no match, -1 stream failure).
    int readLength(GenericFile &in, int &length);
    int writeTagAndLength(GenericFile &out, int bodyLength);
    static int writeLength(GenericFile &out, int length);
    static int encodeLength(std::uint8_t *buffer, int length);
    static int lengthOfLengthField(int length);
    // 1 when the next two octets are zero (they are consumed), 0 when not
    // (nothing consumed), -1 on a stream failure.
    static int atEndOfContents(GenericFile &in);
    static int writeEndOfContents(GenericFile &out);
    static void hashBytes(const std::uint8_t *data, int count, LaHash *hash);
    // The hash of `hashId` (1-8, 10-15); any other id throws VididException.
    static std::unique_ptr<LaHash> createHash(int hashId);

    std::uint8_t tag;
    std::uint32_t flags;
    std::uint8_t explTag = 0;
    std::string text;
    MemFile raw;
    std::int32_t rawOffset = 0;
    std::int32_t contentLength = 0;
    std::int32_t headerLength = 0;
    std::unique_ptr<ASNStreamCtx> streamCtx;

protected:
    // Address of the kept content octets (read with ASN_FLAG_CONST).
    std::uint8_t *keptContents();

private:
    // readTagAndLength, also giving a definite outer length and the count of
    // outer header octets of an explicitly tagged element.
    int readHeader(GenericFile &in, int &length, int &outerLength, int &outerOctets);
    int readFromAnyExplicit(ASNany &any);
};
