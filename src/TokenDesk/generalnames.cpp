/*
 * Turns one X.509 GeneralName into a caption and a text, and gives other descriptions a polynomial
 * and a UTF-8 helper. DescribeGeneralName finds the chosen alternative and sends its octets to the
 * matching helper. Octet strings go through AnsiText, which converts them to UTF-8 and ends in
 * Utf8ToText, while values without a text form come out as hex.
 */
#include "src/TokenDesk/generalnames.h"

#include "libutils/src/ansicodec.h"
#include "libutils/src/hexcodec.h"
#include "libx509/gennames.h"
#include "src/TokenDesk/keytexts.h"
#include "src/TokenDesk/objectproperties.h"
#include "src/TokenDesk/oidnames.h"

#include <cstdio>
#include <exception>
#include <limits>
#include <string>
#include <vector>

namespace {

// Octets in the ANSI code page, as text.
CString AnsiText(const std::uint8_t *octets, std::int32_t length)
{
    std::string utf8;
    if (octets == nullptr || length <= 0 || !ansiToUtf8String(reinterpret_cast<const char *>(octets), length, utf8))
        return EmptyCString();
    return Utf8ToText(utf8.data(), utf8.size());
}

// A UTF8String taken through the ANSI code page and back, as the system
// shows a principal name.
CString PrincipalNameText(const std::uint8_t *octets, std::int32_t length)
{
    // The round trip means that a character missing from the ANSI code page can't come through
    // unchanged.
    std::string ansi;
    if (octets == nullptr || length <= 0 || !utf8ToAnsiString(reinterpret_cast<const char *>(octets), length, ansi))
        return EmptyCString();
    return AnsiText(reinterpret_cast<const std::uint8_t *>(ansi.data()), static_cast<std::int32_t>(ansi.size()));
}

void DescribeOtherName(OtherName &other, CString &caption, CString &text)
{
    static const ASNobjectId guidOid("1.3.6.1.4.1.311.25.1");
    static const ASNobjectId principalOid("1.3.6.1.4.1.311.20.2.3");
    ASNany &value = other.value.inner;
    // Pointer and length are brought into step here: either both describe real content or they are
    // null and zero, so the branches below can pass them on untested.
    const std::uint8_t *octets = value.contentLen > 0 ? value.contentData() : nullptr;
    const std::int32_t length = octets != nullptr ? value.contentLen : 0;
    if (other.typeId == guidOid) {
        caption = QString::fromUtf8("Microsoft Domain Controler GUID");
        // A value of another length than a GUID's shows its octets.
        text = length == 16
                   ? QString::fromLatin1(guidText(octets, GuidLayout::WindowsStructure, false, false).c_str())
                   : BytesToHexCString(octets, static_cast<std::size_t>(length));
    } else if (other.typeId == principalOid) {
        caption = QString::fromUtf8("Microsoft Principal Name");
        text = PrincipalNameText(octets, length);
    } else {
        caption = QString::fromUtf8("Inna nazwa");
        text = GetOidDottedText(other.typeId) + QString::fromUtf8(" - ") +
               BytesToHexCString(octets, static_cast<std::size_t>(length));
    }
}

CString OctetsText(ASNoctstr &string)
{
    return AnsiText(string.valueData(), string.length);
}

// A tagged name part: the string inside it when it holds exactly one
// element, else its own octets.
CString AnyText(ASNany &value)
{
    const std::uint8_t *octets = value.contentLen > 0 ? value.contentData() : nullptr;
    if (octets == nullptr)
        return EmptyCString();
    ASNany inner;
    // The inner element must fill the content exactly and have bit 0x20 clear, which marks it as
    // primitive. For example, the content 0C 02 41 42 reads as 4 of 4 octets and gives "AB"; with
    // an octet left over, the whole content would be shown instead.
    if (inner.readFrom(octets, value.contentLen, 0) == value.contentLen && (inner.tag & 0x20) == 0)
        return AnsiText(inner.contentLen > 0 ? inner.contentData() : nullptr, inner.contentLen);
    return AnsiText(octets, value.contentLen);
}

}  // namespace

void DescribeGeneralName(GeneralName *name, CString &caption, CString &text)
{
    caption = EmptyCString();
    text = EmptyCString();
    if (name == nullptr)
        return;
    // The alternative is told by address: m_chosenObject points at one of the name's own members,
    // so no tag needs decoding here.
    const ASNobject *chosen = name->m_chosenObject;
    if (chosen == &name->otherName) {
        DescribeOtherName(name->otherName, caption, text);
    } else if (chosen == &name->rfc822Name) {
        caption = QString::fromUtf8("Adres poczty elektronicznej (e-mail)");
        text = OctetsText(name->rfc822Name);
    } else if (chosen == &name->dNSName) {
        caption = QString::fromUtf8("Nazwa domeny internetowej DNS");
        text = OctetsText(name->dNSName);
    } else if (chosen == &name->x400Address) {
        caption = QString::fromUtf8("Adres X.400");
        text = DerHexCString(name->x400Address);
    } else if (chosen == &name->directoryName) {
        caption = QString::fromUtf8("Identyfikator wyróżniający");
        NameTextW(name->directoryName.inner.rdnSequence, kNameTextOneLine, text);
    } else if (chosen == &name->ediPartyName) {
        caption = QString::fromUtf8("Nazwa EDI");
        EDIPartyName &edi = name->ediPartyName;
        // One part is shown: the assigner when it is present, else the party name.
        text = AnyText(edi.nameAssignerPresent ? edi.nameAssigner : edi.partyName);
    } else if (chosen == &name->uniformResourceIdentifier) {
        caption = QString::fromUtf8("Identyfikator URI");
        text = OctetsText(name->uniformResourceIdentifier);
    } else if (chosen == &name->iPAddress) {
        caption = QString::fromUtf8("Adres IP");
        ASNoctstr &address = name->iPAddress;
        const std::uint8_t *b = address.valueData();
        // Only four octets are taken as dotted IPv4. A 16-octet IPv6 address, or an address
        // followed by its mask, is shown as hex.
        if (address.length == 4 && b != nullptr) {
            char dotted[16];
            std::snprintf(dotted, sizeof dotted, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
            text = CString(QLatin1String(dotted));
        } else {
            text = BytesToHexCString(b, address.length > 0 ? static_cast<std::size_t>(address.length) : 0);
        }
    } else if (chosen == &name->registeredID) {
        caption = QString::fromUtf8("Zarejestrowany identyfikator");
        text = GetOidDottedText(name->registeredID);
    } else {
        caption = QString::fromUtf8("Nieznany typ");
        text = DerHexCString(*name);
    }
}

bool GetFieldPolynomialText(CString &out, unsigned m, unsigned k1, unsigned k2, unsigned k3)
{
    // The limit on m keeps the buffer at 1024 octets or less, and k below m keeps the bits inside
    // it. m = 0 is refused too, as no k is below it.
    if (m > 8191 || k1 >= m || k2 >= m || k3 >= m)
        return false;
    std::vector<std::uint8_t> octets(m / 8 + 1, 0);
    // Bit 0 is the lowest bit of the last octet. For m = 163 with 7, 6 and 3 there are 21 octets:
    // bit 163 makes the first one 08, and bits 7, 6, 3 and 0 make the last one C9.
    const auto set = [&](unsigned bit) { octets[octets.size() - 1 - bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8)); };
    set(m);
    // A zero k means an absent term; the constant term is set separately below.
    for (unsigned k : {k1, k2, k3})
        if (k != 0)
            set(k);
    set(0);
    out = BytesToHexCString(octets.data(), octets.size());
    return true;
}

CString Utf8ToText(const void *octets, std::size_t length)
{
    // The length is passed on as an int, so a larger one would change its value in the cast.
    if (length > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return EmptyCString();
    return CStringFromUtf8(static_cast<const char *>(octets), static_cast<int>(length));
}
