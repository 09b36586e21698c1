#pragma once

// OBJECT IDENTIFIER (universal tag 6), kept as its DER content octets.

#include <cstdint>
#include <string>
#include <vector>

#include "libasn/asnbase.h"

constexpr std::uint8_t TAG_OBJECT_ID = 6;

class ASNobjectId : public ASNobject {
public:
    // Arc separators accepted by default when parsing; the first one is used
    // when formatting.
    static constexpr const char *DEFAULT_SEPARATORS = "., ";

    // Empty identifier. A universal tag (below 0x40) gives tag 6; a
    // context-specific, application or private tag, or TAG_ANY, stays.
    explicit ASNobjectId(unsigned int tag = 0);
    explicit ASNobjectId(int tag) : ASNobjectId(static_cast<unsigned int>(tag)) {}
    // Parses dotted text; std::bad_alloc when it is not a valid identifier.
    explicit ASNobjectId(const char *text);
    // The other's tag and a copy of its content octets, no flags (never
    // ASN_FLAG_CONST).
    ASNobjectId(const ASNobjectId &other);
    // Replaces the content octets; the own tag stays.
    ASNobjectId &operator=(const ASNobjectId &other);

    // Clears, then parses; 1 on success, 0 for null or invalid text (the
    // identifier is then empty). Null separators mean the default set.
    int set(const char *text);
    int set(const char *text, const char *separators);

    bool operator==(const ASNobjectId &other) const;
    bool operator!=(const ASNobjectId &other) const;
    // Shorter encodings first, then bytewise: an order for containers only.
    bool operator<(const ASNobjectId &other) const;
    // Parses `text` with the default separators; false when null or invalid.
    bool operator==(const char *text) const;

    // Writes the text (and a terminating zero when asked); returns the count
    // n written, or -n without writing when `size` < n.
    int toText(char *buffer, int size, bool withTerminator, const char *separators = nullptr) const;
    // True when the text is not empty.
    bool toText(std::string &out, const char *separators = nullptr) const;

    // Content octets to text with the first separator; std::runtime_error
    // when the octets end inside a subidentifier.
    static std::string formatOidText(const std::uint8_t *octets, int length, const char *separators = nullptr);
    // Text to content octets; empty when the text is not a valid identifier.
    static std::vector<std::uint8_t> parseOidText(const char *text, const char *separators = nullptr);

    // Number of content octets; 0 for the empty identifier.
    int getLength() const { return length; }
    // The content octets wherever they are kept; null when empty.
    const std::uint8_t *getContents() const;

    ~ASNobjectId() override;
    void clear() override;
    void updateText() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    std::uint8_t defaultTag() override;
    void hashContents(LaHash *hash) override;

private:
    // Takes over `octets` as the value (nothing when empty).
    void adopt(const std::vector<std::uint8_t> &octets);
    void copyContentsFrom(const ASNobjectId &other);
    void release();

    std::uint8_t *contents = nullptr;
    std::int32_t length = 0;
};
