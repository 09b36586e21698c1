/*
 * Turns decoded certificate data into caption and value rows of a property tree: times, validity
 * periods, distinguished names and general names. Time rows go through TimeRowText, which tries
 * local time if asked and falls back to the stored fields, and validity rows reuse it under an
 * optional group node. Names are flattened to attributes and listed in reverse; raw bytes are
 * decoded first, with a hex row when that fails. A null group caption puts the rows straight under
 * the given node, and a group node that cannot be made ends the work with a null result.
 */
#include "src/TokenDesk/daterows.h"

#include <cstdlib>
#include <ctime>
#include <exception>
#include <vector>

#include "ladnattr/ladnattr.h"
#include "libx509/certificate.h"
#include "libx509/dn.h"
#include "libx509/x509time.h"
#include "src/TokenDesk/generalnames.h"
#include "src/TokenDesk/objectproperties.h"
#include "src/TokenDesk/rowtext.h"
#include "src/TokenDesk/keytexts.h"
#include "src/TokenDesk/texttools.h"

namespace {

constexpr int kNameSummaryFormat = static_cast<int>(0x8C14012Fu);
constexpr int kNameRowValueFormat = 0x84002F;
constexpr int kMaxFractionDigits = 10;

struct LocalTime {
    int year, month, day, hour, minute, second;
};

// The time in the computer's zone; false when it does not convert.
bool ToLocal(const X509time &time, LocalTime &out) {
    const std::int64_t seconds = time.toTimeT(true);
    if (seconds == X509time::INVALID_TIME_T) return false;
    const std::time_t t = static_cast<std::time_t>(seconds);
    // Rejects a time that does not fit time_t where that type is narrower than 64 bits; out stays
    // untouched on each false return, so the callers can fall back to the stored fields.
    if (static_cast<std::int64_t>(t) != seconds) return false;
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return false;
    out = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    return true;
}

// A generalized time shows its seconds even when they are zero; the other form shows them only if
// hasSeconds is set.
bool ShowsSeconds(const X509time &time) { return time.isGeneralized() == 1 || time.hasSeconds; }

// The sign also depends on the minutes, since an offset under one hour has 0 hours: 0 and -30 give
// " GMT-0:30".
std::string ZoneText(const X509time &time) {
    if (time.isUtc) return " GMT";
    if (!time.hasOffset) return " (czasu lokalnego)";
    // Hours and minutes carry the same sign; the sign is written once.
    const bool west = time.offsetHours < 0 || time.offsetMinutes < 0;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, " GMT%c%d:%.2d", west ? '-' : '+', std::abs(time.offsetHours),
                  std::abs(time.offsetMinutes));
    return buffer;
}

std::string FractionText(const X509time &time) {
    if (time.isGeneralized() != 1 || !time.hasFraction || time.fractionDigits <= 0) return {};
    std::int64_t value = time.fraction;
    int digits = time.fractionDigits;
    // Extra digits are cut, not rounded, and the width keeps leading zeros: fraction 5 with 3
    // digits gives ".005", while 123456789012 with 12 digits becomes ".1234567890".
    for (; digits > kMaxFractionDigits; --digits) value /= 10;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, ".%0*lld", digits, static_cast<long long>(value));
    return buffer;
}

std::string DateText(int year, int month, int day, int hour, int minute) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%.4u-%.2u-%.2u, %u:%.2u", static_cast<unsigned>(year),
                  static_cast<unsigned>(month), static_cast<unsigned>(day), static_cast<unsigned>(hour),
                  static_cast<unsigned>(minute));
    return buffer;
}

std::string SecondsText(int second) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, ":%.2u", static_cast<unsigned>(second));
    return buffer;
}

// "%.4d-%.2d-%.2d, %d:%.2d" of a time in local time (stored fields when it
// does not convert).
std::string PeriodEnd(const X509time &time) {
    LocalTime l;
    if (!ToLocal(time, l)) l = {time.year, time.month, time.day, time.hour, time.minute, time.second};
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%.4d-%.2d-%.2d, %d:%.2d", l.year, l.month, l.day, l.hour, l.minute);
    return buffer;
}

CString UpperFirst(CString text) {
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

}  // namespace

CString TimeRowText(const X509time &time, bool local) {
    LocalTime l;
    if (local && ToLocal(time, l)) {
        std::string text = DateText(l.year, l.month, l.day, l.hour, l.minute);
        if (ShowsSeconds(time)) text += SecondsText(l.second);
        return Tx(text);
    }
    std::string text = DateText(time.year, time.month, time.day, time.hour, time.minute);
    if (ShowsSeconds(time)) text += SecondsText(time.second);
    text += FractionText(time);
    text += ZoneText(time);
    return Tx(text);
}

ObjectProperties *AddTimeRow(ObjectProperties &node, const CString &caption, const X509time &time, bool local) {
    return node.AddChild(caption, TimeRowText(time, local));
}

ObjectProperties *AddValidityRows(ObjectProperties &node, const Validity &validity, const CString &groupCaption) {
    ObjectProperties *target = &node;
    // Null, not empty, decides: an empty but non-null caption still makes a group.
    const bool grouped = !groupCaption.isNull();
    if (grouped) {
        std::string period = "od " + PeriodEnd(validity.notBefore) + " do " + PeriodEnd(validity.notAfter);
        std::string status;
        // One reading of the clock serves both checks. They are independent, so a period that ends
        // before it starts can get both notes, and then the later status "przeterminowany" wins.
        const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
        if (validity.notBefore.compareWithTimeT(now) > 0) {
            status = "przed okresem ważności";
            period += " (" + status + ")";
        }
        if (validity.notAfter.compareWithTimeT(now) < 0) {
            status = "przeterminowany";
            period += " (" + status + ")";
        }
        if (status.empty()) status = "w okresie ważności";
        target = node.AddChild(groupCaption, Tx(status), Tx(period));
        if (!target) return nullptr;
    }
    // Under a group the period text is already in local time, so these rows show the stored values
    // with their zone instead.
    AddTimeRow(*target, Tx("Ważny od"), validity.notBefore, !grouped);
    AddTimeRow(*target, Tx("Ważny do"), validity.notAfter, !grouped);
    return target;
}

ObjectProperties *AddNameRows(ObjectProperties &node, DistinguishedName &name, const CString &groupCaption) {
    ObjectProperties *target = &node;
    if (!groupCaption.isNull()) {
        CString summary;
        NameTextW(name, kNameSummaryFormat, summary);
        target = node.AddChild(groupCaption, EmptyCString(), summary);
        if (!target) return nullptr;
    }
    // Borrowed pointers into name, collected first because the rows go in reverse over all
    // attributes, including several in one RDN: C, O, CN is shown as CN, O, C.
    std::vector<AttributeValue *> attributes;
    for (ListPosition pos = name.GetHeadPosition(); pos;) {
        RDname *rdn = name.GetNext(pos);
        for (ListPosition inner = rdn->GetHeadPosition(); inner;) attributes.push_back(rdn->GetNext(inner));
    }
    for (auto it = attributes.rbegin(); it != attributes.rend(); ++it) {
        AttributeValue &attribute = **it;
        const LaDnAttribute *row = laDnAttributeByOid(attribute.type);
        // A type without a Polish label is captioned by its dotted identifier.
        const CString caption = row && row->labelPl ? UpperFirst(Tx(row->labelPl)) : DottedOid(attribute.type);
        CString value;
        AttributeValueTextW(attribute, kNameRowValueFormat, value);
        target->AddChild(caption, value);
    }
    return target;
}

ObjectProperties *AddNameRowsFromDer(ObjectProperties &node, const void *bytes, std::size_t length,
                                     const CString &caption) {
    // readFrom takes an int length, so a larger block skips decoding and goes to the hex row.
    if (bytes && length > 0 && length <= static_cast<std::size_t>(INT32_MAX)) {
        DistinguishedName name;
        int consumed = 0;
        try {
            consumed = name.readFrom(static_cast<const std::uint8_t *>(bytes), static_cast<int>(length), 0);
        } catch (const std::exception &) {
            consumed = 0;
        }
        // An empty SEQUENCE takes 2 bytes (30 00), so it too gets a hex row rather than a group
        // without attributes.
        if (consumed > 2) return AddNameRows(node, name, caption);
    }
    return node.AddHexRow(caption.isNull() ? Tx("Identyfikator wyróżniający") : caption, bytes, length);
}

ObjectProperties *AddGeneralNamesRows(ObjectProperties &node, GeneralNames &names, const CString &groupCaption) {
    ObjectProperties *target = RowsTarget(node, groupCaption);
    if (!target) return nullptr;
    for (ListPosition pos = names.GetHeadPosition(); pos;) {
        CString caption, text;
        DescribeGeneralName(names.GetNext(pos), caption, text);
        target->AddChild(caption, text);
    }
    return target;
}
