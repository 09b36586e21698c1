/*
 * Finds the MIME type for a file extension in two steps: mimeTypeOfExtension asks the registry
 * first and turns to the built-in table only when that gives nothing usable. The table is fixed
 * and shared by all calls. An extension it lacks gets application/octet-stream, so a lookup has an
 * answer for any input, though for an empty extension that answer is an empty text.
 */
#include "src/misc/mimetypes.h"

#include <map>

#include "registry/registrystring.h"

namespace {

constexpr std::size_t kContentTypeMax = 256;
constexpr const char *kDefaultType = "application/octet-stream";

const std::map<std::string, std::string> &mimeTable() {
    // Built on the first call and kept until the program ends; C++ runs this initialisation once
    // even if several threads arrive together. The empty key is an entry of its own, so a name
    // without an extension gives an empty type and not the default. A new key must be written
    // without its dot, since callers pass extensions that way.
    static const std::map<std::string, std::string> table{
        {"", ""},
        {"doc", "application/msword"},
        {"dot", "application/msword"},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"dotx", "application/vnd.openxmlformats-officedocument.wordprocessingml.template"},
        {"docm", "application/vnd.ms-word.document.macroEnabled.12"},
        {"dotm", "application/vnd.ms-word.template.macroEnabled.12"},
        {"xls", "application/vnd.ms-excel"},
        {"xlt", "application/vnd.ms-excel"},
        {"xla", "application/vnd.ms-excel"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"xltx", "application/vnd.openxmlformats-officedocument.spreadsheetml.template"},
        {"xlsm", "application/vnd.ms-excel.sheet.macroEnabled.12"},
        {"xltm", "application/vnd.ms-excel.template.macroEnabled.12"},
        {"xlam", "application/vnd.ms-excel.addin.macroEnabled.12"},
        {"xlsb", "application/vnd.ms-excel.sheet.binary.macroEnabled.12"},
        {"ppt", "application/vnd.ms-powerpoint"},
        {"pot", "application/vnd.ms-powerpoint"},
        {"pps", "application/vnd.ms-powerpoint"},
        {"ppa", "application/vnd.ms-powerpoint"},
        {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
        {"potx", "application/vnd.openxmlformats-officedocument.presentationml.template"},
        {"ppsx", "application/vnd.openxmlformats-officedocument.presentationml.slideshow"},
        {"ppam", "application/vnd.ms-powerpoint.addin.macroEnabled.12"},
        {"pptm", "application/vnd.ms-powerpoint.presentation.macroEnabled.12"},
        {"potm", "application/vnd.ms-powerpoint.template.macroEnabled.12"},
        {"ppsm", "application/vnd.ms-powerpoint.slideshow.macroEnabled.12"},
        {"odb", "application/vnd.oasis.opendocument.database"},
        {"odc", "application/vnd.oasis.opendocument.chart"},
        {"odf", "application/vnd.oasis.opendocument.formula"},
        {"odg", "application/vnd.oasis.opendocument.graphics"},
        {"odi", "application/vnd.oasis.opendocument.image"},
        {"odm", "application/vnd.oasis.opendocument.text-master"},
        {"odp", "application/vnd.oasis.opendocument.presentation"},
        {"ods", "application/vnd.oasis.opendocument.spreadsheet"},
        {"odt", "application/vnd.oasis.opendocument.text"},
        {"otg", "application/vnd.oasis.opendocument.graphics-template"},
        {"oth", "application/vnd.oasis.opendocument.text-web"},
        {"otp", "application/vnd.oasis.opendocument.presentation-template"},
        {"ots", "application/vnd.oasis.opendocument.spreadsheet-template"},
        {"ott", "application/vnd.oasis.opendocument.text-template"},
        {"stc", "application/vnd.sun.xml.calc.template"},
        {"std", "application/vnd.sun.xml.draw.template"},
        {"sti", "application/vnd.sun.xml.impress.template"},
        {"stw", "application/vnd.sun.xml.writer.template"},
        {"sxc", "application/vnd.sun.xml.calc"},
        {"sxd", "application/vnd.sun.xml.draw"},
        {"sxg", "application/vnd.sun.xml.writer.global"},
        {"sxi", "application/vnd.sun.xml.impress"},
        {"sxm", "application/vnd.sun.xml.math"},
        {"sxw", "application/vnd.sun.xml.writer"},
        {"xml", "text/xml"},
    };
    return table;
}

}  // namespace

std::string mimeTableLookup(const std::string &extension) {
    const auto &table = mimeTable();
    // An exact match: docx is found, while DOCX or .docx is not and gets the default. The table is
    // const, so find is used where operator[] would have to insert unknown extensions.
    const auto it = table.find(extension);
    return it == table.end() ? kDefaultType : it->second;
}

// `type` is overwritten in both branches, so its old content does not matter.
bool mimeTypeOfExtension(const std::string &extension, std::string &type) {
    std::string registered;
    // The registry keys start with a dot and the table's do not, so pdf is read as .pdf; the table
    // has no pdf, so without a registered value the result is application/octet-stream. A
    // registered but empty value counts as none.
    if (orvalis::platform::readClassesRootString("." + extension, "Content Type", kContentTypeMax, registered) &&
        !registered.empty())
        type = registered;
    else
        type = mimeTableLookup(extension);
    return true;
}
