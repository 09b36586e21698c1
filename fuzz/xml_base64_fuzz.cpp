// The Base64 transform of XML signatures on bytes from outside, both ways.
// Decoding drops TAB, LF, CR and space, refuses what is no sequence of
// groups of four and gives back bytes that encode and decode to themselves;
// encoding equals OpenSSL's and decodes back. A length of 0 takes the bytes
// as a zero-terminated text.

#include <fuzzer/FuzzedDataProvider.h>
#include <openssl/evp.h>

#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/xml/libxmlsignature/xmlb64transform.h"

namespace {

// The '=' sign is left out on purpose: it is padding, so checkDecode adds it when it looks for
// foreign characters.
const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The length is taken from the transform, so decoded zero bytes are kept.
std::string resultOf(XmlB64MemoryTransform &t) {
    return std::string(reinterpret_cast<const char *>(t.outputData()), static_cast<std::size_t>(t.outputLength()));
}

// 0, or the code the transform ends with.
int run(XmlB64MemoryTransform &t, const std::string &input, bool measured) {
    try {
        // A length of 0 makes the transform look for the terminating zero itself, which c_str()
        // guarantees. An empty input passes 0 in both modes and means the same empty text.
        t.transformData(reinterpret_cast<const std::uint8_t *>(input.c_str()),
                        measured ? 0 : static_cast<std::int32_t>(input.size()));
    } catch (const OrvApiException &e) {
        FUZZ_CHECK(e.code == EORV_XML_TRANSFORM_FAILED);
        return e.code;
    }
    return 0;
}

void checkDecode(const std::string &input, bool measured) {
    // The constructor from c_str() stops at the first zero byte, so the model sees the same text
    // as a transform that measures its input.
    const std::string text = measured ? std::string(input.c_str()) : input;
    std::string packed;
    for (char c : text)
        if (c != '\t' && c != '\n' && c != '\r' && c != ' ') packed += c;

    XmlB64MemoryTransform decoder(true);
    const int code = run(decoder, input, measured);
    const bool foreign = packed.find_first_not_of(kAlphabet + "=") != std::string::npos;
    if (packed.empty() || packed.size() % 4 != 0 || foreign) {
        FUZZ_CHECK(code == EORV_XML_TRANSFORM_FAILED);
        return;
    }
    // Text that passes the tests above can still be refused, for example for a misplaced '=', so
    // either outcome is accepted here.
    if (code != 0) return;
    const std::string bytes = resultOf(decoder);
    // For "QQ==" the last other character is at 1, so fill is 4 - 1 - 1 = 2. For "===="
    // find_last_not_of gives npos, the sum wraps round to 4, and the next check fails if the
    // decoder took such text.
    const std::size_t fill = packed.size() - packed.find_last_not_of('=') - 1;
    FUZZ_CHECK(fill <= 2);
    FUZZ_CHECK(!bytes.empty() && bytes.size() <= packed.size() / 4 * 3);
    // The exact length is checked when the padding found is all at the end: in "QQ==" the first
    // '=' is at 2 = 4 - 2, so 3 - 2 = 1 byte is due.
    if (packed.find('=') == packed.size() - fill) FUZZ_CHECK(bytes.size() == packed.size() / 4 * 3 - fill);

    XmlB64MemoryTransform encoder(false);
    FUZZ_CHECK(run(encoder, bytes, false) == 0);
    XmlB64MemoryTransform again(true);
    FUZZ_CHECK(run(again, resultOf(encoder), false) == 0);
    // The bytes are compared, not the texts, because the white space of the input is lost in
    // decoding.
    FUZZ_CHECK(resultOf(again) == bytes);
}

void checkEncode(const std::string &input, bool measured) {
    const std::string data = measured ? std::string(input.c_str()) : input;
    XmlB64MemoryTransform encoder(false);
    const int code = run(encoder, input, measured);
    if (data.empty()) {
        FUZZ_CHECK(code == EORV_XML_TRANSFORM_FAILED);
        return;
    }
    FUZZ_CHECK(code == 0);
    // Each started group of three bytes gives four characters, and EVP_EncodeBlock also writes a
    // terminating zero: 4 bytes need 8 + 1. The pop_back below drops that zero before the
    // comparison.
    std::string expected(4 * ((data.size() + 2) / 3) + 1, '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char *>(expected.data()),
                    reinterpret_cast<const unsigned char *>(data.data()), static_cast<int>(data.size()));
    expected.pop_back();
    FUZZ_CHECK(resultOf(encoder) == expected);
    FUZZ_CHECK(xmlBase64Encode(reinterpret_cast<const std::uint8_t *>(data.data()), data.size()) == expected);

    XmlB64MemoryTransform decoder(true);
    FUZZ_CHECK(run(decoder, expected, false) == 0);
    FUZZ_CHECK(resultOf(decoder) == data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // The provider takes the flags from the end of the data, so the text is what stands before
    // them.
    const bool encode = input.ConsumeBool();
    const bool measured = input.ConsumeBool();
    const std::string rest = input.ConsumeRemainingBytesAsString();
    if (encode)
        checkEncode(rest, measured);
    else
        checkDecode(rest, measured);
    return 0;
}
