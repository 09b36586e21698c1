/*
 * Gives the lower-case micalg name of a hash number; 9 and other unlisted numbers give null, which
 * callers must check before using the text.
 */
#include "src/messages/micalg.h"

const char *micalgName(int hash) {
    switch (hash) {
    case 1: return "sha1";
    case 2: return "sha224";
    case 3: return "sha256";
    case 4: return "sha384";
    case 5: return "sha512";
    case 6: return "ripemd128";
    case 7: return "ripemd160";
    case 8: return "md5";
    case 10: return "sha3_224";
    case 11: return "sha3_256";
    case 12: return "sha3_384";
    case 13: return "sha3_512";
    default: return nullptr;
    }
}
