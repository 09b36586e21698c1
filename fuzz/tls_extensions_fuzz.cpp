// An extension block from a peer's hello message. The block reader and
// every typed reader must stay within the bytes given; a block that reads
// is written back and reads again to the same extensions, and decoded
// groups, versions and key shares survive their own setters.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "src/tls/tls_extensions.h"
#include "src/tls/tls_keyexchange.h"

using namespace TLSAPI;

namespace {

// Position counts: the same extensions in another order compare as different. The size check comes
// first because the loop indexes both lists by the length of the first.
bool sameExtensions(const TLSExtensionList &a, const TLSExtensionList &b) {
    if (a.items().size() != b.items().size()) return false;
    for (std::size_t i = 0; i < a.items().size(); ++i)
        if (a.items()[i].type != b.items()[i].type || a.items()[i].data != b.items()[i].data) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    InputBuffer in;
    in.append(data, size);
    TLSExtensionList list;
    const IOStatus status = list.read(in);
    FUZZ_CHECK(status == IO_OK || status == IO_NEED_MORE_DATA);
    // A block cut short is an accepted answer, but its list is not examined further.
    if (status != IO_OK) return 0;
    // Compared with the read position and not with size, since input may go on after the block.
    FUZZ_CHECK(list.encodedLength() == in.getPosition());

    ByteVector written;
    list.write(written);
    TLSExtensionList again;
    InputBuffer back;
    back.append(written);
    // The written form must be used up entirely, so a length written too small shows here as
    // octets left over.
    FUZZ_CHECK(again.read(back) == IO_OK && back.remaining() == 0);
    FUZZ_CHECK(sameExtensions(list, again));

    std::vector<std::uint16_t> values;
    if (list.getSupportedGroups(values)) {
        TLSExtensionList copy;
        copy.setSupportedGroups(values);
        std::vector<std::uint16_t> decoded;
        FUZZ_CHECK(copy.getSupportedGroups(decoded) && decoded == values);
    }
    if (list.getSupportedVersions(values)) {
        TLSExtensionList copy;
        copy.setSupportedVersions(values);
        std::vector<std::uint16_t> decoded;
        // The client's list has a one-octet length counting two octets per version: 127 versions
        // take 254 and fit, 128 would take 256 and do not.
        if (values.size() <= 127) FUZZ_CHECK(copy.getSupportedVersions(decoded) && decoded == values);
    }
    std::vector<TLS13KeyShare> shares;
    if (list.getClientKeyShares(shares)) {
        TLSExtensionList copy;
        copy.setKeyShares(shares);
        std::vector<TLS13KeyShare> decoded;
        // Equal sizes are checked before the loop below indexes both vectors.
        FUZZ_CHECK(copy.getClientKeyShares(decoded) && decoded.size() == shares.size());
        for (std::size_t i = 0; i < shares.size(); ++i)
            FUZZ_CHECK(decoded[i].group == shares[i].group && decoded[i].keyExchange == shares[i].keyExchange);
        TLSECParameters params;
        ByteVector point;
        // The result is dropped because a peer may name any group; the conversion only has to stay
        // within the share's octets.
        for (const TLS13KeyShare &share : shares) (void)share.toECDHParameters(params, point);
    }
    // From here on the readers may refuse the block, so their answers are ignored.
    std::uint16_t selected = 0;
    (void)list.getSelectedVersion(selected);
    (void)list.getSelectedIdentity(selected);
    std::vector<SignatureAndHashAlgorithm> schemes;
    (void)list.getSignatureAlgorithms(schemes);
    std::vector<PskIdentity> identities;
    std::vector<ByteVector> binders;
    (void)list.getPreSharedKey(identities, binders);
    ByteVector bytes;
    (void)list.getPskKeyExchangeModes(bytes);
    (void)list.getRenegotiationInfo(bytes);
    (void)list.getCookie(bytes);
    // The flag is set before the read, so the same extension is tried both as a group alone and as
    // a group with its key.
    for (const bool bare : {false, true}) {
        TLS13KeyShare entry;
        entry.bareGroup = bare;
        (void)list.getServerKeyShare(entry);
    }
    return 0;
}
