/*
 * Checks how captions become XML element names and how ReportDocument frames what is written
 * during its lifetime. The opening tag is written on construction and the closing one when the
 * object goes out of scope, so nested blocks give nested elements.
 */
#include <gtest/gtest.h>

#include <string>

#include "libutils/src/memfile.h"
#include "src/core/reportdocument.h"
#include "src/core/reportelement.h"
#include "src/core/reportstream.h"

namespace {

std::string contents(MemFile &file) {
    const std::int32_t size = file.GetSize();
    return size > 0 ? std::string(reinterpret_cast<const char *>(file.GetPointer(0)), size) : std::string();
}

TEST(ReportElementName, Captions) {
    // Polish letters lose their marks, blanks go and the letter after a blank is capitalised.
    // Other letters keep their case, so CRL stays as it is.
    const std::pair<const char *, const char *> cases[] = {
        {"RaportZabezpieczaniaWiadomości", "RaportZabezpieczaniaWiadomosci"},
        {"Weryfikacja ścieżki certyfikacji:", "WeryfikacjaSciezkiCertyfikacji"},
        {"Powód odrzucenia", "PowodOdrzucenia"},
        {"Brak aktualnej listy CRL, pobieram z sieci", "BrakAktualnejListyCRLPobieramZSieci"},
        {"żółw\tŻÓŁW ńŃ ąĄ", "ZolwZOLWNNAA"},
        {"a-b_c 1x é!", "A-b_c1x"},  // other letters and punctuation dropped
        {"", ""},
    };
    for (const auto &[caption, expected] : cases) {
        // The prefix shows that the name is appended to the string and does not replace it.
        std::string name = "pre";
        reportElementName(name, caption);
        EXPECT_EQ(name, std::string("pre") + expected) << caption;
    }
}

TEST(ReportDocument, TagsFrameWhatTheBlockWrites) {
    MemFile sink;
    ReportStream report(&sink);
    {
        ReportDocument outer(&report, "Raport Przetwarzania Wiadomości");
        // The opening tag is already in the sink before any text is written.
        EXPECT_EQ(contents(sink), "<?xml version=\"1.0\"?><RaportPrzetwarzaniaWiadomosci>");
        report << "tekst";
        {
            ReportDocument inner(&report, "Powód odrzucenia");  // no second declaration
        }
    }
    EXPECT_EQ(contents(sink),
              "<?xml version=\"1.0\"?><RaportPrzetwarzaniaWiadomosci><I>tekst</I><PowodOdrzucenia></PowodOdrzucenia>"
              "</RaportPrzetwarzaniaWiadomosci>");
}

}  // namespace
