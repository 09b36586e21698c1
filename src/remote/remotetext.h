#pragma once

// The texts of the REST and JSON requests of the remote services and the
// plain-text readers of their answers (no JSON parser: the services' answers
// are read by searching for the member names).

#include <string>
#include <string_view>

// `text` for a URL query value: every byte but the unreserved ones (letters,
// digits, "-", ".", "_", "~") as "%XX".
std::string percentEncode(std::string_view text);

// `text` for the inside of a JSON string: the quote, the backslash and the
// control characters escaped; every other byte as it is.
std::string jsonEscape(std::string_view text);

// The string value of member `name`: the text between the first two double
// quotes after the first `"name":` (no blank before the colon), escapes left
// as they are; empty when the pattern or a quote is missing.
std::string jsonStringMember(std::string_view body, std::string_view name);

// The integer value of member `name` after the first `"name":` and any white
// space: false when the pattern is missing or "null" follows; otherwise an
// optional minus and the digits after it (none: 0). Digits past the int range
// keep the limit of the sign's direction.
bool jsonIntMember(std::string_view body, std::string_view name, int &value);

// The upload limit of the seal service's configuration answer: after the
// first "\"maxFileUploadSize\"", blanks and colons skipped, the run of digits;
// 0 when there is no key, no digit or a value past the int range.
int maxFileUploadSize(std::string_view body);

// A secret for the log: one "*" for each of its UTF-8 characters.
std::string maskSecret(std::string_view secret);

// A session identifier for the log: up to 8 UTF-8 characters all "*", longer
// ones their first four, "****" and their last four.
std::string maskSessionId(std::string_view id);
