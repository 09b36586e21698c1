/*
 * Maps a number from 0 to 5 to a static text, which stays valid while the program runs and is not
 * the caller's to free.
 */
#include "src/misc/copyrigh.h"

#include "libutils/src/vidid.h"

namespace {

char copyrightText[80] = "Copyright (C) Quenzel. Wszelkie prawa zastrzeżone.";
char productName[20] = "ORVALIS";
char reservedText[128] = "RESERVED-PRODUCT-INFORMATION";
char reservedEmpty[40] = "";
// Sized by its initialiser, so there is no spare room for a longer text.
char engineVersion[] = "3.9.26.71";
char buildTag[] = "K.2026052201";

}  // namespace

const char *getProductInfo(int kind) {
    switch (kind) {
    case 0: return copyrightText;
    case 1: return productName;
    case 2: return reservedText;
    case 3: return reservedEmpty;
    case 4: return engineVersion;
    case 5: return buildTag;
    default: break;
    }
    vididAssertFailed("kind >= 0 && kind <= 5", "src/misc/copyrigh", __LINE__);
}
