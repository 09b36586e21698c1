#include <gtest/gtest.h>

#include <string>

#include "libutils/src/memfile.h"
#include "src/core/reportdocument.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/core/tests/report_fixture.h"

namespace {

using reportfixture::contents;
using reportfixture::kDeclaration;
using reportfixture::statement;

TEST(ReportStream, StatementsReachTheSinkAtTheirEnd) {
    MemFile sink;
    ReportStream report(&sink);
    report << "   ";  // only blanks: nothing but the declaration
    EXPECT_EQ(contents(sink), "<?xml version=\"1.0\"?>");
    report << " a " << std::string("s") << 12 << 'x' << "p";
    EXPECT_EQ(contents(sink), "<?xml version=\"1.0\"?><I> a </I>s12x<I>p</I>");
    report << "q";
    EXPECT_EQ(contents(sink), "<?xml version=\"1.0\"?><I> a </I>s12x<I>p</I><I>q</I>");
}

TEST(ReportStream, RawHandleWritesTextUnwrapped) {
    MemFile sink;
    ReportStream report(&sink);
    // The flag leaves just the first text bare; the next literal in the same statement is wrapped
    // again.
    ReportStream(&report, true) << "raw" << "wrapped";
    EXPECT_EQ(contents(sink), "<?xml version=\"1.0\"?>raw<I>wrapped</I>");
}

TEST(ReportStream, ProtectReportLine) {
    MemFile sink;
    ReportStream report(&sink);
    {
        ReportDocument document(&report, "RaportZabezpieczaniaWiadomości");
        report.entry(ReportEntryTag("UżytyProfil")) << std::string("Firma");
        // In an entry the first literal is bare and a later one is wrapped, so the message stands
        // directly in E and the path in its own I.
        report.entry(ReportEntryTag::error()) << "Nie można otworzyć pliku do odczytu: " << "D:\\dane.txt";
    }
    EXPECT_EQ(contents(sink),
              "<?xml version=\"1.0\"?><RaportZabezpieczaniaWiadomosci><UzytyProfil>Firma</UzytyProfil><E>Nie można "
              "otworzyć pliku do odczytu: <I>D:\\dane.txt</I></E></RaportZabezpieczaniaWiadomosci>");
}

TEST(ReportStream, EntriesAndElements) {
    const ReportEntryTag a("A"), b("B"), group("Sprawdzanie statusu certyfikatu");
    EXPECT_EQ(statement([&](ReportStream &r) { r.entry(a) << std::string("s"); }), "<A>s</A>");
    // A pointer from c_str() is wrapped like a literal, whereas the std::string itself would not
    // be.
    EXPECT_EQ(statement([&](ReportStream &r) { r.entry(a) << "x" << std::string("-").c_str() << "y"; }),
              "<A>x<I>-</I><I>y</I></A>");
    EXPECT_EQ(statement([&](ReportStream &r) { r.entry(a) << "x" << 1; r.entry(b) << "y"; }),
              "<A>x1</A><B>y</B>");
    // The zero character leaves no byte in the report.
    EXPECT_EQ(statement([&](ReportStream &r) { r.entry(a) << "x" << 7u << 'c' << '\0'; }), "<A>x7c</A>");
    // `entry` called on an entry closes the first one, so the two become siblings. Called on an
    // open element, as in the next check, it nests.
    EXPECT_EQ(statement([&](ReportStream &r) { r.entry(a).entry(b) << "y"; }), "<A></A><B>y</B>");
    EXPECT_EQ(statement([&](ReportStream &r) { r.openElement(group).entry(a) << "x"; }),
              "<SprawdzanieStatusuCertyfikatu><A>x</A></SprawdzanieStatusuCertyfikatu>");
    // Unlike in an entry, the first literal directly inside an opened element is wrapped.
    EXPECT_EQ(statement([&](ReportStream &r) { r.openElement(group).openElement(b) << "t"; }),
              "<SprawdzanieStatusuCertyfikatu><B><I>t</I></B></SprawdzanieStatusuCertyfikatu>");
    EXPECT_EQ(statement([&](ReportStream &r) { r.entry(a).openElement(b) << "t"; }), "<A></A><B><I>t</I></B>");
    // A literal of blanks and tabs writes nothing, but blanks around other text are kept, as in "
    // a " below.
    EXPECT_EQ(statement([&](ReportStream &r) { r << "  \t "; }), "");
    EXPECT_EQ(statement([&](ReportStream &r) { r.entry(a) << "   "; }), "<A></A>");
    EXPECT_EQ(statement([&](ReportStream &r) { r << " a "; }), "<I> a </I>");
    // Texts are not escaped.
    EXPECT_EQ(statement([&](ReportStream &r) { r.entry(ReportEntryTag::warning()) << "a<b&c"; }), "<W>a<b&c</W>");
    EXPECT_EQ(ReportEntryTag::info().name(), "I");
    EXPECT_EQ(ReportEntryTag::info().kind(), 1);
    EXPECT_EQ(ReportEntryTag::error().kind(), 2);
    EXPECT_EQ(ReportEntryTag::warning().kind(), 3);
    EXPECT_EQ(ReportEntryTag("Podany czas weryfikacji (UTC)").name(), "PodanyCzasWeryfikacjiUTC");
    // A tag made from a caption gets the same kind as info, whatever the caption says.
    EXPECT_EQ(ReportEntryTag("Powód: ").kind(), 1);
}

TEST(ReportStream, StatementsAppendInOrder) {
    MemFile sink;
    ReportStream report(&sink);
    report.entry(ReportEntryTag("A")) << "1";
    report.openElement(ReportEntryTag("G")) << "2";
    report << std::string("3");
    // The three statements show the three forms side by side: bare in an entry, wrapped in an
    // element, and bare for a std::string at the top level.
    EXPECT_EQ(contents(sink), kDeclaration + "<A>1</A><G><I>2</I></G>3");
}

}  // namespace
