#pragma once

#include "laalgebra/laabstractalgebra/lagroup.h"

// A commutative group: multiExp becomes simultaneous exponentiation with a
// two-dimensional window.
class LaAbelianGroup : public LaGroup {
public:
    LaAbelianGroup() noexcept = default;
    ~LaAbelianGroup() override;

    void multiExp(LaGroupElem *r, const LaN &k1, const LaGroupElem *a1, const LaN &k2,
                  const LaGroupElem *a2) const override;
};
