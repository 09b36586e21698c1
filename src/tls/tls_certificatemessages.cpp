/*
 * Reads and writes the bodies of the Certificate and CertificateRequest handshake messages, in
 * their TLS 1.0-1.2 and TLS 1.3 forms. A successful read() and the methods that change a message
 * finish with updateLength(), and the Certificate writers derive the list length from that stored
 * body length. Code that edits the public vectors directly must therefore call updateLength()
 * before writing. A read() that fails may already have consumed input and replaced some fields,
 * without refreshing the length.
 */
#include "src/tls/tls_certificatemessages.h"

namespace TLSAPI {

namespace {

// A 24-bit length and that many bytes; IO_NEED_MORE_DATA when the length is
// 0 or the bytes run past the end.
IOStatus readCertificateData(InputBuffer &in, ByteVector &out) {
    Uint24 length;
    if (in.readUint24(length) != IO_OK || length.get() == 0) return IO_NEED_MORE_DATA;
    // readBytes() appends, so old content has to go first. If the data is short, the position
    // already stands behind the three length bytes.
    out.clear();
    return in.readBytes(length.get(), out) == IO_OK ? IO_OK : IO_NEED_MORE_DATA;
}

void appendUint24(ByteVector &out, std::size_t value) {
    Uint24 length;
    length.set(static_cast<std::uint32_t>(value));
    // The length is held least significant byte first, so reversing gives network order: 300 goes
    // out as 00 01 2C.
    appendReversed(out, length.bytes, 3);
}

// A list of DER names with 2-byte lengths after a 2-byte list length: empty
// for a list length of 0; IO_NEED_MORE_DATA for a name of length 0 or bytes
// that run past the end.
IOStatus readNameList(InputBuffer &in, std::vector<ByteVector> &names) {
    Uint16 listLength;
    if (in.readUint16(listLength) != IO_OK) return IO_NEED_MORE_DATA;
    // Each name accounts for its 2-byte length as well. Names of 3 and 5 bytes under a list length
    // of 12 move the count from 0 to 5 to 12.
    for (std::size_t consumed = 0; consumed < listLength.get();) {
        Uint16 nameLength;
        if (in.readUint16(nameLength) != IO_OK || nameLength.get() == 0) return IO_NEED_MORE_DATA;
        ByteVector name;
        if (in.readBytes(nameLength.get(), name) != IO_OK) return IO_NEED_MORE_DATA;
        names.push_back(std::move(name));
        consumed += 2u + nameLength.get();
    }
    return IO_OK;
}

// The DER entries that decode as certificates (exactly, nothing after them).
void decodeCertificates(const std::vector<const ByteVector *> &entries, TLSCertificateList &out) {
    out.Clear();
    for (const ByteVector *der : entries) {
        if (der->empty()) continue;
        auto certificate = std::make_unique<SignedCertificate>();
        // release() gives the certificate up to the list; a rejected one is freed by the
        // unique_ptr.
        if (certificate->readFrom(*der, 0) == static_cast<int>(der->size())) out.AddTail(certificate.release());
    }
}

}  // namespace

CertificateMsg::CertificateMsg(TLSKeyServices *context) : HandshakeMsg(11), context(context) { updateLength(); }

IOStatus CertificateMsg::read(InputBuffer &in) {
    Uint24 listLength;
    if (in.readUint24(listLength) != IO_OK) return IO_NEED_MORE_DATA;
    certificateList.clear();
    // The count includes the 3-byte length of each certificate: 1000 and 500 bytes make a list
    // length of 1506. A list length of 0 skips the loop and gives an empty message with IO_OK, the
    // form a client without a certificate sends.
    for (std::size_t consumed = 0; consumed < listLength.get();) {
        ByteVector der;
        const IOStatus status = readCertificateData(in, der);
        if (status != IO_OK) return status;
        consumed += 3 + der.size();
        certificateList.push_back(std::move(der));
    }
    updateLength();
    return IO_OK;
}

void CertificateMsg::updateLength() {
    // Starts with the 3 bytes of the list length itself, so certificates of 1000 and 500 bytes
    // give 3 + 1003 + 503 = 1509.
    std::size_t body = 3;
    for (const ByteVector &der : certificateList) body += 3 + der.size();
    bodyLength.set(static_cast<std::uint32_t>(body));
}

int CertificateMsg::build(std::vector<SignedCertificate> &path) {
    // clear() and addCertificate() are virtual, so on a TLS 1.3 message this same loop fills
    // `entries` instead of `certificateList`.
    clear();
    int result = IO_OK;
    for (SignedCertificate &certificate : path) {
        std::vector<std::uint8_t> der;
        if (certificate.encode(der) <= 0 || der.empty()) {
            result = IO_INTERNAL_ERROR;
            break;
        }
        addCertificate(der.data(), der.size());
    }
    updateLength();
    return result;
}

void CertificateMsg::clear() {
    certificateList.clear();
    updateLength();
}

bool CertificateMsg::isEmpty() const { return certificateList.empty(); }

int CertificateMsg::getCertificates(TLSCertificateList &out) const {
    if (certificateList.empty()) return 0;
    std::vector<const ByteVector *> entries;
    for (const ByteVector &der : certificateList) entries.push_back(&der);
    decodeCertificates(entries, out);
    // Counts the decoded certificates, so 0 is also possible for a message that is not empty.
    return out.GetCount();
}

int CertificateMsg::validatePeerCertificate(bool tolerateRevocationGaps, std::uint8_t entity, std::uint8_t keyExchange,
                                            TLSCertificateList &received, TLSCertificateList &sessionCertificates,
                                            TLSPeerKey &peerKey, TLSPeerCheck &connection) {
    // keyEncipherment for the RSA key transport to a server, else digitalSignature.
    const int keyUsageBit = entity == 1 && keyExchange == 0 ? 2 : 0;
    // The server's key is of the suite's kind; a client's may be RSA or ECDSA
    // on any suite (RFC 5246 7.4.6, RFC 8422 3).
    const std::uint8_t keyKind = entity == 1 ? suiteSignatureAlgorithm(connection.cipherSuite) : 0;
    return validatePeerChain(tolerateRevocationGaps, entity, keyKind, keyUsageBit, false, received,
                             sessionCertificates, peerKey, connection);
}

void CertificateMsg::addCertificate(const std::uint8_t *der, std::size_t length) {
    // Copies the bytes; the caller's buffer, such as the local one in build(), may go away
    // afterwards.
    certificateList.emplace_back(der, der + length);
    updateLength();
}

void CertificateMsg::writeBody(ByteVector &out) const {
    // The body is the 3-byte list length plus the list, so a body of 1509 announces a list of
    // 1506. With a stale body length this field would disagree with the entries written below.
    appendUint24(out, getBodyLength() - 3);
    for (const ByteVector &der : certificateList) {
        appendUint24(out, der.size());
        appendVector(out, der);
    }
}

// The base constructor calls its own updateLength(), since virtual calls do not reach a derived
// class during construction. This second call sets the TLS 1.3 length, 4 for an empty message
// instead of 3.
CertificateMsg13::CertificateMsg13(TLSKeyServices *context) : CertificateMsg(context) { updateLength(); }

IOStatus CertificateMsg13::read(InputBuffer &in) {
    std::uint8_t contextLength = 0;
    if (in.readByte(contextLength) != IO_OK) return IO_NEED_MORE_DATA;
    certificateRequestContext.clear();
    if (in.readBytes(contextLength, certificateRequestContext) != IO_OK) return IO_NEED_MORE_DATA;
    Uint24 listLength;
    if (in.readUint24(listLength) != IO_OK) return IO_NEED_MORE_DATA;
    entries.clear();
    for (std::size_t total = 0; total < listLength.get();) {
        Entry entry;
        IOStatus status = readCertificateData(in, entry.certData);
        if (status != IO_OK) return status;
        if (entry.extensions.read(in) != IO_OK) return IO_NEED_MORE_DATA;
        // encodedLength() must equal the bytes that extensions.read() consumed, or the count
        // drifts from the real position in the list.
        total += 3 + entry.certData.size() + entry.extensions.encodedLength();
        entries.push_back(std::move(entry));
    }
    updateLength();
    return IO_OK;
}

void CertificateMsg13::updateLength() {
    // One byte for the context length, the context, and 3 bytes for the list length. With no
    // context, a 1000-byte certificate and extensions that encode to 2 bytes, the body is 4 + 3 +
    // 1000 + 2 = 1009.
    std::size_t body = 1 + certificateRequestContext.size() + 3;
    for (const Entry &entry : entries) body += 3 + entry.certData.size() + entry.extensions.encodedLength();
    bodyLength.set(static_cast<std::uint32_t>(body));
}

// Leaves the request context alone, so a context set before build() is still written after it.
void CertificateMsg13::clear() {
    entries.clear();
    updateLength();
}

bool CertificateMsg13::isEmpty() const { return entries.empty(); }

int CertificateMsg13::getCertificates(TLSCertificateList &out) const {
    if (entries.empty()) return 0;
    std::vector<const ByteVector *> ders;
    for (const Entry &entry : entries) ders.push_back(&entry.certData);
    decodeCertificates(ders, out);
    return out.GetCount();
}

int CertificateMsg13::validatePeerCertificate(bool tolerateRevocationGaps, std::uint8_t entity, std::uint8_t,
                                              TLSCertificateList &received, TLSCertificateList &sessionCertificates,
                                              TLSPeerKey &peerKey, TLSPeerCheck &connection) {
    // A TLS 1.3 suite does not name a signature algorithm, so no key kind is derived from it. The
    // key signs for either side, which is why the usage is always bit 0, digitalSignature.
    return validatePeerChain(tolerateRevocationGaps, entity, 0, 0, true, received, sessionCertificates, peerKey,
                             connection);
}

void CertificateMsg13::addCertificate(const std::uint8_t *der, std::size_t length) {
    // The extension block of an added certificate starts out empty, but it is still counted and
    // written.
    Entry entry;
    entry.certData.assign(der, der + length);
    entries.push_back(std::move(entry));
    updateLength();
}

void CertificateMsg13::writeBody(ByteVector &out) const {
    // The context length has one byte on the wire, so the context may hold at most 255 bytes.
    out.push_back(static_cast<std::uint8_t>(certificateRequestContext.size()));
    appendVector(out, certificateRequestContext);
    // Removes the context, its length byte and the 3-byte list length: a body of 1009 without a
    // context leaves 1005 for the list.
    appendUint24(out, getBodyLength() - 4 - certificateRequestContext.size());
    for (const Entry &entry : entries) {
        appendUint24(out, entry.certData.size());
        appendVector(out, entry.certData);
        entry.extensions.write(out);
    }
}

// Keeps the pointer, not the value, so the version variable must outlive the message; null counts
// as a version other than TLS 1.2. If the version changes to or from TLS 1.2 later, updateLength()
// has to run again before writing, because the signature algorithm field enters or leaves the
// body.
CertificateRequestMsg::CertificateRequestMsg(const std::uint16_t *version) : HandshakeMsg(13), version(version) {
    updateLength();
}

IOStatus CertificateRequestMsg::read(InputBuffer &in) {
    std::uint8_t typeCount = 0;
    if (in.readByte(typeCount) != IO_OK) return IO_NEED_MORE_DATA;
    // An empty type list is malformed, not short, so waiting for more data would not help.
    if (typeCount == 0) return IO_INVALID_LENGTH;
    certificateTypes.clear();
    if (in.readBytes(typeCount, certificateTypes) != IO_OK) return IO_NEED_MORE_DATA;
    // Cleared ahead of the version test, so a message read for an older version does not keep
    // algorithms from before.
    supportedSignatureAlgorithms.clear();
    if (isTls12()) {
        Uint16 length;
        if (in.readUint16(length) != IO_OK) return IO_NEED_MORE_DATA;
        if (length.get() < 2) return IO_INVALID_LENGTH;
        for (std::size_t consumed = 0; consumed < length.get(); consumed += 2) {
            std::uint8_t first = 0, second = 0;
            if (in.readByte(first) != IO_OK || in.readByte(second) != IO_OK) return IO_NEED_MORE_DATA;
            supportedSignatureAlgorithms.push_back(SignatureAndHashAlgorithm::fromWire(first, second));
        }
    }
    certificateAuthorities.clear();
    const IOStatus status = readNameList(in, certificateAuthorities);
    if (status != IO_OK) return status;
    updateLength();
    return IO_OK;
}

void CertificateRequestMsg::updateLength() {
    // For TLS 1.2 with 2 types, 3 algorithm pairs and one 100-byte name: 1 + 2 + 2, then 2 + 6,
    // then 2 + 100, which makes 115.
    std::size_t body = 1 + certificateTypes.size() + 2;
    if (isTls12()) body += 2 + 2 * supportedSignatureAlgorithms.size();
    for (const ByteVector &name : certificateAuthorities) body += 2 + name.size();
    bodyLength.set(static_cast<std::uint32_t>(body));
}

void CertificateRequestMsg::addCertificateType(std::uint8_t type) {
    certificateTypes.push_back(type);
    updateLength();
}

void CertificateRequestMsg::addSignatureAlgorithm(std::uint8_t hash, std::uint8_t signature) {
    supportedSignatureAlgorithms.push_back({hash, signature});
    updateLength();
}

void CertificateRequestMsg::setCertificateAuthorities(const std::vector<ByteVector> &names) {
    // Adds to the names already held; a second call extends the list.
    for (const ByteVector &name : names) certificateAuthorities.push_back(name);
    updateLength();
}

bool CertificateRequestMsg::hasCertificateType(std::uint8_t type) const {
    for (std::uint8_t own : certificateTypes)
        if (own == type) return true;
    return false;
}

void CertificateRequestMsg::writeBody(ByteVector &out) const {
    out.push_back(static_cast<std::uint8_t>(certificateTypes.size()));
    appendVector(out, certificateTypes);
    if (isTls12()) {
        appendUint16(out, static_cast<std::uint16_t>(2 * supportedSignatureAlgorithms.size()));
        for (const SignatureAndHashAlgorithm &pair : supportedSignatureAlgorithms) pair.write(out);
    }
    // The total precedes the names on the wire, so it is summed first. It must fit in 16 bits, as
    // must each name's own length.
    std::size_t namesLength = 0;
    for (const ByteVector &name : certificateAuthorities) namesLength += 2 + name.size();
    appendUint16(out, static_cast<std::uint16_t>(namesLength));
    for (const ByteVector &name : certificateAuthorities) {
        appendUint16(out, static_cast<std::uint16_t>(name.size()));
        appendVector(out, name);
    }
}

IOStatus CertificateRequestMsg13::read(InputBuffer &in) {
    std::uint8_t contextLength = 0;
    if (in.readByte(contextLength) != IO_OK) return IO_NEED_MORE_DATA;
    certificateRequestContext.clear();
    if (in.readBytes(contextLength, certificateRequestContext) != IO_OK) return IO_NEED_MORE_DATA;
    const IOStatus status = extensions.read(in);
    if (status != IO_OK) return status;
    updateLength();
    return IO_OK;
}

void CertificateRequestMsg13::updateLength() {
    bodyLength.set(static_cast<std::uint32_t>(1 + certificateRequestContext.size() + extensions.encodedLength()));
}

void CertificateRequestMsg13::setSignatureAlgorithms(const std::vector<SignatureAndHashAlgorithm> &schemes) {
    extensions.setSignatureAlgorithms(schemes);
    // The extension block has just changed size, and the stored body length does not follow by
    // itself.
    updateLength();
}

bool CertificateRequestMsg13::getSignatureAlgorithms(std::vector<SignatureAndHashAlgorithm> &schemes) const {
    return extensions.getSignatureAlgorithms(schemes);
}

void CertificateRequestMsg13::getCertificateAuthorities(std::vector<std::unique_ptr<DistinguishedName>> &names) const {
    for (const TLSExtension &extension : extensions.items()) {
        if (extension.type != TLS_EXT_CERTIFICATE_AUTHORITIES) continue;
        // The extension's bytes go into a buffer of their own, so the same list reader serves this
        // extension and the older message.
        InputBuffer in;
        in.append(extension.data);
        std::vector<ByteVector> ders;
        // A broken list ends the search. Its names are dropped, including those read before the
        // fault, while names from earlier extensions stay in the result.
        if (readNameList(in, ders) != IO_OK) return;
        for (const ByteVector &der : ders) {
            auto name = std::make_unique<DistinguishedName>();
            // Accepts a name only when decoding used up its bytes exactly; others are skipped
            // without an error.
            if (name->readFrom(der, 0) == static_cast<int>(der.size())) names.push_back(std::move(name));
        }
    }
}

bool CertificateRequestMsg13::isAcceptedIssuer(DistinguishedName &issuer) const {
    std::vector<std::unique_ptr<DistinguishedName>> names;
    getCertificateAuthorities(names);
    // The extension is optional in TLS 1.3, and a request without it puts no limit on the issuer.
    if (names.empty()) return true;
    for (auto &name : names)
        if (*name == issuer) return true;
    return false;
}

// The extension block writes its own framing, so only the context needs a length here, again a
// single byte.
void CertificateRequestMsg13::writeBody(ByteVector &out) const {
    out.push_back(static_cast<std::uint8_t>(certificateRequestContext.size()));
    appendVector(out, certificateRequestContext);
    extensions.write(out);
}

}  // namespace TLSAPI
