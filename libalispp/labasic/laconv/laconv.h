#pragma once

#include <cstddef>
#include <cstdio>

#include "labasic/lacommon/laoctmem.h"
#include "labasic/latypes.h"

// A value handed over as a whole: an octet string with its own length, file
// input and output, comparison, concatenation and checked indexing. `data`
// owns the storage, which may be longer than the value.
//
// File names given to writeFile/fprintTxt may carry an fopen mode after the
// first '+' ("out.bin+wb"); without one the file is opened for appending.
class LaConv {
public:
    LaConv() noexcept = default;
    // Empty value with room for `capacity` octets.
    explicit LaConv(unsigned int capacity);
    LaConv(const LaOctet *data, unsigned int length);
    LaConv(const LaConv &other) = default;
    virtual ~LaConv();

    LaConv &operator=(const LaConv &other);
    LaConv &operator+=(const LaConv &other);

    // Replaces the value by at most `bound` octets of the stream (all of it for 0).
    virtual void readFile(FILE *file, unsigned int bound);
    virtual void readFile(const char *fileName, unsigned int bound);
    virtual void readFile(FILE *file);
    virtual void readFile(const char *fileName);
    virtual void writeFile(FILE *file) const;
    virtual void writeFile(const char *fileName) const;
    virtual void print(FILE *file) const;
    virtual void print(const char *fileName) const;
    // Prints `beginFrase`, every octet with `format` (default "0x%02x "), then
    // `endFrase`; null phrases are left out.
    virtual void fprintTxt(FILE *file, const char *beginFrase, const char *endFrase, const char *format) const;
    virtual void fprintTxt(const char *fileName, const char *beginFrase, const char *endFrase,
                           const char *format) const;

    virtual bool operator==(const LaConv &other) const;
    virtual bool operator!=(const LaConv &other) const;

    // The first octet of the value (null while no storage exists).
    virtual LaOctet *getData();
    // LaAccessException when `idx` is not below the length.
    virtual char &operator[](unsigned int idx);
    virtual unsigned int getLength() const;
    virtual unsigned int getSize() const;
    virtual const LaOctet *getData() const;
    virtual char *getChars();
    virtual const char *getChars() const;

protected:
    // Makes the storage hold at least `offset` + `n` octets, growing it
    // geometrically, and returns the address of octet `offset`; the value is
    // unchanged. LaArgumentRangeException when the sum exceeds 32 bits.
    LaOctet *reserve(unsigned int offset, unsigned int n);

    LaOctMem data;
    unsigned int length = 0;
};

// An octet string.
class LaConvOS : public LaConv {
public:
    LaConvOS() noexcept = default;
    explicit LaConvOS(unsigned int capacity) : LaConv(capacity) {}
    LaConvOS(const LaOctet *data, unsigned int length) : LaConv(data, length) {}
    // Even-length hex text of either case; LaWrongSyntaxException otherwise.
    explicit LaConvOS(const char *str);

    LaConvOS operator+(const LaConvOS &other) const;
};

// A NUL-terminated text; `length` counts the NUL, so the empty text has length 1.
class LaConvASCII : public LaConv {
public:
    LaConvASCII();
    // Empty text with room for `capacity` octets.
    explicit LaConvASCII(unsigned int capacity);
    LaConvASCII(const char *text);

    LaConvASCII &operator=(const char *text);
    void append(const LaConvASCII &other);
    void append(const char *text);

    using LaConv::readFile;
    // Reads as LaConv does and ends the text with a NUL.
    void readFile(FILE *file, unsigned int bound) override;
    using LaConv::writeFile;
    // Writes the characters, without the NUL.
    void writeFile(FILE *file) const override;

    // `count` copies of `text`.
    virtual void set(const char *text, unsigned int count);
    virtual void append(const char *text, unsigned int count);
    // Drops the last `n` characters (all of them when n >= length).
    virtual void removeLast(unsigned int n);
    // Removes every isspace character; returns the number removed.
    virtual unsigned int removeWhiteSpaces();
    // Removes every non-overlapping occurrence of `text`; returns their number.
    virtual unsigned int remove(const char *text);
    // Position of the first occurrence at or after `from`, or 0xFFFFFFFF. An
    // empty `text` is found at the terminating NUL.
    virtual unsigned int find(const char *text, unsigned int from) const;
    // `left` = the text before the first `separator`, `right` = the text after
    // it; without a separator `left` is the whole text and `right` empty.
    virtual void split(LaConvASCII &left, LaConvASCII &right, const char *separator) const;
    virtual unsigned int getTextLength() const;
    virtual bool operator==(const char *text) const;
    using LaConv::operator==;
    virtual bool operator!=(const char *text) const;
    using LaConv::operator!=;
    // Reads one logical line: skips blank and comment lines, drops comments,
    // joins lines that end in `escape`, keeps other escaped pairs as they are.
    virtual void readLine(FILE *file, char comment, char escape);
    virtual void readLine(FILE *file);

private:
    // Keeps the first `keep` characters and appends `count` copies of the
    // `textLength` characters at `text`.
    void compose(unsigned int keep, const char *text, std::size_t textLength, unsigned int count);
    void terminate(unsigned int textLength);
};
