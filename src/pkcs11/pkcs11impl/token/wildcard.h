#pragma once

// Matches `text` against a reader-name pattern and scores the match, so that
// callers can prefer the more specific of several matching patterns: -1 for
// no match, else at least 0. A pattern without "*" and "?" must equal the text
// (ignoring ASCII case when asked) and scores twice the text length. Otherwise
// "?" matches one character (+1), "*" any run of characters, and every other
// character must equal the text's exactly, case included (+2); after a "*"
// the first position of the text from which the rest of the pattern matches
// is taken. Null text or pattern: -1.
int WildcardMatch(const char *text, const char *pattern, bool caseInsensitive);
