#include "src/pkcs11/pkcs11impl/token/wildcard.h"

#include <cstdint>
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

// The walk over the pattern. After a run of "*" the rest of the pattern is
// tried from each text position onwards and the first success counts; that
// answer depends only on (pattern position, text position), so it is kept
// per pair and every pair is walked at most once.
class Matcher {
public:
    Matcher(const char *text, const char *pattern)
        : m_text(text), m_pattern(pattern), m_n(std::strlen(text)), m_m(std::strlen(pattern)),
          m_restIndex(m_m + 1, -1)
    {
        // One row of answers per pattern position that follows a run of "*".
        std::size_t rows = 0;
        for (std::size_t p = 0; p < m_m; ++p)
            if (m_pattern[p] == '*' && p + 1 < m_m && m_pattern[p + 1] != '*')
                m_restIndex[p + 1] = static_cast<std::int64_t>(rows++);
        m_rest.assign(rows * (m_n + 1), kUnknown);
    }

    // Score of pattern[p..] against text[t..], or -1.
    int Walk(std::size_t p, std::size_t t)
    {
        int score = 0;
        while (p < m_m) {
            const char c = m_pattern[p];
            if (c == '*') {
                while (p < m_m && m_pattern[p] == '*') ++p;
                if (p == m_m) return score;
                const int rest = Rest(p, t);
                return rest < 0 ? -1 : score + rest;
            }
            if (t >= m_n) return -1;
            if (c == '?') {
                score += 1;
            } else {
                if (c != m_text[t]) return -1;
                score += 2;
            }
            ++p;
            ++t;
        }
        return t == m_n ? score : -1;
    }

private:
    static constexpr int kUnknown = -2;

    // The first success of pattern[p..] against text[k..] for k = t, t+1, ...
    // A success at K is also the answer for every start between t and K.
    int Rest(std::size_t p, std::size_t t)
    {
        int *row = &m_rest[static_cast<std::size_t>(m_restIndex[p]) * (m_n + 1)];
        std::size_t k = t;
        int answer = -1;
        for (; k <= m_n; ++k) {
            if (row[k] != kUnknown) {
                answer = row[k];
                break;
            }
            const int score = Walk(p, k);
            if (score >= 0) {
                answer = score;
                row[k] = score;
                break;
            }
            row[k] = -1;
        }
        for (std::size_t j = t; j < k && j <= m_n; ++j) row[j] = answer;
        return answer;
    }

    const char *m_text;
    const char *m_pattern;
    std::size_t m_n;
    std::size_t m_m;
    std::vector<std::int64_t> m_restIndex;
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
    Matcher matcher(text, pattern);
    return matcher.Walk(0, 0);
}
