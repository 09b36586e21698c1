/*
 * Reads a PDF's cross-reference data and parses its objects when they are first asked for. load
 * checks the header, scans back from the end for the offset after "startxref", and follows /Prev
 * from there, so crossRefDicts runs from the newest section to the oldest. Tables and
 * cross-reference streams fill the same kind of entry map. getObject searches those maps in order
 * and takes an object from its own offset or from an object stream, which is unpacked once for the
 * section that lists it. Parsed objects stay in their entries and are shared by later lookups. The
 * input is one file with one position, so each read of an object or section seeks first.
 */
#include "src/pdf/pdfdocument.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>

#include "libutils/src/memfile.h"
#include "libutils/src/strutil.h"
#include "src/pdf/pdffilters.h"
#include "src/pdf/pdfparser.h"

namespace {

// Structure the reader refuses rather than follows: a /Prev chain back to a
// read section, input of 2 GiB or more, field widths past 32 bits or past
// the data.
constexpr std::int32_t kUnreadable = 233;

// readTail throws when its counter reaches this value, before that read, so the backward scan
// covers at most 4095 bytes.
constexpr std::int32_t kTailLimit = 4096;

constexpr std::uint8_t kPasswordPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                               0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                               0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// Leading white space, an optional sign, the digits up to the first other
// byte (0 without digits), held at the 32-bit limits.
std::int32_t lenientDecimal(const std::string &text) {
    // Used for offsets and numbers taken from file text, where leading zeros and trailing bytes
    // are normal: "0000000017" gives 17 and "1234\r" gives 1234.
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    // Capping at 2^32 after each digit keeps the next multiplication far inside 64 bits however
    // many digits follow. "99999999999" stops at 2^32 and the clamp below turns it into
    // 2147483647; with a minus sign it becomes -2147483648.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), std::int64_t{1} << 32);
    value = negative ? -value : value;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// A value of another type gives the fallback just as an absent key does, so callers that must tell
// the two apart cast the value themselves.
std::int32_t integerOr(const PdfDictionary &dictionary, const char *key, std::int32_t fallback) {
    const auto value = pdfCast<PdfInteger>(dictionary.get(key));
    return value ? value->value : fallback;
}

// The PNG Paeth predictor: picks the neighbour closest to left + above - upperLeft. Ties go to
// left, then above, and that order is part of the format. With left 10, above 20 and upperLeft 15
// the estimate is 15, the distances are 5, 5 and 0, and the result is 15.
std::uint8_t paeth(int left, int above, int upperLeft) {
    const int p = left + above - upperLeft;
    const int pa = std::abs(p - left), pb = std::abs(p - above), pc = std::abs(p - upperLeft);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(left);
    return static_cast<std::uint8_t>(pb <= pc ? above : upperLeft);
}

// The stream dictionary of an indirect object, or an empty pointer.
std::shared_ptr<PdfDictionary> streamDictionary(const std::shared_ptr<PdfIndirectObject> &object) {
    // Callers pass the result of a cast, so an object of the wrong kind arrives here as null and
    // is reported the same way as a missing stream.
    if (!object) return nullptr;
    auto dictionary = pdfCast<PdfDictionary>(object->value());
    return dictionary && dictionary->stream() ? dictionary : nullptr;
}

}  // namespace

PdfDocument::PdfDocument() : inflateLimit(PDF_INFLATE_LIMIT) {
    std::memcpy(passwordPadding, kPasswordPadding, sizeof passwordPadding);
}

PdfDocument::~PdfDocument() {
    // Entry objects and section streams first, then the sections.
    for (auto &section : crossRefDicts) {
        // Entries are held by shared pointers, so the object is released here even if something
        // else still holds the entry.
        for (auto &entry : section->entries) entry.second->object.reset();
        section->xrefStream.reset();
        section->trailer.reset();
    }
    crossRefDicts.clear();
    std::memset(fileKey, 0, sizeof fileKey);
}

// Reads from the current position of the file without seeking, and accepts the marker anywhere in
// the line. The line is kept in header even when the answer is false.
bool PdfDocument::hasPdfHeader(GenericFile &in) {
    input = &in;
    readPdfLine(in, header);
    return header.find("%PDF-") != std::string::npos;
}

// Offsets come from the file's own text and may be negative after parsing; those are refused
// before they reach Seek.
void PdfDocument::seekInput(std::int32_t offset) {
    if (offset < 0 || input->Seek(offset) != 0) throw PdfReadException();
}

void PdfDocument::load(GenericFile &in) {
    input = &in;
    // Offsets are 32-bit throughout, so input whose size comes back negative is refused before any
    // of it is read.
    if (in.GetSize() < 0) throw PdfFmtException(kUnreadable);
    seekInput(0);
    PdfParser parser(in);
    std::vector<std::string> tokens;
    parser.readLineTokens(tokens);
    // Stricter than hasPdfHeader: the marker must be in the line's single token.
    if (tokens.size() != 1 || tokens[0].find("%PDF-") == std::string::npos) throw PdfFmtException();
    header = tokens[0];
    parser.readLineTokens(tokens);
    if (tokens.empty()) throw PdfFmtException();
    // The second line must hold something, but it is kept only if it is a comment; otherwise
    // highByteComment stays as it was.
    if (startsWith(tokens[0], "%")) highByteComment = tokens[0];

    std::string tail = readTail();
    MemFile tailFile(tail.data(), static_cast<std::int32_t>(tail.size()), false);
    std::string line;
    readPdfLine(tailFile, line);  // the "startxref" line
    readPdfLine(tailFile, line);
    // Without digits the offset is 0; a sign, leading blanks or a trailing carriage return do no
    // harm.
    const std::int32_t offset = lenientDecimal(line);
    readPdfLine(tailFile, line);
    trimString(line);
    if (line != "%%EOF") throw PdfFmtException("Expected EOF");

    loadXref(offset);

    // An older section can list higher numbers than the newest one, so the maximum is taken over
    // the whole chain. The map is ordered by number, which makes its last key the section's
    // highest.
    for (const auto &section : crossRefDicts) {
        if (section->entries.empty()) continue;
        maxObjectNumber = std::max(maxObjectNumber, section->entries.rbegin()->first);
        // A cross-reference stream is an object itself and need not appear among its own entries,
        // so its number is counted separately.
        if (section->xrefStream)
            maxObjectNumber = std::max(maxObjectNumber, section->xrefStream->reference()->objectNumber());
    }
}

// Collects the file's end byte by byte, backwards, until the line just completed reads
// "startxref". The result starts with that line, for example "startxref\n1234\n%%EOF\n"; the line
// end in front of it is not included.
std::string PdfDocument::readTail() {
    const std::int32_t size = input->GetSize();
    if (size <= 0 || input->Seek(size - 1) != 0) throw PdfReadException();
    if (input->Tell() < 0) throw PdfFmtException("Invalid position in the file");
    std::string line, tail;
    bool afterLineFeed = false;
    for (std::int32_t count = 1;; ++count) {
        if (count == kTailLimit) throw PdfFmtException("Missing 'startxref' marker within the last 4096 bytes of the file");
        char c = 0;
        std::int32_t got = 0;
        if (input->Read(1, &c, &got) != 0 || got != 1) throw PdfReadException();
        if (c != '\r' && c != '\n') {
            line.insert(line.begin(), c);
        } else if (!(c == '\r' && afterLineFeed)) {  // a CR before an LF belongs to that line end
            // Going backwards, a line is complete when the line end before it is met. The copy is
            // trimmed so that blanks around the keyword do not hide it.
            std::string trimmed = line;
            trimString(trimmed);
            if (trimmed == "startxref") return tail;
            line.clear();
        }
        tail.insert(tail.begin(), c);
        afterLineFeed = c == '\n';
        const std::int32_t here = input->Tell();
        if (here < 0) throw PdfFmtException("Invalid position in the file");
        // Reading moved the position one forward, so two back gives the preceding byte: after byte
        // 99 the position is 100 and the next read starts at 98. A position below 2 means the
        // start of the file was reached without finding the marker.
        if (here < 2 || input->Seek(here - 2) != 0) throw PdfReadException();
    }
}

// Reads one section per turn and appends it only once it is complete. Lookups depend on the
// resulting order, because the first section that lists a number wins.
void PdfDocument::loadXref(std::int32_t offset) {
    std::set<std::int32_t> visited;
    for (;;) {
        // Without this a chain such as 500, 200, 500 would never end; the second visit to 500
        // throws.
        if (!visited.insert(offset).second) throw PdfFmtException("loadXref. /Prev returns to a read section", kUnreadable);
        seekInput(offset);
        PdfParser parser(*input);
        std::vector<std::string> tokens;
        parser.readLineTokens(tokens);
        if (tokens.empty()) throw PdfFmtException("loadXref. error loading xref section");
        auto section = std::make_unique<CrossRefSection>();
        section->offset = offset;
        // The parser delivers an object's opening, such as "12 0 obj", as one token, hence the
        // test for the ending.
        const bool isStream =
            tokens[0] != "xref" && std::any_of(tokens.begin(), tokens.end(),
                                               [](const std::string &t) { return endsWith(t, " obj"); });
        if (tokens[0] == "xref") {
            section->hasXrefKeyword = true;
        } else {
            // The line was consumed to tell the formats apart, so its tokens go back for the real
            // reader. A line that is neither "xref" nor an object opening is still read as a
            // table, its tokens being the first row or subsection header.
            for (const std::string &token : tokens) parser.pushToken(token);
        }
        if (isStream) {
            section->xrefStream = loadXrefStream(parser, *section);
            section->trailer = pdfCast<PdfDictionary>(section->xrefStream->value());
        } else {
            section->trailer = loadXrefTable(parser, *section);
            if (!section->trailer) throw PdfFmtException();
            // A hybrid section: the table's trailer points to a stream as well. Both fill the same
            // map and the stream is read second, so its entries replace those of the table under
            // the same number.
            if (const auto stm = pdfCast<PdfInteger>(section->trailer->get("/XRefStm"))) {
                seekInput(stm->value);
                PdfParser streamParser(*input);
                section->xrefStream = loadXrefStream(streamParser, *section);
                section->xrefStmOffset = stm->value;
            }
        }
        // For a hybrid section the link comes from the table's trailer, not from the stream's
        // dictionary. A missing, non-integer or zero /Prev ends the chain.
        const auto prev = pdfCast<PdfInteger>(section->trailer->get("/Prev"));
        crossRefDicts.push_back(std::move(section));
        if (!prev || prev->value == 0) return;
        offset = prev->value;
    }
}

// Tells rows apart by their number of tokens: two open a subsection, three are an entry, and
// "trailer" ends the table. The result is empty when no dictionary follows the keyword, which
// loadXref rejects.
std::shared_ptr<PdfDictionary> PdfDocument::loadXrefTable(PdfParser &parser, CrossRefSection &section) {
    std::int64_t number = 0;
    std::vector<std::string> tokens;
    for (;;) {
        parser.readLineTokens(tokens);
        if (tokens.empty()) throw PdfFmtException("loadXrefTable");
        if (tokens[0] == "trailer") {
            // The dictionary may begin on the keyword's own line, as in "trailer << /Size 5", so
            // the rest of the line is handed back before the object is read.
            for (std::size_t i = 1; i < tokens.size(); ++i) parser.pushToken(tokens[i]);
            return pdfCast<PdfDictionary>(parser.readObject());
        }
        if (tokens.size() == 2) {
            // Only the first number is used. After "5 3" the following rows become objects 5, 6, 7
            // and so on until the next header or the trailer, whatever count was given.
            number = lenientDecimal(tokens[0]);
        } else if (tokens.size() == 3) {
            if (tokens[2] != "n" && tokens[2] != "f") throw PdfFmtException("loadXrefTable. invalid xref type");
            if (number < 0 || number > std::numeric_limits<std::int32_t>::max()) throw PdfFmtException(kUnreadable);
            auto entry = std::make_shared<CrossRefEntry>();
            entry->offset = lenientDecimal(tokens[0]);
            entry->generation = lenientDecimal(tokens[1]);
            entry->kind = tokens[2][0];
            section.entries[static_cast<std::int32_t>(number++)] = std::move(entry);
        } else {
            throw PdfFmtException("loadXrefTable. invalid tokens count");
        }
    }
}

// Adds the stream's entries to section and returns the stream object, so that the caller can keep
// it and, for a pure stream section, use its dictionary as the trailer.
std::shared_ptr<PdfIndirectObject> PdfDocument::loadXrefStream(PdfParser &parser, CrossRefSection &section) {
    const auto object = pdfCast<PdfIndirectObject>(parser.readObject());
    const auto dictionary = streamDictionary(object);
    if (!dictionary) throw PdfFmtException();
    const auto type = pdfCast<PdfName>(dictionary->get("/Type"));
    if (!type) throw PdfFmtException("Invalid /Type object");
    if (type->text() != "/XRef") throw PdfFmtException();
    std::string data = dictionary->stream()->data(integerOr(*dictionary, "/Length", 0));
    const auto filter = pdfCast<PdfName>(dictionary->get("/Filter"));
    if (filter && filter->text() == "/FlateDecode") {
        std::string inflated;
        flateDecode(data.data(), data.size(), inflated, inflateLimit);
        data.swap(inflated);
    }
    // The predictor was applied before compression, so it is undone after inflating.
    if (const auto parameters = pdfCast<PdfDictionary>(dictionary->get("/DecodeParms")))
        data = decodePredictor(*parameters, data);
    const auto size = pdfCast<PdfInteger>(dictionary->get("/Size"));
    if (!size) throw PdfFmtException();
    std::vector<std::int64_t> pairs;
    if (const auto index = pdfCast<PdfArray>(dictionary->get("/Index"))) {
        if (index->count() % 2 != 0) throw PdfFmtException();
        for (const PdfObjectPtr &item : index->items) {
            const auto value = pdfCast<PdfInteger>(item);
            if (!value) throw PdfFmtException();
            pairs.push_back(value->value);
        }
    } else {
        // /Index holds pairs of first number and count; without it there is one range from 0 with
        // /Size entries.
        pairs = {0, size->value};
    }
    const auto widths = pdfCast<PdfArray>(dictionary->get("/W"));
    if (!widths) throw PdfFmtException();
    usesXrefStreams = true;
    if (widths->count() < 3) throw PdfFmtException();
    std::int32_t w[3];
    for (int i = 0; i < 3; ++i) {
        const auto value = pdfCast<PdfInteger>(widths->items[static_cast<std::size_t>(i)]);
        if (!value) throw PdfFmtException();
        // Each field is gathered in 32 bits, so a width over 4 would lose its high bytes.
        if (value->value < 0 || value->value > 4) throw PdfFmtException(kUnreadable);
        w[i] = value->value;
    }
    const std::size_t entryWidth = static_cast<std::size_t>(w[0] + w[1] + w[2]);
    // With a total width of 0 no entry would use up data, and the loop below would be bounded only
    // by the counts the file claims.
    if (entryWidth == 0 || entryWidth > data.size()) throw PdfFmtException(kUnreadable);

    std::size_t pos = 0;
    // Reads a big-endian field. With /W [1 2 1] the bytes 01 01 F4 00 give type 1, offset 500 and
    // generation 0. pos never passes the data's size, so the subtraction cannot wrap.
    auto field = [&](std::int32_t width, std::uint32_t &value) {
        value = 0;
        if (data.size() - pos < static_cast<std::size_t>(width)) return false;
        for (std::int32_t i = 0; i < width; ++i) value = (value << 8) | static_cast<std::uint8_t>(data[pos++]);
        return true;
    };
    for (std::size_t p = 0; p + 1 < pairs.size(); p += 2) {
        for (std::int64_t k = 0; k < pairs[p + 1]; ++k) {
            const std::int64_t number = pairs[p] + k;
            std::uint32_t f1 = 0, f2 = 0, f3 = 0;
            // Data that runs out before the promised count ends the reading without an error; the
            // entries completed so far are kept.
            if (!field(w[0], f1) || !field(w[1], f2) || !field(w[2], f3)) return object;
            // A type field of width 0 means type 1, an object in use at an offset.
            if (w[0] == 0) f1 = 1;
            if (number < 0 || number > std::numeric_limits<std::int32_t>::max()) throw PdfFmtException(kUnreadable);
            auto entry = std::make_shared<CrossRefEntry>();
            switch (f1) {
            case 0:
                entry->kind = 'f';
                entry->generation = static_cast<std::int32_t>(f3);
                break;
            case 1:
                entry->kind = 'n';
                entry->offset = static_cast<std::int32_t>(f2);
                entry->generation = static_cast<std::int32_t>(f3);
                break;
            // Here the second field is the number of the object stream and the third the position
            // within it, so offset stays 0 and kind stays unset.
            case 2:
                entry->compressed = true;
                entry->objectStreamNumber = static_cast<std::int32_t>(f2);
                entry->indexInStream = static_cast<std::int32_t>(f3);
                break;
            default: throw PdfFmtException();
            }
            section.entries[static_cast<std::int32_t>(number)] = std::move(entry);
        }
    }
    return object;
}

std::string decodePredictor(const PdfDictionary &parameters, const std::string &data) {
    const auto predictor = pdfCast<PdfInteger>(parameters.get("/Predictor"));
    // Values up to 9 are not PNG predictors; the data is returned unchanged.
    if (!predictor || predictor->value <= 9) return data;
    const std::int64_t columns = integerOr(parameters, "/Columns", 1);
    const std::int64_t colors = integerOr(parameters, "/Colors", 1);
    const std::int64_t bits = integerOr(parameters, "/BitsPerComponent", 8);
    if (columns <= 0 || colors <= 0 || bits <= 0) throw PdfFmtException(kUnreadable);
    const std::int64_t rowBits = bits * colors * columns;
    // Rows are padded to whole bytes. With 4 columns, 1 colour and 8 bits a row has 4 bytes, and 5
    // in the data because a filter byte precedes it.
    const std::int64_t rowLength = (rowBits + 7) / 8;
    if (rowBits > std::numeric_limits<std::int32_t>::max() || rowLength > static_cast<std::int64_t>(data.size()))
        throw PdfFmtException(kUnreadable);
    const std::size_t row = static_cast<std::size_t>(rowLength);
    const std::size_t pixel = static_cast<std::size_t>(std::max<std::int64_t>(1, (bits * colors + 7) / 8));
    // The row above the first one counts as zeros, so the up, average and Paeth filters work there
    // without a special case.
    std::string previous(row, '\0'), current(row, '\0'), out;
    out.reserve(data.size());
    for (std::size_t pos = 0; pos < data.size();) {
        const int filter = static_cast<std::uint8_t>(data[pos++]);
        // An incomplete last row is dropped rather than padded.
        if (data.size() - pos < row) break;
        for (std::size_t i = 0; i < row; ++i) {
            const int x = static_cast<std::uint8_t>(data[pos + i]);
            // The left neighbour is taken from the decoded row, not from the input; bytes of the
            // first pixel have none and use 0.
            const int left = i >= pixel ? static_cast<std::uint8_t>(current[i - pixel]) : 0;
            const int above = static_cast<std::uint8_t>(previous[i]);
            const int upperLeft = i >= pixel ? static_cast<std::uint8_t>(previous[i - pixel]) : 0;
            int predicted = 0;
            switch (filter) {
            case 0: break;
            case 1: predicted = left; break;
            case 2: predicted = above; break;
            case 3: predicted = (left + above) / 2; break;
            case 4: predicted = paeth(left, above, upperLeft); break;
            default: throw PdfFmtException();
            }
            // Sums wrap modulo 256 as PNG filters require: 250 with a prediction of 10 gives 4.
            current[i] = static_cast<char>((x + predicted) & 0xff);
        }
        pos += row;
        out += current;
        previous.swap(current);
    }
    return out;
}

PdfObjectPtr PdfDocument::loadObject(CrossRefEntry &entry) {
    // Callers share the kept object, so a change made through one pointer is seen by the others.
    if (entry.object) return entry.object;
    seekInput(entry.offset);
    PdfParser parser(*input);
    entry.object = parser.readObject();
    return entry.object;
}

// Unpacks one object stream and hands its objects to the entries of this section that name the
// stream. The stream itself is read through its own entry.
void PdfDocument::loadObjectStream(CrossRefSection &section, CrossRefEntry &entry, std::int32_t streamNumber) {
    const auto object = pdfCast<PdfIndirectObject>(loadObject(entry));
    const auto dictionary = streamDictionary(object);
    if (!dictionary) throw PdfFmtException();
    const auto first = pdfCast<PdfInteger>(dictionary->get("/First"));
    const auto count = pdfCast<PdfInteger>(dictionary->get("/N"));
    if (!first || !count) throw PdfFmtException();
    const std::string stored = dictionary->stream()->data(integerOr(*dictionary, "/Length", 0));
    std::string data = stored;
    bool deciphered = false;
    if (dictionary->get("/Filter")) {
        std::string inflated;
        try {
            // Inflating the bytes as stored is tried first. If that fails and a file key exists,
            // the data is taken to be enciphered and goes to decodeStreamData with the stream's
            // own number and generation. Failures with code 233 are refusals and are passed on.
            flateDecode(stored.data(), stored.size(), inflated, inflateLimit);
        } catch (const PdfFmtException &e) {
            if (e.code == kUnreadable) throw;
            // Removes partial output of the failed attempt. Without a key the data stays empty,
            // and the length check below then throws for any /First above 0.
            inflated.clear();
            if (keyLength != 0) {
                decodeStreamData(stored, inflated, this, object->reference()->objectNumber(),
                                 object->reference()->generation());
                deciphered = true;
            }
        }
        data.swap(inflated);
    }
    if (const auto parameters = pdfCast<PdfDictionary>(dictionary->get("/DecodeParms")))
        data = decodePredictor(*parameters, data);
    if (first->value < 0 || data.size() < static_cast<std::size_t>(first->value)) throw PdfFmtException();

    std::string header = data.substr(0, static_cast<std::size_t>(first->value));
    // The header's pairs may be spread over lines; with line feeds turned into blanks one split
    // covers both layouts.
    std::replace(header.begin(), header.end(), '\n', ' ');
    const std::vector<std::string> items = splitAtDelimiter(header, ' ');
    // /N is not trusted beyond the pairs actually present, and a negative /N counts as 0.
    const std::size_t objects = std::min<std::size_t>(static_cast<std::size_t>(std::max(count->value, 0)), items.size() / 2);
    std::vector<std::int32_t> numbers(objects);
    // Each pair is an object number and an offset, and only the number is used: "11 0 12 25" gives
    // 11 and 12. The objects are then parsed one after another from /First, in header order.
    for (std::size_t i = 0; i < objects; ++i) numbers[i] = lenientDecimal(items[2 * i]);

    std::string body = data.substr(static_cast<std::size_t>(first->value));
    MemFile bodyFile(body.data(), static_cast<std::int32_t>(body.size()), false);
    PdfParser parser(bodyFile);
    std::vector<PdfObjectPtr> parsed;
    parsed.reserve(objects);
    for (std::size_t i = 0; i < objects; ++i) parsed.push_back(parser.readObject());

    // Index 1 receives the second parsed object and the second header number. Entries whose index
    // lies outside the parsed objects are left without one.
    for (auto &item : section.entries) {
        CrossRefEntry &member = *item.second;
        if (member.objectStreamNumber != streamNumber || member.indexInStream < 0 ||
            static_cast<std::size_t>(member.indexInStream) >= parsed.size())
            continue;
        member.object = parsed[static_cast<std::size_t>(member.indexInStream)];
        member.numberInStream = numbers[static_cast<std::size_t>(member.indexInStream)];
        if (deciphered) member.objectStreamMember = true;
    }
}

// Sections are tried from the newest. One that lists the stream but yields no matching object is
// passed over for an older one.
PdfObjectPtr PdfDocument::loadCompressedObject(CrossRefEntry &entry, std::int32_t number) {
    const std::int32_t streamNumber = entry.objectStreamNumber;
    for (auto &section : crossRefDicts) {
        const auto stream = section->entries.find(streamNumber);
        if (stream == section->entries.end()) continue;
        if (!stream->second->objectStreamLoaded) {
            loadObjectStream(*section, *stream->second, streamNumber);
            // Set after loading, so a load that throws is tried again on the next lookup.
            stream->second->objectStreamLoaded = true;
        }
        // Matches the number written in the stream's header, not the key of the entry, so an entry
        // filed under a wrong number is still found.
        for (const auto &item : section->entries)
            if (item.second->objectStreamNumber == streamNumber && item.second->numberInStream == number)
                return item.second->object;
    }
    throw PdfFmtException();
}

PdfObjectPtr PdfDocument::findObject(std::int32_t number) {
    for (auto &section : crossRefDicts) {
        const auto found = section->entries.find(number);
        if (found != section->entries.end()) return loadObject(*found->second);
    }
    throw PdfFmtException();
}

// Tolerates tables whose numbering is off. If entry 5 leads to object 4, the shift becomes 1 and
// entry 6 is tried from the same section on. If that fails to be object 5 too, the shift is
// dropped and the search resumes with 5 in the next older section.
PdfObjectPtr PdfDocument::getObject(std::int32_t number, bool *wasCompressed, bool *fromDecipheredStream,
                                    std::int32_t *objectStreamNumber) {
    std::int64_t shift = 0;
    std::size_t start = 0;
    for (;;) {
        // Computed in 64 bits because number plus shift can leave the 32-bit range; such a key is
        // not looked up and counts as not found.
        const std::int64_t key = number + shift;
        CrossRefEntry *entry = nullptr;
        std::size_t at = start;
        if (key >= std::numeric_limits<std::int32_t>::min() && key <= std::numeric_limits<std::int32_t>::max()) {
            for (; at < crossRefDicts.size(); ++at) {
                const auto found = crossRefDicts[at]->entries.find(static_cast<std::int32_t>(key));
                if (found != crossRefDicts[at]->entries.end()) {
                    entry = found->second.get();
                    break;
                }
            }
        }
        if (!entry) throw PdfFmtException("Could not find pdf object " + std::to_string(number));
        if (entry->compressed) {
            if (wasCompressed) *wasCompressed = true;
            if (objectStreamNumber) *objectStreamNumber = entry->objectStreamNumber;
            if (fromDecipheredStream && entry->objectStreamMember) *fromDecipheredStream = true;
            return loadCompressedObject(*entry, number);
        }
        // On this path objectStreamNumber and fromDecipheredStream are not written, so the caller
        // must initialise them.
        if (wasCompressed) *wasCompressed = false;
        PdfObjectPtr object = loadObject(*entry);
        const auto indirect = pdfCast<PdfIndirectObject>(object);
        // The number in the object's own opening decides, not the table. An object without such an
        // opening cannot be checked and is returned as it is.
        if (indirect && indirect->reference()->objectNumber() != number) {
            if (shift == 0) {
                shift = static_cast<std::int64_t>(number) - indirect->reference()->objectNumber();
                start = at;
            } else {
                shift = 0;
                // start moves past the section just tried, so repeated mismatches run out of
                // sections and the loop ends.
                start = at + 1;
            }
            continue;
        }
        return object;
    }
}
