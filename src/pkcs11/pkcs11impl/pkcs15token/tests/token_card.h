#pragma once

// A card model in an in-process reader that the desk knows as "Model Reader
// 0", a token bound to it, and, when asked, a new PKCS#15 application
// written onto the card by the PKCS#15 library's own structure code.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/tokendesk.h"
#include "libpkcs15/scpkcs15app.h"
#include "libsmartcard/sc_card_classic.h"
#include "libsmartcard/tests/card_test_reader.h"
#include "libsmartcard/tests/classic_card_support.h"
#include "pkcs15_iso_app.h"
#include "scardmgr/card_result.h"
#include "src/pkcs11/pkcs11impl/pkcs15token/pkcs15token.h"
#include "src/pkcs11/pkcs11impl/token/readerinfo.h"

namespace tokentest {

// The reader manager's card side for the one reader: its refresh answers a
// set status, lists the card's application and marks the card's state.
class CardDesk : public STokenDeskBackend {
public:
    ScStatus RefreshReaderList(SCReaderInfoList &) override { return SC_OK; }
    ScStatus RefreshReaderInfo(SCReaderInfo &record, int, bool) override
    {
        record.ClearApplications();
        if (application) record.AddApplication(application);
        record.SetFlag(status == SC_E_PKCS15_CARD_NOT_INITIALIZED, RI_NOT_INITIALIZED);
        record.SetFlag(status == SC_E_PKCS15_CARD_NOT_ACTIVATED, RI_NOT_ACTIVATED);
        record.SetStatus(status, -1);
        return status;
    }
    CPkcs11Token *CreateToken(const char *, int) override { return nullptr; }
    void FillSlotInfo(const char *, int, CK_SLOT_INFO *) override {}

    ScStatus status = SC_OK;
    SCPkcs15App *application = nullptr;
};

// The token with its login state and handles reachable.
class TestToken : public CPkcs15Token {
public:
    void setUser(CK_USER_TYPE user) { m_loggedInUser = user; }
};

inline const CK_UTF8CHAR *utf8(const char *text) { return reinterpret_cast<const CK_UTF8CHAR *>(text); }

constexpr const char *kUserPin = "1234";
constexpr const char *kPuk = "87654321";

// One file of the card: `fid` in the directory `dirPath`.
inline void writeCardFile(SCCard &card, const std::vector<std::uint16_t> &dirPath, std::uint16_t fid,
                          const pkcs15test::Bytes &content)
{
    static const SCCardProfile secAttrs;
    SCPkcs15PathObjectInfo writer(&card);
    ASSERT_TRUE(writer.SetAppPath(dirPath.data(), static_cast<std::uint16_t>(dirPath.size())));
    ASSERT_NE(writer.SetCreationTemplate(0, 0x0011, &secAttrs), nullptr);
    writer.SetPath(SCPath(&fid, 1), 0, 0);
    ASSERT_EQ(writer.WriteFile(content.data(), static_cast<std::uint32_t>(content.size()), nullptr), SC_OK);
}

// An application in DF 3F00 5015 of a ClassIC card: the user PIN 02
// ("1234") with its unblocking PIN 03 ("87654321"), the card's security
// environment 00, and what `moreAodf` and `moreOdf` add.
inline void writeClassicApplication(SCCard &card, const pkcs15test::Bytes &moreAodf = {},
                                    const pkcs15test::Bytes &moreOdf = {})
{
    auto *classic = dynamic_cast<SCCard_ClassIC *>(&card);
    ASSERT_NE(classic, nullptr);
    classictest::authenticate(*classic);
    SCPinCreation pin = scDefaultPinCreation();
    pin.pin.maxLength = 8;
    pin.unblockReference = 0x03;
    pin.unblockValue = classictest::text(kPuk);
    pin.unblockValueLength = 8;
    pin.unblock.maxLength = 8;
    ASSERT_EQ(card.CreatePin(0x02, &pin, classictest::text(kUserPin), 4, 0), SC_OK);
    SCCardProfile environment = classictest::personalisationProfile();
    environment.SetFlag21(0x00);
    ASSERT_EQ(card.SelectFileById(0x3F00, nullptr), SC_OK);
    ASSERT_EQ(classic->CreateDefaultMfBSObjects(&environment, nullptr, nullptr, 0, nullptr, -1, nullptr, nullptr, -1,
                                                nullptr, static_cast<int>(0x80000011), nullptr, 0, 0),
              SC_OK);
    ASSERT_EQ(card.SelectFileById(0x3F00, nullptr), SC_OK);
    ASSERT_EQ(card.CreateDirectory(0, 0x5015, nullptr, 0, 0, static_cast<int>(0x80000020), nullptr, nullptr), SC_OK);
    using pkcs15test::cat;
    using pkcs15test::odfRecord;
    using pkcs15test::pinRecord;
    const std::vector<std::uint16_t> app{0x3F00, 0x5015};
    writeCardFile(card, app, 0x5031, cat({odfRecord("authObjects", "3f0050154401"), moreOdf}));
    writeCardFile(card, app, 0x5032, pkcs15test::tokenInfo());
    writeCardFile(card, app, 0x4401,
                  cat({pinRecord("PIN", "01", {{"pinFlags", {"needs-padding", "initialized"}}, {"pinReference", 2}},
                                 "03"),
                       pinRecord("PUK", "03", {{"pinFlags", {"unblockingPin", "needs-padding"}}, {"pinReference", 3}}),
                       moreAodf}));
}

// The contents of the file at `path` (from 3F00), empty when it cannot be read.
inline pkcs15test::Bytes readCardFile(SCCard &card, const std::vector<std::uint16_t> &path)
{
    if (card.SelectFileByPath(path.data(), static_cast<int>(path.size()), nullptr) != SC_OK) return {};
    pkcs15test::Bytes content(8192);
    const ScStatus n = card.ReadWholeFile(content.data(), static_cast<std::uint32_t>(content.size()));
    content.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return content;
}

// The records of a directory file, each decoded as `type` by the independent reader.
inline std::vector<nlohmann::json> decodeRecords(const pkcs15test::Bytes &content, const std::string &type)
{
    std::vector<nlohmann::json> out;
    std::size_t at = 0;
    while (at + 2 <= content.size() && content[at] != 0x00 && content[at] != 0xFF) {
        std::size_t length = content[at + 1];
        std::size_t header = 2;
        if (length & 0x80) {
            const std::size_t n = length & 0x7F;
            length = 0;
            for (std::size_t i = 0; i < n; ++i) length = (length << 8) | content[at + 2 + i];
            header += n;
        }
        if (at + header + length > content.size()) break;
        out.push_back(pkcs15test::pyDecode(type, pkcs15test::Bytes(content.begin() + static_cast<std::ptrdiff_t>(at),
                                                                   content.begin() + static_cast<std::ptrdiff_t>(at + header + length))));
        at += header + length;
    }
    return out;
}

// The path (from 3F00) that EF(ODF) of the application in 3F00 5015 names for `choice`.
inline std::vector<std::uint16_t> odfPath(SCCard &card, const std::string &choice)
{
    for (const nlohmann::json &record : decodeRecords(readCardFile(card, {0x3F00, 0x5015, 0x5031}), "ODFRecord")) {
        if (!record.contains(choice)) continue;
        const std::string hex = record[choice]["path"];
        std::vector<std::uint16_t> path;
        for (std::size_t i = 0; i + 4 <= hex.size(); i += 4)
            path.push_back(static_cast<std::uint16_t>(std::stoul(hex.substr(i, 4), nullptr, 16)));
        return path;
    }
    return {};
}

class TokenCard : public ::testing::Test {
protected:

    void TearDown() override { eject(); }

    void insert(ScSimCard &model)
    {
        STokenDesk::Instance().SetBackend(&desk);
        auto *reader = new cardtest::ModelReader(&model);
        ASSERT_EQ(reader->Init(0), SC_OK);
        ASSERT_EQ(reader->Connect(SC_CONNECT_ALLOW_GENERIC), SC_OK);
        record = AddReaderInfo(STokenDesk::Instance().Readers(), "Model Reader 0");
        ASSERT_NE(record, nullptr);
        record->SetReader(reader);
        card = dynamic_cast<SCCard *>(reader->GetCard());
        ASSERT_NE(card, nullptr);
        token = std::make_unique<TestToken>();
        token->Bind("Model Reader 0", 0);
    }

    // The application of writeClassicApplication on the inserted card, as
    // the desk's application of index 0.
    void personaliseClassic(const pkcs15test::Bytes &moreAodf = {}, const pkcs15test::Bytes &moreOdf = {})
    {
        ASSERT_NO_FATAL_FAILURE(writeClassicApplication(*card, moreAodf, moreOdf));
        const std::uint16_t appPath[] = {0x3F00, 0x5015};
        ASSERT_TRUE(dir.setPkcs15(appPath, 2, "Aplikacja"));
        application = std::make_unique<SCPkcs15App>(card, &dir);
        ASSERT_EQ(application->Refresh(true), SC_OK);
        application->SetStateBits(SC_PKCS15_APP_MODIFIABLE);
        ASSERT_EQ(application->Logout(true), SC_OK);
        desk.application = application.get();
        ASSERT_EQ(token->CheckPresence(), CKR_OK);
    }

    void eject()
    {
        token.reset();
        desk.application = nullptr;
        application.reset();
        STokenDesk::Instance().Readers().Clear();
        STokenDesk::Instance().SetBackend(nullptr);
    }

    SCPkcs15App *app() const { return desk.application; }

    // A handle for a PIN reference, as the module object gives one.
    CK_OBJECT_HANDLE handleOf(CPkcs11Object *pin)
    {
        CK_OBJECT_HANDLE h = token->GetHandleOfObject(pin);
        if (h == 0) {
            h = ++lastHandle;
            EXPECT_EQ(token->AssignHandle(pin, h, false), CKR_OK);
        }
        return h;
    }
    CK_OBJECT_HANDLE userPin() { return handleOf(token->GetPinObject(CKU_USER)); }
    CK_OBJECT_HANDLE soPin() { return handleOf(token->GetPinObject(CKU_SO)); }

    CK_RV login(CK_USER_TYPE user, const char *pin)
    {
        CPkcs11Object *reference = token->GetPinObject(user);
        if (!reference) return CKR_USER_PIN_NOT_INITIALIZED;
        return token->Login(handleOf(reference), utf8(pin), std::strlen(pin));
    }

    CardDesk desk;
    SCReaderInfo *record = nullptr;
    SCCard *card = nullptr;
    ASNPkcs15DIRRecord dir;
    std::unique_ptr<SCPkcs15App> application;
    std::unique_ptr<TestToken> token;
    CK_OBJECT_HANDLE lastHandle = 100;
};

}  // namespace tokentest
