/*
 * Checks how LogFieldList stores named log fields and writes them as one flat byte block. The
 * first test compares serialized bytes at fixed offsets, with a helper that sizes its buffer from
 * flatSize(). The second covers refused arguments and shows that append() copies the values.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "src/config/logfieldlist.h"

namespace {

std::vector<std::uint8_t> flat(const LogFieldList &list) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(list.flatSize()));
    EXPECT_EQ(list.serialize(out.data(), static_cast<std::uint32_t>(out.size())), 0);
    return out;
}

}  // namespace

TEST(LogFieldList, FlatForm) {
    LogFieldList empty;
    EXPECT_EQ(flat(empty), (std::vector<std::uint8_t>{0, 0, 0, 0}));

    LogFieldList list;
    const std::uint8_t opis[] = {0x61, 0x62, 0x00};
    ASSERT_EQ(list.addField("Opis", opis, 3), 0);
    EXPECT_EQ(list.flatSize(), 4u + 136u);
    const std::string name128(128, 'n');
    const std::uint8_t blob[] = {1, 2, 3, 4, 5};
    ASSERT_EQ(list.addData(name128.c_str(), blob, 5), 0);
    ASSERT_EQ(list.addField("Pusty", nullptr, 0), 0);

    const auto bytes = flat(list);
    // The count takes 4 bytes; an entry takes 1 for its kind, 128 for the name and 4 for the
    // length, then its value: 133 + 3 = 136, 133 + 5 = 138, and 133 with no value.
    ASSERT_EQ(bytes.size(), 4u + 136u + 138u + 133u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<std::uint8_t>{3, 0, 0, 0}));
    // First entry: kind 0, "Opis" zero-padded to 128, length 3, the bytes.
    EXPECT_EQ(bytes[4], 0);
    EXPECT_EQ(std::memcmp(&bytes[5], "Opis\0\0\0", 7), 0);
    EXPECT_EQ(bytes[5 + 127], 0);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 133, bytes.begin() + 140),
              (std::vector<std::uint8_t>{3, 0, 0, 0, 0x61, 0x62, 0x00}));
    // Second: kind 1, a 128-character name without a terminator.
    const std::size_t second = 4 + 136;
    EXPECT_EQ(bytes[second], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&bytes[second + 1]), 128), name128);
    EXPECT_EQ(bytes[second + 129], 5);
    EXPECT_EQ(bytes[second + 133 + 4], 5);
    // Third: no value.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - 4, bytes.end()), (std::vector<std::uint8_t>{0, 0, 0, 0}));

    // A buffer one byte short gives 2, a null buffer gives 1 even with 1000 bytes claimed.
    std::vector<std::uint8_t> small(bytes.size() - 1);
    EXPECT_EQ(list.serialize(small.data(), static_cast<std::uint32_t>(small.size())), 2);
    EXPECT_EQ(list.serialize(nullptr, 1000), 1);
}

TEST(LogFieldList, RefusedFieldsAndCopies) {
    LogFieldList list;
    const std::string name129(129, 'x');
    const char value[] = "v";
    EXPECT_EQ(list.addField(name129.c_str(), value, 1), 1);
    EXPECT_EQ(list.addField(nullptr, value, 1), 1);
    // Pointer and length must agree: a value with length 0 and a null with length 4 are both
    // refused, while null with 0 is accepted in FlatForm.
    EXPECT_EQ(list.addField("A", value, 0), 1);
    EXPECT_EQ(list.addData("A", nullptr, 4), 1);
    EXPECT_TRUE(list.fields().empty());

    ASSERT_EQ(list.addField("Funkcja", "orvInitEx", 9), 0);
    LogFieldList all;
    ASSERT_EQ(all.addField("Typ", "\0\0\0\0", 4), 0);
    EXPECT_EQ(all.append(list), 1);
    // Appending a list to itself doubles it from 2 to 4 fields, so "Funkcja" sits at 1 and 3.
    // Success is 1 here, but 0 for addField().
    EXPECT_EQ(all.append(all), 1);
    ASSERT_EQ(all.fields().size(), 4u);
    EXPECT_STREQ(all.fields()[1].name, "Funkcja");
    EXPECT_STREQ(all.fields()[3].name, "Funkcja");
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(all.fields()[3].value.get()), 9), "orvInitEx");
    EXPECT_NE(all.fields()[1].value.get(), list.fields()[0].value.get());
}
