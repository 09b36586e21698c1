#include "laalgebra/lacryptoep/lacryptoep.h"
#include "laalgebra/lanumbers/lawords.h"
#include "laalgebra/lanumbers/lazn.h"

void LaCryptoEp::normalise(LaCryptoEpPoint *const *points, unsigned int count) const {
    // prefix[i]: the product of the non-zero Z of points 0..i.
    LaWordBuf prefix(count * w), work(2 * stride);
    LaWord *acc = work.data(), *zInv = work.data() + stride;
    setWords(acc, w, 1);
    for (unsigned int i = 0; i < count; ++i) {
        if (!fp->fpIsZero(points[i]->Z())) fp->fpMul(acc, points[i]->Z());
        fp->fpCopy(prefix.data() + i * w, acc);
    }
    const LaZn inverse = 1 / LaZn(acc, w, &p);
    const LaN inverseValue = inverse.asLaN();
    assignWords(acc, w, inverseValue.getWords(), inverseValue.getWordLen());
    // acc = 1 / prefix[i] on entry of step i.
    for (unsigned int i = count; i-- > 0;) {
        LaCryptoEpPoint &q = *points[i];
        if (fp->fpIsZero(q.Z())) continue;
        fp->fpCopy(zInv, acc);
        if (i > 0) fp->fpMul(zInv, prefix.data() + (i - 1) * w);
        fp->fpMul(acc, q.Z());
        LaWord *t = q.reg(3);
        fp->fpCopy(t, zInv);
        fp->fpSqr(t);
        fp->fpMul(q.X(), t);
        fp->fpMul(t, zInv);
        fp->fpMul(q.Y(), t);
        setWords(q.Z(), w, 1);
    }
}
