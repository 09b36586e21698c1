// Seals through the seal task against a stub of the remote seal service:
// the names of the request, the visible seal's picture, failures.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>

#include <filesystem>
#include <string>

#include "libx509/certificate.h"
#include "src/api/tests/verifypki.h"
#include "src/base/api/orvapi.h"
#include "src/base/api/orvpin.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/tests/signingsetup.h"
#include "src/qtgui/tests/signpeers.h"
#include "src/remote/tests/rest_stub.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace signpeers;
using signingsetup::SigningSetup;
using signingsetup::TaskOutcome;

const char kSealed[] = "SEALED-BY-SERVICE";

// A request member's value from the service's list of [name, value] pairs.
json member(const json &pairs, const std::string &name)
{
    for (const json &pair : pairs)
        if (pair.is_array() && pair.size() == 2 && pair[0] == name)
            return pair[1];
    return nullptr;
}

class Sealing : public testing::Test {
protected:
    void SetUp() override
    {
        if (!signingsetup::unavailable().empty())
            GTEST_SKIP() << signingsetup::unavailable();
        setup = std::make_unique<SigningSetup>();
        ORVctx *core = setup->context().coreCtx;
        ASSERT_NE(core, nullptr);
        stub = std::make_unique<resttest::RestStub>();
        stub->route("/api/configuration", 200, R"({"maxFileUploadSize": 1048576})");
        stub->route("/api/sign", 200, kSealed);
        const auto &sealCertificate = signingsetup::pki().ec.der;
        stub->route("/api/certificate", 200, std::string(sealCertificate.begin(), sealCertificate.end()));
        setup->sealAccount(stub->url("/api"), "pieczęć-01", "operator", "tajne-hasło");
    }

    TaskOutcome seal(const QSharedPointer<OVTaskParam> &task) { return setup->sign(task); }

    std::size_t signRequests() const
    {
        std::size_t n = 0;
        for (const json &request : stub->requests())
            n += request["path"] == "/api/sign";
        return n;
    }

    std::unique_ptr<SigningSetup> setup;
    std::unique_ptr<resttest::RestStub> stub;
};

TEST_F(Sealing, TheRequestNamesFormatTypeAndForm)
{
    const fs::path text = setup->write("umowa.txt", "Umowa.\n");
    const fs::path xml = setup->write("faktura.xml", "<faktura/>");
    const fs::path pdf = setup->write("raport.pdf", pdfDocument());
    const struct {
        const char *name;
        fs::path input;
        int format, type, form;
        const char *formatName, *typeName, *formName;
    } rows[] = {
        {"CAdES detached", text, 1, 2, 4, "CAdES", "DETACHED", "BES"},
        {"type 0 as enveloping", text, 0, 0, 5, "XAdES", "ENVELOPING", "T"},
        {"XAdES enveloped", xml, 0, 3, 4, "XAdES", "ENVELOPED", "BES"},
        {"PAdES long-term", pdf, 3, 1, 9, "PAdES", "ENVELOPING", "T"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const auto task = setup->sealTask(row.input, row.format, row.type, row.form);
        ASSERT_EQ(task->action, 12);
        // The preparation takes a missing type from the mapping; the seal
        // itself sends a type of 0 as enveloping.
        if (row.type == 0)
            task->signatureType = 0;
        const std::size_t before = signRequests();
        const TaskOutcome outcome = seal(task);
        EXPECT_EQ(outcome.code, 0) << outcome.resultTexts().toStdString();
        ASSERT_EQ(signRequests(), before + 1);
        const json request = stub->last();
        EXPECT_EQ(request["headers"]["authorization"], resttest::basicAuthorization("operator", "tajne-hasło"));
        const json &fields = request["parts"][1]["json"];
        EXPECT_EQ(member(fields, "signatureFormat"), row.formatName) << fields.dump();
        EXPECT_EQ(member(fields, "signatureType"), row.typeName);
        EXPECT_EQ(member(fields, "signatureForm"), row.formName);
        EXPECT_TRUE(member(fields, "graphicSignature").is_null());
        EXPECT_EQ(read(path(task->outputPath)), kSealed);
        fs::remove(path(task->outputPath));
    }
}

TEST_F(Sealing, AVisibleSealIsDrawnTurnedBackAgainstThePage)
{
    // screenshots/seal_rotated.png: the picture sent for a page turned by
    // 90 degrees, lying on its side so that it stands upright on the page.
    const auto task = setup->sealTask(setup->write("obrócony.pdf", pdfDocument("/Rotate 90")), 5, 1, 4);
    task->visibleSignature.x = 0.5;
    task->visibleSignature.y = 0.1;
    task->visibleSignature.width = 0.4;
    task->visibleSignature.height = 0.1;
    const TaskOutcome outcome = seal(task);
    ASSERT_EQ(outcome.code, 0) << outcome.resultTexts().toStdString();
    const json graphic = member(stub->last()["parts"][1]["json"], "graphicSignature");
    ASSERT_TRUE(graphic.is_array()) << stub->last().dump();
    EXPECT_EQ(member(graphic, "pageNum"), 1);
    const QByteArray jpeg =
        QByteArray::fromBase64(QByteArray::fromStdString(member(graphic, "image").get<std::string>()));
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(jpeg, "JPEG"));
    EXPECT_EQ(member(graphic, "imageWidth"), picture.width());
    EXPECT_EQ(member(graphic, "imageHeight"), picture.height());
    // The rectangle is upright for the reader, which on the unturned page
    // is taller than wide; the picture lies across it.
    EXPECT_GT(task->visibleSignature.height, task->visibleSignature.width);
    EXPECT_LT(picture.width(), picture.height());
    fs::create_directories(SCREENSHOT_DIR);
    EXPECT_TRUE(picture.save(QStringLiteral(SCREENSHOT_DIR "/seal_rotated.png")));
    // Upright again it shows the seal's owner under the seal caption.
    picture.transformed(QTransform().rotate(90)).save(QStringLiteral(SCREENSHOT_DIR "/seal_rotated_upright.png"));
}

TEST_F(Sealing, FailuresLeaveNoOutput)
{
    // An enveloped XML seal of a file that is no XML never reaches the service.
    const auto notXml = setup->sealTask(setup->write("notatka.xml", "zwykły tekst"), 0, 3, 4);
    TaskOutcome outcome = seal(notXml);
    EXPECT_EQ(outcome.code, 183);
    EXPECT_EQ(signRequests(), 0u);

    // The service refuses: neither the temporary output nor the output stays.
    stub->route("/api/sign", 500, "awaria");
    const auto refused = setup->sealTask(setup->write("umowa.txt", "Umowa.\n"), 1, 1, 4);
    outcome = seal(refused);
    EXPECT_GT(outcome.code, 10);
    EXPECT_EQ(signRequests(), 1u);
    EXPECT_FALSE(fs::exists(path(refused->temporaryOutputPath)));
    EXPECT_FALSE(fs::exists(path(refused->outputPath)));
}

}  // namespace
