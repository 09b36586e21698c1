// Card file operations of the path objects on card models: the SELECTs
// along a path, missing files remembered, one re-login after 6982,
// windowed reads, create-on-write, erase, delete and free file ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "libpkcs15/scpkcs15pathobjectinfo.h"
#include "libsmartcard/tests/card_test_reader.h"
#include "libsmartcard/tests/classic_card_support.h"
#include "libutils/src/memfile.h"
#include "pkcs15_app_fake.h"

namespace {

using cardtest::AttachedCard;
using cardtest::Connection;
using cardtest::FunctionCard;
using orvalis::test::Bytes;
using pkcs15test::FakeApp;
using pkcs15test::FakeDirFile;

const Bytes kOk{0x90, 0x00};

Bytes sw(std::uint16_t value)
{
    // Status words go out high byte first, so 0x6A82 becomes 6A 82.
    return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// An FCI of a transparent file of `size` bytes.
Bytes fci(std::uint16_t size)
{
    // The template 6F has 7 content bytes: tag 80 with the two-byte size, high byte first, and tag
    // 82 with descriptor 01 for a transparent file. A size of 300 is sent as 01 2C.
    return {0x6F, 0x07, 0x80, 0x02, static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size),
            0x82, 0x01, 0x01};
}

Bytes withSw(Bytes data, std::uint16_t status = 0x9000)
{
    const Bytes tail = sw(status);
    data.insert(data.end(), tail.begin(), tail.end());
    return data;
}

std::vector<std::uint8_t> insOf(const std::vector<Bytes> &commands)
{
    std::vector<std::uint8_t> ins;
    // The instruction is the second byte of a command; a command too short to have one is listed
    // as 0, so the result keeps one entry per command.
    for (const Bytes &command : commands)
        ins.push_back(command.size() > 1 ? command[1] : 0);
    return ins;
}

// One transparent file below any path: SELECT answers its FCI when asked,
// READ BINARY its bytes at the offset.
struct OneFileCard {
    // The answer function captures this, so an object must stay where it was constructed: a copy
    // or a move would leave the model calling into the old one.
    explicit OneFileCard(Bytes content)
        : content(std::move(content)), model(SCSIM_PROTOCOL_T1, [this](const Bytes &c) { return answer(c); })
    {
    }
    Bytes answer(const Bytes &c)
    {
        // P2 00 asks for the FCI, which carries the file size; with any other value, such as 0C,
        // the card confirms the selection with the bare status 9000.
        if (c[1] == 0xA4)
            return c[3] == 0x00 ? withSw(fci(static_cast<std::uint16_t>(content.size()))) : kOk;
        if (c[1] == 0xB0) {
            // P1 and P2 form the offset, so 01 2C reads from byte 300. An offset at or behind the
            // end answers 6B00.
            const std::size_t offset = (std::size_t{c[2]} << 8) | c[3];
            if (offset >= content.size())
                return sw(0x6B00);
            // A missing length byte or a length of 0 stands for 256 bytes. The next step cuts the
            // request to what is left: 10 bytes wanted at offset 15 of a 20-byte file return 5.
            const std::size_t wanted = c.size() > 4 && c[4] != 0 ? c[4] : 256;
            const std::size_t n = std::min(wanted, content.size() - offset);
            return withSw(Bytes(content.begin() + static_cast<long>(offset),
                                content.begin() + static_cast<long>(offset + n)));
        }
        return sw(0x6D00);
    }
    Bytes content;
    FunctionCard model;
};

// A card driver that reads transparent files only from their start.
class WholeFileCard : public SCCard {
public:
    ScStatus ReadBinary(std::uint32_t offset, std::uint8_t *buffer, std::uint32_t length) override
    {
        // Refusing every offset but 0 forces the path object to read from the start and cut out
        // its window itself.
        return offset != 0 ? SC_E_UNSUPPORTED_FEATURE : SCCard::ReadBinary(offset, buffer, length);
    }
};

SCPath pathOf(std::vector<std::uint16_t> ids)
{
    return SCPath(ids.data(), static_cast<std::uint16_t>(ids.size()));
}

Bytes bytesOf(MemFile &file)
{
    // The size is tested first so that no pointer is requested from an empty file.
    const std::int32_t n = file.GetSize();
    return n > 0 ? Bytes(file.GetPointer(0), file.GetPointer(0) + n) : Bytes{};
}

TEST(PathObjectSelect, DescendsFromTheCurrentPathWithOneSelectPerLevel)
{
    FunctionCard model(SCSIM_PROTOCOL_T1, [](const Bytes &) { return kOk; });
    Connection connection(model);
    ASSERT_NE(connection.card, nullptr);
    SCPkcs15PathObjectInfo object(connection.card);
    const std::uint16_t target[] = {0x3F00, 0x5015, 0xDF01, 0xDF02, 0x4401};
    SCPath current = pathOf({0x3F00, 0x5015});
    // Setting up the connection may already have sent commands; dropping them lets the counts
    // below start at zero.
    model.commands.clear();

    // The current path covers the first two of five ids, which leaves DF01, DF02 and 4401 and so
    // three commands. Each one selects by file id (P1 00) and asks for no response data (P2 0C).
    // Afterwards the current path has been moved on to the target.
    ASSERT_EQ(object.SelectPath(target, 5, &current, nullptr), SC_OK);
    ASSERT_EQ(model.commands.size(), 3u);
    EXPECT_EQ(model.commands[0], Bytes({0x00, 0xA4, 0x00, 0x0C, 0x02, 0xDF, 0x01}));
    EXPECT_EQ(model.commands[2], Bytes({0x00, 0xA4, 0x00, 0x0C, 0x02, 0x44, 0x01}));
    EXPECT_TRUE(current.IsEqual(target, 5));

    // The current path now equals the target, so the call succeeds without sending anything and
    // the count stays at 3.
    ASSERT_EQ(object.SelectPath(target, 5, &current, nullptr), SC_OK);
    EXPECT_EQ(model.commands.size(), 3u);

    // Not below the current path, or no current path: one select of the whole path.
    SCPath elsewhere = pathOf({0x3F00, 0x6000});
    ASSERT_EQ(object.SelectPath(target, 5, &elsewhere, nullptr), SC_OK);
    ASSERT_EQ(object.SelectPath(target, 5, nullptr, nullptr), SC_OK);
    ASSERT_EQ(model.commands.size(), 5u);
    // P1 08 selects by path from the master file, so the leading 3F00 is left out and the other
    // four ids make up the 8 data bytes.
    EXPECT_EQ(model.commands[3], Bytes({0x00, 0xA4, 0x08, 0x0C, 0x08, 0x50, 0x15, 0xDF, 0x01, 0xDF, 0x02, 0x44,
                                        0x01}));
    EXPECT_TRUE(elsewhere.IsEqual(target, 5));
}

TEST(PathObjectRead, MissingFileIsRememberedUntilAForcedRead)
{
    FunctionCard model(SCSIM_PROTOCOL_T1, [](const Bytes &) { return sw(0x6A82); });
    Connection connection(model);
    SCPkcs15PathObjectInfo object(connection.card);
    object.SetPath(pathOf({0x4401}), 0, 0);
    ASSERT_TRUE(object.SetAppPath(pathOf({0x3F00, 0x5015})));
    model.commands.clear();

    MemFile out;
    // The application path 3F00 5015 and the object path 4401 are joined into one select. The 6A82
    // answer ends the read there and is remembered in the object's state.
    EXPECT_EQ(object.ReadFile(out, false), SC_E_FILE_NOT_FOUND);
    ASSERT_EQ(model.commands.size(), 1u);
    EXPECT_EQ(model.commands[0], Bytes({0x00, 0xA4, 0x08, 0x00, 0x04, 0x50, 0x15, 0x44, 0x01, 0x00}));
    EXPECT_EQ(object.GetState() & SC_PKCS15_STATE_STATUS_KNOWN, SC_PKCS15_STATE_STATUS_KNOWN);

    // These four calls answer from the remembered status, so the command count stays at 1. Each
    // reports the missing file in its own way: an error status, a size of 0 or false.
    EXPECT_EQ(object.ReadFile(out, false), SC_E_FILE_NOT_FOUND);
    EXPECT_EQ(object.Load(false), SC_E_FILE_NOT_FOUND);
    EXPECT_EQ(object.GetDataSize(), 0);
    EXPECT_FALSE(object.CanRead(0));
    EXPECT_EQ(model.commands.size(), 1u);

    // The forced read ignores the remembered status and asks the card again, which adds the second
    // command.
    EXPECT_EQ(object.ReadFile(out, true), SC_E_FILE_NOT_FOUND);
    EXPECT_EQ(model.commands.size(), 2u);
}

// A card answering 6982 to the first `denials` READ BINARY commands.
struct DenyingCard {
    explicit DenyingCard(int denials)
        : model(SCSIM_PROTOCOL_T1, [this, denials](const Bytes &c) {
              if (c[1] == 0xA4)
                  return c[3] == 0x00 ? withSw(fci(3)) : kOk;
              // The counter goes up before the comparison. With one denial the first read (1 <= 1)
              // answers 6982 and the second (2 <= 1 is false) returns the three bytes announced by
              // the FCI.
              if (c[1] == 0xB0)
                  return ++reads <= denials ? sw(0x6982) : withSw({0x0A, 0x0B, 0x0C});
              return sw(0x6D00);
          })
    {
    }
    int reads = 0;
    FunctionCard model;
};

// A PIN cache the application does not have yet: re-verification is refused.
class NoPinCacheApp : public FakeApp {
public:
    // Reporting the PIN as verified lets the path object go on to the re-login, which then ends in
    // the base class implementation called below.
    bool IsPinVerified(const ASNobject *) override { return true; }
    ScStatus ReverifyPin(const ASNobject *auth, SCPath *current) override
    {
        return SCPkcs15AppInterface::ReverifyPin(auth, current);
    }
};

TEST(PathObjectRead, AccessDeniedIsRetriedOnceAfterReverifyingThePin)
{
    struct Case {
        const char *name;
        int denials;
        bool verified;
        ScStatus reverify;
        ScStatus result;
        int reverifies;
        std::vector<std::uint8_t> ins;
    };
    // A successful result is the byte count, here 3. Only a denial with a verified PIN leads to a
    // re-login, and only a successful re-login leads to a second SELECT and READ BINARY. With 5
    // denials the second read fails too and no third one follows, which shows that the retry
    // happens once.
    const Case cases[] = {
        {"retried", 1, true, SC_OK, 3, 1, {0xA4, 0xB0, 0xA4, 0xB0}},
        {"denied twice", 5, true, SC_OK, SC_E_ACCESS_DENIED, 1, {0xA4, 0xB0, 0xA4, 0xB0}},
        {"no verified PIN", 1, false, SC_OK, SC_E_ACCESS_DENIED, 0, {0xA4, 0xB0}},
        {"re-login fails", 1, true, SC_E_PKCS15_NOT_LOGGED_IN, SC_E_PKCS15_NOT_LOGGED_IN, 1, {0xA4, 0xB0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DenyingCard card(c.denials);
        Connection connection(card.model);
        FakeApp app(connection.card);
        app.pinVerified = c.verified;
        app.reverifyResult = c.reverify;
        SCPkcs15PathObjectInfo object(connection.card);
        object.SetPath(pathOf({0x3F00, 0x5015, 0x4401}), 0, 0);
        object.SetPkcs15App(&app);
        card.model.commands.clear();

        MemFile out;
        EXPECT_EQ(object.ReadFile(out, false), c.result);
        EXPECT_EQ(app.reverifies, c.reverifies);
        EXPECT_EQ(insOf(card.model.commands), c.ins);
        // The last status holds SC_OK after a success, not the byte count that ReadFile returned;
        // errors are kept unchanged.
        EXPECT_EQ(object.GetLastStatus(), c.result >= 0 ? SC_OK : c.result);
        if (c.result >= 0) {
            EXPECT_EQ(bytesOf(out), Bytes({0x0A, 0x0B, 0x0C}));
            // After the re-login only the file is selected again, below its parent.
            EXPECT_EQ(card.model.commands[2], Bytes({0x00, 0xA4, 0x02, 0x00, 0x02, 0x44, 0x01, 0x00}));
        }
    }

    // Without the application's PIN cache the re-login answers as with no verified PIN.
    DenyingCard card(1);
    Connection connection(card.model);
    NoPinCacheApp app;
    SCPkcs15PathObjectInfo object(connection.card);
    object.SetPath(pathOf({0x3F00, 0x4401}), 0, 0);
    object.SetPkcs15App(&app);
    MemFile out;
    // The read is denied once and the object tries to re-login. The refusal of the base class
    // becomes the result of ReadFile in place of the access error.
    EXPECT_EQ(object.ReadFile(out, false), SC_E_PKCS15_NOT_LOGGED_IN);
}

TEST(PathObjectRead, WindowsWithAndWithoutOffsetReads)
{
    struct Case {
        bool offsetReads;
        std::size_t fileSize;
        std::uint16_t index;
        std::uint16_t length;
        std::size_t from;
        std::size_t to;
    };
    // The expected window is [from, to). A length of 0 means up to the end, so index 2 in a
    // 20-byte file gives 18 bytes. A window reaching past the end is cut, so index 2 and length 10
    // in an 8-byte file give 6. An index behind the end (12 of 8) gives 0 bytes and no error. Most
    // windows run with both kinds of driver and must give the same result.
    const Case cases[] = {
        {true, 20, 2, 10, 2, 12},  {false, 20, 2, 10, 2, 12}, {true, 8, 2, 10, 2, 8},  {false, 8, 2, 10, 2, 8},
        {true, 20, 0, 5, 0, 5},    {false, 20, 0, 5, 0, 5},   {true, 20, 2, 0, 2, 20}, {false, 20, 2, 0, 2, 20},
        {false, 20, 0, 0, 0, 20},  {false, 8, 12, 4, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "offset reads " << c.offsetReads << ", file " << c.fileSize
                                        << ", index " << c.index << ", length " << c.length);
        Bytes content(c.fileSize);
        // Each byte tells its position, 0x42 being byte 2, so a window taken from the wrong offset
        // cannot match by chance.
        for (std::size_t i = 0; i < content.size(); ++i)
            content[i] = static_cast<std::uint8_t>(0x40 + i);
        OneFileCard card(content);
        const Bytes expected(content.begin() + static_cast<long>(c.from), content.begin() + static_cast<long>(c.to));
        MemFile out;
        if (c.offsetReads) {
            Connection connection(card.model);
            SCPkcs15PathObjectInfo object(connection.card);
            object.SetPath(pathOf({0x3F00, 0x4401}), c.index, c.length);
            EXPECT_EQ(object.ReadFile(out, false), static_cast<ScStatus>(expected.size()));
        } else {
            // The same card model is used here through the driver that refuses offsets, so the
            // skipping has to happen in the path object.
            AttachedCard<WholeFileCard> attached(card.model);
            ASSERT_TRUE(attached.attached);
            SCPkcs15PathObjectInfo object(&attached.card);
            object.SetPath(pathOf({0x3F00, 0x4401}), c.index, c.length);
            EXPECT_EQ(object.ReadFile(out, false), static_cast<ScStatus>(expected.size()));
        }
        EXPECT_EQ(bytesOf(out), expected);
    }
}

TEST(PathObjectRead, DirectoriesAndRecordFilesAreNoTransparentFiles)
{
    for (const auto &[descriptor, result] : {std::pair<std::uint8_t, ScStatus>{0x38, SC_E_NOT_FILE},
                                             std::pair<std::uint8_t, ScStatus>{0x02, SC_E_INVALID_FILE_TYPE}}) {
        // A plain copy is needed because a lambda cannot portably capture a structured binding
        // before C++20.
        const std::uint8_t d = descriptor;
        FunctionCard model(SCSIM_PROTOCOL_T1, [d](const Bytes &) {
            return withSw({0x6F, 0x07, 0x80, 0x02, 0x00, 0x10, 0x82, 0x01, d});
        });
        Connection connection(model);
        SCPkcs15PathObjectInfo object(connection.card);
        object.SetPath(pathOf({0x3F00, 0x4401}), 0, 0);
        MemFile out;
        EXPECT_EQ(object.ReadFile(out, false), result);
        // The last command is still the SELECT: the file type is judged from the FCI, and no READ
        // BINARY is sent.
        EXPECT_EQ(model.commands.back()[1], 0xA4);
    }
}

TEST(PathObjectWrite, CreatesResizesAndDeletesOnAClassicCard)
{
    classictest::AuthenticatedCard card;
    SCPkcs15PathObjectInfo object(&card.card);
    object.SetPath(pathOf({0x4401}), 0, 0);
    ASSERT_TRUE(object.SetAppPath(pathOf({0x3F00})));
    // 300 bytes are more than the 255 that one short command can carry, so the write and the later
    // read cover more than a single short transfer.
    Bytes content(300);
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<std::uint8_t>(i * 3);

    // The file does not exist and no creation template has been set, so there is nothing to create
    // it from.
    EXPECT_EQ(object.WriteFile(content.data(), 300, nullptr), SC_E_BAD_USAGE);
    SCCardProfile secAttrs;
    ASSERT_NE(object.SetCreationTemplate(0, 0x0011, &secAttrs), nullptr);
    // 70000 is above 65535, the largest 16-bit size. The write is refused before anything is
    // created, as the check for the file below shows.
    Bytes huge(70000, 0x55);
    EXPECT_EQ(object.WriteFile(huge.data(), static_cast<std::uint32_t>(huge.size()), nullptr),
              SC_E_TOO_MUCH_DATA);
    EXPECT_FALSE(card.model().hasFile(0x4401));

    SCPath current;
    ASSERT_EQ(object.WriteFile(content.data(), 300, &current), SC_OK);
    EXPECT_TRUE(card.model().hasFile(0x4401));
    // After a write that creates the file the caller's path comes back empty, so it does not claim
    // a selection that the next call would build on.
    EXPECT_TRUE(current.IsEqual(nullptr, 0));
    // Both bits are masked together, so one comparison checks that LOADED is set and MODIFIED is
    // clear.
    EXPECT_EQ(object.GetState() & (SC_PKCS15_STATE_LOADED | SC_PKCS15_STATE_MODIFIED), SC_PKCS15_STATE_LOADED);

    SCPkcs15PathObjectInfo reader(&card.card);
    reader.SetPath(pathOf({0x3F00, 0x4401}), 0, 0);
    MemFile out;
    ASSERT_EQ(reader.ReadFile(out, false), 300);
    EXPECT_EQ(bytesOf(out), content);

    const Bytes shorter(content.begin(), content.begin() + 100);
    ASSERT_EQ(object.WriteFile(shorter.data(), 100, nullptr), SC_OK);
    // The forced read goes back to the card. A result of 100 shows that the file itself shrank
    // from 300 bytes; overwriting only its start would still return 300.
    ASSERT_EQ(reader.ReadFile(out, true), 100);
    EXPECT_EQ(bytesOf(out), shorter);

    ASSERT_EQ(reader.DeleteFile(), SC_OK);
    EXPECT_FALSE(card.model().hasFile(0x4401));
    card.model().clearReceived();
    // DeleteFile leaves the file marked as missing in this object, so even an unforced read fails
    // without a command. The log is cleared just before to make that visible.
    EXPECT_EQ(reader.ReadFile(out, false), SC_E_FILE_NOT_FOUND);
    EXPECT_TRUE(card.model().received().empty());
}

TEST(PathObjectWrite, EmptyWriteErasesAFileTheCardCannotResize)
{
    FunctionCard model(SCSIM_PROTOCOL_T1, [](const Bytes &c) { return c[1] == 0xA4 && c[3] == 0x00 ? withSw(fci(5)) : kOk; });
    Connection connection(model);
    SCPkcs15PathObjectInfo object(connection.card);
    object.SetPath(pathOf({0x3F00, 0x5015, 0x4401}), 0, 0);
    SCPath current = pathOf({0x3F00, 0x5015});
    model.commands.clear();

    ASSERT_EQ(object.WriteFile(nullptr, 0, &current), SC_OK);
    // The parent is the current path: only the file is selected, then erased.
    ASSERT_EQ(model.commands.size(), 2u);
    EXPECT_EQ(model.commands[0], Bytes({0x00, 0xA4, 0x02, 0x00, 0x02, 0x44, 0x01, 0x00}));
    // Instruction 0E erases the binary contents from offset 0. Only the four header bytes are
    // compared.
    EXPECT_EQ(Bytes(model.commands[1].begin(), model.commands[1].begin() + 4), Bytes({0x00, 0x0E, 0x00, 0x00}));

    // Same size: written in place without a resize.
    const Bytes data{1, 2, 3, 4, 5};
    model.commands.clear();
    // The FCI reports 5 bytes and 5 are written, so one SELECT and one UPDATE BINARY (D6) are
    // enough.
    ASSERT_EQ(object.WriteFile(data.data(), 5, &current), SC_OK);
    ASSERT_EQ(insOf(model.commands), std::vector<std::uint8_t>({0xA4, 0xD6}));
}

TEST(PathObjectDelete, AccessDeniedAfterReloginOrOneWhenReloginFails)
{
    for (const ScStatus reverify : {SC_OK, SC_E_PKCS15_NOT_LOGGED_IN}) {
        // Only the delete command E4 is denied; the selects before it succeed, so the re-login is
        // triggered by the deletion itself.
        FunctionCard model(SCSIM_PROTOCOL_T1, [](const Bytes &c) { return c[1] == 0xE4 ? sw(0x6982) : kOk; });
        Connection connection(model);
        FakeApp app(connection.card);
        app.reverifyResult = reverify;
        SCPkcs15PathObjectInfo object(connection.card);
        object.SetPath(pathOf({0x3F00, 0x5015, 0x4401}), 0, 0);
        object.SetPkcs15App(&app);
        model.commands.clear();

        const auto deletes = [&model] {
            return std::count_if(model.commands.begin(), model.commands.end(),
                                 [](const Bytes &c) { return c[1] == 0xE4; });
        };
        if (reverify == SC_OK) {
            // The deletion is tried once before and once after the re-login, and the second denial
            // is returned as an error.
            EXPECT_EQ(object.DeleteFile(), SC_E_ACCESS_DENIED);
            EXPECT_EQ(deletes(), 2);
        } else {
            // When the re-login fails the deletion is not repeated, and the result is the positive
            // value 1 instead of a negative status. A caller that tests only for negative values
            // would miss that the file was not deleted.
            EXPECT_EQ(object.DeleteFile(), 1);
            EXPECT_EQ(deletes(), 1);
        }
        EXPECT_EQ(app.reverifies, 1);
    }
}

// A driver whose free-id search answers through a function.
class FreeIdCard : public SCCard {
public:
    ScStatus FindFreeFileId(const std::uint16_t *, int, std::uint16_t start) override
    {
        asked.push_back(start);
        return answer(start);
    }
    // By default the driver echoes the start id, meaning that this id is free. Tests replace the
    // function to steer the search, and the list of start ids shows how often the driver was
    // asked.
    std::function<ScStatus(std::uint16_t)> answer = [](std::uint16_t start) { return start; };
    std::vector<std::uint16_t> asked;
};

TEST(PathObjectAllocate, SkipsIdsTheApplicationUsesAndAsksTheCard)
{
    FunctionCard model(SCSIM_PROTOCOL_T1, [](const Bytes &) { return kOk; });
    AttachedCard<FreeIdCard> attached(model);
    ASSERT_TRUE(attached.attached);
    FreeIdCard &card = attached.card;
    const std::uint16_t dir[] = {0x3F00, 0x5015};

    // Three ids in the directory are now in use by the application: 4401 by the directory file
    // itself, 4405 by the record in it and FFFE by the token info object.
    FakeDirFile prkdf({0x3F00, 0x5015, 0x4401});
    prkdf.add(0x01010100, {0x3F00, 0x5015, 0x4405});
    SCPkcs15PathObjectInfo tokenInfo(nullptr);
    tokenInfo.SetPath(pathOf({0x3F00, 0x5015, 0xFFFE}), 0, 0);
    FakeApp app(&card);
    app.lists[SC_PKCS15_LIST_PRIVATE_KEYS] = {&prkdf};
    app.tokenInfo = &tokenInfo;

    SCPkcs15PathObjectInfo object(&card);
    EXPECT_EQ(object.AllocateFileId(0x4401, dir, 2), SC_E_BAD_USAGE);
    object.SetPkcs15App(&app);
    const std::uint16_t relative[] = {0x5015};
    // The directory must be given as an absolute path that begins with 3F00.
    EXPECT_EQ(object.AllocateFileId(0x4401, relative, 1), SC_E_BAD_PARAMS);

    // 4401 belongs to the application's own directory file, so it is skipped before the driver is
    // asked. The first question is therefore for 4402, which the driver accepts.
    ASSERT_EQ(object.AllocateFileId(0x4401, dir, 2), SC_OK);
    EXPECT_TRUE(object.GetPath().IsEqual(std::vector<std::uint16_t>{0x3F00, 0x5015, 0x4402}.data(), 3));
    EXPECT_EQ(card.asked, std::vector<std::uint16_t>({0x4402}));

    // The card offers an id the application uses: the next one is asked for.
    card.asked.clear();
    card.answer = [](std::uint16_t start) { return start == 0x4402 ? 0x4405 : start; };
    // Asked from 4402, the driver offers 4405. The record of the application uses that id, so the
    // search goes on from 4406, which is free on both sides.
    ASSERT_EQ(object.AllocateFileId(0x4402, dir, 2), SC_OK);
    EXPECT_TRUE(object.GetPath().IsEqual(std::vector<std::uint16_t>{0x3F00, 0x5015, 0x4406}.data(), 3));
    EXPECT_EQ(card.asked, std::vector<std::uint16_t>({0x4402, 0x4406}));

    // Nothing free up to FFFE: no space, the path stays.
    card.answer = [](std::uint16_t) { return 0xFFFE; };
    // The driver's only offer, FFFE, is the id of the token info object, and the search does not
    // go beyond it.
    EXPECT_EQ(object.AllocateFileId(0x4402, dir, 2), SC_E_NO_SPACE_ON_CARD);
    EXPECT_TRUE(object.GetPath().IsEqual(std::vector<std::uint16_t>{0x3F00, 0x5015, 0x4406}.data(), 3));

    card.answer = [](std::uint16_t) { return SC_E_FILE_NOT_FOUND; };
    // An error from the driver ends the search and is returned unchanged.
    EXPECT_EQ(object.AllocateFileId(0x4402, dir, 2), SC_E_FILE_NOT_FOUND);
}

}  // namespace
