// C_InitToken of a card token with an initialisation template, on a blank
// CosmopolIC card model: the tokens the template's sections describe, the
// output PIN file and the template's refusals.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/tokendesk.h"
#include "libpkcs15/scpkcs15card.h"
#include "scardmgr/card_result.h"
#include "libsmartcard/tests/card_test_reader.h"
#include "libsmartcard/tests/cardmodel/cosmopolic_card.h"
#include "libsmartcard/tests/cosmopolic_card_support.h"
#include "src/pkcs11/pkcs11impl/pkcs15token/pkcs15token.h"
#include "src/pkcs11/pkcs11impl/token/readerinfo.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::CardApdu;
using orvalis::test::CardReply;

// The applications of the card view, or a card without PKCS#15 structure.
class ViewDesk : public STokenDeskBackend {
public:
    ScStatus RefreshReaderList(SCReaderInfoList &) override { return SC_OK; }
    // Stands in for the real card reading: the record's applications are taken from the card view,
    // not from the model. The list is rebuilt only when the two counts differ, and a missing or
    // empty view is reported as a card that is not initialised.
    ScStatus RefreshReaderInfo(SCReaderInfo &record, int, bool) override
    {
        SCPkcs15Card *view = record.CardObject();
        if (!view || view->GetApplicationCount() == 0) return SC_E_PKCS15_CARD_NOT_INITIALIZED;
        if (record.ApplicationCount() != view->GetApplicationCount()) {
            record.ClearApplications();
            // GetNext moves pos on, so the loop header has no step of its own.
            for (ListPosition pos = view->GetHeadPosition(); pos;) record.AddApplication(view->GetNext(pos));
        }
        return SC_OK;
    }
    CPkcs11Token *CreateToken(const char *, int) override { return nullptr; }
    void FillSlotInfo(const char *, int, CK_SLOT_INFO *) override {}
};

class TemplateToken : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Answers GET CHALLENGE (INS 0x84) with a repeatable byte sequence, and nullopt leaves
        // other commands to the model. An absent Le counts as 256 bytes. The step 37 is odd, so
        // the 8-bit counter runs through all 256 values before it repeats: 37, 74, 111 and so on.
        model.setInterceptor([this](const CardApdu &apdu) -> std::optional<CardReply> {
            if (apdu.ins != 0x84) return std::nullopt;
            CardReply reply;
            for (std::size_t i = 0; i < (apdu.le ? apdu.le : 256); ++i) reply.data.push_back(next += 37);
            return reply;
        });
        // The backend goes in before the token is bound. The desk is a singleton that outlives the
        // fixture, so TearDown has to take this pointer out again.
        STokenDesk::Instance().SetBackend(&desk);
        auto *reader = new cardtest::ModelReader(&model);
        ASSERT_EQ(reader->Init(0), SC_OK);
        ASSERT_EQ(reader->Connect(SC_CONNECT_ALLOW_GENERIC), SC_OK);
        record = AddReaderInfo(STokenDesk::Instance().Readers(), "Model Reader 0");
        record->SetReader(reader);
        card = dynamic_cast<SCCard *>(reader->GetCard());
        ASSERT_NE(card, nullptr);
        // The view is handed over together with the function that deletes it.
        record->SetCardObject(new SCPkcs15Card(card), [](SCPkcs15Card *view) { delete view; });
        record->SetFlags(RI_NOT_INITIALIZED, RI_NOT_INITIALIZED);
        // Binding goes by reader name, so this text must equal the one given to AddReaderInfo.
        token.Bind("Model Reader 0", 0);
    }
    // Undoes SetUp in reverse: the token lets go of the reader before the reader list is cleared,
    // and the backend goes last. One test calls this in the middle of its body, so SetUp must be
    // able to run again afterwards.
    void TearDown() override
    {
        token.Unbind();
        STokenDesk::Instance().Readers().Clear();
        STokenDesk::Instance().SetBackend(nullptr);
    }
    std::string write(const std::string &name, const std::string &text)
    {
        const std::string path = dir.file(name).string();
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is used. Binary mode keeps line ends as written.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // A file that is not there reads as an empty string, not as an error.
    std::string read(const std::string &name) const
    {
        std::ifstream in(dir.file(name), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Without soPin the call passes a null pointer and length 0, which leaves the template's own
    // SoPin entry as the source of the PIN.
    CK_RV init(const std::string &path, const char *soPin = nullptr)
    {
        return token.InitTokenFromConfig(reinterpret_cast<const CK_UTF8CHAR *>(soPin),
                                         soPin ? std::strlen(soPin) : 0, path.c_str(), nullptr);
    }

    // Declared first and so destroyed last, because the reader made in SetUp keeps a pointer to
    // it.
    orvalis::test::CosmopolicCard model{cosmotest::kAtrRow0, SCSIM_PROTOCOL_T0};
    std::uint8_t next = 0;
    ViewDesk desk;
    SCReaderInfo *record = nullptr;
    SCCard *card = nullptr;
    CPkcs15Token token;
    orvalis::test::TempDir dir;
};

}  // namespace

// Token sections in file order, a sub-section not among them: in test mode
// nothing is written to the card, yet every section's PIN line is (the
// format's "\\n" stays two characters in the file).
TEST_F(TemplateToken, EveryTokenSectionInFileOrder)
{
    // The settings stand before the first section header, so they belong to the whole template and
    // not to one token.
    const std::string pins = dir.file("pins.txt").string();
    const std::string head = "SoPin = 87654321\nOutputPinFile = " + pins +
                             "\nOutputPinFormat = $TokenLabel $TokenIndex $__SET_TokenCount\\n\n";
    const std::string path = write("test.ini", "TestSettingsOnly = yes\n" + head +
                                                   "[Signing]\nUserPinLabel = PIN podpisu\n[Signing\\Extra]\n"
                                                   "Note = 1\n[Auth]\nUserPin = 111111\n[Crypt]\nUserPin = 222222\n");
    ASSERT_EQ(init(path), CKR_OK);
    // The index counts from 0 and the total is 3, not 4, which shows that the Extra sub-section is
    // neither listed nor counted. The records follow each other without a line break.
    EXPECT_EQ(read("pins.txt"), "Signing 0 3\\nAuth 1 3\\nCrypt 2 3\\n");
    EXPECT_EQ(record->CardObject()->GetApplicationCount(), 0);

    // The same head without TestSettingsOnly, so this time the card is written.
    const std::string real = write("real.ini", head + "[Signing]\nUserPinLabel = PIN podpisu\n");
    ASSERT_EQ(init(real), CKR_OK);
    // The output file is appended to: the three records of the test run stay and the new one
    // follows, with index 0 of 1.
    EXPECT_EQ(read("pins.txt"), "Signing 0 3\\nAuth 1 3\\nCrypt 2 3\\nSigning 0 1\\n");
    ASSERT_EQ(record->CardObject()->GetApplicationCount(), 1);
    std::uint8_t label[64] = {};
    // Seven is the length of "Signing": the section name became the token label.
    EXPECT_EQ(record->CardObject()->GetHead()->GetLabel(label, sizeof label), 7);
}

TEST_F(TemplateToken, UnreadableTemplateTouchesNothing)
{
    const struct {
        const char *name;
        std::string path;
    } rows[] = {
        {"missing file", dir.file("none.ini").string()},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Drops the commands that SetUp caused, so that the check below sees only those of this
        // call.
        model.clearReceived();
        EXPECT_EQ(init(row.path), CKR_ARGUMENTS_BAD);
        const char *text = record->Text(-1);
        ASSERT_NE(text, nullptr);
        // rfind with position 0 tests for a prefix; what follows the colon is left open. The
        // refusal's text is stored on the reader record under index -1.
        EXPECT_EQ(std::string(text).rfind("Błąd odczytu pliku konfiguracyjnego: ", 0), 0u) << text;
        EXPECT_TRUE(model.received().empty());
    }
}

// Without template the call is the plain initialisation, result and all:
// the default token of the blank card, its SO PIN created in the master file.
TEST_F(TemplateToken, EmptyPathIsThePlainInitialisation)
{
    const auto *soPin = reinterpret_cast<const CK_UTF8CHAR *>("87654321");
    const CK_RV plain = token.InitToken(soPin, 8, nullptr);
    EXPECT_EQ(plain, CKR_OK);
    const int applications = record->CardObject()->GetApplicationCount();
    // A second round by hand: reader, record and card view are new, while the model is a fixture
    // member and stays the same object. The result and the application count of the first round
    // are therefore kept in locals for comparison.
    TearDown();
    SetUp();
    EXPECT_EQ(token.InitTokenFromConfig(soPin, 8, "", nullptr), plain);
    EXPECT_EQ(record->CardObject()->GetApplicationCount(), applications);
}
