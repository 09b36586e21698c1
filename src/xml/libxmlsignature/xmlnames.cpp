/*
 * Looks up a commitment URI in a static table.
 */
#include "src/xml/libxmlsignature/xmlnames.h"

const char *commitmentTypeUri(int type) {
    static constexpr const char *uris[] = {
        "http://uri.etsi.org/01903/v1.2.2#ProofOfOrigin",   "http://uri.etsi.org/01903/v1.2.2#ProofOfReceipt",
        "http://uri.etsi.org/01903/v1.2.2#ProofOfDelivery", "http://uri.etsi.org/01903/v1.2.2#ProofOfSender",
        "http://uri.etsi.org/01903/v1.2.2#ProofOfApproval", "http://uri.etsi.org/01903/v1.2.2#ProofOfCreation",
    };
    // Numbers count from 1: 1 reads uris[0], 6 reads uris[5], and 0 or 7 gives null.
    return type >= 1 && type <= 6 ? uris[type - 1] : nullptr;
}
