/*
 * Keeps the attribute pointer uninterpreted; the destructor does not free it.
 */
#include "laalgebra/laabstractalgebra/lagroupelem.h"

LaGroupElem::~LaGroupElem() = default;

void LaGroupElem::setData(void *d) { data = d; }

void *LaGroupElem::getData() const { return data; }
