// PuKDF entries from a card: the public key choice read in the read mode of
// the last octet (fuzz::readModeOf), re-encoded and read again to the same
// octets; the accessors, the raw keys of the key values, the copy of the
// choice and its clear run on what was read.

#include "fuzz_support.h"
#include "libpkcs15/asnpkcs15publickeytype.h"

namespace {

template <class Choice>
void rawKeyOf(ASNchoice &value) {
    if (value.chosenIndex() != 1) return;
    auto &choice = static_cast<Choice &>(*value.m_chosenObject);
    const int before = choice.chosenIndex();
    choice.getRawKey();
    FUZZ_CHECK(choice.chosenIndex() == before);
}

void inspect(ASNobject &object) {
    auto &entry = dynamic_cast<ASNPkcs15PublicKeyType &>(object);
    FUZZ_CHECK(entry.chosenIndex() >= 0);
    FUZZ_CHECK(&entry.getCommonObjectAttributes() == entry.getCommonObjectAttributesOrNull());
    FUZZ_CHECK(&entry.getCommonKeyAttributes() == entry.getCommonKeyAttributesOrNull());
    FUZZ_CHECK(entry.getCommonPublicKeyAttributes() != nullptr);
    if (ASNPkcs15PublicRSAKeyAttributes *rsa = entry.getPublicRSAKeyAttributes())
        rawKeyOf<ASNPkcs15RSAPublicKeyChoice>(rsa->value);
    if (ASNPkcs15PublicECKeyAttributes *ec = entry.getPublicECKeyAttributes())
        rawKeyOf<ASNPkcs15ECPublicKeyChoice>(ec->value);
    const fuzz::Bytes written = fuzz::encodeChecked(entry);
    ASNPkcs15PublicKeyType copy;
    copy.assign(entry);
    FUZZ_CHECK(copy.chosenIndex() == entry.chosenIndex());
    fuzz::encodeChecked(copy);
    copy.clear();
    FUZZ_CHECK(copy.chosenIndex() == -1 && copy.getCommonPublicKeyAttributes() == nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1) return 0;
    const fuzz::Bytes input(data, data + size - 1);
    fuzz::checkWholeRead([] { return std::make_unique<ASNPkcs15PublicKeyType>(); }, input,
                         fuzz::readModeOf(data[size - 1]), inspect);
    return 0;
}
