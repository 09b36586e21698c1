/*
 * Reads a privacy-enhanced message from a file and turns its header into signers, recipients,
 * certificates and a body range in an OrvInfo. Bytes pass through a sliding window, nextToken()
 * cuts tokens from it, and parse() walks the fields with one token of lookahead in current. The
 * state field picks the token rules: 0 looks for the BEGIN line, 1 reads header fields, 4 reads
 * Base64 values and 3 reads the body. begin() must run first, since it resets all this and loads
 * the first token. The body itself is not stored; its offset and length are reported.
 */
#include "src/core/an_sem.h"

#include <cstring>
#include <memory>
#include <new>

#include "libasn/asnbool.h"
#include "libutils/src/base64.h"
#include "libutils/src/memfile.h"
#include "src/core/decimalserial.h"

namespace {

// Refilling once the read position reaches 129 leaves at least 128 unread bytes in the window
// until the input ends. The longest keyword, the BEGIN line with 40 characters, can therefore be
// compared without a refill in between.
constexpr int kWindowSize = 256;
// Once the read position reaches this, the rest moves to the front.
constexpr int kRefillAt = 129;
constexpr int kValueBufferSize = 4096;
// The limit stays below the 128-byte token buffer, where word() cuts off longer text, so a word
// that passes the check is held complete.
constexpr int kMaxValueWord = 64;
constexpr int kMaxSerialWord = 64;

// Token numbers.
enum : int {
    // Numbers start at 1 because nextToken() returns 0 for the end of the input.
    T_COLON = 1,
    T_PROC_TYPE = 2,
    T_PROC_TIME = 3,
    T_CONTENT_DOMAIN = 4,
    T_DEK_INFO = 5,
    T_ORIGINATOR_ID = 6,
    T_RECIPIENT_ID = 7,
    T_ISSUER_CERTIFICATE = 8,
    T_ORIGINATOR_CERTIFICATE = 9,
    T_MIC_INFO = 10,
    T_KEY_INFO = 11,
    T_ENCRYPTED = 12,
    T_REMOTE_CONF = 13,
    T_MIC_ONLY = 14,
    T_MIC_CLEAR = 15,
    T_CRL = 16,
    T_HEADER_END = 17,
    T_RFC822 = 18,
    T_HEX_WORD = 19,
    T_WORD = 20,
    T_COMMA = 21,
    T_RSA = 22,
    T_DSA = 23,
    T_RSA_MD2 = 24,
    T_RSA_MD5 = 25,
    T_RSA_SHA1 = 26,
    T_DSA_SHA1 = 27,
    T_BEGIN = 28,
    T_UNKNOWN = 29,
    T_END = 30,
    T_DES3_EEE = 31,
    T_DES_XEX = 32,
    T_DES3_EDE = 33,
    T_DES3_XEEEX = 34,
    T_IDEA = 35,
    T_NASZ1 = 36,
    T_RIJNDAEL_128 = 37,
    T_RIJNDAEL_192 = 38,
    T_RIJNDAEL_256 = 39,
    T_RSA_SHA224 = 40,
    T_RSA_SHA256 = 41,
    T_RSA_SHA384 = 42,
    T_RSA_SHA512 = 43,
    T_RSA_SHA3_224 = 44,
    T_RSA_SHA3_256 = 45,
    T_RSA_SHA3_384 = 46,
    T_RSA_SHA3_512 = 47,
};

struct Keyword {
    const char *text;
    int token;
};

constexpr char kBeginLine[] = "-----BEGIN PRIVACY-ENHANCED MESSAGE-----";
constexpr char kEndLine[] = "-----END PRIVACY-ENHANCED MESSAGE-----";

// Names that count only at the start of a line. A bare line end there is an empty line, which
// closes the header.
const Keyword kLineStart[] = {
    {kBeginLine, T_BEGIN},
    {kEndLine, T_END},
    {"Originator-ID-Asymmetric", T_ORIGINATOR_ID},
    {"Recipient-ID-Asymmetric", T_RECIPIENT_ID},
    {"Originator-Certificate", T_ORIGINATOR_CERTIFICATE},
    {"Issuer-Certificate", T_ISSUER_CERTIFICATE},
    {"Content-Domain", T_CONTENT_DOMAIN},
    {"Proc-Type", T_PROC_TYPE},
    {"Proc-Time", T_PROC_TIME},
    {"DEK-Info", T_DEK_INFO},
    {"Key-Info", T_KEY_INFO},
    {"MIC-Info", T_MIC_INFO},
    {"CRL", T_CRL},
    {"\r\n", T_HEADER_END},
    {"\n", T_HEADER_END},
};

// The first prefix match wins, so longer names stand before the shorter ones they begin with. Were
// "RSA" ahead of "RSA-SHA1", the whole-word test would send that text to word(), which returns the
// plain word "RSA".
const Keyword kAnywhere[] = {
    {"DES3-EEE-CBC", T_DES3_EEE},
    {"DES-XEX-CBC", T_DES_XEX},
    {"DES3-EDE-CBC", T_DES3_EDE},
    {"DES3-XEEEX-CBC", T_DES3_XEEEX},
    {"IDEA-CBC", T_IDEA},
    {"NASZ-1-CBC", T_NASZ1},
    {"RIJNDAEL-128-CBC", T_RIJNDAEL_128},
    {"RIJNDAEL-192-CBC", T_RIJNDAEL_192},
    {"RIJNDAEL-256-CBC", T_RIJNDAEL_256},
    {"REMOTE-CONF", T_REMOTE_CONF},
    {"MIC-CLEAR", T_MIC_CLEAR},
    {"ENCRYPTED", T_ENCRYPTED},
    {"MIC-ONLY", T_MIC_ONLY},
    {"RSA-SHA1", T_RSA_SHA1},
    {"RSA-SHA224", T_RSA_SHA224},
    {"RSA-SHA256", T_RSA_SHA256},
    {"RSA-SHA384", T_RSA_SHA384},
    {"RSA-SHA512", T_RSA_SHA512},
    {"RSA-SHA3_224", T_RSA_SHA3_224},
    {"RSA-SHA3_256", T_RSA_SHA3_256},
    {"RSA-SHA3_384", T_RSA_SHA3_384},
    {"RSA-SHA3_512", T_RSA_SHA3_512},
    {"DSA-SHA1", T_DSA_SHA1},
    {"RSA-MD2", T_RSA_MD2},
    {"RSA-MD5", T_RSA_MD5},
    {"RFC822", T_RFC822},
    {"RSA", T_RSA},
    {"DSA", T_DSA},
    {"CRL", T_CRL},
    {":", T_COLON},
    {",", T_COMMA},
};

// The keywords that count only as a whole word of their own length.
bool wholeWordOnly(int t) {
    return t == T_RSA || t == T_DSA || t == T_CRL || t == T_RFC822 || t == T_ENCRYPTED || t == T_MIC_CLEAR;
}

// The Base64 alphabet with its padding sign. '-' is left out, so the dashes of an END line stop a
// word.
bool isWordChar(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
           c == '=';
}

// Lower-case digits do not count: "AB" becomes a T_HEX_WORD and "ab" a T_WORD.
bool isHexUpper(int c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Valid only for characters that pass isHexUpper; dekInfo() makes sure of that by asking for a
// T_HEX_WORD first.
int hexValue(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

// Base64 text that happens to hold only digits and A to F is classed as a hex word, so value
// readers must accept both kinds.
bool isWordToken(int t) { return t == T_HEX_WORD || t == T_WORD; }

// blockSize, in bytes, is also the length of the initialisation vector that DEK-Info must carry.
struct DekAlgorithm {
    int token;
    const char *oid;
    int blockSize;
};

// Cipher names without a row, such as T_IDEA, are recognised as tokens and then end in
// PEM_DEK_ALGORITHM.
const DekAlgorithm kDekAlgorithms[] = {
    {T_DES3_EEE, "1.2.840.113549.3.40", 8},    {T_DES3_EDE, "1.2.840.113549.3.7", 8},
    {T_DES3_XEEEX, "1.2.840.113549.3.41", 8},  {T_NASZ1, "1.3.6.1.4.1.32473.4.3", 8},
    {T_RIJNDAEL_128, "2.16.840.1.101.3.4.1.2", 16}, {T_RIJNDAEL_192, "2.16.840.1.101.3.4.1.22", 16},
    {T_RIJNDAEL_256, "2.16.840.1.101.3.4.1.42", 16},
};

struct MicAlgorithm {
    int token;
    const char *signatureOid;
    const char *digestOid;
    // The key word that follows: T_RSA or T_DSA.
    int keyToken;
};

// T_RSA_MD2 and the SHA3 tokens have no row, so micInfo() answers them with PEM_MIC_ALGORITHM.
const MicAlgorithm kMicAlgorithms[] = {
    {T_RSA_MD5, "1.2.840.113549.1.1.4", "1.2.840.113549.2.5", T_RSA},
    {T_RSA_SHA1, "1.2.840.113549.1.1.5", "1.3.14.3.2.26", T_RSA},
    {T_DSA_SHA1, "1.2.840.10040.4.3", "1.3.14.3.2.26", T_DSA},
    {T_RSA_SHA224, "1.2.840.113549.1.1.14", "2.16.840.1.101.3.4.2.4", T_RSA},
    {T_RSA_SHA256, "1.2.840.113549.1.1.11", "2.16.840.1.101.3.4.2.1", T_RSA},
    {T_RSA_SHA384, "1.2.840.113549.1.1.12", "2.16.840.1.101.3.4.2.2", T_RSA},
    {T_RSA_SHA512, "1.2.840.113549.1.1.13", "2.16.840.1.101.3.4.2.3", T_RSA},
};

// `oid` with NULL parameters into `id`: false when memory fails.
bool setNullParameters(AlgorithmIdentifier &id, const char *oid) {
    ASNnull null;
    return id.set(ASNobjectId(oid), &null);
}

// Appends a copy of `id` to `list` unless an equal one is there: 0 or 2.
int addDigestIdentifier(ASNsetList<AlgorithmIdentifier> &list, const AlgorithmIdentifier &id) {
    for (ListPosition pos = list.GetHeadPosition(); pos;)
        if (*list.GetNext(pos) == id) return PEM_OK;
    // Ownership is given up only after the list has taken the pointer; if adding fails, the
    // unique_ptr frees the copy.
    auto copy = std::make_unique<AlgorithmIdentifier>(id);
    if (list.addItem(copy.get()) != 1) return PEM_NO_MEMORY;
    copy.release();
    return PEM_OK;
}

}  // namespace

// ---- window ----

int PrivacyEnhancedReader::peek(int i) const {
    // Bytes come back as 0 to 255, so -1 cannot be confused with data.
    return windowPos + i < windowCount ? window[windowPos + i] : -1;
}

bool PrivacyEnhancedReader::matches(const char *text) const {
    for (int i = 0; text[i]; ++i)
        if (peek(i) != static_cast<unsigned char>(text[i])) return false;
    return true;
}

// Does nothing while the read position is below the threshold and unread bytes remain. An
// exhausted window is refilled at any position. The unread rest may overlap its new place, hence
// memmove.
void PrivacyEnhancedReader::refill() {
    if (windowPos < kRefillAt && (windowPos < windowCount || atEnd)) return;
    std::memmove(window, window + windowPos, static_cast<std::size_t>(windowCount - windowPos));
    windowCount -= windowPos;
    windowPos = 0;
    while (!atEnd && windowCount < kWindowSize) {
        std::int32_t got = 0;
        const int status = input->Read(kWindowSize - windowCount, window + windowCount, &got);
        // The loop allows for short reads. A count larger than the free space is not added, which
        // keeps windowCount within the window.
        if (got > 0 && got <= kWindowSize - windowCount) windowCount += got;
        // A failed read counts as the end.
        if (status != 0 || got <= 0) atEnd = true;
    }
}

// Advances byte by byte so that a refill can happen part-way and atLineStart reflects the last
// byte passed. position is the offset in the file, while windowPos drops back to 0 on a refill.
void PrivacyEnhancedReader::consume(int n) {
    for (int i = 0; i < n; ++i) {
        refill();
        if (windowPos >= windowCount) return;
        atLineStart = window[windowPos] == '\n';
        ++windowPos;
        ++position;
    }
    refill();
}

// A line longer than the window is taken in pieces: without a line feed in sight, the rest of the
// window is passed and atLineStart cleared, so the middle of a line is not mistaken for its start.
void PrivacyEnhancedReader::consumeLine() {
    for (;;) {
        refill();
        if (windowPos >= windowCount) return;
        const auto *from = window + windowPos;
        const auto *lineFeed = static_cast<const std::uint8_t *>(
            std::memchr(from, '\n', static_cast<std::size_t>(windowCount - windowPos)));
        const int n = lineFeed ? static_cast<int>(lineFeed - from) + 1 : windowCount - windowPos;
        windowPos += n;
        position += n;
        atLineStart = lineFeed != nullptr;
        if (lineFeed) {
            refill();
            return;
        }
    }
}

// Passes blanks and line ends between tokens. At a line start it stops at a non-blank character,
// so a new field name is seen there; with stopAtEmptyLine it also stops at a line end, which is
// then the empty line closing the header. A line of blanks alone is skipped as a continuation and
// does not close the header.
void PrivacyEnhancedReader::skip(bool stopAtEmptyLine) {
    for (;;) {
        const int c = peek(0);
        if (c < 0) return;
        const bool blank = c == ' ' || c == '\t';
        const bool lineEnd = c == '\r' || c == '\n';
        // A line that starts with a blank continues the field before it.
        if (atLineStart && !blank && (!lineEnd || stopAtEmptyLine)) return;
        if (!blank && !lineEnd) return;
        consume(1);
    }
}

// ---- tokens ----

int PrivacyEnhancedReader::word() {
    int length = 0;
    while (isWordChar(peek(0))) {
        const int c = peek(0);
        if (length < static_cast<int>(sizeof token) - 1) token[length] = static_cast<char>(c);
        ++length;
        consume(1);
    }
    // The true length is kept even when the buffer holds only the first 127 characters, so the
    // length limits in the parser still catch an overlong word.
    tokenLength = length;
    token[length < static_cast<int>(sizeof token) ? length : static_cast<int>(sizeof token) - 1] = '\0';
    // Without a word character here, one byte is consumed as T_UNKNOWN so that the scanner moves
    // on.
    if (length == 0) {
        const int c = peek(0);
        token[0] = c > 0 ? static_cast<char>(c) : '\0';
        token[1] = '\0';
        tokenLength = c >= 0 ? 1 : 0;
        consume(1);
        return T_UNKNOWN;
    }
    for (int i = 0; i < length && i < static_cast<int>(sizeof token) - 1; ++i)
        if (!isHexUpper(token[i])) return T_WORD;
    return T_HEX_WORD;
}

namespace {

// Copies `text` into the token buffer.
void setToken(char (&token)[128], int &tokenLength, const char *text) {
    // The text must fit the 128-byte buffer together with its terminator; the keywords passed in
    // have at most 40 characters.
    tokenLength = static_cast<int>(std::strlen(text));
    std::memcpy(token, text, static_cast<std::size_t>(tokenLength) + 1);
}

}  // namespace

// Returns 0 and consumes nothing if no keyword matches, so the caller can go on with its own
// rules. A field name sets state 1, which also ends a Base64 value being read in state 4.
int PrivacyEnhancedReader::lineStartToken() {
    for (const Keyword &k : kLineStart) {
        if (!matches(k.text)) continue;
        setToken(token, tokenLength, k.text);
        consume(tokenLength);
        if (k.token == T_HEADER_END) {
            headerEndPos = position;
            // Starting at the same offset gives a body without words the length 0.
            lastWordEnd = position;
            state = 3;
            if (lengthStated) {
                // The binary body is skipped unread.
                const std::int64_t target = std::int64_t{headerEndPos} + bodyLengthValue;
                // The buffered bytes belong to the body, so the window is emptied before the seek.
                // A header ending at 300 with a stated length of 1000 resumes at 1300, where
                // bodyToken() looks for the END line.
                windowCount = windowPos = 0;
                atLineStart = false;
                // The sum is made in 64 bits because the stated length can carry it past a 32-bit
                // offset. Such a target or a failed seek is treated as the end of the input.
                if (target > INT32_MAX || input->Seek(static_cast<std::int32_t>(target)) != 0) {
                    atEnd = true;
                } else {
                    position = static_cast<std::int32_t>(target);
                    // Reading ahead may already have met the end of the file, so the flag must be
                    // cleared for refill() to read at the new place.
                    atEnd = false;
                    refill();
                }
            }
        } else {
            state = 1;
        }
        return k.token;
    }
    return 0;
}

int PrivacyEnhancedReader::anywhereToken() {
    for (const Keyword &k : kAnywhere) {
        if (!matches(k.text)) continue;
        const int length = static_cast<int>(std::strlen(k.text));
        if (wholeWordOnly(k.token)) {
            // The run counts '-' as well, so "RSA-X" is 5 long and is not taken for "RSA"; word()
            // then returns the part before the dash as an ordinary word.
            int run = 0;
            while (isWordChar(peek(run)) || peek(run) == '-') ++run;
            if (run != length) return word();
        }
        setToken(token, tokenLength, k.text);
        consume(length);
        return k.token;
    }
    return word();
}

int PrivacyEnhancedReader::headerToken() {
    skip(true);
    if (peek(0) < 0) return 0;
    if (atLineStart)
        if (const int t = lineStartToken()) return t;
    return anywhereToken();
}

// The END line is matched after blanks and line ends with no line start required, so it may
// directly follow a skipped binary body.
int PrivacyEnhancedReader::bodyToken() {
    skip(false);
    if (peek(0) < 0) return 0;
    if (matches(kEndLine)) {
        setToken(token, tokenLength, kEndLine);
        consume(tokenLength);
        state = 1;
        // Without a stated length the body ends with its last word, so line ends before END are
        // not counted: a header end of 200 and a last word ending at 264 give 64.
        if (!lengthStated) bodyLengthValue = lastWordEnd - headerEndPos;
        return T_END;
    }
    const int t = word();
    if (isWordToken(t)) lastWordEnd = position;
    return t;
}

// Keywords from kAnywhere are not tried here, because Base64 text may itself begin with letters
// such as "RSA". A comma ends the value and brings back the header rules.
int PrivacyEnhancedReader::valueToken() {
    skip(true);
    if (peek(0) < 0) return 0;
    if (atLineStart)
        if (const int t = lineStartToken()) return t;
    if (peek(0) == ',') {
        setToken(token, tokenLength, ",");
        consume(1);
        state = 1;
        return T_COMMA;
    }
    return word();
}

// Each path stores its token in current, which the parser methods then test. In state 0, text
// before the BEGIN line is passed over line by line.
int PrivacyEnhancedReader::nextToken() {
    switch (state) {
    case 0:
        for (;;) {
            if (peek(0) < 0) return current = 0;
            if (atLineStart && matches(kBeginLine)) {
                setToken(token, tokenLength, kBeginLine);
                consume(tokenLength);
                state = 1;
                return current = T_BEGIN;
            }
            // The BEGIN line can only start after a line feed.
            consumeLine();
        }
    case 1: return current = headerToken();
    case 3: return current = bodyToken();
    default: return current = valueToken();
    }
}

// position starts from Tell(), so headerEnd is an offset in the file even if reading does not
// begin at 0. atLineStart is set so that a BEGIN line in the very first bytes counts.
int PrivacyEnhancedReader::begin(GenericFile *in) {
    input = in;
    if (!input) return PEM_INPUT_ENDED;
    const std::int32_t start = input->Tell();
    position = start < 0 ? 0 : start;
    windowCount = windowPos = 0;
    atEnd = false;
    atLineStart = true;
    state = 0;
    lengthStated = false;
    headerEndPos = bodyLengthValue = lastWordEnd = 0;
    carryCount = 0;
    refill();
    return nextToken() == 0 ? PEM_INPUT_ENDED : PEM_OK;
}

// ---- parser ----

int PrivacyEnhancedReader::expect(int t) {
    // Tests the current token, then loads the next. Meeting the end after a match is an error too,
    // so this suits only tokens that something must follow.
    if (current != t) return current == 0 ? PEM_INPUT_ENDED : PEM_SYNTAX;
    return nextToken() == 0 ? PEM_INPUT_ENDED : PEM_OK;
}

int PrivacyEnhancedReader::expectBeforeValue(int t) {
    if (current != t) return current == 0 ? PEM_INPUT_ENDED : PEM_SYNTAX;
    // The state must change before nextToken(), because that call already reads the first word of
    // the value.
    state = 4;
    return nextToken() == 0 ? PEM_INPUT_ENDED : PEM_OK;
}

// Decodes Base64 in groups of four that carry over words and lines, so a word's length need not be
// a multiple of four. An empty value returns PEM_OK with length 0, and the callers reject it
// themselves.
int PrivacyEnhancedReader::readValue(std::uint8_t *out, int &length) {
    length = 0;
    carryCount = 0;
    while (isWordToken(current)) {
        if (tokenLength > kMaxValueWord) return PEM_SYNTAX;
        for (int i = 0; i < tokenLength; ++i) {
            carry[carryCount++] = token[i];
            if (carryCount < 4) continue;
            // Tested before decoding because a group can write 3 bytes. Full groups fit up to 1365
            // times, or 4095 bytes, and out must have room for kValueBufferSize.
            if (length + 3 > kValueBufferSize) return PEM_SYNTAX;
            const std::int32_t decoded = base64Decode(carry, 4, out + length);
            if (decoded == 0) return PEM_SYNTAX;
            length += decoded;
            carryCount = 0;
        }
        if (nextToken() == 0) return PEM_INPUT_ENDED;
    }
    // One to three characters left over mean that the last group is incomplete.
    return carryCount == 0 ? PEM_OK : PEM_SYNTAX;
}

// Sets procType to 'M' for "4,MIC-ONLY", to 'E' for "4,ENCRYPTED" and to 'S' when a body length
// follows, as in "4,ENCRYPTED,1000". Other types are a syntax error.
int PrivacyEnhancedReader::procType(OrvInfo &info) {
    if (current != T_BEGIN) return current == 0 ? PEM_INPUT_ENDED : PEM_SYNTAX;
    if (nextToken() == 0) return PEM_INPUT_ENDED;
    if (const int r = expect(T_PROC_TYPE)) return r;
    if (const int r = expect(T_COLON)) return r;
    if (current != T_HEX_WORD || tokenLength != 1 || token[0] != '4') return PEM_SYNTAX;
    if (nextToken() == 0) return PEM_INPUT_ENDED;
    if (const int r = expect(T_COMMA)) return r;
    if (current == T_MIC_ONLY) {
        info.procType = 'M';
        return expect(T_MIC_ONLY);
    }
    if (current != T_ENCRYPTED) return current == 0 ? PEM_INPUT_ENDED : PEM_SYNTAX;
    if (const int r = expect(T_ENCRYPTED)) return r;
    if (current != T_COMMA) {
        info.procType = 'E';
        return PEM_OK;
    }
    if (const int r = expectBeforeValue(T_COMMA)) return r;
    // A decimal length above 0.
    if (current != T_HEX_WORD || tokenLength > 9) return PEM_SYNTAX;
    // At most nine digits get this far, so the value cannot exceed 999999999 and fits in 32 bits.
    // Each character is still checked, since a hex word may contain A to F.
    std::int32_t stated = 0;
    for (int i = 0; i < tokenLength; ++i) {
        if (token[i] < '0' || token[i] > '9') return PEM_SYNTAX;
        stated = stated * 10 + (token[i] - '0');
    }
    if (stated <= 0) return PEM_SYNTAX;
    info.procType = 'S';
    // From here on, the empty line after the header makes lineStartToken() seek past the body.
    lengthStated = true;
    bodyLengthValue = stated;
    return nextToken() == 0 ? PEM_INPUT_ENDED : PEM_OK;
}

int PrivacyEnhancedReader::dekInfo(OrvInfo &info) {
    if (const int r = expect(T_DEK_INFO)) return r;
    if (const int r = expect(T_COLON)) return r;
    const DekAlgorithm *algorithm = nullptr;
    for (const DekAlgorithm &a : kDekAlgorithms)
        if (a.token == current) algorithm = &a;
    if (!algorithm) return current == 0 ? PEM_INPUT_ENDED : PEM_DEK_ALGORITHM;
    if (nextToken() == 0) return PEM_INPUT_ENDED;
    if (const int r = expect(T_COMMA)) return r;
    // Two hex digits make a byte: 16 digits for the 8-byte ciphers, 32 for the RIJNDAEL ones.
    if (current != T_HEX_WORD || tokenLength != 2 * algorithm->blockSize) return PEM_SYNTAX;
    std::uint8_t iv[16] = {};
    for (int i = 0; i < algorithm->blockSize; ++i)
        iv[i] = static_cast<std::uint8_t>(hexValue(token[2 * i]) << 4 | hexValue(token[2 * i + 1]));
    // The vector is stored as the OCTET STRING parameter of the cipher identifier.
    ASNoctstr parameters;
    if (parameters.setValue(iv, algorithm->blockSize) != 1 ||
        !info.contentEncryption.set(ASNobjectId(algorithm->oid), &parameters))
        return PEM_NO_MEMORY;
    return nextToken() == 0 ? PEM_INPUT_ENDED : PEM_OK;
}

int PrivacyEnhancedReader::serialWord(ASNinteger &serial) {
    if (current != T_HEX_WORD || tokenLength > kMaxSerialWord) return current == 0 ? PEM_INPUT_ENDED : PEM_SYNTAX;
    // A decimal number reaches this point as a hex word, since its digits belong to that class; a
    // text that decimalToSerial() refuses is a syntax error.
    if (!decimalToSerial(token, tokenLength, serial)) return PEM_SYNTAX;
    return nextToken() == 0 ? PEM_INPUT_ENDED : PEM_OK;
}

// Expects current to be the colon after the field name. readFrom() must use up the whole decoded
// value, so extra bytes after the name are refused. The shared scratch buffer is overwritten by
// each value.
int PrivacyEnhancedReader::issuerValue(DistinguishedName &issuer, std::uint8_t *scratch) {
    if (const int r = expectBeforeValue(T_COLON)) return r;
    int length = 0;
    if (const int r = readValue(scratch, length)) return r;
    if (length == 0 || issuer.readFrom(scratch, length, 0) != length) return PEM_SYNTAX;
    return PEM_OK;
}

// On success added points to a certificate that info.certificates owns, so the caller may read it
// but must not delete it.
int PrivacyEnhancedReader::certificateValue(OrvInfo &info, std::uint8_t *scratch, SignedCertificate *&added) {
    if (const int r = expectBeforeValue(T_COLON)) return r;
    int length = 0;
    if (const int r = readValue(scratch, length)) return r;
    auto certificate = std::make_unique<SignedCertificate>();
    if (length == 0 || certificate->readFrom(scratch, length, 0) != length) return PEM_SYNTAX;
    if (info.certificates.addItem(certificate.get()) != 1) return PEM_NO_MEMORY;
    info.certificatesPresent = true;
    added = certificate.release();
    return PEM_OK;
}

// With a null encryptedKey the value must still be well-formed Base64 and is then dropped, as for
// an originator; recipient() passes a place to keep it.
int PrivacyEnhancedReader::keyInfo(std::uint8_t *scratch, ASNoctstr *encryptedKey) {
    if (const int r = expect(T_KEY_INFO)) return r;
    if (const int r = expect(T_COLON)) return r;
    if (const int r = expect(T_RSA)) return r;
    if (const int r = expectBeforeValue(T_COMMA)) return r;
    int length = 0;
    if (const int r = readValue(scratch, length)) return r;
    if (length == 0) return PEM_SYNTAX;
    if (encryptedKey && encryptedKey->setValue(scratch, length) != 1) return PEM_NO_MEMORY;
    return PEM_OK;
}

int PrivacyEnhancedReader::micInfo(OrvInfo &info, SignerInfo &signer, std::uint8_t *scratch) {
    if (const int r = expect(T_MIC_INFO)) return r;
    if (const int r = expect(T_COLON)) return r;
    const MicAlgorithm *algorithm = nullptr;
    for (const MicAlgorithm &a : kMicAlgorithms)
        if (a.token == current) algorithm = &a;
    if (!algorithm) return current == 0 ? PEM_INPUT_ENDED : PEM_MIC_ALGORITHM;
    if (nextToken() == 0) return PEM_INPUT_ENDED;
    if (const int r = expect(T_COMMA)) return r;
    // The key word must fit the algorithm: "RSA-SHA256,RSA" passes, while "DSA-SHA1,RSA" is a
    // syntax error.
    if (const int r = expect(algorithm->keyToken)) return r;
    if (const int r = expectBeforeValue(T_COMMA)) return r;
    int length = 0;
    if (const int r = readValue(scratch, length)) return r;
    if (length == 0) return PEM_SYNTAX;
    // DSA signatures name their algorithm without parameters.
    const bool dsa = algorithm->keyToken == T_DSA;
    if (!setNullParameters(signer.digestAlgorithm, algorithm->digestOid) ||
        !(dsa ? signer.signatureAlgorithm.set(ASNobjectId(algorithm->signatureOid), nullptr)
              : setNullParameters(signer.signatureAlgorithm, algorithm->signatureOid)) ||
        signer.signature.setValue(scratch, length) != 1)
        return PEM_NO_MEMORY;
    return addDigestIdentifier(info.digestAlgorithms, signer.digestAlgorithm);
}

// The signer is identified either by an issuer and serial number or by a certificate that supplies
// both. A MIC-Info field must close the group, so a successful call adds exactly one signer.
int PrivacyEnhancedReader::originator(OrvInfo &info, std::uint8_t *scratch) {
    auto signer = std::make_unique<SignerInfo>();
    signer->version.setUint64(1);
    const bool encrypted = info.procType == 'E' || info.procType == 'S';
    IssuerAndSerialNumber &id = signer->issuerAndSerialNumber;
    if (current == T_ORIGINATOR_ID) {
        if (nextToken() == 0) return PEM_INPUT_ENDED;
        if (const int r = issuerValue(id.issuer, scratch)) return r;
        if (const int r = expect(T_COMMA)) return r;
        if (const int r = serialWord(id.serialNumber)) return r;
        if (current == T_KEY_INFO && encrypted)
            if (const int r = keyInfo(scratch, nullptr)) return r;
    } else {
        if (nextToken() == 0) return PEM_INPUT_ENDED;
        SignedCertificate *first = nullptr;
        if (const int r = certificateValue(info, scratch, first)) return r;
        // Only this first certificate identifies the signer; those read in the loop below just
        // join info.certificates.
        if (id.issuer.assign(first->tbsCertificate.issuer, 0) != 1 ||
            id.serialNumber.assign(first->tbsCertificate.serialNumber, 0) != 1)
            return PEM_NO_MEMORY;
        if (current == T_KEY_INFO && info.procType == 'E')
            if (const int r = keyInfo(scratch, nullptr)) return r;
        while (current == T_ORIGINATOR_CERTIFICATE || current == T_ISSUER_CERTIFICATE) {
            if (nextToken() == 0) return PEM_INPUT_ENDED;
            SignedCertificate *more = nullptr;
            if (const int r = certificateValue(info, scratch, more)) return r;
        }
    }
    if (const int r = micInfo(info, *signer, scratch)) return r;
    // The list owns the signer once this succeeds. On an earlier return the signer is freed, but
    // certificates already added stay in info.
    if (info.signerInfos.addItem(signer.get()) != 1) return PEM_NO_MEMORY;
    signer.release();
    return PEM_OK;
}

// Builds a key transport entry addressed by issuer and serial number. Key-Info is mandatory here,
// unlike for an originator, because it carries the encrypted key.
int PrivacyEnhancedReader::recipient(OrvInfo &info, std::uint8_t *scratch) {
    auto entry = std::make_unique<RecipientInfo>();
    entry->setChosen(&entry->ktri);
    KeyTransRecipientInfo &ktri = entry->ktri;
    ktri.version.setUint64(0);
    if (nextToken() == 0) return PEM_INPUT_ENDED;
    if (const int r = issuerValue(ktri.rid.issuer, scratch)) return r;
    if (const int r = expect(T_COMMA)) return r;
    if (const int r = serialWord(ktri.rid.serialNumber)) return r;
    if (current != T_KEY_INFO) return current == 0 ? PEM_INPUT_ENDED : PEM_SYNTAX;
    if (const int r = keyInfo(scratch, &ktri.encryptedKey)) return r;
    // This is the rsaEncryption identifier, in keeping with the T_RSA word that keyInfo() demands.
    if (!setNullParameters(ktri.keyEncryptionAlgorithm, "1.2.840.113549.1.1.1")) return PEM_NO_MEMORY;
    if (info.recipientInfos.addItem(entry.get()) != 1) return PEM_NO_MEMORY;
    entry.release();
    return PEM_OK;
}

// Groups characters as readValue() does, but decodes each group into the same three bytes and
// drops it, so the body is checked in constant memory and without the 4096-byte limit.
int PrivacyEnhancedReader::validateBody() {
    carryCount = 0;
    std::uint8_t decoded[3];
    while (isWordToken(current)) {
        if (tokenLength > kMaxValueWord) return PEM_SYNTAX;
        for (int i = 0; i < tokenLength; ++i) {
            carry[carryCount++] = token[i];
            if (carryCount < 4) continue;
            if (base64Decode(carry, 4, decoded) == 0) return PEM_SYNTAX;
            carryCount = 0;
        }
        if (nextToken() == 0) return PEM_INPUT_ENDED;
    }
    return carryCount == 0 ? PEM_OK : PEM_SYNTAX;
}

// Fields must come in a fixed order, starting with T_BEGIN already in current. On an error info
// may be partly filled.
int PrivacyEnhancedReader::parse(OrvInfo &info) {
    std::unique_ptr<std::uint8_t[]> scratch(new (std::nothrow) std::uint8_t[kValueBufferSize]);
    if (!scratch) return PEM_NO_MEMORY;
    if (const int r = procType(info)) return r;
    if (const int r = expect(T_CONTENT_DOMAIN)) return r;
    if (const int r = expect(T_COLON)) return r;
    if (const int r = expect(T_RFC822)) return r;
    const bool encrypted = info.procType == 'E' || info.procType == 'S';
    if (encrypted)
        if (const int r = dekInfo(info)) return r;
    // At least one originator is required, whereas an encrypted message may have no recipient.
    if (current != T_ORIGINATOR_ID && current != T_ORIGINATOR_CERTIFICATE)
        return current == 0 ? PEM_INPUT_ENDED : PEM_SYNTAX;
    while (current == T_ORIGINATOR_ID || current == T_ORIGINATOR_CERTIFICATE)
        if (const int r = originator(info, scratch.get())) return r;
    if (encrypted)
        while (current == T_RECIPIENT_ID)
            if (const int r = recipient(info, scratch.get())) return r;
    if (current != T_HEADER_END) return current == 0 ? PEM_INPUT_ENDED : PEM_SYNTAX;
    // This loads the first word of the body or, when a length was stated, whatever follows the
    // skipped bytes.
    if (nextToken() == 0) return PEM_INPUT_ENDED;
    // A body of stated length was skipped as binary, so it holds no Base64 to check.
    if (info.procType != 'S' && !(info.procType == 'M' && current == T_END))
        if (const int r = validateBody()) return r;
    info.headerEnd = headerEndPos;
    // Compared directly and not through expect(), since nothing has to follow the END line.
    if (current != T_END) return current == 0 ? PEM_INPUT_ENDED : PEM_SYNTAX;
    info.bodyLength = bodyLengthValue;
    return PEM_OK;
}

// The probe uses up input, so a later parse() needs the file put back to the start of the message
// and a new begin(). T_RFC822 is only compared, so the text may end right after it.
bool PrivacyEnhancedReader::isPrivacyEnhanced() {
    OrvInfo scratch;
    if (procType(scratch) != PEM_OK) return false;
    return expect(T_CONTENT_DOMAIN) == PEM_OK && expect(T_COLON) == PEM_OK && current == T_RFC822;
}
