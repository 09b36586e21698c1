#pragma once

// Text edits and scans of the remote-token file that work on the bytes of
// the file, valid TOML or not.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One remote token: its device identifier and its certificate (Base64 DER).
struct CloudToken {
    std::string deviceId;
    std::string certificate;
    bool operator==(const CloudToken &) const = default;
};

// A token entry found in the text: the token and where its entry text
// (after the header, up to the next "[" or the end) lies.
struct CloudTokenEntry {
    CloudToken token;
    std::size_t begin = 0;
    std::size_t end = 0;
};

// A TOML basic string: the value in double quotes, with backslashes and
// double quotes escaped and control characters as \uXXXX.
std::string tomlQuoted(std::string_view value);
// A path as the file keeps it: every backslash turned into "/".
std::string forwardSlashes(std::string_view path);

// The text between the first two double quotes after `from`; empty when
// there are not two.
std::string quotedValueAfter(std::string_view text, std::size_t from);

// The [[zVeraToken]] entries (and, with `sealTokensToo`, the [[kLomaToken]]
// ones) in text order whose DEV_ID and CRT are both non-empty.
std::vector<CloudTokenEntry> scanTokenEntries(std::string_view text, bool sealTokensToo);

// The TOKENS_DIRECTORY value; false when the key does not occur.
bool tokensDirectoryValue(std::string_view text, std::string &folder);

// The text with `line` added at the end of the section under the first
// `header`; unchanged when there is no such header or the section already
// names TLS_SUB2.
std::string withTlsSub2Line(std::string_view text, std::string_view header, std::string_view line);

// The text without the first `header` and everything up to the next "[".
std::string withoutSection(std::string_view text, std::string_view header);
