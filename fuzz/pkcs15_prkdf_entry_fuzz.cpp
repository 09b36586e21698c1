// PrKDF entries from a card: the private key choice read in the read mode
// of the last octet (fuzz::readModeOf), re-encoded and read again to the
// same octets; the accessors across the alternatives, the copy of the
// choice and its clear run on what was read.

#include <stdexcept>

#include "fuzz_support.h"
#include "libpkcs15/asnpkcs15privatekeytype.h"
#include "libx509/rsaprvkey.h"

namespace {

void inspect(ASNobject &object) {
    auto &entry = dynamic_cast<ASNPkcs15PrivateKeyType &>(object);
    FUZZ_CHECK(entry.chosenIndex() >= 0);
    FUZZ_CHECK(&entry.getCommonObjectAttributes() == entry.getCommonObjectAttributesOrNull());
    FUZZ_CHECK(&entry.getCommonKeyAttributes() == entry.getCommonKeyAttributesOrNull());
    FUZZ_CHECK(&entry.getCommonPrivateKeyAttributes() == entry.getCommonPrivateKeyAttributesOrNull());
    const int choice = entry.getValueChoice();
    FUZZ_CHECK(choice >= 0 && choice <= 2);
    FUZZ_CHECK((entry.getValuePath() != nullptr) == (choice != 1));
    FUZZ_CHECK((entry.getDirectValue() != nullptr) == (choice == 1));
    entry.getECDomainParameters();
    try {
        entry.getKeyLength();
    } catch (const std::overflow_error &) {
        // A modulus length of more than 64 bits.
    }
    if (ASNPkcs15RSAPrivateKeyObject *key = entry.getRSAPrivateKeyObject()) {
        RSAPrivateKey pkcs1;
        key->toRSAPrivateKey(pkcs1);
    }
    ASNPkcs15PrivateKeyType copy;
    copy.assign(entry);
    FUZZ_CHECK(copy.chosenIndex() == entry.chosenIndex());
    fuzz::encodeChecked(copy);
    copy.clear();
    FUZZ_CHECK(copy.chosenIndex() == 0);
    fuzz::encodeChecked(copy);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1) return 0;
    const fuzz::Bytes input(data, data + size - 1);
    fuzz::checkWholeRead([] { return std::make_unique<ASNPkcs15PrivateKeyType>(); }, input,
                         fuzz::readModeOf(data[size - 1]), inspect);
    return 0;
}
