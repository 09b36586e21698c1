#pragma once

// The PDF lexer and object parser: reads a file line by line from the
// position its caller set, cuts each line into tokens (merging object
// headers and references), and builds objects of the object model. Stream
// data runs to the "endstream" keyword; /Length is not used here.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "src/pdf/pdfobjects.h"

class GenericFile;

// Reads one line into `line` (cleared first): a line feed first read is the
// second half of a CR LF pair and skipped; CR or LF ends the line and is not
// stored (`ending`, when given, receives it, 0 at the end of the input).
// True when the end of the input was reached. PdfReadException when a read
// fails.
bool readPdfLine(GenericFile &in, std::string &line, char *ending = nullptr);

// Nesting deeper than this many arrays, dictionaries and indirect objects
// is refused (PdfFmtException with EORV 233) rather than recursed into.
inline constexpr int PDF_MAX_NESTING = 256;

class PdfParser {
public:
    // `in` is not owned and must outlive the parser.
    explicit PdfParser(GenericFile &in) : in_(in) {}

    // The next token; the empty text at the end of the input.
    std::string nextToken();
    // One object; PdfFmtException (no message, code 0) for bad syntax,
    // PdfReadException for a failed read.
    PdfObjectPtr readObject();
    // The tokens of one line for the cross-reference table reader; the
    // end-of-input flag of the last read (false when tokens were pending).
    bool readLineTokens(std::vector<std::string> &tokens);
    // Appends a token at the back of the pending list.
    void pushToken(const std::string &token) { pending_.push_back(token); }

private:
    void cutLine(std::string line);
    // True when the word began stream data (the rest of the line is dropped).
    bool handleWord(const std::string &word);
    void push(std::string token);
    void merge(const std::string &word);
    std::string collectHexString(std::string &line, std::size_t &pos);
    std::string collectLiteralString(std::string &line, std::size_t &pos);
    std::string readStreamData();
    // readPdfLine, remembering what ended the line.
    bool readLine(std::string &line);

    PdfObjectPtr readNested(int depth);
    PdfObjectPtr readNumberOrHeader(const std::string &first, int depth);
    PdfObjectPtr readIndirectObject(const std::string &header, int depth);

    GenericFile &in_;
    std::deque<std::string> pending_;
    char lastLineEnding_ = 0;
};

// True when `text` is not empty and begins with `prefix`.
bool startsWith(const std::string &text, const std::string &prefix);
// True when `text` is not empty, at least as long as `suffix` and ends with it.
bool endsWith(const std::string &text, const std::string &suffix);
// The pieces between `delimiter` bytes as line-by-delimiter reading gives
// them: an empty piece between adjacent delimiters, none after a final one.
std::vector<std::string> splitAtDelimiter(const std::string &text, char delimiter);
// The words of `text` separated by runs of white space.
std::vector<std::string> splitWords(const std::string &text);
