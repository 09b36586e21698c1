// CDF entries from a card: an X.509 certificate record read in the read
// mode of the last octet (fuzz::readModeOf), re-encoded and read again to
// the same octets.

#include "fuzz_support.h"
#include "libpkcs15/asnpkcs15certificateattributes.h"

namespace {

void inspect(ASNobject &object) {
    auto &record = dynamic_cast<ASNPkcs15X509CertificateObject &>(object);
    const int choice = record.typeAttributes.value.chosenIndex();
    FUZZ_CHECK(choice >= 0 && choice <= 2);
    unsigned short ids[8];
    if (choice == 0) record.typeAttributes.value.indirect.getFileIds(ids, 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1) return 0;
    const fuzz::Bytes input(data, data + size - 1);
    fuzz::checkWholeRead([] { return std::make_unique<ASNPkcs15X509CertificateObject>(); }, input,
                         fuzz::readModeOf(data[size - 1]), inspect);
    return 0;
}
