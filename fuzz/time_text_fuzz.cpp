// Time texts from outside: the UTCTime and GeneralizedTime parsers and the
// classifier. A text that parses encodes back to itself (a comma as decimal
// sign becomes a dot), reads back from its DER, and converts, compares and
// normalises without harm.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <string>

#include "fuzz_support.h"
#include "libx509/x509time.h"

namespace {

using fuzz::Bytes;

std::string encodedText(const X509time &t) {
    const int n = t.encode(nullptr, 0);
    FUZZ_CHECK(n > 0);
    std::string text(static_cast<std::size_t>(n), '\0');
    FUZZ_CHECK(t.encode(text.data(), n - 1) == -n);
    FUZZ_CHECK(t.encode(text.data(), n) == n);
    return text;
}

void checkParsed(X509time &t, const std::string &text, bool generalized) {
    std::string expected = text;
    if (generalized) std::replace(expected.begin(), expected.end(), ',', '.');
    // A zero offset has no sign of its own.
    if (expected.size() > 5 && expected.compare(expected.size() - 5, 5, "-0000") == 0)
        expected[expected.size() - 5] = '+';
    const std::string encoded = encodedText(t);
    FUZZ_CHECK(encoded == expected);
    FUZZ_CHECK(t.isGeneralized() == (generalized ? 1 : 0));

    Bytes der = fuzz::encodeChecked(t);
    X509time back;
    FUZZ_CHECK(back.readFrom(der, 0) == static_cast<int>(der.size()));
    FUZZ_CHECK(fuzz::encodeChecked(back) == der);

    t.isValid(true);
    const bool valid = t.isValid(false);
    t.toTimeT(false);
    const std::int64_t seconds = t.toTimeT(true);
    t.zoneOffset();

    X509time utc(t);
    utc.toUTC();
    FUZZ_CHECK(t.compare(utc) == 0);
    FUZZ_CHECK(utc.compare(t) == 0);
    X509time again(utc);
    again.toUTC();
    FUZZ_CHECK(again.compare(utc) == 0);
    FUZZ_CHECK(encodedText(again) == encodedText(utc));

    if (seconds != X509time::INVALID_TIME_T) {
        FUZZ_CHECK(t.compareWithTimeT(seconds) == 0);
        if (valid && !t.hasFraction) {
            X509time fromSeconds;
            fromSeconds.setSeconds(seconds, true);
            FUZZ_CHECK(fromSeconds.compare(t) == 0);
        }
    }
}

void checkParser(const std::string &text, bool generalized, bool terminated) {
    const int length = terminated ? -1 : static_cast<int>(text.size());
    auto parse = generalized ? X509time::parseGeneralizedTime : X509time::parseUTCTime;
    // The text without a terminating zero, so that a read beyond it shows.
    Bytes exact(text.begin(), text.end());
    const char *chars = terminated ? text.c_str() : reinterpret_cast<const char *>(exact.data());

    const int checked = parse(chars, length, nullptr);
    X509time t(generalized ? TAG_GENERAL_TIME : TAG_UTCT_TIME);
    const int parsed = parse(chars, length, &t);
    FUZZ_CHECK(checked == parsed);
    const std::string seen = terminated ? std::string(text.c_str()) : text;
    FUZZ_CHECK(parsed == 0 || parsed == static_cast<int>(seen.size()));

    const int kind = X509time::classifyTimeText(chars, length);
    FUZZ_CHECK(kind >= -1 && kind <= 1);
    if (parsed > 0) FUZZ_CHECK(kind == (generalized ? 1 : 0) || (generalized && kind == 0));
    if (parsed > 0) checkParsed(t, seen, generalized);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const bool generalized = input.ConsumeBool();
    const bool terminated = input.ConsumeBool();
    checkParser(input.ConsumeRemainingBytesAsString(), generalized, terminated);
    return 0;
}
