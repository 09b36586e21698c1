#pragma once

// The end of a remote token's session as the token reports it: 14 digits
// "yyyyMMddHHmmss" (UTC) followed by two more characters.

#include <ctime>
#include <optional>
#include <string>

// `moment` (UTC) as "yyyyMMddHHmmss".
std::string sessionTimeText(std::time_t moment);

// Seconds from `from` to the session end when the end sorts after `from`'s
// text; nullopt for an empty or malformed text or an ended session.
std::optional<long long> secondsUntilSessionEnd(const std::string &sessionEnd, std::time_t from);

// How long to keep the PIN of a session with `seconds` left: 60 for a
// remainder from `low` to 59 seconds, otherwise the remainder itself.
int keepSecondsForSession(long long seconds, int low);
