#pragma once

// A PKCS#15 application on the ISO card model: DF 3F00 5015 (the model's
// files all lie in one directory), EF(ODF) 5031, EF(TokenInfo) 5032 and
// the files a test adds, with every command the card receives recorded.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "libpkcs15/scpkcs15app.h"
#include "libsmartcard/tests/card_test_reader.h"
#include "libsmartcard/tests/cardmodel/iso_card.h"
#include "pkcs15_list_card.h"
#include "pkcs15test.h"

namespace pkcs15test {

// Forwards to another model and keeps every command it is sent.
class RecordingCard : public ScSimCard {
public:
    explicit RecordingCard(ScSimCard &inner) : m_inner(inner) {}
    Bytes Atr() const override { return m_inner.Atr(); }
    unsigned long Protocols() const override { return m_inner.Protocols(); }
    void Reset() override { m_inner.Reset(); }
    Bytes Transmit(const std::uint8_t *apdu, std::size_t length) override
    {
        commands.emplace_back(apdu, apdu + length);
        return m_inner.Transmit(apdu, length);
    }
    // The data of the commands with instruction `ins`, in order.
    std::vector<Bytes> dataOf(std::uint8_t ins) const
    {
        std::vector<Bytes> out;
        for (const Bytes &c : commands) {
            if (c.size() < 4 || c[1] != ins)
                continue;
            out.push_back(c.size() > 5 ? Bytes(c.begin() + 5, c.begin() + 5 + c[4]) : Bytes{});
        }
        return out;
    }
    std::vector<Bytes> commands;

private:
    ScSimCard &m_inner;
};

// A PIN object; `type` holds its typeAttributes members besides the defaults.
inline Bytes pinRecord(const std::string &label, const std::string &authId, nlohmann::json type,
                       const std::string &protectedBy = "")
{
    nlohmann::json common = {{"label", label}};
    if (!protectedBy.empty())
        common["authId"] = protectedBy;
    nlohmann::json attributes = {{"pinFlags", {"initialized"}}, {"pinType", 0}, {"minLength", 4},
                                 {"storedLength", 8}};
    for (auto &item : type.items())
        attributes[item.key()] = item.value();
    return pyEncode("AuthenticationObject", {{"commonObjectAttributes", common},
                                             {"classAttributes", {{"authId", authId}}},
                                             {"typeAttributes", attributes}});
}

inline Bytes tokenInfo(nlohmann::json extra = nlohmann::json::object())
{
    nlohmann::json values = {{"version", 0}, {"serialNumber", "0102030405"}, {"label", "Karta"}, {"tokenflags", nlohmann::json::array()}};
    for (auto &item : extra.items())
        values[item.key()] = item.value();
    return pyEncode("TokenInfo", values);
}

struct IsoApp {
    // `aodf` in 4401; the ODF names it (and what `moreOdf` adds).
    explicit IsoApp(const Bytes &aodf, const Bytes &tokenInfoFile = tokenInfo(), const Bytes &moreOdf = {})
    {
        model.addTransparentFile(0x5015, {});
        model.addTransparentFile(0x5031, cat({odfRecord("authObjects", "3f0050154401"), moreOdf}));
        model.addTransparentFile(0x5032, tokenInfoFile);
        model.addTransparentFile(0x4401, aodf);
        const std::vector<unsigned short> path{0x3F00, 0x5015};
        dir.setPkcs15(path.data(), 2, "Aplikacja");
    }
    // Loads the application; the PIN object `index` of the AODF.
    ASNobject *pin(int index)
    {
        if ((app.GetState() & SC_PKCS15_APP_LOADED) == 0) {
            EXPECT_EQ(app.Refresh(true), SC_OK);
        }
        SCPkcs15PathObjectInfo *aodf = app.DirectoryFiles(0xA8).GetHead();
        EXPECT_NE(aodf, nullptr);
        if (aodf == nullptr)
            return nullptr;
        ListPosition none = nullptr;
        aodf->FindObject(&none, nullptr, nullptr, false);
        TypedPointerList<ASNobject> *records = aodf->GetRecordList();
        return records->GetAt(records->FindIndex(index));
    }

    orvalis::test::IsoCard model{SCSIM_PROTOCOL_T1};
    RecordingCard recorder{model};
    cardtest::Connection connection{recorder};
    ASNPkcs15DIRRecord dir;
    SCPkcs15App app{connection.card, &dir};
};

}  // namespace pkcs15test
