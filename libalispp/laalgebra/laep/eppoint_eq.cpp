/*
 * Compares points by dividing one by the other on the left one's curve; equal points leave Z = 0,
 * whatever their Jacobian forms.
 */
#include <memory>

#include "labasic/laexception.h"
#include "laalgebra/laep/laep.h"

bool LaEpPoint::operator==(const LaEpPoint &P) const {
    if (curve == nullptr || P.curve == nullptr)
        LA_THROW(LaNotInitException, "Elliptic Curve not initialised.",
                 "bool LaEpPoint::operator ==(const LaEpPoint &P) const");
    const std::unique_ptr<LaGroupElem> t(curve->createDiv(this, &P));
    return static_cast<const LaEpPoint *>(t.get())->Z == 0;
}
