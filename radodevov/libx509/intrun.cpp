/*
 * Handles an array of pointers to INTEGER objects as one unit: the functions walk it from index 0
 * upwards, so the encoding, its length and its hash follow one order. The arrays and their
 * elements stay with the caller.
 */
#include "libx509/intrun.h"

#include "labasic/laexception.h"
#include "lahash/lagenerichash.h"

int readIntegerRun(ASNinteger *const *run, int count, GenericFile &in, int length) {
    int used = 0;
    for (int i = 0; i < count; ++i) {
        // Each element is offered just the octets still left: with length 10 and two elements of 3
        // and 4 octets read, the third gets 3.
        const int r = run[i]->read(in, length - used, 0);
        if (r <= 0) return r;
        used += r;
    }
    return used == length ? 1 : 0;
}

int writeIntegerRun(ASNinteger *const *run, int count, GenericFile &out) {
    for (int i = 0; i < count; ++i) {
        const int r = run[i]->write(out);
        if (r <= 0) return r;
    }
    return 1;
}

int lengthOfIntegerRun(ASNinteger *const *run, int count) {
    int total = 0;
    for (int i = 0; i < count; ++i) total += run[i]->encodedLength();
    return total;
}

void hashIntegerRun(ASNinteger *const *run, int count, LaHash *hash) {
    for (int i = 0; i < count; ++i) run[i]->hashEncoding(hash);
}

void copyIntegerRun(ASNinteger *const *to, ASNinteger *const *from, int count) {
    for (int i = 0; i < count; ++i) to[i]->copyFrom(*from[i]);
}

bool equalIntegerRuns(ASNinteger *const *a, ASNinteger *const *b, int count) {
    for (int i = 0; i < count; ++i)
        if (!a[i]->equals(*b[i])) return false;
    return true;
}

IntegerMagnitude integerMagnitude(ASNoctstr &value) {
    const std::uint8_t *data = value.valueData();
    int length = data != nullptr ? value.length : 0;
    // 00 00 05 becomes 05 with length 1; an all-zero value ends with length 0. Nothing is copied,
    // so the result shares the octets of `value`.
    while (length > 0 && data[0] == 0) {
        ++data;
        --length;
    }
    return {data, static_cast<unsigned int>(length)};
}

int digestOctetsOf(int hashId) {
    try {
        return static_cast<int>(LaGenericHash::getGenericHashOctets(LaHashAlgo(hashId)));
    } catch (const LaException &) {
        return 0;
    }
}
