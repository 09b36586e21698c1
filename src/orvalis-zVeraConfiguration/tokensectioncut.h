#pragma once

// Finding the section of one remote token in the remote-token file's text,
// by the label that the card line's module gives the token's certificate.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// A token's section: its header up to the next "[" (or the end of the
// text), and the quoted DEV_ID and CRT values of its body.
struct TokenSection {
    std::size_t begin = 0;
    std::size_t length = 0;
    std::string deviceId;
    std::string certificate;
};

// The certificate label of a remote token: the SHA-1 of its DEV_ID bytes in
// upper-case hexadecimal, one blank between bytes (59 characters).
std::string deviceIdLabel(std::string_view deviceId);

// The first section under `header` (in text order) whose DEV_ID gives the
// text `certificateText`, that is `labelPrefix` followed by deviceIdLabel.
// Sections without a quoted DEV_ID never match.
std::optional<TokenSection> findTokenSection(std::string_view text, std::string_view header,
                                             std::string_view labelPrefix, std::string_view certificateText);
