#pragma once

// The PDF object model: every value read from a document or added to one,
// held through shared pointers, and its byte-exact serialisation. Strings
// and names keep the bytes that stand in the file (delimiters and escapes
// included); reals read from a file keep their source text. Output uses a
// single line feed as line end and writes dictionary keys in byte order.

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class GenericFile;

// Reading the byte stream failed (PdfReadException) or writing the output
// failed (PdfWriteException).
class PdfIoException : public std::runtime_error {
public:
    explicit PdfIoException(const std::string &message = std::string()) : std::runtime_error(message) {}
};

class PdfReadException : public PdfIoException {
public:
    using PdfIoException::PdfIoException;
};

class PdfWriteException : public PdfIoException {
public:
    using PdfIoException::PdfIoException;
};

// The document's syntax or structure is not what is required; `code` is an
// engine result code, 0 when the raiser gives none.
class PdfFmtException : public std::runtime_error {
public:
    PdfFmtException() : std::runtime_error(std::string()) {}
    explicit PdfFmtException(const std::string &message) : std::runtime_error(message) {}
    explicit PdfFmtException(std::int32_t code) : std::runtime_error(std::string()), code(code) {}
    PdfFmtException(const std::string &message, std::int32_t code) : std::runtime_error(message), code(code) {}

    std::int32_t code = 0;
};

// Type codes.
enum : std::int32_t {
    PDF_KEYWORD = 1,
    PDF_STRING = 2,
    PDF_ARRAY = 3,
    PDF_NAME = 4,
    PDF_DICTIONARY = 5,
    PDF_BOOLEAN = 6,
    PDF_INTEGER = 7,
    PDF_REFERENCE = 8,
    PDF_REAL = 9,
    PDF_INDIRECT_OBJECT = 10,
    PDF_STREAM = 11,
};

class PdfObject;
using PdfObjectPtr = std::shared_ptr<PdfObject>;

// A keyword object: the null object ("null") or a closing marker of the
// parser ("]", ">>", "endobj").
class PdfObject {
public:
    explicit PdfObject(std::string keyword) : PdfObject(PDF_KEYWORD, std::move(keyword)) {}
    virtual ~PdfObject() = default;

    std::int32_t type() const { return type_; }
    const std::string &keyword() const { return keyword_; }
    bool isNull() const { return type_ == PDF_KEYWORD && keyword_ == "null"; }

    // A deep copy of the same class that shares no object with this one.
    virtual PdfObjectPtr clone() const;
    // Serialises to `out`; PdfWriteException when a write fails or the
    // object cannot be written (a closing marker).
    virtual void write(GenericFile &out);

protected:
    PdfObject(std::int32_t type, std::string keyword) : type_(type), keyword_(std::move(keyword)) {}
    PdfObject(const PdfObject &) = default;

private:
    std::int32_t type_;
    std::string keyword_;
};

// The typed view of an object: empty when it is of another class.
template <class T>
std::shared_ptr<T> pdfCast(const PdfObjectPtr &object) {
    return std::dynamic_pointer_cast<T>(object);
}

// An object whose content is one text, written as it stands.
class PdfValue : public PdfObject {
public:
    const std::string &text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }

    void write(GenericFile &out) override;

protected:
    PdfValue(std::int32_t type, std::string text) : PdfObject(type, std::string()), text_(std::move(text)) {}
    PdfValue(const PdfValue &) = default;

private:
    std::string text_;
};

// A name with its leading solidus ("/Type"); #xx escapes stay undecoded.
class PdfName : public PdfValue {
public:
    explicit PdfName(std::string text) : PdfValue(PDF_NAME, std::move(text)) {}
    PdfObjectPtr clone() const override { return std::make_shared<PdfName>(*this); }
};

// A literal "(...)" or hexadecimal "<...>" string with its delimiters; with
// a reserved length, the hexadecimal digits alone, written as a placeholder
// of that many bytes from "<" to ">".
class PdfString : public PdfValue {
public:
    explicit PdfString(std::string text) : PdfValue(PDF_STRING, std::move(text)) {}
    explicit PdfString(const char *text) : PdfValue(PDF_STRING, std::string(text ? text : "")) {}

    PdfObjectPtr clone() const override { return std::make_shared<PdfString>(*this); }
    void write(GenericFile &out) override;

    std::int32_t reservedLength = 0;
    // Output offsets of "<" and just past ">", recorded when written with a
    // reserved length.
    std::int32_t startOffset = 0;
    std::int32_t endOffset = 0;
};

class PdfInteger : public PdfObject {
public:
    explicit PdfInteger(std::int32_t value) : PdfObject(PDF_INTEGER, std::string()), value(value) {}
    PdfObjectPtr clone() const override { return std::make_shared<PdfInteger>(*this); }
    void write(GenericFile &out) override;

    std::int32_t value;
};

class PdfReal : public PdfObject {
public:
    // Made by the program: written with three decimals.
    explicit PdfReal(double value) : PdfObject(PDF_REAL, std::string()), value(value) {}
    // Read from a file: written as read.
    PdfReal(std::string sourceText, double value)
        : PdfObject(PDF_REAL, std::string()), text(std::move(sourceText)), value(value) {}
    PdfObjectPtr clone() const override { return std::make_shared<PdfReal>(*this); }
    void write(GenericFile &out) override;

    std::string text;
    double value;
};

class PdfBoolean : public PdfObject {
public:
    explicit PdfBoolean(bool value) : PdfObject(PDF_BOOLEAN, std::string()), value(value) {}
    PdfObjectPtr clone() const override { return std::make_shared<PdfBoolean>(*this); }
    void write(GenericFile &out) override;

    bool value;
};

class PdfArray : public PdfObject {
public:
    PdfArray() : PdfObject(PDF_ARRAY, std::string()) {}
    // One PdfReal per number, in order.
    explicit PdfArray(const std::vector<double> &numbers);
    // One PdfString per text (used unchanged), in order.
    explicit PdfArray(const std::vector<std::string> &texts);

    std::int32_t count() const { return static_cast<std::int32_t>(items.size()); }
    // std::invalid_argument "too large idx" past the end.
    PdfObjectPtr at(std::int32_t index) const;
    void append(PdfObjectPtr item) { items.push_back(std::move(item)); }

    PdfObjectPtr clone() const override;
    void write(GenericFile &out) override;

    std::vector<PdfObjectPtr> items;
    // A placeholder: spaces after "]" up to this many bytes from "[".
    std::int32_t reservedLength = 0;
    // Output offset of "[", recorded when written.
    std::int32_t startOffset = 0;
};

class PdfStream;

class PdfDictionary : public PdfObject {
public:
    PdfDictionary() : PdfObject(PDF_DICTIONARY, std::string()) {}

    // The entry under `key` ("/Length"), empty when absent.
    PdfObjectPtr get(const std::string &key) const;
    void set(const std::string &key, PdfObjectPtr value);
    void remove(const std::string &key) { entries.erase(key); }
    // Appends every key in output order.
    void keys(std::vector<std::string> &out) const;
    const std::shared_ptr<PdfStream> &stream() const { return stream_; }
    void setStream(std::shared_ptr<PdfStream> stream) { stream_ = std::move(stream); }

    PdfObjectPtr clone() const override;
    // With a stream attached, /Length is first set to the data length.
    void write(GenericFile &out) override;

    // Ordered byte-wise: the output order.
    std::map<std::string, PdfObjectPtr> entries;

private:
    std::shared_ptr<PdfStream> stream_;
};

// The data of a stream object as stored (still encoded, and enciphered in
// an encrypted document); it belongs to its dictionary.
class PdfStream : public PdfObject {
public:
    PdfStream(const void *bytes, std::size_t length)
        : PdfObject(PDF_STREAM, std::string()), data_(static_cast<const char *>(bytes), length) {}
    explicit PdfStream(std::string bytes) : PdfObject(PDF_STREAM, std::string()), data_(std::move(bytes)) {}

    // Data read up to "endstream", whose last line feed was taken as the
    // line end before that keyword: it may be the data's own last byte.
    static std::shared_ptr<PdfStream> readUpToEnd(std::string bytes);

    // The stored bytes. With `expectedLength` not 0, data one byte longer
    // that ends in a carriage return loses that byte for good first, and
    // data one byte shorter gets back the line feed taken as a line end.
    std::string &data(std::int32_t expectedLength = 0);

    PdfObjectPtr clone() const override { return std::make_shared<PdfStream>(*this); }
    void write(GenericFile &out) override;

private:
    std::string data_;
    bool lineFeedTaken_ = false;
};

class PdfIndirectReference : public PdfObject {
public:
    PdfIndirectReference(std::int32_t objectNumber, std::int32_t generation)
        : PdfObject(PDF_REFERENCE, std::string()), objectNumber_(objectNumber), generation_(generation) {}

    std::int32_t objectNumber() const { return objectNumber_; }
    std::int32_t generation() const { return generation_; }

    PdfObjectPtr clone() const override { return std::make_shared<PdfIndirectReference>(*this); }
    void write(GenericFile &out) override;

private:
    std::int32_t objectNumber_;
    std::int32_t generation_;
};

class PdfIndirectObject : public PdfObject {
public:
    explicit PdfIndirectObject(std::shared_ptr<PdfIndirectReference> reference)
        : PdfObject(PDF_INDIRECT_OBJECT, std::string()), reference_(std::move(reference)) {}

    const std::shared_ptr<PdfIndirectReference> &reference() const { return reference_; }
    void setReference(std::shared_ptr<PdfIndirectReference> reference) { reference_ = std::move(reference); }
    const PdfObjectPtr &value() const { return value_; }
    void setValue(PdfObjectPtr value) { value_ = std::move(value); }

    PdfObjectPtr clone() const override;
    void write(GenericFile &out) override;

private:
    std::shared_ptr<PdfIndirectReference> reference_;
    PdfObjectPtr value_;
};

// Prepares bytes for a literal string: "\" doubled, "(" and ")" escaped,
// CR written as "\015"; the caller adds the parentheses.
void escapeLiteralString(std::string &bytes);
