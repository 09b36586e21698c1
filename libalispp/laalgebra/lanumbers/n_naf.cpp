/*
 * Writes the non-adjacent form of a number, least significant digit first, with digits -1, 0 and
 * 1.
 */
#include "laalgebra/lanumbers/lan.h"

void LaN::toNaf(int *digits) const {
    LaN x(*this);
    for (unsigned int i = 0; x != 0u; ++i) {
        int digit = 0;
        if (!x.isEven()) {
            // An odd x moves to the nearest multiple of 4, so the next digit is 0: 7 gives -1, 0,
            // 0, 1, that is 8 - 1.
            digit = (x.getWords()[0] & 3) == 1 ? 1 : -1;
            if (digit == 1)
                x -= 1u;
            else
                x += 1u;
        }
        digits[i] = digit;
        x >>= 1;
    }
}
