/*
 * Looks up a parameter set by exact, case-sensitive name; the result points to a constant, never
 * to be freed.
 */
#include "mldsa_params.h"

#include <cstring>
#include <initializer_list>

namespace mldsa {

const Params *findParams(const char *name) {
    if (name == nullptr) return nullptr;
    for (const Params *p : {&ML_DSA_44, &ML_DSA_65, &ML_DSA_87})
        if (std::strcmp(p->name, name) == 0) return p;
    return nullptr;
}

}  // namespace mldsa
