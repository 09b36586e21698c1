#include "libx509/crlread.h"

#include "libx509/extmembers.h"
#include "libx509/x509time.h"

namespace crlread {

int Members::account(int r) {
    if (r <= 0) return r;
    consumed += r;
    return 1;
}

int Members::read(ASNobject &member) {
    if (atEnd()) return 0;
    return account(member.read(in, length - consumed, readFlags));
}

int Members::readElement(ASNany &element) {
    if (atEnd()) return 0;
    return account(element.read(in, length - consumed, readFlags));
}

bool isTimeTagNumber(const ASNobject &element) {
    const int number = tagNumber(element);
    return number == TAG_UTCT_TIME || number == TAG_GENERAL_TIME;
}

int takeTime(X509time &time, ASNany &element) {
    // The time takes the element's form before the universal tags are compared.
    const auto form = static_cast<std::uint8_t>(tagNumber(element));
    time.tag = form;
    time.timeType = form;
    return extmembers::takeElement(time, element);
}

}  // namespace crlread
