#pragma once

// A PKCS#15 application in DF 3F00 5015 of an authenticated ClassIC card
// model: EF(ODF) 5031 naming the directory files that a test puts on
// the card, the application loaded from it.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15directorylists.h"
#include "libsmartcard/tests/classic_card_support.h"
#include "libutils/src/memfile.h"
#include "pkcs15test.h"

namespace pkcs15test {

inline Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

inline Bytes odfRecord(const std::string &choice, const std::string &path)
{
    return pyEncode("ODFRecord", nlohmann::json{{choice, {{"path", path}}}});
}

// The user PIN (reference 2, authId 01) of the AODF.
inline Bytes userPinObject()
{
    return pyEncode("AuthenticationObject",
                    {{"commonObjectAttributes", {{"label", "PIN"}}},
                     {"classAttributes", {{"authId", "01"}}},
                     {"typeAttributes",
                      {{"pinFlags", {"local", "initialized"}}, {"pinType", 0}, {"minLength", 4},
                       {"storedLength", 8}, {"pinReference", 2}}}});
}

struct ListCard {
    ListCard()
    {
        static const SCCardProfile secAttrs;
        EXPECT_EQ(card.card.SelectFileById(0x3F00, nullptr), SC_OK);
        EXPECT_EQ(card.card.CreateDirectory(0, 0x5015, nullptr, 0, 0, static_cast<int>(0x80000020), nullptr,
                                            nullptr),
                  SC_OK);
        EXPECT_TRUE(writer.SetAppPath(appPath, 2));
        EXPECT_NE(writer.SetCreationTemplate(0, 0x0011, &secAttrs), nullptr);
    }

    // A transparent file of the application DF.
    void put(std::uint16_t fid, const Bytes &content)
    {
        writer.SetPath(SCPath(&fid, 1), 0, 0);
        ASSERT_EQ(writer.WriteFile(content.data(), static_cast<std::uint32_t>(content.size()), nullptr), SC_OK);
    }
    // The file's bytes as the card holds them; empty when it is missing.
    Bytes get(std::uint16_t fid)
    {
        SCPkcs15PathObjectInfo reader(&card.card);
        const std::uint16_t path[] = {0x3F00, 0x5015, fid};
        reader.SetPath(SCPath(path, 3), 0, 0);
        MemFile out;
        const ScStatus n = reader.ReadFile(out, true);
        return n > 0 ? Bytes(out.GetPointer(0), out.GetPointer(0) + n) : Bytes{};
    }
    bool has(std::uint16_t fid) { return card.model().hasFile(fid, 0x5015); }
    // EF(ODF) and the AODF with the user PIN, then the application loaded.
    void load(const Bytes &odf)
    {
        put(0x5031, cat({odf, odfRecord("authObjects", "3f0050154401")}));
        put(0x4401, userPinObject());
        ASSERT_TRUE(dir.setPkcs15(appPath, 2, "Aplikacja"));
        app = std::make_unique<SCPkcs15App>(&card.card, &dir);
        app->Odf().SetAppPath(appPath, 2);
        const std::uint16_t odfId = 0x5031;
        app->Odf().SetPath(SCPath(&odfId, 1), 0, 0);
        ASSERT_EQ(app->BuildDirectoryLists(), SC_OK);
    }
    // The `index`-th directory file of an ODF choice, loaded.
    template <class List>
    List &list(std::uint8_t tag, int index = 0)
    {
        TypedPointerList<SCPkcs15PathObjectInfo> &files = app->DirectoryFiles(tag);
        auto *found = dynamic_cast<List *>(files.GetAt(files.FindIndex(index)));
        EXPECT_NE(found, nullptr);
        ListPosition none = nullptr;
        found->FindObject(&none, nullptr, nullptr, false);
        return *found;
    }
    template <class List>
    ASNobject *record(List &list, int index)
    {
        TypedPointerList<ASNobject> *records = list.GetRecordList();
        return index < records->GetCount() ? records->GetAt(records->FindIndex(index)) : nullptr;
    }

    static constexpr std::uint16_t appPath[] = {0x3F00, 0x5015};
    classictest::AuthenticatedCard card;
    SCPkcs15PathObjectInfo writer{&card.card};
    ASNPkcs15DIRRecord dir;
    std::unique_ptr<SCPkcs15App> app;
};

// The bytes of an attribute value (empty when none).
inline Bytes valueOf(const SCPkcs15ObjectAttribute &attribute)
{
    std::uint32_t length = 0;
    const std::uint8_t *data = attribute.GetData(length);
    return data != nullptr ? Bytes(data, data + length) : Bytes{};
}

// GetAttribute of `id`: its result, the value in `out`.
inline ScStatus readAttribute(SCPkcs15PathObjectInfo &list, ASNobject *record, std::uint32_t id, Bytes &out)
{
    SCPkcs15ObjectAttribute attribute(static_cast<std::int32_t>(id));
    const ScStatus rv = list.GetAttribute(record, &attribute);
    out = valueOf(attribute);
    return rv;
}

}  // namespace pkcs15test
