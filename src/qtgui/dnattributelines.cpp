/*
 * Flattens a name into label and value pairs by walking its attributes by index; a null name gives
 * an empty list.
 */
#include "src/qtgui/dnattributelines.h"

#include <QCoreApplication>

#include "libx509/dn.h"
#include "src/base/dnattrtable.h"
#include "src/qtgui/ovguiutils.h"

std::vector<DnAttributeLine> dnAttributeLines(const DistinguishedName *name)
{
    std::vector<DnAttributeLine> lines;
    if (!name)
        return lines;
    // The cast lets the accessors be called through a reference that is not const.
    auto &attributes = const_cast<DistinguishedName &>(*name);
    const int count = attributes.getAttributeCount();
    for (int i = 0; i < count; ++i) {
        AttributeValue *attribute = attributes.getAttribute(i);
        int code = 0;
        QString value;
        if (!attribute || !OVGuiUtils::dnAttributeText(attribute, &code, value))
            continue;
        // Code 0 has no label, so value "abc" becomes ": abc".
        const char *displayName = code ? dnAttrDisplayName(code) : nullptr;
        const QString label = displayName ? QCoreApplication::translate("OrvalisTranslator", displayName) : QString();
        lines.push_back({code, label + QStringLiteral(": ") + value});
    }
    return lines;
}
