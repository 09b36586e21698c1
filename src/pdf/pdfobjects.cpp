/*
 * Serialises the object model and makes its deep copies. Containers call write or clone on their
 * children, so writing one indirect object emits its whole tree. Output passes through put, which
 * turns a failed write into PdfWriteException; what was written before the failure stays in the
 * output. Writing can change the objects: reserved strings, and arrays, record their offsets, and
 * a dictionary with a stream settles the data and /Length before emitting anything.
 */
#include "src/pdf/pdfobjects.h"

#include <cstdio>

#include "libutils/src/memfile.h"
#include "libutils/src/strutil.h"

namespace {

void put(GenericFile &out, const std::string &bytes) {
    if (bytes.empty()) return;
    if (out.Write(static_cast<std::int32_t>(bytes.size()), bytes.data()) != 0) throw PdfWriteException();
}

std::int32_t position(GenericFile &out) {
    return out.Tell();
}

}  // namespace

PdfObjectPtr PdfObject::clone() const {
    return std::make_shared<PdfObject>(keyword_);
}

void PdfObject::write(GenericFile &out) {
    if (keyword_ != "null") throw PdfWriteException();
    put(out, keyword_);
}

void PdfValue::write(GenericFile &out) {
    put(out, text_);
}

void PdfString::write(GenericFile &out) {
    if (reservedLength == 0) {
        PdfValue::write(out);
        return;
    }
    startOffset = position(out);
    put(out, "<");
    put(out, text());
    const std::int64_t written = 1 + static_cast<std::int64_t>(text().size());
    // The last 1 is the closing ">". With 20 bytes reserved and 10 digits, 11 are written, 8 zeros
    // fill up and ">" makes 20. Text too long for the reservation is written whole, and endOffset
    // then shows the real end.
    const std::int64_t fill = reservedLength - written - 1;
    if (fill > 0) put(out, std::string(static_cast<std::size_t>(fill), '0'));
    put(out, ">");
    endOffset = position(out);
}

void PdfInteger::write(GenericFile &out) {
    put(out, std::to_string(value));
}

void PdfReal::write(GenericFile &out) {
    if (!text.empty()) {
        put(out, text);
        return;
    }
    // The largest double has 309 integer digits, so sign, point and decimals still fit.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%15.3f", value);
    std::string formatted(buffer);
    // snprintf takes the decimal separator from the locale, but PDF requires a point. Trimming
    // then removes the padding of the 15-character field, so 12.5 ends as "12.500".
    for (char &c : formatted)
        if (c == ',') c = '.';
    trimString(formatted);
    put(out, formatted);
}

void PdfBoolean::write(GenericFile &out) {
    put(out, value ? "true" : "false");
}

PdfArray::PdfArray(const std::vector<double> &numbers) : PdfArray() {
    for (double number : numbers) items.push_back(std::make_shared<PdfReal>(number));
}

PdfArray::PdfArray(const std::vector<std::string> &texts) : PdfArray() {
    for (const std::string &text : texts) items.push_back(std::make_shared<PdfString>(text));
}

PdfObjectPtr PdfArray::at(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) throw std::invalid_argument("too large idx");
    return items[static_cast<std::size_t>(index)];
}

PdfObjectPtr PdfArray::clone() const {
    auto copy = std::make_shared<PdfArray>();
    for (const PdfObjectPtr &item : items) copy->items.push_back(item->clone());
    copy->reservedLength = reservedLength;
    copy->startOffset = startOffset;
    return copy;
}

void PdfArray::write(GenericFile &out) {
    startOffset = position(out);
    put(out, "[");
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i != 0) put(out, " ");
        if (!items[i]) throw PdfWriteException();
        items[i]->write(out);
    }
    put(out, "]");
    // "[0 0 0 0]" takes 9 bytes, so a reservation of 30 adds 21 spaces. A longer array is not cut.
    if (reservedLength != 0) {
        const std::int64_t written = static_cast<std::int64_t>(position(out)) - startOffset;
        if (written < reservedLength) put(out, std::string(static_cast<std::size_t>(reservedLength - written), ' '));
    }
}

PdfObjectPtr PdfDictionary::get(const std::string &key) const {
    const auto found = entries.find(key);
    return found == entries.end() ? PdfObjectPtr() : found->second;
}

void PdfDictionary::set(const std::string &key, PdfObjectPtr value) {
    entries[key] = std::move(value);
}

void PdfDictionary::keys(std::vector<std::string> &out) const {
    for (const auto &entry : entries) out.push_back(entry.first);
}

PdfObjectPtr PdfDictionary::clone() const {
    auto copy = std::make_shared<PdfDictionary>();
    for (const auto &entry : entries) copy->entries.emplace(entry.first, entry.second->clone());
    // Copies the stream itself, not the pointer, so a later change to either one's data leaves the
    // other alone.
    if (stream_) copy->stream_ = std::make_shared<PdfStream>(*stream_);
    return copy;
}

void PdfDictionary::write(GenericFile &out) {
    if (stream_) {
        const auto current = pdfCast<PdfInteger>(get("/Length"));
        // data() may add or drop a byte to match the old /Length, so it has to run before the size
        // is compared. A /Length that is not a direct integer, such as a reference, is replaced by
        // one.
        const auto length = static_cast<std::int32_t>(stream_->data(current ? current->value : 0).size());
        if (!current || current->value != length) set("/Length", std::make_shared<PdfInteger>(length));
    }
    put(out, "<<");
    for (const auto &entry : entries) {
        if (!entry.second) throw PdfWriteException();
        put(out, entry.first);
        put(out, " ");
        entry.second->write(out);
    }
    put(out, ">>");
    if (stream_) {
        put(out, "\n");
        stream_->write(out);
    }
}

std::shared_ptr<PdfStream> PdfStream::readUpToEnd(std::string bytes) {
    const bool lineFeed = !bytes.empty() && bytes.back() == '\n';
    if (lineFeed) bytes.pop_back();
    auto stream = std::make_shared<PdfStream>(std::move(bytes));
    // Remembers the removed byte so that data() can put it back once the expected length is known.
    stream->lineFeedTaken_ = lineFeed;
    return stream;
}

// With 10 expected, 9 bytes regain their line feed if one was taken, 11 bytes ending in CR lose
// it, and any other size stays as it is. The flag is then cleared, so the line feed returns at
// most once; a call without an expected length leaves that choice open.
std::string &PdfStream::data(std::int32_t expectedLength) {
    if (expectedLength > 0) {
        const auto expected = static_cast<std::size_t>(expectedLength);
        if (lineFeedTaken_ && data_.size() + 1 == expected)
            data_.push_back('\n');
        else if (data_.size() == expected + 1 && data_.back() == '\r')
            data_.pop_back();
        lineFeedTaken_ = false;
    }
    return data_;
}

void PdfStream::write(GenericFile &out) {
    // Writes the bytes as they stand, relying on PdfDictionary::write to have adjusted them. The
    // line feed before "endstream" is not counted in /Length.
    put(out, "stream\n");
    put(out, data_);
    put(out, "\nendstream");
}

void PdfIndirectReference::write(GenericFile &out) {
    put(out, std::to_string(objectNumber_) + " " + std::to_string(generation_) + " R");
}

PdfObjectPtr PdfIndirectObject::clone() const {
    auto copy = std::make_shared<PdfIndirectObject>(
        std::static_pointer_cast<PdfIndirectReference>(reference_->clone()));
    if (value_) copy->value_ = value_->clone();
    return copy;
}

void PdfIndirectObject::write(GenericFile &out) {
    // Tested before the header goes out, so an object without a value writes nothing.
    if (!value_) throw PdfWriteException();
    put(out, std::to_string(reference_->objectNumber()) + " " + std::to_string(reference_->generation()) + " obj\n");
    value_->write(out);
    put(out, "\nendobj\n");
}

void escapeLiteralString(std::string &bytes) {
    std::string escaped;
    escaped.reserve(bytes.size() + bytes.size() / 8 + 4);
    // One pass gives what the four left-to-right replacements give, none of
    // which rescans what another inserted.
    for (char c : bytes) {
        switch (c) {
        case '\\': escaped += "\\\\"; break;
        case '(': escaped += "\\("; break;
        case ')': escaped += "\\)"; break;
        case '\r': escaped += "\\015"; break;
        default: escaped += c;
        }
    }
    bytes.swap(escaped);
}
