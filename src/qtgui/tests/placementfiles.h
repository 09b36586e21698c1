#pragma once

// The files of the visible signature's placement tests: the installation's
// "pdftopng" folder with links to poppler-utils' pdftoppm and pdfinfo, and
// PDF documents of a given number of pages made by qpdf.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "src/qtgui/guiconfig.h"
#include "src/pdf/tests/pdfbuild_fixture.h"
#include "testsupport/run_command.h"

namespace placementfiles {

namespace fs = std::filesystem;

// `root`/install/pdftopng/{pdftopng,pdfinfo} and "InstDir" of the machine's
// program key naming `root`/install; the install folder.
inline fs::path installRenderer(const fs::path &root)
{
    const fs::path install = root / "install";
    fs::create_directories(install / "pdftopng");
    std::error_code ignored;
    fs::create_symlink("/usr/bin/pdftoppm", install / "pdftopng" / "pdftopng", ignored);
    fs::create_symlink("/usr/bin/pdfinfo", install / "pdftopng" / "pdfinfo", ignored);
    orvalis::platform::RegistryKey key;
    if (orvalis::platform::RegistryKey::create(orvalis::platform::RegistryHive::LocalMachine, GuiConfig::kProgramKey,
                                               key) == 0)
        key.setValue("InstDir", orvalis::platform::registryString(install.string() + "/"));
    return install;
}

// "GuiPDFToPNGFilePath" of the user's settings.
inline void setUserRenderer(const std::string &path)
{
    orvalis::platform::RegistryKey key;
    if (orvalis::platform::RegistryKey::create(orvalis::platform::RegistryHive::CurrentUser,
                                               std::string(GuiConfig::kProgramKey) + "\\Settings", key) == 0)
        key.setValue("GuiPDFToPNGFilePath", orvalis::platform::registryString(path));
}

// A one-page A4-like document (612 x 792) whose page reads "Strona <n>".
inline std::string pageDocument(int n)
{
    const std::string content = "BT /F1 36 Tf 72 700 Td (Strona " + std::to_string(n) + ") Tj ET\n"
                                "BT /F1 14 Tf 72 660 Td (Umowa sprzedazy nr 7/2026) Tj ET\n"
                                "0.2 0.4 0.8 RG 4 w 40 40 532 712 re S";
    return pdftest::buildDocument(
        {{1, "<</Type/Catalog/Pages 2 0 R>>"},
         {2, "<</Type/Pages/Kids[3 0 R]/Count 1/MediaBox[0 0 612 792]>>"},
         {3, "<</Type/Page/Parent 2 0 R/Resources<</Font<</F1 5 0 R>>>>/Contents 4 0 R>>"},
         {4, "<</Length " + std::to_string(content.size()) + ">>\nstream\n" + content + "\nendstream"},
         {5, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"}});
}

// A document of `pages` pages, page n reading "Strona <n>", joined by qpdf in
// `folder` as "<pages>pages.pdf".
inline fs::path qpdfDocument(const fs::path &folder, int pages)
{
    const fs::path out = folder / (std::to_string(pages) + "pages.pdf");
    std::vector<std::string> argv{"qpdf", "--empty", "--pages"};
    for (int i = 1; i <= pages; ++i) {
        const fs::path page = folder / ("page" + std::to_string(i) + ".pdf");
        std::ofstream(page, std::ios::binary) << pageDocument(i);
        argv.push_back(page.string());
    }
    argv.insert(argv.end(), {"--", out.string()});
    orvalis::test::runChecked(argv);
    return out;
}

}  // namespace placementfiles
