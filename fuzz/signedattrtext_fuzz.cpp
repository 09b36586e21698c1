// Texts of signed attributes whose values come from outside: every value
// list of every described type gives a kind of that type and a text in each
// language, and nothing is thrown.

#include <fuzzer/FuzzedDataProvider.h>

#include <exception>
#include <iterator>
#include <string>

#include "fuzz_support.h"
#include "libasn/asnany.h"
#include "libasn/asnoids.h"
#include "libx509/attribut.h"
#include "src/messages/signedattrtext.h"

namespace {

struct Type {
    const ASNobjectId &oid;
    int kind;
};

// The order of the kind octet of the seed corpus.
const Type kTypes[] = {
    {oids::messageDigest, 1},          {oids::contentType, 2},
    {oids::signingTime, 3},            {oids::id_aa_signingCertificate, 4},
    {oids::id_aa_signingCertificateV2, 4}, {oids::id_aa_ets_sigPolicyId, 5},
    {oids::randomNonce, 6},            {oids::sequenceNumber, 7},
    {oids::id_aa_contentHint, 10},     {oids::pkcs9_issuerAndSerialNumber, 11},
    {oids::plSignedFileName, 12},      {oids::id_aa_ets_commitmentType, 13},
    {oids::countersignature, 0},
};

constexpr int kMaxValues = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const Type &type = kTypes[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kTypes) - 1)];
    const fuzz::Bytes body = input.ConsumeRemainingBytes<std::uint8_t>();
    Attribute attribute;
    attribute.attrType = type.oid;
    // The values as received, one element after the other.
    MemFile in = fuzz::viewOf(body.data(), body.size());
    for (int i = 0; i < kMaxValues; ++i) {
        auto value = std::make_unique<ASNany>();
        if (value->read(in) <= 0) break;
        if (attribute.attrValues.addItem(value.get()) != 1) break;
        value.release();
    }
    for (int language = 0; language < 4; ++language) {
        int kind = -1;
        std::string text;
        try {
            describeSignedAttribute(attribute, kind, text, language);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "thrown: %s\n", e.what());
            FUZZ_CHECK(false);
        }
        FUZZ_CHECK(kind == type.kind);
        // Only a message digest of no octets has an empty text.
        FUZZ_CHECK(!text.empty() || kind == 1);
    }
    return 0;
}
