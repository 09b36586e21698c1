/*
 * Builds, encodes and decodes the bodies of the two TLS hello messages, and hashes a shortened
 * ClientHello for PSK binders. Decoding runs through a shared prefix of version, random and
 * session id, then the fields of the particular hello, then the extension block, and stops at the
 * first status other than IO_OK. Encoding keeps the same order, while bodyLength is held
 * separately and must be recomputed when a variable-length field changes. The transcript helpers
 * save the running digests, let them advance over the partial message and then put them back.
 */
#include "src/tls/tls_hellomessages.h"

#include <cstring>

#include "src/tls/tls_securityparameters.h"

namespace TLSAPI {

namespace {

constexpr std::size_t MAX_SESSION_ID = 32;

}  // namespace

const std::uint8_t HELLO_RETRY_RANDOM[32] = {0xCF, 0x21, 0xAD, 0x74, 0xE5, 0x9A, 0x61, 0x11, 0xBE, 0x1D, 0x8C,
                                             0x02, 0x1E, 0x65, 0xB8, 0x91, 0xC2, 0xA2, 0x11, 0x16, 0x7A, 0xBB,
                                             0x8C, 0x5E, 0x07, 0x9E, 0x09, 0xE2, 0xC8, 0xA8, 0x33, 0x9C};

// The new value is made in a local Random and copied over only on success. No updateLength is
// needed, because the random has a fixed size.
int HelloMsg::generateRandom(std::string *errorText) {
    Random fresh(context);
    std::string text;
    const int result = fresh.generate(text);
    if (result != 0) {
        if (errorText) *errorText = text;
        return result;
    }
    std::memcpy(random.bytes, fresh.bytes, sizeof random.bytes);
    return 0;
}

void HelloMsg::setSessionId(const ByteVector &id) {
    legacySessionId = id;
    updateLength();
}

IOStatus HelloMsg::readPrefix(InputBuffer &in) {
    Uint16 version;
    if (in.readUint16(version) != IO_OK) return IO_NEED_MORE_DATA;
    legacyVersion = version.get();
    if (random.read(in) != 0) return IO_NEED_MORE_DATA;
    std::uint8_t idLength = 0;
    if (in.readByte(idLength) != IO_OK) return IO_NEED_MORE_DATA;
    // Tested before the id itself is read: an announced 33 gives IO_INVALID_LENGTH even if those
    // bytes have not arrived, while 32 with too few bytes gives IO_NEED_MORE_DATA.
    if (idLength > MAX_SESSION_ID) return IO_INVALID_LENGTH;
    legacySessionId.clear();
    return in.readBytes(idLength, legacySessionId) == IO_OK ? IO_OK : IO_NEED_MORE_DATA;
}

void HelloMsg::writePrefix(ByteVector &out) const {
    appendUint16(out, legacyVersion);
    random.append(out);
    out.push_back(static_cast<std::uint8_t>(legacySessionId.size()));
    appendVector(out, legacySessionId);
}

IOStatus HelloMsg::readExtensionBlock(InputBuffer &in) {
    // A hello before TLS 1.3 may end right after its fixed fields, so an empty rest counts as
    // success. With noExtensions set, bytes that follow stay unread in the buffer.
    if (noExtensions != 0 || in.remaining() == 0) return IO_OK;
    const IOStatus status = extensions.read(in);
    if (status != IO_OK) return status;
    extensionsPresent = true;
    return IO_OK;
}

ClientHelloMsg::ClientHelloMsg(TLSKeyServices *context, std::uint32_t noExtensions)
    : HelloMsg(1, context, noExtensions) {
    legacyVersion = 0x0301;
    updateLength();
}

// Fields are overwritten as they decode, so after a status other than IO_OK the message can hold a
// mix of old and new values, with bodyLength not yet recomputed.
IOStatus ClientHelloMsg::read(InputBuffer &in) {
    IOStatus status = readPrefix(in);
    if (status != IO_OK) return status;
    Uint16 suitesLength;
    if (in.readUint16(suitesLength) != IO_OK) return IO_NEED_MORE_DATA;
    if (suitesLength.get() < 2) return IO_INVALID_LENGTH;
    cipherSuites.clear();
    // suitesLength counts bytes, not suites: 4 gives two passes and two codes.
    for (std::size_t consumed = 0; consumed < suitesLength.get(); consumed += 2) {
        Uint16 code;
        if (in.readUint16(code) != IO_OK) return IO_NEED_MORE_DATA;
        cipherSuites.push_back(code.get());
    }
    std::uint8_t methods = 0;
    if (in.readByte(methods) != IO_OK) return IO_NEED_MORE_DATA;
    if (methods == 0) return IO_INVALID_LENGTH;
    legacyCompressionMethods.clear();
    if (in.readBytes(methods, legacyCompressionMethods) != IO_OK) return IO_NEED_MORE_DATA;
    status = readExtensionBlock(in);
    if (status != IO_OK) return status;
    updateLength();
    return IO_OK;
}

// 34 is the version (2) plus the random (32); the lone 1, 2 and 1 are the length fields of session
// id, suites and compression methods. Two suites, one method, no session id and no extensions give
// 34 + 1 + 0 + 2 + 4 + 1 + 1 = 43. Edits made directly to the public fields, extensions included,
// reach bodyLength only when this runs.
void ClientHelloMsg::updateLength() {
    bodyLength.set(static_cast<std::uint32_t>(34 + 1 + legacySessionId.size() + 2 + 2 * cipherSuites.size() + 1 +
                                              legacyCompressionMethods.size() + extensionBlockLength()));
}

void ClientHelloMsg::addCipherSuite(std::uint16_t code) {
    cipherSuites.push_back(code);
    updateLength();
}

void ClientHelloMsg::addCompressionMethod(std::uint8_t method) {
    legacyCompressionMethods.push_back(method);
    updateLength();
}

int ClientHelloMsg::generateSessionId(std::string *errorText) {
    Random fresh(context);
    std::string text;
    const int result = fresh.generate(text);
    if (result != 0) {
        if (errorText) *errorText = text;
        return result;
    }
    // Goes through setSessionId so that bodyLength grows with the id.
    setSessionId(ByteVector(fresh.bytes, fresh.bytes + sizeof fresh.bytes));
    return 0;
}

void ClientHelloMsg::writeBody(ByteVector &out) const {
    writePrefix(out);
    // The field carries a byte length, hence twice the count: three suites are announced as 6.
    appendUint16(out, static_cast<std::uint16_t>(2 * cipherSuites.size()));
    for (std::uint16_t code : cipherSuites) appendUint16(out, code);
    out.push_back(static_cast<std::uint8_t>(legacyCompressionMethods.size()));
    appendVector(out, legacyCompressionMethods);
    if (writesExtensions()) extensions.write(out);
}

ServerHelloMsg::ServerHelloMsg(TLSKeyServices *context, std::uint32_t noExtensions)
    : HelloMsg(2, context, noExtensions) {
    updateLength();
}

IOStatus ServerHelloMsg::read(InputBuffer &in) {
    IOStatus status = readPrefix(in);
    if (status != IO_OK) return status;
    // The legacy version stands as the fallback until the extensions are decoded. A TLS 1.3 server
    // sends 0x0303 here and 0x0304 in supported_versions, which then replaces it.
    selectedVersion = legacyVersion;
    Uint16 suite;
    if (in.readUint16(suite) != IO_OK || in.readByte(compressionMethod) != IO_OK) return IO_NEED_MORE_DATA;
    cipherSuite = suite.get();
    status = readExtensionBlock(in);
    if (status != IO_OK) return status;
    updateLength();
    if (extensionsPresent) {
        std::uint16_t version = 0;
        if (extensions.getSelectedVersion(version)) selectedVersion = version;
    }
    return IO_OK;
}

// 38 is version 2, random 32, session id length 1, cipher suite 2 and compression method 1. An
// echoed 32-byte id without extensions gives 70.
void ServerHelloMsg::updateLength() {
    bodyLength.set(static_cast<std::uint32_t>(38 + legacySessionId.size() + extensionBlockLength()));
}

// Sets the two fields only. For 0x0304 the peer learns the real version from supported_versions,
// which has to be put into the extensions separately.
void ServerHelloMsg::setVersion(std::uint16_t version) {
    legacyVersion = version == 0x0304 ? 0x0303 : version;
    selectedVersion = version;
}

void ServerHelloMsg::setHelloRetryRandom() { std::memcpy(random.bytes, HELLO_RETRY_RANDOM, sizeof random.bytes); }

bool ServerHelloMsg::isHelloRetryRequest() const {
    return std::memcmp(random.bytes, HELLO_RETRY_RANDOM, sizeof random.bytes) == 0;
}

void ServerHelloMsg::setCipherSuite(std::uint16_t code) { cipherSuite = code; }

void ServerHelloMsg::setCompressionMethod(std::uint8_t method) { compressionMethod = method; }

void ServerHelloMsg::writeBody(ByteVector &out) const {
    writePrefix(out);
    appendUint16(out, cipherSuite);
    out.push_back(compressionMethod);
    if (writesExtensions()) extensions.write(out);
}

// Keeps a pointer to the source, which must therefore outlive the checkpoint until restore. A
// second save discards the first.
void TranscriptCheckpoint::save(TLSSecurityParameters &source) {
    parameters = &source;
    saved.clear();
    // Cloning copies the digest state, so later updates of the source do not touch it. An empty
    // slot is saved as null and comes back as null.
    for (const auto &digest : source.transcript) saved.emplace_back(digest ? digest->clone() : nullptr);
}

// The states are moved out, so each save can be restored once; a second call returns false.
bool TranscriptCheckpoint::restore() {
    if (!parameters || saved.size() != TLSSecurityParameters::TRANSCRIPTS) return false;
    for (std::size_t i = 0; i < saved.size(); ++i) parameters->transcript[i] = std::move(saved[i]);
    saved.clear();
    parameters = nullptr;
    return true;
}

bool binderTranscript(TLSSecurityParameters &parameters, int hashIdentifier, const ByteVector &encoded,
                      std::size_t cut, std::uint8_t out[48]) {
    if (hashIdentifier != 3 && hashIdentifier != 4) return false;
    TranscriptCheckpoint checkpoint;
    checkpoint.save(parameters);
    // The cut covers the whole binders list with its length fields. One SHA-256 binder takes 2 + 1
    // + 32 = 35 bytes, so a 300-byte ClientHello is hashed up to byte 265. The save has to come
    // first, because this call advances the running digests.
    parameters.updateHandshakeHash(encoded.data(), encoded.size() - cut);
    if (hashIdentifier == 3)
        parameters.transcriptSha256(out);
    else
        parameters.transcriptSha384(out);
    checkpoint.restore();
    return true;
}

}  // namespace TLSAPI
