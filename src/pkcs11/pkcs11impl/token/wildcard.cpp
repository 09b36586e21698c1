#include "src/pkcs11/pkcs11impl/token/wildcard.h"

#include <cstring>
#include <vector>

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalText(const char *a, const char *b, bool caseInsensitive)
{
    if (!caseInsensitive) return std::strcmp(a, b) == 0;
    for (; *a && *b; ++a, ++b)
        if (lowerAscii(*a) != lowerAscii(*b)) return false;
    return *a == *b;
}

// The walk over a pattern with wildcards. After a run of "*" the rest of the
// pattern is tried from each text position onwards and the first success
// counts. That answer depends only on (pattern position, text position): it
// is computed once per pair, from the last run of "*" backwards and from the
// end of the text backwards, so no walk ever goes past the next run of "*".
class Matcher {
public:
    Matcher(const char *text, const char *pattern)
        : m_text(text), m_pattern(pattern), m_n(std::strlen(text)), m_m(std::strlen(pattern)), m_row(m_m + 1, 0)
    {
        // One row of answers per pattern position that follows a run of "*".
        std::vector<std::size_t> starts;
        for (std::size_t p = 0; p + 1 < m_m; ++p)
            if (m_pattern[p] == '*' && m_pattern[p + 1] != '*') {
                m_row[p + 1] = starts.size();
                starts.push_back(p + 1);
            }
        m_rest.assign(starts.size() * (m_n + 1), -1);
        for (std::size_t r = starts.size(); r-- > 0;) {
            int *row = &m_rest[r * (m_n + 1)];
            for (std::size_t k = m_n + 1; k-- > 0;) {
                const int score = Walk(starts[r], k);
                row[k] = score >= 0 ? score : (k < m_n ? row[k + 1] : -1);
            }
        }
    }

    // Score of pattern[p..] against text[t..], or -1; past a run of "*" the
    // answers of the later row are taken.
    int Walk(std::size_t p, std::size_t t) const
    {
        int score = 0;
        for (; p < m_m && m_pattern[p] != '*'; ++p, ++t) {
            if (t >= m_n) return -1;
            if (m_pattern[p] == '?') {
                score += 1;
            } else {
                if (m_pattern[p] != m_text[t]) return -1;
                score += 2;
            }
        }
        if (p == m_m) return t == m_n ? score : -1;
        while (p < m_m && m_pattern[p] == '*') ++p;
        if (p == m_m) return score;
        const int rest = m_rest[m_row[p] * (m_n + 1) + t];
        return rest < 0 ? -1 : score + rest;
    }

private:
    const char *m_text;
    const char *m_pattern;
    std::size_t m_n;
    std::size_t m_m;
    std::vector<std::size_t> m_row;
    std::vector<int> m_rest;
};

}  // namespace

int WildcardMatch(const char *text, const char *pattern, bool caseInsensitive)
{
    if (!text || !pattern) return -1;
    if (!std::strpbrk(pattern, "*?")) {
        if (!equalText(text, pattern, caseInsensitive)) return -1;
        return static_cast<int>(2 * std::strlen(text));
    }
    const Matcher matcher(text, pattern);
    return matcher.Walk(0, 0);
}
