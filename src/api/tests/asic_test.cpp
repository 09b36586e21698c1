// ASiC-S containers: what we write is read by python3's zipfile, zipinfo
// and xmlsec1 ("mimetype" first and stored, the XAdES signature valid over
// the data file); containers built by python3's zipfile around
// `openssl cms -sign -binary` signatures are verified and their data file
// extracted; the XAdES signature is chosen over a CAdES one; the
// containers and ZIP files that are refused; the probe.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "libutils/src/file.h"
#include "libutils/src/memfile.h"
#include "src/base/api/orvapi.h"
#include "src/api/tests/resultlist.h"
#include "src/api/tests/verifypki.h"
#include "src/base/orvresultcodes.h"
#include "src/validation/certmgr.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/reference.h"
#include "src/validation/revmgr.h"
#include "src/engine/siginfo.h"
#include "src/api/asicread.h"
#include "src/messages/asiccontainer.h"
#include "src/xml/libxmlsignature/orvxml.h"
#include "src/xml/libxmlsignature/tests/xmlsign_fixture.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using orvalis::test::Bytes;
using orvalis::test::readFileBytes;
using orvalis::test::runChecked;
using orvalis::test::writeFile;

// The text has 31 characters, which is where the offsets 38 to 69 in the container test come from.
// The array also holds a closing NUL, which bytesOf drops because the text passes through
// std::string.
constexpr char kMimeType[] = "application/vnd.etsi.asic-s+zip";
constexpr char kXades[] = "META-INF/signatures.xml";
constexpr char kCades[] = "META-INF/signature.p7s";

// A literal handed over here becomes a std::string first, so it would end at its first NUL byte.
Bytes bytesOf(const std::string &text) { return Bytes(text.begin(), text.end()); }

// An entry of a hand-built ZIP: stored or deflated bytes, or deflated
// bytes followed by `zeros` zero bytes.
struct ZipEntry {
    std::string name;
    Bytes content;
    bool stored = false;
    // A value other than zero overrides `stored`: such an entry is deflated, whatever the flag
    // says.
    std::size_t zeros = 0;
};

// The ZIP python3's zipfile writes of `entries`, in their order.
void writeZip(const fs::path &out, const std::vector<ZipEntry> &entries) {
    // After the output path the arguments come in threes: entry name, file with the content, and
    // how to pack it. "s" stores, "d" deflates, and "z" with a number, such as "z500", deflates
    // the file's bytes followed by 500 zeros. The zeros are made in python, so a huge entry needs
    // neither a large part file nor a long argument. Without triples the loop does not run and a
    // ZIP without entries is written.
    static const char kScript[] =
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
        "    a = sys.argv[2:]\n"
        "    for i in range(0, len(a), 3):\n"
        "        name, path, how = a[i:i + 3]\n"
        "        method = zipfile.ZIP_STORED if how == 's' else zipfile.ZIP_DEFLATED\n"
        "        if how.startswith('z'): z.writestr(zipfile.ZipInfo(name), open(path, 'rb').read() + bytes(int(how[1:])), method)\n"
        "        else: z.write(path, name, method)\n";
    std::vector<std::string> argv{"/usr/bin/python3", "-c", kScript, out.string()};
    int n = 0;
    for (const ZipEntry &entry : entries) {
        // The parts are numbered instead of named after their entries, since entry names contain
        // slashes, as in "b/c.txt", and would point into folders that do not exist.
        const fs::path part = out.string() + ".part" + std::to_string(++n);
        writeFile(part, entry.content);
        argv.insert(argv.end(), {entry.name, part.string(),
                                 entry.zeros ? "z" + std::to_string(entry.zeros) : entry.stored ? "s" : "d"});
    }
    runChecked(argv);
}

// Each entry of `container` as python3's zipfile reads it: name, method,
// extra-field length and the UTF-8 flag.
std::vector<std::string> zipfileListing(const fs::path &container) {
    // The mask leaves 0x800 of the general purpose flags, so the last column reads 2048 for a name
    // marked as UTF-8 and 0 otherwise.
    static const char kScript[] =
        "import sys, zipfile\n"
        "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
        "    print(i.filename, i.compress_type, len(i.extra), i.flag_bits & 0x800, sep='|')\n";
    // The encoding is set so that python prints names outside ASCII as UTF-8 in any locale; the
    // comparison with our own UTF-8 literal depends on it.
    std::istringstream lines(
        runChecked({"env", "PYTHONIOENCODING=utf-8", "/usr/bin/python3", "-c", kScript, container.string()}));
    std::vector<std::string> entries;
    for (std::string line; std::getline(lines, line);) entries.push_back(line);
    return entries;
}

// The bytes of entry `name` as python3's zipfile extracts them.
Bytes zipfileEntry(const fs::path &container, const std::string &name, const fs::path &to) {
    // ZipFile.read also compares the CRC of the entry and raises an exception on a mismatch, so
    // this checks more than the extracted bytes.
    runChecked({"/usr/bin/python3", "-c",
                "import sys, zipfile\nopen(sys.argv[3], 'wb').write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))",
                container.string(), name, to.string()});
    return readFileBytes(to);
}

class AsicWrite : public testing::Test {
protected:
    orvalis::test::TempDir dir;
};

// A detached XAdES signature of a data file whose name has a blank and a
// letter outside ASCII, written as a container by the XML API.
TEST_F(AsicWrite, OthersReadOurContainer) {
    using namespace orvalis::test;
    const std::string dataName = "umowa ż.txt";
    // The CR LF, the control bytes and 0xFF, which is not valid UTF-8, would show any treatment of
    // the data as text on its way into the container.
    const Bytes data = bytesOf("Umowa najmu lokalu nr 7/2026\r\n\x01\x02\xff");
    const fs::path dataFile = dir.file(dataName);
    writeFile(dataFile, data);
    const fs::path container = dir.file("umowa.asics");
    {
        // The context and the signer live in this block alone. They are gone before the container
        // is examined, so the checks below depend on what reached the disk.
        XmlContext xml;
        XmlSigner signer(XmlSigners::get().rsa());
        OVxmlDoc *doc = nullptr;
        ASSERT_EQ(ovXmlAddDocFile(xml.ctx, dataFile.c_str(), XDOC_BINARY, &doc), 0);
        XmlRef *ref = nullptr;
        ASSERT_EQ(ovXmlAddRef(doc, dataFile.c_str(), &ref), 0);
        const std::int32_t on = 1;
        ASSERT_EQ(ovXmlSetOption(xml.ctx, 6, &on, 4), ORV_OK);
        ASSERT_EQ(xml.ctx->createSignature(signer.engine.get(), false), 0) << signer.report();
        ASSERT_EQ(ovXmlWriteFile(xml.ctx, container.c_str()), ORV_OK);
    }
    // No temporary file may stay beside the container after a successful write.
    EXPECT_FALSE(fs::exists(container.string() + ".tmp"));

    // "mimetype" first and stored, without extra field, at offset 0; the
    // data file's name flagged as UTF-8.
    const std::vector<std::string> listing = zipfileListing(container);
    // The four are "mimetype", the data file, the folder META-INF/ and the signature. An assertion
    // is needed because the lines below index the list.
    ASSERT_EQ(listing.size(), 4u);
    // Method 0 is stored; then follow an extra field of length 0 and no UTF-8 flag, as the name is
    // plain ASCII.
    EXPECT_EQ(listing[0], "mimetype|0|0|0");
    // rfind with position 0 can match at the very start alone, so it works as a "starts with"
    // test. Method and extra length are left open for this entry.
    EXPECT_EQ(listing[1].rfind(dataName + "|", 0), 0u) << listing[1];
    EXPECT_EQ(listing[1].substr(listing[1].size() - 5), "|2048") << listing[1];
    EXPECT_EQ(listing[2].rfind("META-INF/|", 0), 0u) << listing[2];
    EXPECT_EQ(listing[3].rfind(std::string(kXades) + "|", 0), 0u) << listing[3];
    const Bytes head = readFileBytes(container);
    // A local file header has 30 fixed bytes, then the name, here 8 bytes up to 38, then the extra
    // field. As that is empty, the 31 bytes of content follow directly and end at 69. The size is
    // asserted first to keep the iterators below inside the buffer.
    ASSERT_GT(head.size(), 69u);
    EXPECT_EQ(std::string(head.begin() + 30, head.begin() + 38), "mimetype");
    EXPECT_EQ(std::string(head.begin() + 38, head.begin() + 69), kMimeType);
    const std::string zipinfo = runChecked({"zipinfo", container.string()});
    // zipinfo prints two heading lines. The inner find gives the end of the first, the outer one
    // the end of the second, and one past that begins the line of the first entry.
    const std::size_t first = zipinfo.find('\n', zipinfo.find('\n') + 1) + 1;
    const std::string firstEntry = zipinfo.substr(first, zipinfo.find('\n', first) - first);
    EXPECT_NE(firstEntry.find(" stor "), std::string::npos) << zipinfo;
    EXPECT_EQ(firstEntry.substr(firstEntry.size() - 8), "mimetype") << zipinfo;
    // Unix modes that extract as nobody else's to write: files 0644, the
    // folder 0755.
    std::istringstream entryLines(runChecked({"zipinfo", "-1", container.string()}));
    std::istringstream modeLines(runChecked({"zipinfo", "-s", container.string()}));
    std::vector<std::string> modes;
    // An entry line starts with a mode of ten characters, '-' or 'd' first, and has a blank at
    // index 10. This drops the headings and the totals line, which start with other characters.
    for (std::string line; std::getline(modeLines, line);)
        if (line.size() > 10 && (line[0] == '-' || line[0] == 'd') && line[10] == ' ') modes.push_back(line.substr(0, 10));
    // The expected modes are derived from the names, where a trailing slash marks a folder, and
    // stay in the order of the listing.
    std::vector<std::string> expected;
    for (std::string name; std::getline(entryLines, name);)
        expected.push_back(name.back() == '/' ? "drwxr-xr-x" : "-rw-r--r--");
    // Without this count two empty lists would compare as equal and the mode check would pass on
    // nothing.
    EXPECT_EQ(expected.size(), 4u);
    EXPECT_EQ(modes, expected) << zipinfo;

    // xmlsec1 verifies the signature over the data file, both taken from
    // the container into one folder.
    const fs::path peer = dir.file("peer");
    fs::create_directories(peer);
    // The copy keeps its name from the container and lies beside signatures.xml, so that a
    // relative reference in the signature finds it once xmlsec1 runs in this folder.
    EXPECT_EQ(zipfileEntry(container, dataName, peer / dataName), data);
    EXPECT_EQ(zipfileEntry(container, "mimetype", peer / "mimetype"), bytesOf(kMimeType));
    zipfileEntry(container, kXades, peer / "signatures.xml");
    // xmlsec1 does not know by itself that the Id attribute of SignedProperties is an XML ID.
    // Without the --id-attr option a reference to that element by "#..." could not be resolved.
    const CommandResult verified = runCommand(
        {"env", "-C", peer.string(), "xmlsec1", "--verify", "--trusted-pem", XmlSigners::get().ca.certPem.string(),
         "--id-attr:Id", "http://uri.etsi.org/01903/v1.3.2#:SignedProperties", "signatures.xml"});
    EXPECT_EQ(verified.exitCode, 0) << verified.err;

    // Our probe names the data file; the protection type is ASiC.
    File in;
    ASSERT_EQ(in.Open(container.c_str(), "rb"), 0);
    std::vector<AsicEntry> entries;
    ASSERT_EQ(probeAsicS(&in, entries), ORV_OK);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, dataName);
    // Entry 0 is "mimetype", which the probe leaves out of its list but still counts, so the data
    // file has index 1.
    EXPECT_EQ(entries[0].index, 1u);
    // Our reader verifies its XAdES signature through the XML API, whose
    // context the list keeps after the archive is closed, and extracts the
    // data file.
    ORVctx engine;
    // The context is put together by hand: its managers are pointed back at it before anything is
    // read with it.
    engine.cfgManager.setContext(&engine);
    engine.cfgManager.setProfile(createProfile(ORVPROFILE_MEMORY));
    engine.keyManager.setContext(&engine);
    engine.certManager.attachContext(&engine);
    engine.revManager.setContext(&engine);
    // No path building: the context has no certificate database.
    engine.cfgManager.setOption(37, 1, true);
    MemFile extracted;
    // Being declared after `engine` and `in`, the list is destroyed before them.
    ResultList list;
    ASSERT_EQ(readAsicS(&engine, &in, &extracted, &list.info), ORV_OK) << orvalis::test::reportText(engine);
    ASSERT_NE(list.info, nullptr);
    EXPECT_EQ(list.info->format, SIG_XML);
    ASSERT_EQ(list.info->GetCount(), 1);
    // The check asks for a status other than zero and does not pin its value.
    EXPECT_NE(list.info->GetHead()->status, 0);
    EXPECT_EQ(contents(extracted), data);
    int objects = 0;
    auto *xmlList = dynamic_cast<MsgInfoXml *>(list.info);
    ASSERT_NE(xmlList, nullptr);
    EXPECT_EQ(ovXmlGetObjectCount(static_cast<OVxmlCtx *>(xmlList->xmlContext.get()), list.info->GetHead(), &objects),
              ORV_OK);
    // The signature is detached: the data file lies beside it in the container and is not embedded
    // as an object.
    EXPECT_EQ(objects, 0);

    int type = -1;
    ReferenceList *refs = nullptr;
    // The probe gets no context here, and must still return the type and the references.
    ASSERT_EQ(orvGetMessageProtType(nullptr, container.c_str(), &type, &refs), ORV_OK);
    // The reference list belongs to the caller; the unique_ptr frees it even if an assertion below
    // ends the test early.
    std::unique_ptr<ReferenceList> owned(refs);
    EXPECT_EQ(type, SIG_ZIP);
    ASSERT_EQ(refs->GetCount(), 1);
    EXPECT_EQ(refs->GetHead()->uri, dataName);
    EXPECT_EQ(refs->GetHead()->uriType, REF_URI_INTERNAL);
}

TEST_F(AsicWrite, DocumentsThatCannotBeStored) {
    const fs::path signature = dir.file("podpis.xml");
    // The writer packs the signature file as it is. This is no XAdES signature, yet the last check
    // reads the same bytes back.
    writeFile(signature, std::string("<podpis/>"));
    MemFile content;
    content.Write(5, "dane.");
    // Each row spoils one piece. In the first name 0xC5 opens a two-byte UTF-8 sequence, but the
    // next byte is '.', so the name cannot be converted. The rows hold pointers to `content`,
    // which therefore has to outlive them.
    const struct {
        const char *name;
        std::vector<AsicDocument> documents;
        fs::path signature;
        int result;
    } rows[] = {
        {"name not UTF-8", {{"umowa \xC5.txt", &content}}, signature, EORV_TEXT_CONVERT},
        {"under the container's own name", {{"mimetype", &content}}, signature, EORV_OP_OUTFILE},
        {"without a name", {{"", &content}}, signature, EORV_OP_OUTFILE},
        {"without content", {{"dane.txt", nullptr}}, signature, EORV_OP_OUTFILE},
        {"no signature file", {{"dane.txt", &content}}, dir.file("brak.xml"), EORV_WR_OUTFILE},
    };
    for (const auto &row : rows) {
        MemFile out;
        EXPECT_EQ(writeAsicS(&out, row.signature.c_str(), row.documents), row.result) << row.name;
    }
    // What the writer makes of the same pieces otherwise.
    MemFile out;
    // The same signature and content with nothing spoiled must succeed, which shows that the
    // refusals above come from the one changed piece.
    ASSERT_EQ(writeAsicS(&out, signature.c_str(), {{"dane.txt", &content}}), ORV_OK);
    const fs::path written = dir.file("written.asics");
    writeFile(written, Bytes(out.GetPointer(0), out.GetPointer(0) + out.GetSize()));
    EXPECT_EQ(zipfileEntry(written, "dane.txt", dir.file("dane.txt")), bytesOf("dane."));
    EXPECT_EQ(zipfileEntry(written, kXades, dir.file("signatures.xml")), bytesOf("<podpis/>"));
}

TEST(AsicProbe, ContainersAndOtherZipFiles) {
    orvalis::test::TempDir dir;
    const Bytes text = bytesOf("tekst");
    // The second row has no "mimetype": an entry with META-INF/ in its path, even below another
    // folder, is enough to pass and is left out of the names. The lower-case "meta-inf/" of the
    // third row does not count. After a refusal the list of entries must be empty.
    const struct {
        const char *name;
        std::vector<ZipEntry> entries;
        int result;
        std::vector<std::string> others;
    } rows[] = {
        {"mimetype and data", {{"mimetype", bytesOf(kMimeType), true}, {"a.txt", text}, {"b/c.txt", text}}, ORV_OK,
         {"a.txt", "b/c.txt"}},
        {"META-INF only", {{"a.txt", text}, {"x/META-INF/y", text}}, ORV_OK, {"a.txt"}},
        {"plain ZIP", {{"a.txt", text}, {"meta-inf/z", text}}, EORV_INV_ORV_MSG, {}},
        {"empty ZIP", {}, EORV_INV_ORV_MSG, {}},
    };
    for (const auto &row : rows) {
        // The path is the same for all rows; zipfile's mode 'w' replaces the archive of the row
        // before.
        const fs::path zip = dir.file("probe.zip");
        writeZip(zip, row.entries);
        File in;
        ASSERT_EQ(in.Open(zip.c_str(), "rb"), 0);
        std::vector<AsicEntry> entries;
        EXPECT_EQ(probeAsicS(&in, entries), row.result) << row.name;
        std::vector<std::string> names;
        for (const AsicEntry &entry : entries) names.push_back(entry.name);
        EXPECT_EQ(names, row.others) << row.name;
    }
    // The text starts with the signature of a local file header, but no central directory follows,
    // so the first four bytes alone must not make it a ZIP.
    const std::string pk = "PK\x03\x04 to jednak nie jest ZIP.";
    MemFile notZip;
    notZip.Write(static_cast<std::int32_t>(pk.size()), pk.data());
    std::vector<AsicEntry> entries;
    EXPECT_EQ(probeAsicS(&notZip, entries), EORV_INV_ORV_MSG);
    EXPECT_EQ(probeAsicS(nullptr, entries), EORV_API_INV_PAR);
}

// The escapes spell two letters outside ASCII in UTF-8, two bytes each.
const Bytes kData = bytesOf("Faktura VAT nr 12/2026 na kwot\xC4\x99 1230,00 z\xC5\x82\n");

// Containers around detached signatures by the verification PKI's RSA
// signer, verified on contexts that hold CRLs issued after the signature.
class AsicOnPki : public verifypki::VerifyPkiSuite<> {
protected:
    // The base class goes first, because it provides `pki`. Then the order matters: sign, wait,
    // take the time, issue the CRLs.
    static void SetUpTestSuite() {
        verifypki::VerifyPkiSuite<>::SetUpTestSuite();
        signature = new Bytes(pki->sign(pki->rsa, kData));
        // std::time counts whole seconds. A pause of 1100 ms puts the CRLs into a later second
        // than the signature: one made at 10:00:00.95 is followed by CRLs from 10:00:02.05 on.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        freshAt = std::time(nullptr);
        fresh = {pki->crl(pki->root, 0), pki->crl(pki->ca, 0)};
    }
    static void TearDownTestSuite() {
        delete signature;
        verifypki::VerifyPkiSuite<>::TearDownTestSuite();
    }
    static crlpeers::ContextPtr context() {
        // The context starts without CRLs, so that the ones installed below are those issued after
        // the signature.
        crlpeers::ContextPtr ctx = pki->context({.installCrls = false});
        // The helper returns a value, so it uses EXPECT; gtest's ASSERT macros need a function
        // returning void.
        EXPECT_EQ(orvSetOption(ctx.get(), ORVOPT_NEW_ARL_NEEDED, 0), ORV_OK);
        for (const Bytes &crl : fresh) EXPECT_EQ(pki->installCrl(*ctx, crl), ORV_OK);
        std::tm at{};
        gmtime_r(&freshAt, &at);
        // tm counts years from 1900 and months from 0: a tm_year of 126 and a tm_mon of 0 become
        // 2026 and 1. The time is in UTC, from gmtime_r.
        EXPECT_EQ(orvSetVerifyTime(ctx.get(), at.tm_year + 1900, at.tm_mon + 1, at.tm_mday, at.tm_hour, at.tm_min,
                                   at.tm_sec),
                  ORV_OK);
        return ctx;
    }

    struct Unprotected {
        int result = -1;
        // This tells an output file that was never created from one that is empty, which `output`
        // alone cannot.
        bool outputExists = false;
        Bytes output;
    };
    // orvUnprotectMessageFile of the ZIP of `entries`.
    static Unprotected unprotect(const std::vector<ZipEntry> &entries, ResultList &list) {
        // The counter gives every call its own pair of files, so an output left by an earlier row
        // cannot pass for the result of this one.
        const fs::path in = pki->file("container" + std::to_string(++made) + ".asics");
        const fs::path out = in.string() + ".out";
        writeZip(in, entries);
        crlpeers::ContextPtr ctx = context();
        Unprotected u;
        u.result = orvUnprotectMessageFile(ctx.get(), in.c_str(), out.c_str(), &list.info);
        u.outputExists = fs::exists(out);
        if (u.outputExists) u.output = readFileBytes(out);
        return u;
    }

    // The signature is made once for the suite, as it needs `pki`, and is shared by its tests,
    // which copy it into their entries.
    static inline Bytes *signature = nullptr;
    static inline std::vector<Bytes> fresh;
    static inline std::time_t freshAt = 0;
    static inline int made = 0;
};

TEST_F(AsicOnPki, CadesContainersAreVerifiedAndTheirDataExtracted) {
    Bytes changed = kData;
    // 'F' becomes 'f', a change of a single bit in the first byte; the length stays the same.
    changed[0] = 'f';
    const ZipEntry mimetype{"mimetype", bytesOf(kMimeType), true};
    const ZipEntry p7s{kCades, *signature};
    // Status 4 with reason 0 is the verdict on unchanged data, 2 with 5 the one on changed data.
    // In the fourth row "inny.txt" holds the changed bytes, so taking it for the signed file would
    // give 2 and 5. The last row shows that the data is written out even when the signature does
    // not match it.
    const struct {
        const char *name;
        std::vector<ZipEntry> entries;
        int status;
        int reason;
        Bytes output;
    } rows[] = {
        {"mimetype first", {mimetype, {"faktura.txt", kData}, p7s}, 4, 0, kData},
        {"any order, stored data", {p7s, {"faktura.txt", kData, true}, mimetype}, 4, 0, kData},
        {"without mimetype", {{"faktura.txt", kData}, p7s}, 4, 0, kData},
        {"only the first data file", {mimetype, {"faktura.txt", kData}, {"inny.txt", changed}, p7s}, 4, 0, kData},
        {"changed data", {mimetype, {"faktura.txt", changed}, p7s}, 2, 5, changed},
    };
    for (const auto &row : rows) {
        ResultList list;
        const Unprotected u = unprotect(row.entries, list);
        // The last decimal digit alone is checked: 0 and 20 would pass, 21 would not.
        ASSERT_EQ(u.result % 10, 0) << row.name;
        ASSERT_NE(list.info, nullptr) << row.name;
        ASSERT_EQ(list.count(), 1) << row.name;
        EXPECT_EQ(list.verdict(0), std::make_pair(row.status, row.reason)) << row.name;
        EXPECT_EQ(u.output, row.output) << row.name;
    }
}

TEST_F(AsicOnPki, ContainersThatAreRefused) {
    const ZipEntry mimetype{"mimetype", bytesOf(kMimeType), true};
    const ZipEntry data{"faktura.txt", kData};
    const ZipEntry p7s{kCades, *signature};
    // The padded row adds zeros up to 67108865 bytes: a signature of 2000 bytes gets 67106865 of
    // them. They deflate well, so the container stays small while the entry unpacks to one byte
    // above 64 MiB. An empty signature has a result code of its own, unlike the other rows.
    const struct {
        const char *name;
        std::vector<ZipEntry> entries;
        int result;
    } rows[] = {
        // The XAdES signature is the one verified: the valid CAdES signature
        // beside it is not taken instead of an XAdES document without signature.
        {"both signatures", {mimetype, data, p7s, {kXades, bytesOf("<asic:XAdESSignatures/>")}}, EORV_INV_ORV_MSG},
        {"empty CAdES signature", {mimetype, data, {kCades, {}}}, EORV_OP_INFILE},
        // The valid signature with zeros after it up to one byte more than
        // the bound.
        {"CAdES signature above the bound",
         {mimetype, data, {kCades, *signature, false, 64 * 1024 * 1024 + 1 - signature->size()}}, EORV_INV_ORV_MSG},
        {"CAdES signature without data file", {mimetype, p7s}, EORV_INV_ORV_MSG},
        {"no signature", {mimetype, data}, EORV_INV_ORV_MSG},
        {"signature in another folder", {mimetype, data, {"signature.p7s", *signature}}, EORV_INV_ORV_MSG},
        {"no entries", {}, EORV_INV_ORV_MSG},
    };
    for (const auto &row : rows) {
        ResultList list;
        const Unprotected u = unprotect(row.entries, list);
        EXPECT_EQ(u.result, row.result) << row.name;
        // A refusal leaves nothing behind: neither an output file nor a result list.
        EXPECT_FALSE(u.outputExists) << row.name;
        EXPECT_EQ(list.info, nullptr) << row.name;
    }

    // "PK" that is no ZIP.
    const fs::path in = pki->file("pk.bin"), out = pki->file("pk.out");
    // This repeats the case of the probe test through the file API, where the input must not be
    // taken for a container either.
    writeFile(in, std::string("PK\x03\x04 nie jest to archiwum ZIP"));
    crlpeers::ContextPtr ctx = context();
    ResultList list;
    EXPECT_EQ(orvUnprotectMessageFile(ctx.get(), in.c_str(), out.c_str(), &list.info), EORV_INV_ORV_MSG);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(list.info, nullptr);

    MemFile input, output;
    // A null context is reported as a bad parameter, one with a wrong tag as a bad context. The
    // input is empty in both calls, so these codes show that the context is checked before the
    // archive.
    EXPECT_EQ(readAsicS(nullptr, &input, &output, &list.info), EORV_API_INV_PAR);
    ORVctx unknown;
    // Clearing the tag makes an otherwise properly constructed object unrecognisable as a context.
    std::memset(unknown.tag, 0, sizeof unknown.tag);
    EXPECT_EQ(readAsicS(&unknown, &input, &output, &list.info), EORV_API_INV_CTX);
}

}  // namespace
