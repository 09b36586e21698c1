#include "src/src/revmgr.h"

#include <cstdint>
#include <vector>

#include "libx509/crl.h"
#include "src/api/orvctx.h"

void RevocationManager::setContext(ORVctx *context) {
    ctx = context;
    crldb = context ? std::make_unique<Crldb>(context->dbManager) : nullptr;
}

void RevocationManager::copyFrom(const RevocationManager &) {}

int RevocationManager::insert(SignedCertRevList &) { return kNotBuilt; }

int RevocationManager::verifyCrl(SignedCertRevList &) { return kNotBuilt; }

bool RevocationManager::sameItem(SignedCertRevList &a, SignedCertRevList &b) {
    std::vector<std::uint8_t> first, second;
    return a.encode(first) > 0 && b.encode(second) > 0 && first == second;
}
