/*
 * Checks that a certificate held with its description keeps the number it was given, and that
 * encoding it, asking its body length and decoding it all throw VididException.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "libutils/src/memfile.h"
#include "libutils/src/vidid.h"
#include "libx509/certificate.h"
#include "src/validation/sgcrtdsc.h"

namespace {

TEST(SignedCertificateWithDesc, CannotBeEncodedOrDecoded) {
    SignedCertificateWithDesc held(std::make_shared<SignedCertificate>(), 3);
    EXPECT_EQ(held.description, 3u);
    std::vector<std::uint8_t> der;
    EXPECT_THROW(held.encode(der), VididException);
    EXPECT_THROW(held.lenOfBody(), VididException);
    MemFile input;
    EXPECT_THROW(held.read_contents(input, 0), VididException);
}

}  // namespace
