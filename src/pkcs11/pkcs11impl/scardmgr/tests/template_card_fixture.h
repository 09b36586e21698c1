#pragma once

// A card model in a reader record with its PKCS#15 card view, and
// initialisation templates read from INI text.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "libpkcs15/scpkcs15card.h"
#include "libsmartcard/sc_card.h"
#include "libsmartcard/simulator/scsim_card.h"
#include "libsmartcard/tests/card_test_reader.h"
#include "src/pkcs11/pkcs11impl/cfg/cfgfile.h"
#include "src/pkcs11/pkcs11impl/token/readerinfo.h"
#include "testsupport/tempdir.h"

namespace inittest {

// Counts the GET CHALLENGE commands a card model receives and keeps every
// command's instruction byte.
class ChallengeCounter : public ScSimCard {
public:
    explicit ChallengeCounter(ScSimCard &card) : m_card(card) {}
    std::vector<std::uint8_t> Atr() const override { return m_card.Atr(); }
    unsigned long Protocols() const override { return m_card.Protocols(); }
    void Reset() override { m_card.Reset(); }
    std::vector<std::uint8_t> Transmit(const std::uint8_t *apdu, std::size_t length) override
    {
        if (length >= 2 && apdu[1] == 0x84) ++challenges;
        if (length >= 2) instructions.push_back(apdu[1]);
        return m_card.Transmit(apdu, length);
    }
    int challenges = 0;
    std::vector<std::uint8_t> instructions;

private:
    ScSimCard &m_card;
};

class TemplateFixture : public ::testing::Test {
protected:
    // The model in "Model Reader 0", connected through the card factory.
    void insert(ScSimCard &model)
    {
        counter = std::make_unique<ChallengeCounter>(model);
        auto *reader = new cardtest::ModelReader(counter.get());
        ASSERT_EQ(reader->Init(0), SC_OK);
        ASSERT_EQ(reader->Connect(SC_CONNECT_ALLOW_GENERIC), SC_OK);
        record = AddReaderInfo(readers, "Model Reader 0");
        ASSERT_NE(record, nullptr);
        record->SetReader(reader);
        card = dynamic_cast<SCCard *>(reader->GetCard());
        ASSERT_NE(card, nullptr);
        record->SetCardObject(new SCPkcs15Card(card), [](SCPkcs15Card *view) { delete view; });
    }

    // A template file in the test folder, read as the INI reader reads it.
    CfgSectionList &load(const std::string &text)
    {
        const std::string path = dir.file("template.ini").string();
        std::ofstream(path, std::ios::binary) << text;
        file = std::make_unique<CfgIniFile>();
        EXPECT_TRUE(file->SetName(path.c_str()));
        EXPECT_TRUE(file->Load()) << file->GetErrorText();
        return file->GetSections();
    }

    std::string readFile(const std::string &name) const
    {
        std::ifstream in(dir.file(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string path(const std::string &name) const { return dir.file(name).string(); }

    orvalis::test::TempDir dir;
    std::unique_ptr<ChallengeCounter> counter;
    SCReaderInfoList readers;
    SCReaderInfo *record = nullptr;
    SCCard *card = nullptr;
    std::unique_ptr<CfgIniFile> file;
};

}  // namespace inittest
