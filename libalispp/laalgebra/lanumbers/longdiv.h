#pragma once

#include "labasic/latypes.h"

// Shared body of longvDivClassical and longvModClassical for a divisor that is
// not zero: quotient into q (skipped when q is null) with its length in *nq,
// remainder into x (nx words) and, when c is not null, into c (cWords words).
void laLongDivide(LaWord *x, LaWordLen nx, const LaWord *m, LaWordLen nm, LaWord *q, LaWordLen *nq, LaWord *c,
                  LaWordLen cWords);
