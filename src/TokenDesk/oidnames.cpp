#include "src/TokenDesk/oidnames.h"

#include <stdexcept>

#include "libasn/asnobjid.h"

#include <algorithm>
#include <string>

void OidDescriptionList::Add(const std::uint8_t *contents, std::size_t length, const CString &description)
{
    OidDescription entry;
    if (contents != nullptr)
        entry.contents.assign(contents, contents + length);
    entry.description = description;
    m_entries.push_back(std::move(entry));
}

const OidDescription *OidDescriptionList::Find(const std::uint8_t *contents, std::size_t length) const
{
    if (contents == nullptr && length != 0)
        return nullptr;
    for (const OidDescription &entry : m_entries)
        if (entry.contents.size() == length && std::equal(entry.contents.begin(), entry.contents.end(), contents))
            return &entry;
    return nullptr;
}

const OidDescriptionList &GetOidDescriptionList()
{
    static const OidDescriptionList list;
    return list;
}

CString GetOidDottedText(const ASNobjectId &oid)
{
    std::string text;
    try {
        oid.toText(text);
    } catch (const std::exception &) {
        // Content octets that make no identifier (a decoder let them pass).
        return CStringFromUtf8("<nieznane>", -1);
    }
    return CStringFromUtf8(text.data(), static_cast<int>(text.size()));
}

CString GetOidSystemName(const ASNobjectId &, int)
{
    return EmptyCString();
}

CString GetOidDescription(const ASNobjectId &oid, bool useList)
{
    if (useList) {
        const OidDescription *entry =
            GetOidDescriptionList().Find(oid.getContents(), static_cast<std::size_t>(oid.getLength()));
        if (entry != nullptr)
            return CutOidNumbers(entry->description);
    }
    return GetOidSystemName(oid, 0);
}

CString CutOidNumbers(const CString &text)
{
    if (text.isEmpty())
        return EmptyCString();
    if (!text.endsWith(QLatin1Char(')')))
        return text;
    for (int at = text.indexOf(QLatin1Char('(')); at >= 0; at = text.indexOf(QLatin1Char('('), at + 1)) {
        if (at + 1 < text.size() && text[at + 1] >= QLatin1Char('0') && text[at + 1] <= QLatin1Char('3')) {
            int end = at;
            while (end > 0 && text[end - 1] == QLatin1Char(' '))
                --end;
            return end > 0 ? text.left(end) : EmptyCString();
        }
    }
    return text;
}
