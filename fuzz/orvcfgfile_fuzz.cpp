// Option containers from key files and trusted-roots files: a container that
// reads answers every query (an integer option that is no INTEGER is the one
// assertion failure) and writes DER that reads back to the same octets.

#include <stdexcept>

#include "fuzz_support.h"
#include "libutils/src/vidid.h"
#include "src/config/pcfgfile.h"

namespace {

void query(ORVCfgFile &cfg) {
    for (const auto &row : cfg.intOptMap()) {
        try {
            cfg.getIntOption(row.first);
        } catch (const VididException &) {
        }
    }
    cfg.getHashNumber(true, false);
    cfg.getHashNumber(false, true);
    cfg.getEnumOption(true);
    AlgorithmIdentifier algorithm;
    cfg.getHashAlgorithmId(algorithm);
    CertificatePolicies policies;
    const int p = cfg.getPolicies(policies);
    FUZZ_CHECK(p == 1 || p == 0 || p == -2);
    CertificateSequence roots, extra;
    cfg.getRootCertificates(roots);
    cfg.getExtraCertificates(extra);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    ORVCfgFile cfg;
    if (cfg.readFrom(data, static_cast<int>(size), 0) <= 0) return 0;
    query(cfg);
    const fuzz::Bytes der = fuzz::encodeChecked(cfg);
    ORVCfgFile again;
    FUZZ_CHECK(again.readFrom(der, 0) > 0);
    FUZZ_CHECK(fuzz::encodeChecked(again) == der);
    // Setting options keeps the container writable.
    FUZZ_CHECK(again.setIntOption(17, -5) == 1);
    FUZZ_CHECK(again.getIntOption(17) == -5);
    return 0;
}
