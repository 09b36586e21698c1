#include "src/tls/tls_extensions.h"

#include <algorithm>

#include "libutils/src/vidid.h"

namespace TLSAPI {

namespace {

constexpr std::uint8_t PSS_SIGNATURE = 8;
constexpr std::uint8_t HOST_NAME = 0;
constexpr std::uint8_t PSK_DHE_KE = 1;
constexpr std::size_t MIN_BINDER_LENGTH = 32;

IOStatus readLength16(InputBuffer &in, std::size_t &length) {
    Uint16 value;
    if (in.readUint16(value) != IO_OK) return IO_NEED_MORE_DATA;
    length = value.get();
    return IO_OK;
}

IOStatus readLength8(InputBuffer &in, std::size_t &length) {
    std::uint8_t value = 0;
    if (in.readByte(value) != IO_OK) return IO_NEED_MORE_DATA;
    length = value;
    return IO_OK;
}

// 16-bit values until at least `length` bytes are consumed.
IOStatus readUint16List(InputBuffer &in, std::size_t length, std::vector<std::uint16_t> &values) {
    values.clear();
    for (std::size_t consumed = 0; consumed < length; consumed += 2) {
        Uint16 value;
        if (in.readUint16(value) != IO_OK) return IO_NEED_MORE_DATA;
        values.push_back(value.get());
    }
    return IO_OK;
}

void appendUint16List(ByteVector &out, const std::vector<std::uint16_t> &values) {
    for (const std::uint16_t value : values) appendUint16(out, value);
}

// Runs `decode` over the data of the first extension of `type`; true when it gives IO_OK.
template <class Decode>
bool decodeFirst(const TLSExtensionList &list, std::uint16_t type, Decode &&decode) {
    const TLSExtension *extension = list.find(type);
    if (!extension) return false;
    InputBuffer in;
    in.append(extension->data);
    return decode(in) == IO_OK;
}

IOStatus readIdentities(InputBuffer &in, std::vector<PskIdentity> &identities) {
    identities.clear();
    std::size_t length = 0;
    if (readLength16(in, length) != IO_OK) return IO_NEED_MORE_DATA;
    if (length < 7) return IO_INVALID_LENGTH;
    for (std::size_t consumed = 0; consumed < length;) {
        std::size_t identityLength = 0;
        if (readLength16(in, identityLength) != IO_OK) return IO_NEED_MORE_DATA;
        if (identityLength == 0) return IO_INVALID_LENGTH;
        PskIdentity identity;
        if (in.readBytes(identityLength, identity.identity) != IO_OK) return IO_NEED_MORE_DATA;
        if (readUint32(in, identity.obfuscatedTicketAge) != IO_OK) return IO_NEED_MORE_DATA;
        identities.push_back(std::move(identity));
        consumed += identityLength + 6;
    }
    return IO_OK;
}

IOStatus readBinders(InputBuffer &in, std::vector<ByteVector> &binders) {
    binders.clear();
    std::size_t length = 0;
    if (readLength16(in, length) != IO_OK) return IO_NEED_MORE_DATA;
    if (length <= MIN_BINDER_LENGTH) return IO_INVALID_LENGTH;
    for (std::size_t consumed = 0; consumed < length;) {
        std::size_t binderLength = 0;
        if (readLength8(in, binderLength) != IO_OK || binderLength < MIN_BINDER_LENGTH) return IO_NEED_MORE_DATA;
        ByteVector binder;
        if (in.readBytes(binderLength, binder) != IO_OK) return IO_NEED_MORE_DATA;
        binders.push_back(std::move(binder));
        consumed += binderLength + 1;
    }
    return IO_OK;
}

}  // namespace

void SignatureAndHashAlgorithm::write(ByteVector &out) const {
    if (signature == PSS_SIGNATURE) {
        out.push_back(PSS_SIGNATURE);
        out.push_back(hash);
    } else {
        out.push_back(hash);
        out.push_back(signature);
    }
}

SignatureAndHashAlgorithm SignatureAndHashAlgorithm::fromWire(std::uint8_t first, std::uint8_t second) {
    if (first == PSS_SIGNATURE) return {second, PSS_SIGNATURE};
    return {first, second};
}

void writeExtension(ByteVector &out, const TLSExtension &extension) {
    appendUint16(out, extension.type);
    appendUint16(out, static_cast<std::uint16_t>(extension.data.size()));
    appendVector(out, extension.data);
}

IOStatus readExtension(InputBuffer &in, TLSExtension &extension) {
    Uint16 type;
    std::size_t length = 0;
    if (in.readUint16(type) != IO_OK || readLength16(in, length) != IO_OK) return IO_NEED_MORE_DATA;
    extension.type = type.get();
    extension.data.clear();
    return in.readBytes(length, extension.data);
}

std::size_t TLSExtensionList::encodedLength() const {
    std::size_t length = 2;
    for (const TLSExtension &extension : extensions) length += 4 + extension.data.size();
    return length;
}

void TLSExtensionList::write(ByteVector &out) const {
    appendUint16(out, static_cast<std::uint16_t>(encodedLength() - 2));
    for (const TLSExtension &extension : extensions) writeExtension(out, extension);
}

IOStatus TLSExtensionList::read(InputBuffer &in) {
    std::size_t total = 0;
    if (readLength16(in, total) != IO_OK) return IO_NEED_MORE_DATA;
    extensions.clear();
    for (std::size_t consumed = 0; consumed < total;) {
        TLSExtension extension;
        const IOStatus status = readExtension(in, extension);
        if (status != IO_OK) return status;
        consumed += extension.data.size() + 4;
        extensions.push_back(std::move(extension));
    }
    return IO_OK;
}

const TLSExtension *TLSExtensionList::find(std::uint16_t type) const {
    const auto it = std::find_if(extensions.begin(), extensions.end(),
                                 [type](const TLSExtension &extension) { return extension.type == type; });
    return it == extensions.end() ? nullptr : &*it;
}

void TLSExtensionList::put(std::uint16_t type, ByteVector data) {
    for (TLSExtension &extension : extensions) {
        if (extension.type == type) {
            extension.data = std::move(data);
            return;
        }
    }
    extensions.push_back({type, std::move(data)});
}

void TLSExtensionList::setRenegotiationInfo(const ByteVector &verifyData) {
    ByteVector data{static_cast<std::uint8_t>(verifyData.size())};
    appendVector(data, verifyData);
    put(TLS_EXT_RENEGOTIATION_INFO, std::move(data));
}

void TLSExtensionList::setServerName(const std::string &hostName) {
    ByteVector data;
    if (!hostName.empty()) {
        appendUint16(data, static_cast<std::uint16_t>(hostName.size() + 3));
        data.push_back(HOST_NAME);
        appendUint16(data, static_cast<std::uint16_t>(hostName.size()));
        appendBytes(data, reinterpret_cast<const std::uint8_t *>(hostName.data()), hostName.size());
    }
    put(TLS_EXT_SERVER_NAME, std::move(data));
}

void TLSExtensionList::setSignatureAlgorithms(const std::vector<SignatureAndHashAlgorithm> &schemes) {
    ByteVector data;
    appendUint16(data, static_cast<std::uint16_t>(2 * schemes.size()));
    for (const SignatureAndHashAlgorithm &scheme : schemes) scheme.write(data);
    put(TLS_EXT_SIGNATURE_ALGORITHMS, std::move(data));
}

void TLSExtensionList::setEcPointFormats(const ByteVector &formats) {
    if (find(TLS_EXT_EC_POINT_FORMATS)) return;
    ByteVector data{static_cast<std::uint8_t>(formats.size())};
    appendVector(data, formats);
    put(TLS_EXT_EC_POINT_FORMATS, std::move(data));
}

void TLSExtensionList::setSupportedGroups(const std::vector<std::uint16_t> &groups) {
    ByteVector data;
    appendUint16(data, static_cast<std::uint16_t>(2 * groups.size()));
    appendUint16List(data, groups);
    put(TLS_EXT_SUPPORTED_GROUPS, std::move(data));
}

void TLSExtensionList::setSupportedVersions(const std::vector<std::uint16_t> &versions) {
    ByteVector data{static_cast<std::uint8_t>(2 * versions.size())};
    appendUint16List(data, versions);
    put(TLS_EXT_SUPPORTED_VERSIONS, std::move(data));
}

void TLSExtensionList::setPskKeyExchangeModes() {
    if (find(TLS_EXT_PSK_KEY_EXCHANGE_MODES)) return;
    put(TLS_EXT_PSK_KEY_EXCHANGE_MODES, ByteVector{1, PSK_DHE_KE});
}

void TLSExtensionList::setKeyShares(const std::vector<TLS13KeyShare> &entries) {
    std::size_t length = 0;
    for (const TLS13KeyShare &entry : entries) length += entry.encodedLength();
    ByteVector data;
    appendUint16(data, static_cast<std::uint16_t>(length));
    for (const TLS13KeyShare &entry : entries) entry.write(data);
    put(TLS_EXT_KEY_SHARE, std::move(data));
}

void TLSExtensionList::setCookie(const ByteVector &cookie) {
    ByteVector data;
    appendUint16(data, static_cast<std::uint16_t>(cookie.size()));
    appendVector(data, cookie);
    put(TLS_EXT_COOKIE, std::move(data));
}

void TLSExtensionList::setPreSharedKey(const std::list<TLSTicketRecord> &tickets, std::size_t binderLength,
                                       std::int64_t now) {
    std::size_t identitiesLength = 0;
    for (const TLSTicketRecord &ticket : tickets) identitiesLength += ticket.ticket.size() + 6;
    ByteVector data;
    appendUint16(data, static_cast<std::uint16_t>(identitiesLength));
    for (const TLSTicketRecord &ticket : tickets) {
        appendUint16(data, static_cast<std::uint16_t>(ticket.ticket.size()));
        appendVector(data, ticket.ticket);
        const auto age = static_cast<std::uint32_t>(static_cast<std::uint32_t>(now) -
                                                    static_cast<std::uint32_t>(ticket.receiveTime));
        appendUint32(data, age * 1000u + 777u + ticket.ageAdd);
    }
    appendUint16(data, static_cast<std::uint16_t>(tickets.size() * (binderLength + 1)));
    for (std::size_t i = 0; i < tickets.size(); ++i) {
        data.push_back(static_cast<std::uint8_t>(binderLength));
        data.insert(data.end(), binderLength, 0);
    }
    put(TLS_EXT_PRE_SHARED_KEY, std::move(data));
}

void TLSExtensionList::setPskBinders(const std::vector<ByteVector> &binders) {
    const auto it = std::find_if(extensions.begin(), extensions.end(), [](const TLSExtension &extension) {
        return extension.type == TLS_EXT_PRE_SHARED_KEY;
    });
    if (it == extensions.end()) throw VididException("to rozszerzenie juz powinno tu byc");
    TLSExtension extension = std::move(*it);
    extensions.erase(it);

    std::size_t identitiesLength = 0;
    if (extension.data.size() >= 2) identitiesLength = std::size_t{extension.data[0]} << 8 | extension.data[1];
    const std::size_t identitiesEnd = std::min(extension.data.size(), identitiesLength + 2);
    extension.data.resize(identitiesEnd);
    std::size_t bindersLength = 0;
    for (const ByteVector &binder : binders) bindersLength += binder.size() + 1;
    appendUint16(extension.data, static_cast<std::uint16_t>(bindersLength));
    for (const ByteVector &binder : binders) {
        extension.data.push_back(static_cast<std::uint8_t>(binder.size()));
        appendVector(extension.data, binder);
    }
    extensions.push_back(std::move(extension));
}

void TLSExtensionList::setSupportedVersion(std::uint16_t version) {
    ByteVector data;
    appendUint16(data, version);
    put(TLS_EXT_SUPPORTED_VERSIONS, std::move(data));
}

void TLSExtensionList::setSelectedIdentity(std::uint16_t index) {
    ByteVector data;
    appendUint16(data, index);
    put(TLS_EXT_PRE_SHARED_KEY, std::move(data));
}

void TLSExtensionList::setServerKeyShare(const TLS13KeyShare &entry) {
    ByteVector data;
    if (entry.bareGroup || !entry.domain)
        appendUint16(data, entry.group);
    else
        entry.write(data);
    put(TLS_EXT_KEY_SHARE, std::move(data));
}

bool TLSExtensionList::getClientKeyShares(std::vector<TLS13KeyShare> &entries) const {
    return decodeFirst(*this, TLS_EXT_KEY_SHARE, [&entries](InputBuffer &in) {
        entries.clear();
        std::size_t length = 0;
        if (readLength16(in, length) != IO_OK) return IO_NEED_MORE_DATA;
        for (std::size_t consumed = 0; consumed < length;) {
            TLS13KeyShare entry;
            const IOStatus status = entry.read(in);
            if (status != IO_OK) return status;
            consumed += entry.encodedLength();
            entries.push_back(std::move(entry));
        }
        return IO_OK;
    });
}

bool TLSExtensionList::getPskKeyExchangeModes(ByteVector &modes) const {
    return decodeFirst(*this, TLS_EXT_PSK_KEY_EXCHANGE_MODES, [&modes](InputBuffer &in) {
        modes.clear();
        std::size_t count = 0;
        if (readLength8(in, count) != IO_OK) return IO_NEED_MORE_DATA;
        if (count == 0) return IO_INVALID_LENGTH;
        return in.readBytes(count, modes);
    });
}

bool TLSExtensionList::getPreSharedKey(std::vector<PskIdentity> &identities, std::vector<ByteVector> &binders) const {
    return decodeFirst(*this, TLS_EXT_PRE_SHARED_KEY, [&](InputBuffer &in) {
        const IOStatus status = readIdentities(in, identities);
        if (status != IO_OK) return status;
        return readBinders(in, binders);
    });
}

bool TLSExtensionList::getRenegotiationInfo(ByteVector &verifyData) const {
    return decodeFirst(*this, TLS_EXT_RENEGOTIATION_INFO, [&verifyData](InputBuffer &in) {
        verifyData.clear();
        std::size_t count = 0;
        if (readLength8(in, count) != IO_OK) return IO_NEED_MORE_DATA;
        return in.readBytes(count, verifyData);
    });
}

bool TLSExtensionList::getSupportedGroups(std::vector<std::uint16_t> &groups) const {
    return decodeFirst(*this, TLS_EXT_SUPPORTED_GROUPS, [&groups](InputBuffer &in) {
        std::size_t length = 0;
        if (readLength16(in, length) != IO_OK) return IO_NEED_MORE_DATA;
        if (length == 0) return IO_INVALID_LENGTH;
        return readUint16List(in, length, groups);
    });
}

bool TLSExtensionList::getSignatureAlgorithms(std::vector<SignatureAndHashAlgorithm> &schemes) const {
    return decodeFirst(*this, TLS_EXT_SIGNATURE_ALGORITHMS, [&schemes](InputBuffer &in) {
        schemes.clear();
        std::size_t length = 0;
        if (readLength16(in, length) != IO_OK) return IO_NEED_MORE_DATA;
        if (length < 2) return IO_INVALID_LENGTH;
        for (std::size_t consumed = 0; consumed < length; consumed += 2) {
            std::uint8_t pair[2];
            if (in.readBytes(2, pair) != IO_OK) return IO_NEED_MORE_DATA;
            schemes.push_back(SignatureAndHashAlgorithm::fromWire(pair[0], pair[1]));
        }
        return IO_OK;
    });
}

bool TLSExtensionList::getSupportedVersions(std::vector<std::uint16_t> &versions) const {
    return decodeFirst(*this, TLS_EXT_SUPPORTED_VERSIONS, [&versions](InputBuffer &in) {
        std::size_t length = 0;
        if (readLength8(in, length) != IO_OK) return IO_NEED_MORE_DATA;
        if (length < 2) return IO_INVALID_LENGTH;
        return readUint16List(in, length, versions);
    });
}

bool TLSExtensionList::getSelectedVersion(std::uint16_t &version) const {
    return decodeFirst(*this, TLS_EXT_SUPPORTED_VERSIONS, [&version](InputBuffer &in) {
        Uint16 value;
        if (in.readUint16(value) != IO_OK) return IO_NEED_MORE_DATA;
        version = value.get();
        return IO_OK;
    });
}

bool TLSExtensionList::getServerKeyShare(TLS13KeyShare &entry) const {
    return decodeFirst(*this, TLS_EXT_KEY_SHARE, [&entry](InputBuffer &in) { return entry.read(in); });
}

bool TLSExtensionList::getCookie(ByteVector &cookie) const {
    return decodeFirst(*this, TLS_EXT_COOKIE, [&cookie](InputBuffer &in) {
        cookie.clear();
        std::size_t length = 0;
        if (readLength16(in, length) != IO_OK) return IO_NEED_MORE_DATA;
        if (length == 0) return IO_INVALID_LENGTH;
        return in.readBytes(length, cookie);
    });
}

bool TLSExtensionList::getSelectedIdentity(std::uint16_t &index) const {
    return decodeFirst(*this, TLS_EXT_PRE_SHARED_KEY, [&index](InputBuffer &in) {
        Uint16 value;
        if (in.readUint16(value) != IO_OK) return IO_NEED_MORE_DATA;
        index = value.get();
        return IO_OK;
    });
}

}  // namespace TLSAPI
