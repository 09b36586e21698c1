#include "laalgebra/lacryptoep/lacryptoep.h"
#include "laalgebra/lanumbers/lawords.h"
#include "laalgebra/lanumbers/lazn.h"

void LaCryptoEp::normalise(LaWord *const *xyz, unsigned int count) const {
    // prefix[i]: the product of the non-zero Z of points 0..i. The products
    // are formed in work registers, whose scratch words the kernels may use.
    LaWordBuf prefix(count * w), work(3 * stride);
    LaWord *acc = work.data(), *zInv = acc + stride, *t = zInv + stride;
    setWords(acc, w, 1);
    for (unsigned int i = 0; i < count; ++i) {
        const LaWord *Z = xyz[3 * i + 2];
        if (!fp->fpIsZero(Z)) fp->fpMul(acc, Z);
        fp->fpCopy(prefix.data() + i * w, acc);
    }
    const LaN inverse = (1 / LaZn(acc, w, &p)).asLaN();
    assignWords(acc, w, inverse.getWords(), inverse.getWordLen());
    // acc = 1 / prefix[i] on entry of step i.
    for (unsigned int i = count; i-- > 0;) {
        LaWord *X = xyz[3 * i], *Y = xyz[3 * i + 1], *Z = xyz[3 * i + 2];
        if (fp->fpIsZero(Z)) continue;
        fp->fpCopy(zInv, acc);
        if (i > 0) fp->fpMul(zInv, prefix.data() + (i - 1) * w);
        fp->fpMul(acc, Z);
        fp->fpCopy(t, zInv);
        fp->fpSqr(t);
        fp->fpMul(zInv, t);  // 1/Z^3
        fp->fpMul(t, X);
        fp->fpCopy(X, t);
        fp->fpMul(zInv, Y);
        fp->fpCopy(Y, zInv);
        setWords(Z, w, 1);
    }
}
