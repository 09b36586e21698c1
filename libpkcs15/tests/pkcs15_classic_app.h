#pragma once

// A PKCS#15 application in DF 3F00/5015 of a ClassIC card model: EF(ODF)
// 5031 naming only the AODF 4401 (the user PIN 02 with its unblocking PIN
// 03), EF(TokenInfo) 5032; the user PIN verified. The files of the DF are
// read back through the driver, and their records with the Python reader.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15directorylists.h"
#include "libsmartcard/tests/classic_card_support.h"
#include "pkcs15_iso_app.h"

namespace pkcs15test {

struct ClassicApplication {
    ClassicApplication()
    {
        SCPinCreation record = scDefaultPinCreation();
        record.pin.maxLength = 8;
        record.unblockReference = 0x03;
        record.unblockValue = classictest::text("87654321");
        record.unblockValueLength = 8;
        record.unblock.maxLength = 8;
        EXPECT_EQ(card.card.CreatePin(0x02, &record, classictest::text("1234"), 4, 0), SC_OK);
        // The security environment 00 that the application's keys restore.
        SCCardProfile environment = classictest::personalisationProfile();
        environment.SetFlag21(0x00);
        EXPECT_EQ(card.card.SelectFileById(0x3F00, nullptr), SC_OK);
        EXPECT_EQ(card.card.CreateDefaultMfBSObjects(&environment, nullptr, nullptr, 0, nullptr, -1, nullptr, nullptr, -1,
                                                     nullptr, static_cast<int>(0x80000011), nullptr, 0, 0),
                  SC_OK);
        EXPECT_EQ(card.card.SelectFileById(0x3F00, nullptr), SC_OK);
        EXPECT_EQ(card.card.CreateDirectory(0, 0x5015, nullptr, 0, 0, static_cast<int>(0x80000020), nullptr, nullptr),
                  SC_OK);
        put(0x5031, odfRecord("authObjects", "3f0050154401"));
        put(0x5032, tokenInfo());
        put(0x4401, cat({pinRecord("PIN", "01", {{"pinFlags", {"needs-padding", "initialized"}}, {"pinReference", 2}},
                                   "03"),
                         pinRecord("PUK", "03", {{"pinFlags", {"unblockingPin", "needs-padding"}}, {"pinReference", 3}})}));
        const std::uint16_t appPath[] = {0x3F00, 0x5015};
        EXPECT_TRUE(dir.setPkcs15(appPath, 2, "Aplikacja"));
        EXPECT_EQ(app.Refresh(true), SC_OK);
        app.SetStateBits(SC_PKCS15_APP_MODIFIABLE);
        ASNobject *pin = nullptr;
        EXPECT_EQ(app.GetAuthObjectInfo(SC_PKCS15_USER_PIN, &pin), SC_OK);
        EXPECT_EQ(app.VerifyPin(pin, "1234", true, nullptr), SC_OK);
    }

    void put(std::uint16_t fid, const Bytes &content)
    {
        const std::uint16_t appPath[] = {0x3F00, 0x5015};
        static const SCCardProfile secAttrs;
        SCPkcs15PathObjectInfo writer(&card.card);
        ASSERT_TRUE(writer.SetAppPath(appPath, 2));
        ASSERT_NE(writer.SetCreationTemplate(0, 0x0011, &secAttrs), nullptr);
        writer.SetPath(SCPath(&fid, 1), 0, 0);
        ASSERT_EQ(writer.WriteFile(content.data(), size32(content), nullptr), SC_OK);
    }

    // The contents of file `fid` of the DF (empty for a directory), or none.
    std::optional<Bytes> file(std::uint16_t fid)
    {
        if (!card.model().hasFile(fid, 0x5015))
            return std::nullopt;
        const std::uint16_t path[] = {0x3F00, 0x5015, fid};
        SCFileHeader *header = nullptr;
        if (card.card.SelectFileByPath(path, 3, &header) != SC_OK)
            return Bytes{};
        const bool directory = header != nullptr && header->GetFileType() == SC_FILE_TYPE_DIRECTORY;
        ReleaseHeader(header);
        if (directory)
            return Bytes{};
        Bytes content(8192);
        const ScStatus n = card.card.ReadWholeFile(content.data(), size32(content));
        content.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return content;
    }

    // Every file of the DF in the ranges new objects use.
    std::map<std::uint16_t, std::string> files()
    {
        std::map<std::uint16_t, std::string> out;
        const std::uint16_t firsts[] = {0x4400, 0x5030, 0x6000, 0x7000, 0x9000, 0xA000};
        for (std::uint16_t first : firsts)
            for (std::uint16_t fid = first; fid < first + 8; ++fid)
                if (auto content = file(fid))
                    out[fid] = toHex(*content);
        return out;
    }

    // The records of a directory file, decoded one by one by the Python reader as `type`.
    std::vector<nlohmann::json> records(std::uint16_t fid, const std::string &type)
    {
        std::vector<nlohmann::json> out;
        const std::optional<Bytes> content = file(fid);
        if (!content)
            return out;
        std::size_t at = 0;
        while (at + 2 <= content->size() && (*content)[at] != 0x00 && (*content)[at] != 0xFF) {
            std::size_t length = (*content)[at + 1];
            std::size_t header = 2;
            if (length & 0x80) {
                const std::size_t n = length & 0x7F;
                length = 0;
                for (std::size_t i = 0; i < n; ++i)
                    length = (length << 8) | (*content)[at + 2 + i];
                header += n;
            }
            const Bytes one(content->begin() + static_cast<std::ptrdiff_t>(at),
                            content->begin() + static_cast<std::ptrdiff_t>(at + header + length));
            out.push_back(pyDecode(type, one));
            at += header + length;
        }
        return out;
    }

    // The file id an ODF record of `choice` names (0 when none does).
    std::uint16_t odfFile(const std::string &choice)
    {
        for (const nlohmann::json &record : records(0x5031, "ODFRecord")) {
            if (!record.contains(choice))
                continue;
            const std::string path = record[choice]["path"];
            return static_cast<std::uint16_t>(std::stoul(path.substr(path.size() - 4), nullptr, 16));
        }
        return 0;
    }

    classictest::AuthenticatedCard card;
    ASNPkcs15DIRRecord dir;
    SCPkcs15App app{&card.card, &dir};
};

}  // namespace pkcs15test
