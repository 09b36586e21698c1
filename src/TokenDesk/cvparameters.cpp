#include "src/TokenDesk/cvparameters.h"

#include <vector>

void CVRequestParameters::Clear() {
    signatureAlgorithm = 0;
    car.clear();
    chr.clear();
    externalKind = 0;
    externalAlgorithm = 0;
    previousCar.clear();
    keyId.clear();
    keyLabel.clear();
    keyFile.clear();
}

bool CVRequestParameters::Equals(const CVRequestParameters &other, bool ignoreAlgorithms) const {
    if (car != other.car || chr != other.chr || externalKind != other.externalKind) return false;
    if (!ignoreAlgorithms && signatureAlgorithm != other.signatureAlgorithm) return false;
    if (externalKind != 1 && externalKind != 2) return true;
    if (!ignoreAlgorithms && externalAlgorithm != other.externalAlgorithm) return false;
    if (previousCar != other.previousCar) return false;
    if (externalKind == 1) return keyId == other.keyId && keyLabel == other.keyLabel;
    return keyFile == other.keyFile;
}

CString CVRequestParameters::ToText() const {
    // Joined, not formatted: the fields may hold "%1" and the like.
    const QChar lf(u'\n');
    CString text = QString::number(signatureAlgorithm) + lf + car + lf + chr + lf +
                   QString::number(static_cast<unsigned>(externalKind));
    if (externalKind == 1)
        text += lf + QString::number(externalAlgorithm) + lf + previousCar + lf + keyId + lf + keyLabel;
    else if (externalKind == 2)
        text += lf + QString::number(externalAlgorithm) + lf + previousCar + lf + keyFile;
    return text;
}

namespace {

// A decimal number at `pos`; false when there are no digits or it overflows.
bool ReadNumber(const CString &text, int &pos, std::uint32_t &out) {
    std::uint64_t value = 0;
    const int start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + static_cast<std::uint64_t>(text[pos].unicode() - '0');
        if (value > 0xFFFFFFFFu) return false;
        ++pos;
    }
    out = static_cast<std::uint32_t>(value);
    return pos > start;
}

// The field up to the next line feed (consumed) or the end.
CString ReadField(const CString &text, int &pos, bool &hadLineFeed) {
    const int end = text.indexOf('\n', pos);
    hadLineFeed = end >= 0;
    const CString field = text.mid(pos, (end < 0 ? text.size() : end) - pos);
    pos = end < 0 ? text.size() : end + 1;
    return field;
}

}  // namespace

bool CVRequestParameters::FromText(const CString &text) {
    int pos = 0;
    bool lf = false;
    CVRequestParameters set;
    if (!ReadNumber(text, pos, set.signatureAlgorithm) || pos >= text.size() || text[pos] != '\n') return false;
    ++pos;
    set.car = ReadField(text, pos, lf);
    if (!lf) return false;
    set.chr = ReadField(text, pos, lf);
    if (!lf) return false;
    std::uint32_t kind = 0;
    if (!ReadNumber(text, pos, kind)) return false;
    if (pos < text.size() && text[pos] != '\n') return false;
    set.externalKind = static_cast<int>(kind);
    if (pos < text.size()) {
        ++pos;
        if (kind == 1 || kind == 2) {
            if (!ReadNumber(text, pos, set.externalAlgorithm)) return false;
            bool more = false;
            if (pos < text.size()) {
                if (text[pos] != '\n') return false;
                ++pos;
                more = true;
            }
            if (more) {
                set.previousCar = ReadField(text, pos, lf);
                more = lf;
            }
            if (kind == 1) {
                if (more) {
                    set.keyId = ReadField(text, pos, lf);
                    more = lf;
                }
                if (more) set.keyLabel = ReadField(text, pos, lf);
                std::vector<std::uint8_t> id;
                if (!ParseHexIdText(set.keyId, id)) return false;
            } else if (more) {
                set.keyFile = ReadField(text, pos, lf);
            }
        } else if (kind != 0) {
            return false;
        }
    }
    const CString keepName = name;
    *this = set;
    name = keepName;
    return true;
}

CString HexIdText(const std::uint8_t *bytes, std::size_t count) { return BytesToHexCString(bytes, count, " "); }

CString ShortenedHexText(const CString &text) {
    if (text.size() <= 20) return text;
    return text.left(9) + QStringLiteral("...") + text.right(9);
}

bool ParseHexIdText(const CString &text, std::vector<std::uint8_t> &out) {
    out.clear();
    int i = 0;
    auto digit = [](QChar c) {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9') return u - '0';
        if (u >= 'a' && u <= 'f') return u - 'a' + 10;
        if (u >= 'A' && u <= 'F') return u - 'A' + 10;
        return -1;
    };
    while (i < text.size()) {
        if (text[i].isSpace()) {
            ++i;
            continue;
        }
        if (i + 1 >= text.size()) return false;
        const int high = digit(text[i]), low = digit(text[i + 1]);
        if (high < 0 || low < 0) return false;
        out.push_back(static_cast<std::uint8_t>(high * 16 + low));
        i += 2;
    }
    return true;
}
