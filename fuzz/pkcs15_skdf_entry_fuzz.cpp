// SKDF entries from a card: the secret key choice read in the read mode of
// the last octet (fuzz::readModeOf), re-encoded and read again to the same
// octets; the key type and length, and the accessors of the chosen member.
// Bit 4 of the last octet hands the element over as the list does: read
// raw, then taken with readFromAny.

#include <stdexcept>

#include "fuzz_support.h"
#include "libpkcs15/asnpkcs15secretkeytype.h"

namespace {

void inspect(ASNobject &object) {
    auto &entry = dynamic_cast<ASNPkcs15SecretKeyType &>(object);
    FUZZ_CHECK(entry.chosenKind >= 0 && entry.chosenKind <= 2);
    FUZZ_CHECK(entry.getCommonObjectAttributes() != nullptr);
    FUZZ_CHECK(entry.getCommonKeyAttributes() != nullptr);
    FUZZ_CHECK(entry.getValue() != nullptr);
    entry.getCommonSecretKeyAttributes();
    const int keyType = entry.getKeyType();
    FUZZ_CHECK(keyType >= -1 && keyType <= 15);
    try {
        entry.getKeyLength();
    } catch (const std::overflow_error &) {
        // A keyLen of more than 64 bits.
    }
}

// As the list reads its file: a raw element taken by the entry.
void checkFromAny(const fuzz::Bytes &input) {
    ASNany element;
    const int n = element.readFrom(input.data(), static_cast<int>(input.size()), 0);
    if (n <= 0) return;
    ASNPkcs15SecretKeyType entry;
    if (entry.readFromAny(element) != 1) return;
    inspect(entry);
    const fuzz::Bytes der = fuzz::encodeChecked(entry);
    ASNPkcs15SecretKeyType again;
    FUZZ_CHECK(again.readFrom(der, 0) == static_cast<int>(der.size()));
    FUZZ_CHECK(fuzz::encodeChecked(again) == der);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1) return 0;
    const fuzz::Bytes input(data, data + size - 1);
    const std::uint8_t mode = data[size - 1];
    if (mode & 0x10) {
        checkFromAny(input);
        return 0;
    }
    fuzz::checkWholeRead([] { return std::make_unique<ASNPkcs15SecretKeyType>(); }, input, fuzz::readModeOf(mode),
                         inspect);
    return 0;
}
