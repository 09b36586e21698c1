/*
 * Tests that an element lies in the domain's group, is not the neutral element and, on request,
 * gives the neutral element when raised to the domain's order.
 */
#include "laasym/ladsakeycommon.h"

#include <memory>

bool laDsaElementChecks(const LaGeneralDsaKeyDomain &domain, const LaGroupElem *h, bool full) {
    const LaGroup *group = domain.getGroup();
    const std::unique_ptr<LaGroupElem> e(group->createNew(static_cast<const LaGroupElem *>(nullptr)));
    if (!group->isElement(h) || group->isEqual(h, e.get())) return false;
    if (!full) return true;
    const std::unique_ptr<LaGroupElem> t(group->createExp(domain.getOrder(), h));
    return group->isEqual(t.get(), e.get());
}
