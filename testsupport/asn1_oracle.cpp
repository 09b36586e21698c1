/*
 * Converts OIDs to DER and back with libcrypto, and textual descriptions of ASN.1 values to DER
 * with the openssl command. The two libcrypto converters call OpenSSL twice, first to learn the
 * length and then to fill a buffer of that size. The command's output passes through a file in a
 * temporary directory.
 */
#include "testsupport/asn1_oracle.h"

#include <openssl/asn1.h>
#include <openssl/objects.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace orvalis::test {

namespace {

using ObjectPtr = std::unique_ptr<ASN1_OBJECT, decltype(&ASN1_OBJECT_free)>;

}  // namespace

Bytes opensslOidDer(const std::string &dotted) {
    ObjectPtr object(OBJ_txt2obj(dotted.c_str(), 1), &ASN1_OBJECT_free);
    if (!object) return {};
    const int length = i2d_ASN1_OBJECT(object.get(), nullptr);
    if (length <= 0) return {};
    Bytes der(static_cast<std::size_t>(length));
    // i2d moves the pointer it is given past the octets written, so it gets a copy.
    unsigned char *p = der.data();
    i2d_ASN1_OBJECT(object.get(), &p);
    return der;
}

std::string opensslOidText(const Bytes &der) {
    const unsigned char *p = der.data();
    ObjectPtr object(d2i_ASN1_OBJECT(nullptr, &p, static_cast<long>(der.size())), &ASN1_OBJECT_free);
    if (!object) return {};
    const int length = OBJ_obj2txt(nullptr, 0, object.get(), 1);
    if (length <= 0) return {};
    // One char more for the terminator that OBJ_obj2txt writes; the returned string leaves it out.
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    OBJ_obj2txt(text.data(), static_cast<int>(text.size()), object.get(), 1);
    return std::string(text.data(), static_cast<std::size_t>(length));
}

Bytes opensslGenStr(const std::string &genstr) {
    TempDir dir;
    const std::string out = dir.file("genstr.der").string();
    runChecked({"openssl", "asn1parse", "-genstr", genstr, "-out", out, "-noout"});
    std::ifstream file(out, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace orvalis::test
