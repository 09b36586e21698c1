/*
 * Moves r and s between a signature object and a buffer that holds only their two encoded
 * INTEGERs, one after the other.
 */
#include "libx509/dsapukey.h"

bool DSASignature::readContentsFrom(const std::uint8_t *buffer, int length) {
    if (buffer == nullptr || length <= 0) return false;
    MemFile in(const_cast<std::uint8_t *>(buffer), length, false);
    // The values are copied: the buffer is the caller's scratch space.
    const int rn = r.read(in, length, 0);
    if (rn <= 0) return false;
    const int sn = s.read(in, length - rn, 0);
    return sn > 0 && rn + sn == length;
}

int DSASignature::writeContentsTo(std::uint8_t *buffer, int size) {
    const int needed = r.encodedLength() + s.encodedLength();
    // Checked ahead of the first write, so a buffer that is too small is left untouched.
    if (needed > size) return -1;
    MemFile out(buffer, size, false);
    const int rw = r.write(out);
    if (rw <= 0) return rw;
    const int sw = s.write(out);
    return sw <= 0 ? sw : 1;
}
