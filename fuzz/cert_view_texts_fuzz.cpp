// The texts the certificate views build from outside data: an extension
// value of every recognised kind (and an unknown one) with the certificate
// card's key usage and qualified type, one qualified statement, and a name's
// attribute lines and card display name, from arbitrary DER. Nothing may
// throw or crash; every text is bounded by the input.

#include <cstddef>
#include <cstdint>
#include <exception>

#include <QString>

#include "fuzz_support.h"
#include "libx509/certificate.h"
#include "libx509/dn.h"
#include "libx509/extensions.h"
#include "src/qtgui/certextensionsmodel.h"
#include "src/qtgui/certextensionsqtreewidgetitem.h"
#include "src/qtgui/certificatecardtexts.h"
#include "src/qtgui/dnattributelines.h"
#include "src/qtgui/ovguiutils.h"

namespace {

const char *const kExtensionIds[] = {
    "2.5.29.9",  "2.5.29.14", "2.5.29.15", "2.5.29.16", "2.5.29.17", "2.5.29.18",         "2.5.29.19",
    "2.5.29.29", "2.5.29.30", "2.5.29.32", "2.5.29.33", "2.5.29.35", "2.5.29.36",         "2.5.29.37",
    "2.5.29.54", "2.5.29.31", "2.5.29.46", "1.3.6.1.5.5.7.1.1", "1.3.6.1.5.5.7.1.3", "1.2.3.4",
};

std::size_t nodeCount(const CertTextNode &node)
{
    std::size_t count = 1;
    for (const CertTextNode &child : node.children)
        count += nodeCount(child);
    return count;
}

void extensionTexts(std::uint8_t selector, const std::uint8_t *data, int size)
{
    SignedCertificate certificate;
    auto *extension = new Extension;
    FUZZ_CHECK(extension->extnID.set(kExtensionIds[selector % std::size(kExtensionIds)]) == 1);
    extension->critical.set((selector & 0x80) != 0);
    FUZZ_CHECK(extension->extnValue.setValue(data, size) == 1);
    certificate.getExtensions()->inner.AddTail(extension);
    CertTextNode root;
    certextensions::fillExtensions(&certificate, root);
    FUZZ_CHECK(root.children.size() == 1);
    // Each line stands for some input; a tree far larger than it is a fault.
    FUZZ_CHECK(nodeCount(root) <= 16 + 8 * static_cast<std::size_t>(size));
    QString summary;
    CertExtensionsQTreeWidgetItem::qcStatementsText(&certificate, summary);
    // Nine phrases at most.
    FUZZ_CHECK(certificatecard::keyUsageText(certificate).size() < 400);
    const int qcType = OVGuiUtils::qcTypeOf(&certificate);
    FUZZ_CHECK(qcType >= 0 && qcType <= 3);
}

void statementText(const std::uint8_t *data, int size)
{
    QcStatement statement;
    if (statement.readFrom(data, size, 0) <= 0)
        return;
    QString text;
    CertExtensionsQTreeWidgetItem::qcStatementText(&statement, text);
}

void nameLines(const std::uint8_t *data, int size)
{
    DistinguishedName name;
    if (name.readFrom(data, size, 0) <= 0)
        return;
    const std::vector<DnAttributeLine> lines = dnAttributeLines(&name);
    FUZZ_CHECK(lines.size() <= static_cast<std::size_t>(name.getAttributeCount()));
    // A line per attribute, each with its label, line break and indent.
    FUZZ_CHECK(certificatecard::subjectName(name).size() <=
               64 * (1 + static_cast<qsizetype>(name.getAttributeCount())) + 8 * static_cast<qsizetype>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 2 || size > 65536)
        return 0;
    const int rest = static_cast<int>(size - 2);
    switch (data[0] % 3) {
    case 0:
        extensionTexts(data[1], data + 2, rest);
        break;
    case 1:
        statementText(data + 2, rest);
        break;
    default:
        nameLines(data + 2, rest);
        break;
    }
    return 0;
}
