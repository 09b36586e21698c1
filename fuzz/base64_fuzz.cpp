// The Base64 decoders on text from outside: in memory, from text to a
// stream, between streams (sized or not), and the Base64File filter read in
// pieces, with and without a limit. Each must decode exactly what a plain
// reading of the groups gives (after its own white space is removed) or
// refuse the text; each decoder must agree with the others. The encoders
// (in memory, to streams, the filter written in pieces) must agree with
// OpenSSL and with the line-breaking rule, and decode back to the data.

#include <fuzzer/FuzzedDataProvider.h>
#include <openssl/evp.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>

#include "fuzz_support.h"
#include "libutils/src/b64file.h"
#include "libutils/src/base64.h"
#include "libutils/src/base64stream.h"

namespace {

using fuzz::Bytes;

const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Groups of four characters, "=" or "==" ending a group; nullopt when the
// text is no such sequence.
std::optional<Bytes> plainDecode(const std::string &text) {
    if (text.size() % 4 != 0) return std::nullopt;
    Bytes out;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const int pad = text[i + 3] != '=' ? 0 : text[i + 2] == '=' ? 2 : 1;
        std::uint32_t bits = 0;
        for (int k = 0; k < 4 - pad; ++k) {
            const auto value = kAlphabet.find(text[i + k]);
            if (value == std::string::npos) return std::nullopt;
            bits |= static_cast<std::uint32_t>(value) << (18 - 6 * k);
        }
        for (int k = 0; k < 3 - pad; ++k) out.push_back(static_cast<std::uint8_t>(bits >> (16 - 8 * k)));
    }
    return out;
}

std::string without(const std::string &text, const std::string &skipped) {
    std::string out;
    for (char c : text)
        if (skipped.find(c) == std::string::npos) out += c;
    return out;
}

// Piece sizes for reads and writes through the filter.
class Pieces {
public:
    explicit Pieces(std::uint32_t seed) : random_(seed) {}
    std::int32_t next() {
        static const std::int32_t kSizes[] = {1, 2, 3, 4, 5, 7, 64, 100, 2400, 5000};
        return kSizes[random_() % std::size(kSizes)];
    }

private:
    std::minstd_rand random_;
};

// What the filter reads in pieces until the end; nullopt on an error.
std::optional<Bytes> readAll(Base64File &filter, Pieces &pieces) {
    const std::int32_t start = filter.Tell();
    Bytes out;
    for (int calls = 0;; ++calls) {
        FUZZ_CHECK(calls < 100000);  // the filter must reach the end
        const std::int32_t want = pieces.next();
        Bytes buffer(static_cast<std::size_t>(want));
        std::int32_t got = -1;
        if (filter.Read(want, buffer.data(), &got) != 0) return std::nullopt;
        FUZZ_CHECK(got >= 0 && got <= want);
        out.insert(out.end(), buffer.begin(), buffer.begin() + got);
        FUZZ_CHECK(filter.Tell() == start + static_cast<std::int32_t>(out.size()));
        if (got == 0) return out;
    }
}

void checkDecoders(const std::string &text, std::uint32_t seed, std::int32_t maxOut) {
    const auto length = static_cast<std::int32_t>(text.size());

    // In memory: no white space at all.
    const std::optional<Bytes> plain = plainDecode(text);
    const std::int32_t size = base64Decode(text.data(), length, nullptr);
    // Callers make room for three bytes per group.
    const std::size_t room = text.size() / 4 * 3;
    Bytes decoded(room + 1, 0xA5);
    FUZZ_CHECK(base64Decode(text.data(), length, decoded.data()) == size);
    FUZZ_CHECK(size == (plain ? static_cast<std::int32_t>(plain->size()) : 0));
    if (size > 0) FUZZ_CHECK(Bytes(decoded.begin(), decoded.begin() + size) == *plain);
    FUZZ_CHECK(decoded[room] == 0xA5);

    // Streams skip CR, LF and space.
    const std::optional<Bytes> lenient = plainDecode(without(text, "\r\n "));
    const auto expected = static_cast<std::int32_t>(lenient ? lenient->size() : 0);
    {
        MemFile dest;
        const std::int32_t r = base64DecodeToStream(text.data(), length, dest, 0);
        FUZZ_CHECK(r == expected);
        if (r > 0) FUZZ_CHECK(fuzz::contentsOf(dest) == *lenient);
    }
    for (bool unsized : {false, true}) {
        for (std::int32_t exact : {0, length}) {
            MemFile sized = fuzz::viewOf(reinterpret_cast<const std::uint8_t *>(text.data()), text.size());
            fuzz::UnsizedFile stream(reinterpret_cast<const std::uint8_t *>(text.data()), text.size());
            GenericFile &src = unsized ? static_cast<GenericFile &>(stream) : sized;
            MemFile dest;
            std::int32_t count = 0;
            const std::int32_t r = base64DecodeStream(src, dest, exact, 0, &count);
            FUZZ_CHECK(r == expected);
            if (r > 0) {
                FUZZ_CHECK(fuzz::contentsOf(dest) == *lenient);
                FUZZ_CHECK(count == length);
            }
        }
    }
    if (maxOut > 0 && lenient) {
        // Stopping early gives a prefix of at least maxOut bytes.
        MemFile dest;
        const std::int32_t r = base64DecodeToStream(text.data(), length, dest, maxOut);
        FUZZ_CHECK(r >= std::min(maxOut, expected));
        const Bytes prefix = fuzz::contentsOf(dest);
        FUZZ_CHECK(static_cast<std::int32_t>(prefix.size()) == r);
        FUZZ_CHECK(std::equal(prefix.begin(), prefix.end(), lenient->begin()));
    }

    // The filter also skips TAB, VT, FF and zero bytes.
    const std::string significant = without(text, std::string("\t\n\v\f\r \0", 7));
    const std::optional<Bytes> filtered = plainDecode(significant);
    for (std::int32_t limit : {0, length}) {
        MemFile source = fuzz::viewOf(reinterpret_cast<const std::uint8_t *>(text.data()), text.size());
        Base64File filter(&source, 64, limit);
        Pieces pieces(seed);
        const std::optional<Bytes> read = readAll(filter, pieces);
        FUZZ_CHECK(read.has_value() == filtered.has_value());
        if (!read) continue;
        FUZZ_CHECK(*read == *filtered);
        FUZZ_CHECK(filter.GetSize() == static_cast<std::int32_t>(read->size()));
        const std::int32_t from = static_cast<std::int32_t>(seed % (read->size() + 1));
        FUZZ_CHECK(filter.Seek(from) == 0);
        const std::optional<Bytes> rest = readAll(filter, pieces);
        FUZZ_CHECK(rest && *rest == Bytes(read->begin() + from, read->end()));
    }
    if (filtered && !filtered->empty()) {
        // The size asked in the middle of reading; reading goes on after it.
        MemFile source = fuzz::viewOf(reinterpret_cast<const std::uint8_t *>(text.data()), text.size());
        Base64File filter(&source, 64, 0);
        Bytes first(1);
        std::int32_t got = 0;
        FUZZ_CHECK(filter.Read(1, first.data(), &got) == 0 && got == 1);
        FUZZ_CHECK(filter.GetSize() == static_cast<std::int32_t>(filtered->size()));
        Pieces pieces(seed);
        const std::optional<Bytes> rest = readAll(filter, pieces);
        FUZZ_CHECK(rest && *rest == Bytes(filtered->begin() + 1, filtered->end()));
    }
}

// Base64 of `data` in lines of `lineLen` characters ended by CR LF, the
// last (padded) group never followed by one.
std::string expectedLines(const Bytes &data, std::int32_t lineLen) {
    std::string plain(4 * ((data.size() + 2) / 3) + 1, '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char *>(plain.data()), data.data(), static_cast<int>(data.size()));
    plain.resize(plain.size() - 1);
    if (lineLen == 0) return plain;
    std::string out;
    for (std::size_t i = 0; i < plain.size(); i += 4) {
        out.append(plain, i, 4);
        const bool padded = i + 4 == plain.size() && data.size() % 3 != 0;
        if (!padded && (i + 4) % static_cast<std::size_t>(lineLen) == 0) out += "\r\n";
    }
    return out;
}

void checkEncoders(const Bytes &data, std::uint32_t seed, std::int32_t lineLen) {
    const auto length = static_cast<std::int32_t>(data.size());
    const std::string plain = expectedLines(data, 0);
    std::string encoded(plain.size() + 1, '\x7f');
    FUZZ_CHECK(base64Encode(data.data(), length, nullptr) == static_cast<std::int32_t>(plain.size()));
    FUZZ_CHECK(base64Encode(data.data(), length, encoded.data()) == static_cast<std::int32_t>(plain.size()));
    FUZZ_CHECK(encoded.back() == '\x7f');
    encoded.pop_back();
    FUZZ_CHECK(encoded == plain);
    Bytes back(data.size() + 1);
    FUZZ_CHECK(base64Decode(plain.data(), static_cast<std::int32_t>(plain.size()), back.data()) == length);
    FUZZ_CHECK(std::equal(data.begin(), data.end(), back.begin()));

    const std::int32_t rounded = (lineLen + 3) / 4 * 4;
    const std::string lines = expectedLines(data, rounded);
    {
        MemFile dest;
        FUZZ_CHECK(base64EncodeToStream(data.data(), length, dest, lineLen) == static_cast<std::int32_t>(plain.size()));
        const Bytes out = fuzz::contentsOf(dest);
        FUZZ_CHECK(std::string(out.begin(), out.end()) == lines);
    }
    for (std::int32_t exact : {0, length}) {
        MemFile src = fuzz::viewOf(data.data(), data.size());
        MemFile dest;
        FUZZ_CHECK(base64EncodeStream(src, dest, exact, lineLen) == static_cast<std::int32_t>(plain.size()));
        const Bytes out = fuzz::contentsOf(dest);
        FUZZ_CHECK(std::string(out.begin(), out.end()) == lines);
    }

    // The filter, written in pieces, breaks lines the same way (it is only
    // used with a positive multiple of 4) and reads its text back up to a
    // limit, leaving what follows.
    if (rounded == 0) return;
    MemFile text;
    {
        Base64File writer(&text, rounded, 0);
        Pieces pieces(seed);
        for (std::size_t pos = 0; pos < data.size();) {
            const auto n = std::min<std::size_t>(static_cast<std::size_t>(pieces.next()), data.size() - pos);
            FUZZ_CHECK(writer.Write(static_cast<std::int32_t>(n), data.data() + pos) == 0);
            pos += n;
        }
        FUZZ_CHECK(writer.Flush() == 0);
        FUZZ_CHECK(writer.Tell() == length);
    }
    Bytes written = fuzz::contentsOf(text);
    FUZZ_CHECK(std::string(written.begin(), written.end()) == lines);

    if (lines.empty()) return;  // a limit of 0 means none
    const std::string trailer = "-----END X-----\r\n";
    written.insert(written.end(), trailer.begin(), trailer.end());
    MemFile source = fuzz::viewOf(written.data(), written.size());
    Base64File reader(&source, rounded, static_cast<std::int32_t>(lines.size()));
    Pieces pieces(seed ^ 0x5A5A5A5A);
    const std::optional<Bytes> read = readAll(reader, pieces);
    FUZZ_CHECK(read && *read == data);
    FUZZ_CHECK(source.Tell() == static_cast<std::int32_t>(lines.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const bool encode = input.ConsumeBool();
    const auto seed = input.ConsumeIntegral<std::uint32_t>();
    const auto parameter = input.ConsumeIntegral<std::uint8_t>();
    if (encode) {
        checkEncoders(input.ConsumeRemainingBytes<std::uint8_t>(), seed, parameter % 101);
    } else {
        // maxOut: none, or 1 to 4064 bytes.
        checkDecoders(input.ConsumeRemainingBytesAsString(), seed, parameter * 16 % 4096);
    }
    return 0;
}
