#pragma once

// Owned texts of the reader records, card slots and tokens: a heap copy
// (new[]) or null for none.

// A null value releases the text; otherwise a copy replaces it. False only
// when memory runs out, the old text staying then.
bool SetString(char **text, const char *value);

// A null or empty value changes nothing; without a text as SetString,
// otherwise the text becomes the concatenation. False only when memory runs
// out.
bool AppendString(char **text, const char *value);
