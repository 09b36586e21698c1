#include "libpkcs15/asnpkcs15object.h"

namespace pkcs15asn {

int readTaggedAttributes(GenericFile &in, int length, int consumed, std::uint32_t recordFlags,
                         ASNobject &subClass, bool &wasSubClass, ASNobject &type) {
    bool typeRead = false;
    ASNany element(TAG_ANY);
    for (int count = 0; count < 2 && consumed < length; ++count) {
        const int n = readElement(in, length - consumed, recordFlags, element);
        if (n <= 0) return n;
        if (!isContextClass(element.tag)) return 0;
        int r = 0;
        switch (tagNumber(element.tag)) {
            case 0:
                if (wasSubClass || typeRead) return 0;
                r = takeEitherForm(subClass, element);
                wasSubClass = true;
                break;
            case 1:
                if (typeRead) return 0;
                r = takeEitherForm(type, element);
                typeRead = true;
                break;
            default: return 0;
        }
        if (r != 1) return r;
        consumed += n;
    }
    return typeRead && consumed == length ? 1 : 0;
}

}  // namespace pkcs15asn
