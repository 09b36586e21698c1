#include "src/src/productinfo.h"

#include "libutils/src/vidid.h"

const char *productInformation(int index) {
    switch (index) {
    case 0: return "Copyright (C) Quenzel. Wszelkie prawa zastrzeżone.";
    case 1: return "Orvalis";
    case 4: return "3.9.26.71";
    case 5: return "K.2026052201";
    default: VIDID_ASSERT_TEXT(false, "productInformation index");
    }
    return nullptr;
}
