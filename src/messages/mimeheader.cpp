/*
 * Reads a MIME header block byte by byte, joins folded lines and interprets the fields a signed or
 * encrypted message needs. readBlock collects one logical line in lineBuffer and calls parseLine
 * when the next byte shows that the line is complete; parseLine walks it with a LineReader and
 * stores the results in the header's members. An optional Query records where a Content-Type
 * parameter stands in the stream, and the free functions use it to find, read or replace that
 * value. Reading state lives in the members, so clear must come before a new block.
 */
#include "src/messages/mimeheader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "libutils/src/memfile.h"
#include "src/messages/mimecodes.h"

// A named Content-Type parameter looked for while a block is read: where
// its value stands in the stream, and the value.
struct MIMEHeader::Query {
    // A view of the caller's name, which must outlive the query.
    std::string_view name;
    std::vector<int> folds;  // logical positions of line continuations in the current line
    int lineStart = 0;       // stream offset of the current logical line
    // Refers to the caller's object, which is filled in as soon as the parameter is met.
    ParameterLocation &location;

    // Turns a position in the unfolded line into a stream offset. If "Content-Type: a/b;" (18
    // characters) is folded at its end, a value starting at logical 18 lies at 18 + 3 = 21. An end
    // at 18 stays 18, because it stands before the line break.
    int streamOffset(int position, bool isEnd) const {
        const auto before = std::count_if(folds.begin(), folds.end(),
                                          [&](int fold) { return isEnd ? fold < position : fold <= position; });
        // Each continuation dropped its CR LF and first blank.
        return lineStart + position + 3 * static_cast<int>(before);
    }
};

namespace {

// Folds ASCII letters only, so the result does not depend on the locale.
bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// strchr also finds the terminating zero of its string, so a NUL character has to be excluded
// separately.
bool isSpecial(char c) { return std::strchr(" \t()<>@,;:\\\"/[]?=", c) != nullptr && c != '\0'; }

// One token of a logical line: its text, and where it stands raw (a quoted
// string with its quotes).
struct Token {
    // Points into the line being read and is valid only until lineBuffer is filled again.
    std::string_view text;
    bool quoted = false;
    int rawStart = 0;
    int rawEnd = 0;
};

// A cursor over one logical header line.
class LineReader {
public:
    LineReader(const char *text, int length) : text_(text), length_(length) {}

    // Blanks and comments ("(" to the next ")", not nested); false for an
    // unclosed comment.
    bool skipBlanksAndComments() {
        // Blanks and comments may alternate, so both are skipped until neither follows.
        for (;;) {
            skipBlanks();
            if (pos_ >= length_ || text_[pos_] != '(') return true;
            const char *close = static_cast<const char *>(std::memchr(text_ + pos_, ')', length_ - pos_));
            if (!close) return false;
            pos_ = static_cast<int>(close - text_) + 1;
        }
    }

    void skipBlanks() {
        while (pos_ < length_ && isBlank(text_[pos_])) ++pos_;
    }

    // A quoted string (no escapes; an unclosed one is refused) or a run of
    // characters that are not special. The length is checked by the caller.
    bool token(Token &out) {
        if (!skipBlanksAndComments() || pos_ >= length_) return false;
        out.rawStart = pos_;
        if (text_[pos_] == '"') {
            const char *close = static_cast<const char *>(std::memchr(text_ + pos_ + 1, '"', length_ - pos_ - 1));
            if (!close) return false;
            out.text = std::string_view(text_ + pos_ + 1, static_cast<std::size_t>(close - text_ - pos_ - 1));
            out.quoted = true;
            pos_ = static_cast<int>(close - text_) + 1;
        } else {
            const int start = pos_;
            while (pos_ < length_ && !isSpecial(text_[pos_])) ++pos_;
            // Stopping at once on a special character means there is no token; an empty quoted
            // string, in contrast, is accepted with empty text.
            if (pos_ == start) return false;
            out.text = std::string_view(text_ + start, static_cast<std::size_t>(pos_ - start));
            out.quoted = false;
        }
        out.rawEnd = pos_;
        return true;
    }

    // Consumes `c` after blanks and comments.
    bool expect(char c) {
        // A failed call may already have moved past blanks and comments, so a caller that needs
        // the old position has to save it.
        if (!skipBlanksAndComments() || pos_ >= length_ || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }

    bool atEnd() const { return pos_ >= length_; }
    // Has no bounds check, so atEnd must be asked first.
    char peek() const { return text_[pos_]; }
    void advance() { ++pos_; }
    int position() const { return pos_; }
    void setPosition(int pos) { pos_ = pos; }
    void skipTo(char c) {
        while (pos_ < length_ && text_[pos_] != c) ++pos_;
    }

private:
    const char *text_;
    int length_;
    int pos_ = 0;
};

// A parameter value: one token, or a list of tokens joined with ",".
struct Value {
    std::string text;
    int rawStart = 0;  // logical positions of the value as written
    int rawEnd = 0;
    // Stays true only for a lone quoted token. In a list the quotes belong to the single tokens
    // and remain part of the raw span.
    bool singleQuoted = false;
};

// The limit of a parameter's value and the code for exceeding it.
struct ValueLimit {
    std::size_t length;
    int code;
};

// The limits also protect the fixed fields that store fills, so a parameter kept in such a field
// needs its own entry here.
ValueLimit limitOf(std::string_view parameter) {
    if (equalsNoCase(parameter, "boundary")) return {MIMEHeader::kMaxBoundary, MIME_BOUNDARY_TOO_LONG};
    if (equalsNoCase(parameter, "name") || equalsNoCase(parameter, "filename"))
        return {MIMEHeader::kMaxName, MIME_NAME_TOO_LONG};
    return {MIMEHeader::kMaxToken, MIME_SYNTAX};
}

// For "sha1", sha256 with the first token quoted, the text becomes sha1,sha256, the raw span runs
// from the opening quote to the last character, and singleQuoted is false.
int readValue(LineReader &line, std::string_view parameter, Value &value) {
    const ValueLimit limit = limitOf(parameter);
    Token token;
    if (!line.token(token)) return MIME_SYNTAX;
    value.text.assign(token.text);
    value.rawStart = token.rawStart;
    value.rawEnd = token.rawEnd;
    value.singleQuoted = token.quoted;
    for (;;) {
        // Tested after each appended token, so the list cannot grow past its limit unnoticed.
        if (value.text.size() > limit.length) return limit.code;
        const int save = line.position();
        if (!line.expect(',')) {
            // No comma follows: the blanks and comments skipped while looking for one are given
            // back.
            line.setPosition(save);
            return MIME_OK;
        }
        if (!line.token(token)) return MIME_SYNTAX;
        value.text += ',';
        value.text.append(token.text);
        value.rawEnd = token.rawEnd;
        value.singleQuoted = false;
    }
}

// Parses "; name=value" pairs up to the end of the line, handing each to `use`.
template <typename Use>
int readParameters(LineReader &line, Use use) {
    for (;;) {
        if (!line.skipBlanksAndComments()) return MIME_SYNTAX;
        if (line.atEnd()) return MIME_OK;
        if (line.peek() != ';') return MIME_SYNTAX;
        line.advance();
        Token name;
        // A semicolon must be followed by a parameter, so one at the end of the line gives
        // MIME_SYNTAX.
        if (!line.token(name) || name.text.size() > MIMEHeader::kMaxToken) return MIME_SYNTAX;
        if (!line.expect('=')) return MIME_SYNTAX;
        Value value;
        if (const int result = readValue(line, name.text, value); result != MIME_OK) return result;
        if (const int result = use(name.text, value); result != MIME_OK) return result;
        // Anything left between the value and the next semicolon is ignored: in "name=a b; x=y"
        // the b is dropped.
        line.skipTo(';');
    }
}

bool readShortToken(LineReader &line, Token &token) { return line.token(token) && token.text.size() <= MIMEHeader::kMaxToken; }

int lookup(std::string_view text, std::initializer_list<std::pair<const char *, int>> table, int otherwise) {
    for (const auto &[word, code] : table)
        if (equalsNoCase(text, word)) return code;
    return otherwise;
}

// Does no check of its own: `field` must have room for the text and its terminator, which the
// limits applied in readValue are there to ensure.
void store(char *field, int &length, std::string_view text) {
    std::memcpy(field, text.data(), text.size());
    field[text.size()] = '\0';
    length = static_cast<int>(text.size());
}

// Searches for names as substrings and returns the numbers in table order, so "sha256,sha1" gives
// 1, 3. Unknown names add nothing, and the result may be empty.
std::vector<int> micalgHashes(std::string value) {
    std::transform(value.begin(), value.end(), value.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    static const struct {
        const char *names[2];
        int hash;
    } kSearch[] = {{{"sha1", "sha-1"}, 1},       {{"md5", nullptr}, 8},       {{"sha256", "sha-256"}, 3},
                   {{"sha384", "sha-384"}, 4},   {{"sha512", "sha-512"}, 5},  {{"sha224", "sha-224"}, 2},
                   {{"sha3_256", nullptr}, 11},  {{"sha3_384", nullptr}, 12}, {{"sha3_512", nullptr}, 13},
                   {{"sha3_224", nullptr}, 10},  {{"ripemd128", nullptr}, 6}, {{"ripemd160", nullptr}, 7}};
    std::vector<int> hashes;
    for (const auto &entry : kSearch)
        for (const char *name : entry.names)
            if (name && value.find(name) != std::string::npos) {
                hashes.push_back(entry.hash);
                // One hit per hash is enough, so a value with both spellings yields the number
                // once.
                break;
            }
    return hashes;
}

}  // namespace

MIMEHeader::MIMEHeader() : lineBuffer(new char[kMaxLine + 1]) {}

MIMEHeader::~MIMEHeader() = default;

void MIMEHeader::clear() {
    // -1 marks a version that was not given, since 0 is a valid digit.
    versionMajor = versionMinor = -1;
    contentType = TYPE_NONE;
    contentSubtype = SUBTYPE_OTHER;
    smimeType = SMIME_ABSENT;
    protocolIsSignature = 0;
    micalg.clear();
    boundary[0] = name[0] = filename[0] = '\0';
    boundaryLength = nameLength = filenameLength = 0;
    transferEncoding = TE_ABSENT;
    disposition = DISP_OTHER;
    // Stream offsets are derived from this count, so it must restart together with the block.
    bytesRead = 0;
    resetReading();
    current = 0;
    versionSeen = typeSeen = encodingSeen = dispositionSeen = false;
}

// Leaves bytesRead and the parsed fields alone; only the state of the line being collected is
// dropped.
void MIMEHeader::resetReading() {
    lineLength = 0;
    crPending = lineEnded = havePending = false;
}

int MIMEHeader::read(GenericFile *in) { return readBlock(in, nullptr); }

int MIMEHeader::readBlock(GenericFile *in, Query *query) {
    // A line end is not final until the next byte is known: a blank continues the line, another CR
    // LF closes the block, and any other character starts a new line. When input runs out the
    // state stays in the members, so read can be called again with more.
    for (;;) {
        // A pending character was counted when it was read, so it is exempt from the limit.
        if (!havePending && bytesRead >= kMaxBlock) return MIME_HEADER_TOO_LONG;
        char c;
        if (havePending) {
            c = current;
            havePending = false;
            if (query) {
                // The pending character is already in bytesRead, so its own offset is one less.
                query->lineStart = bytesRead - 1;
                query->folds.clear();
            }
        } else {
            std::int32_t got = 0;
            if (in->Read(1, &c, &got) != 0) return MIME_READ_ERROR;
            if (got != 1) return MIME_MORE_INPUT;
            if (query && bytesRead == 0) query->lineStart = 0;
            ++bytesRead;
        }
        if (c == '\n') {
            // A bare LF is refused, as is a CR not followed by LF further down.
            if (!crPending) return MIME_SYNTAX;
            crPending = false;
            if (lineEnded) {
                // The empty line also completes the last field. A block that begins with an empty
                // line has no field to parse and gives MIME_SYNTAX.
                const int result = parseLine(query);
                resetReading();
                return result;
            }
            lineEnded = true;
        } else if (c == '\r') {
            if (crPending) return MIME_SYNTAX;
            crPending = true;
        } else {
            if (crPending) return MIME_SYNTAX;
            if (!lineEnded) {
                // The limit counts unfolded characters, since line breaks and the first blank of a
                // continuation are not stored.
                if (lineLength >= kMaxLine) return MIME_LINE_TOO_LONG;
                lineBuffer[lineLength++] = c;
            } else if (isBlank(c)) {
                // lineLength is the logical position that the next stored character will take.
                if (query) query->folds.push_back(lineLength);
            } else {
                // Must run before lineLength is reset, because the finished line is still in the
                // buffer that the next one will overwrite.
                if (const int result = parseLine(query); result != MIME_OK) return result;
                lineLength = 0;
                // The character belongs to the next line and is taken up at the top of the loop,
                // after the query has been told the new line start.
                current = c;
                havePending = true;
            }
            lineEnded = false;
        }
    }
}

// Interprets one unfolded line. Fields it does not know are accepted unread, while each of the
// four it knows may occur once per block.
int MIMEHeader::parseLine(Query *query) {
    LineReader line(lineBuffer.get(), lineLength);
    Token field;
    if (!readShortToken(line, field)) return MIME_SYNTAX;
    // A line that starts with a token but has no colon after it is ignored rather than refused.
    if (!line.expect(':')) return MIME_OK;

    if (equalsNoCase(field.text, "mime-version")) {
        if (versionSeen) return MIME_SYNTAX;
        versionSeen = true;
        // Takes a single decimal digit after blanks, so "1.0" gives 1 and 0; text after the minor
        // digit is not examined.
        const auto digit = [&line](int &target) {
            line.skipBlanks();
            if (line.atEnd() || line.peek() < '0' || line.peek() > '9') return false;
            target = line.peek() - '0';
            line.advance();
            return true;
        };
        if (!digit(versionMajor)) return MIME_SYNTAX;
        line.skipBlanks();
        if (line.atEnd() || line.peek() != '.') return MIME_SYNTAX;
        line.advance();
        return digit(versionMinor) ? MIME_OK : MIME_SYNTAX;
    }

    if (equalsNoCase(field.text, "content-type")) {
        if (typeSeen) return MIME_SYNTAX;
        typeSeen = true;
        Token type, subtype;
        if (!readShortToken(line, type) || !line.expect('/') || !readShortToken(line, subtype)) return MIME_SYNTAX;
        contentType = lookup(type.text,
                             {{"text", TYPE_TEXT},
                              {"image", TYPE_IMAGE},
                              {"audio", TYPE_AUDIO},
                              {"video", TYPE_VIDEO},
                              {"application", TYPE_APPLICATION},
                              {"message", TYPE_MESSAGE},
                              {"multipart", TYPE_MULTIPART}},
                             TYPE_NONE);
        switch (contentType) {
        case TYPE_NONE:
            return MIME_SYNTAX;
        case TYPE_TEXT:
            contentSubtype = lookup(subtype.text, {{"plain", SUBTYPE_PLAIN}, {"html", SUBTYPE_HTML}}, SUBTYPE_OTHER);
            break;
        case TYPE_APPLICATION:
            contentSubtype = lookup(subtype.text,
                                    {{"octet-stream", SUBTYPE_OCTET_STREAM},
                                     {"pkcs7-mime", SUBTYPE_PKCS7_MIME},
                                     {"x-pkcs7-mime", SUBTYPE_PKCS7_MIME},
                                     {"pkcs7-signature", SUBTYPE_PKCS7_SIGNATURE},
                                     {"x-pkcs7-signature", SUBTYPE_PKCS7_SIGNATURE}},
                                    SUBTYPE_OTHER);
            // Application types are limited to the listed ones, whereas an unknown text or
            // multipart subtype is kept as SUBTYPE_OTHER.
            if (contentSubtype == SUBTYPE_OTHER) return MIME_SYNTAX;
            break;
        case TYPE_MULTIPART:
            contentSubtype = lookup(subtype.text, {{"signed", SUBTYPE_SIGNED}, {"mixed", SUBTYPE_MIXED}}, SUBTYPE_OTHER);
            break;
        default:
            break;
        }
        return readParameters(line, [&](std::string_view parameter, const Value &value) {
            // Checked ahead of the known names, so a parameter the header does not store can be
            // located too. The first occurrence is recorded, while the stored fields below keep
            // the last.
            if (query && !query->location.found && equalsNoCase(parameter, query->name)) {
                ParameterLocation &location = query->location;
                location.found = true;
                // The recorded span leaves out the quotes: a quoted value at 10 to 15 is recorded
                // as 11 to 14.
                const int start = value.singleQuoted ? value.rawStart + 1 : value.rawStart;
                const int end = value.singleQuoted ? value.rawEnd - 1 : value.rawEnd;
                location.start = query->streamOffset(start, false);
                location.end = query->streamOffset(end, true);
                location.quoted = value.singleQuoted;
                location.value = value.text;
            }
            if (equalsNoCase(parameter, "smime-type")) {
                smimeType = lookup(value.text, {{"enveloped-data", SMIME_ENVELOPED}, {"signed-data", SMIME_SIGNED}},
                                   SMIME_ABSENT);
                // An unknown value is refused here, so SMIME_ABSENT after a successful read means
                // that the parameter was missing.
                if (smimeType == SMIME_ABSENT) return MIME_SYNTAX;
            } else if (equalsNoCase(parameter, "protocol")) {
                // Another protocol is no error; the flag simply stays as it was.
                if (equalsNoCase(value.text, "application/x-pkcs7-signature") ||
                    equalsNoCase(value.text, "application/pkcs7-signature"))
                    protocolIsSignature = 1;
            } else if (equalsNoCase(parameter, "micalg")) {
                micalg = micalgHashes(value.text);
            } else if (equalsNoCase(parameter, "boundary")) {
                store(boundary, boundaryLength, value.text);
            } else if (equalsNoCase(parameter, "name")) {
                store(name, nameLength, value.text);
            }
            return MIME_OK;
        });
    }

    if (equalsNoCase(field.text, "content-transfer-encoding")) {
        if (encodingSeen) return MIME_SYNTAX;
        encodingSeen = true;
        Token encoding;
        if (!readShortToken(line, encoding)) return MIME_SYNTAX;
        transferEncoding = lookup(encoding.text,
                                  {{"7bit", TE_7BIT},
                                   {"8bit", TE_8BIT},
                                   {"binary", TE_BINARY},
                                   {"quoted-printable", TE_QUOTED_PRINTABLE},
                                   {"ietf-token", TE_IETF_TOKEN},
                                   {"x-token", TE_X_TOKEN},
                                   {"base64", TE_BASE64}},
                                  TE_ABSENT);
        // An unknown encoding is refused, so TE_ABSENT after success means the field did not
        // occur.
        return transferEncoding == TE_ABSENT ? MIME_SYNTAX : MIME_OK;
    }

    if (equalsNoCase(field.text, "content-disposition")) {
        if (dispositionSeen) return MIME_SYNTAX;
        dispositionSeen = true;
        Token kind;
        if (!readShortToken(line, kind)) return MIME_SYNTAX;
        disposition = lookup(kind.text, {{"inline", DISP_INLINE}, {"attachment", DISP_ATTACHMENT}}, DISP_OTHER);
        // An unknown disposition is accepted, but its parameters are not read and no filename is
        // taken.
        if (disposition == DISP_OTHER) return MIME_OK;
        return readParameters(line, [&](std::string_view parameter, const Value &value) {
            if (equalsNoCase(parameter, "filename")) store(filename, filenameLength, value.text);
            return MIME_OK;
        });
    }
    return MIME_OK;
}

int locateHeaderParameter(MIMEHeader &header, GenericFile *stream, const char *name,
                          MIMEHeader::ParameterLocation &location) {
    // Whatever the header held is lost, and the block is read from the start of the stream.
    header.clear();
    location = MIMEHeader::ParameterLocation{};
    if (!stream || !name || stream->Seek(0) != 0) return MIME_READ_ERROR;
    MIMEHeader::Query query{name, {}, 0, location};
    // The location may be filled even if this returns an error, since a later part of the block
    // can still be refused.
    return header.readBlock(stream, &query);
}

int findHeaderParameter(MIMEHeader &header, GenericFile *stream, const char *name, int &offset) {
    MIMEHeader::ParameterLocation location;
    const int result = locateHeaderParameter(header, stream, name, location);
    // Set whatever the result is; -1 says the parameter was not met.
    offset = location.found ? location.start : -1;
    return result;
}

bool getHeaderParameter(GenericFile *stream, const char *name, std::string &value) {
    MIMEHeader header;
    MIMEHeader::ParameterLocation location;
    // Both tests are needed: a well-formed block can lack the parameter, and a refused one can
    // contain it. `value` is left alone on false.
    if (locateHeaderParameter(header, stream, name, location) != MIME_OK || !location.found) return false;
    value = location.value;
    return true;
}

bool setHeaderParameter(GenericFile *stream, const char *name, const std::string &value) {
    MIMEHeader header;
    MIMEHeader::ParameterLocation location;
    if (locateHeaderParameter(header, stream, name, location) != MIME_OK || !location.found) return false;
    // No value can hold a quote or a line end; outside quotes it must read
    // back as tokens joined by ",".
    if (value.find_first_of("\"\r\n") != std::string::npos) return false;
    bool plain = true;
    // Each piece between commas must be non-empty and free of special characters: "sha1,sha256" is
    // plain, while "a b", "a,,b" and an empty value need quotes.
    for (std::size_t from = 0; plain;) {
        // Without a further comma, find gives npos and min turns it into the end of the value.
        const std::size_t comma = std::min(value.find(',', from), value.size());
        plain = comma > from && std::none_of(value.begin() + static_cast<std::ptrdiff_t>(from),
                                             value.begin() + static_cast<std::ptrdiff_t>(comma), isSpecial);
        if (comma == value.size()) break;
        from = comma + 1;
    }
    // A quoted value keeps its quotes in the stream, outside the recorded span, so adding new ones
    // would double them.
    const std::string text = location.quoted || plain ? value : '"' + value + '"';
    MemFile tail;
    std::int32_t copied = 0;
    // The bytes behind the old value are saved first, because a longer value would overwrite them.
    if (stream->Seek(location.end) != 0 || stream->CopyTo(tail, -1, &copied) != 0) return false;
    if (stream->Seek(location.start) != 0 ||
        stream->Write(static_cast<std::int32_t>(text.size()), text.data()) != 0)
        return false;
    // The saved bytes follow directly on the new value, where Write left the stream position.
    return tail.Seek(0) == 0 && tail.CopyTo(*stream, -1, &copied) == 0;
}

// Rewinds the source but not the destination, which receives the bytes at its current position; a
// null stream gives false.
bool copyStream(GenericFile *destination, GenericFile *source) {
    std::int32_t copied = 0;
    return destination && source && source->Seek(0) == 0 && source->CopyTo(*destination, -1, &copied) == 0;
}
