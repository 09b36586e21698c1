/*
 * Tests how initialisation templates turn into PINs and into the lines that record them. The first
 * tests cover the pure steps: resolving an alphabet, drawing characters from random bytes, and
 * reading lengths, flags and PIN values from text. The fixture tests then load INI text beside a
 * card model, run ValidateInitTemplate on it, and write token and global lines through the
 * profile. Profile and record are the shared state: the "__SET_" keys carry values to the line
 * writers, and the record collects error text. A profile reference from load() ends with the next
 * load(), so each must be used before then.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "libsmartcard/tests/cardmodel/ias_card.h"
#include "libsmartcard/tests/cardmodel/iso_card.h"
#include "libsmartcard/tests/cardmodel/setcos441_card.h"
#include "src/pkcs11/pkcs11impl/scardmgr/pin_output.h"
#include "src/pkcs11/pkcs11impl/scardmgr/profile_values.h"
#include "src/pkcs11/pkcs11impl/scardmgr/random_pin.h"
#include "src/pkcs11/pkcs11impl/scardmgr/template_check.h"
#include "src/pkcs11/pkcs11impl/scardmgr/template_values.h"
#include "template_card_fixture.h"

namespace {

using inittest::TemplateFixture;

// Three letters of two bytes each, so six bytes but three characters.
const char kPolish[] = "\xC4\x85\xC4\x99\xC5\xBC";  // ą ę ż

// A null reader means the software random source. length goes in as the buffer's capacity and
// comes back as the number of bytes written, which is why the string is built from it and not from
// a terminator.
std::string generate(const char *alphabet, CK_ULONG count, SCReaderInfo *reader = nullptr)
{
    char out[256];
    CK_ULONG length = sizeof out;
    EXPECT_EQ(GenerateRandomPin(reader, out, &length, count, alphabet), CKR_OK) << alphabet;
    return std::string(out, length);
}

TEST(RandomPin, Alphabets)
{
    // An alphabet is usable with at least two distinct characters, counted as characters when the
    // text is UTF-8. "1111" fails with four bytes, and so does one two-byte letter written twice.
    // A four-byte character makes the whole alphabet unusable even beside "ab".
    struct Case {
        const char *text;
        std::size_t size;  // bytes of the resolved alphabet
        bool usable;
    } cases[] = {
        {nullptr, 10, true},        {"", 10, true},        {"<DEFAULT>", 10, true}, {"<digits>", 10, true},
        {"<Alpha>", 52, true},      {"<alnum>", 62, true}, {"<printable>", 87, true}, {"<ASCII>", 87, true},
        {"1111", 4, false},         {"ab", 2, true},       {"a", 1, false},         {kPolish, 6, true},
        {"\xC4\x85\xC4\x85", 4, false},  // one letter twice, though its bytes differ
        {"\xC4\x85" "a", 3, true},
        {"\xF0\x9F\x98\x80" "ab", 6, false},  // a character beyond 16 bits
        {"\xC4" "ab", 3, true},  // not UTF-8: bytes
    };
    for (const Case &c : cases) {
        const char *alphabet = ResolvePinAlphabet(c.text);
        // Null, empty text and the default word resolve to the ten digits; a word in angle
        // brackets matches in mixed case; other text stays as it is. 62 is 52 letters plus 10
        // digits.
        EXPECT_EQ(std::strlen(alphabet), c.size) << (c.text ? c.text : "null");
        EXPECT_EQ(IsUsablePinAlphabet(alphabet), c.usable) << (c.text ? c.text : "null");
    }
    EXPECT_TRUE(std::strchr(ResolvePinAlphabet("<printable>"), ' '));
    // Repeats do not count: "aab" has two distinct characters, "aaaa" has one.
    EXPECT_FALSE(HasTwoDistinctChars("aaaa"));
    EXPECT_TRUE(HasTwoDistinctChars("aab"));
}

TEST(RandomPin, Arithmetic)
{
    // The smallest number of bits that can number n symbols: 10 needs 4, since 3 bits give 8
    // values, and 16 still fits in 4. Zero symbols is a special case that gives 1.
    const std::pair<std::uint32_t, std::uint32_t> bits[] = {{0, 1}, {1, 0}, {2, 1}, {3, 2}, {10, 4},
                                                            {16, 4}, {62, 6}, {64, 6}, {87, 7}};
    for (const auto &[n, expected] : bits) EXPECT_EQ(BitsPerSymbol(n), expected) << n;

    // The bytes are one big-endian number that is divided in place: the remainder is the digit,
    // the quotient stays for the next call. 65537 / 10 is 6553 remainder 7, and 6553 is 0x1999, so
    // the leading zero byte is dropped and the length falls from 3 to 2.
    std::uint8_t number[] = {0x01, 0x00, 0x01};  // 65537
    std::uint32_t length = sizeof number;
    EXPECT_EQ(TakeRandomDigit(number, length, 10), 7u);  // 6553
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(number[0], 0x19);
    EXPECT_EQ(number[1], 0x99);
    // Division by 1 leaves remainder 0 and the quotient as it was, so nothing of the number is
    // used up.
    EXPECT_EQ(TakeRandomDigit(number, length, 1), 0u);
    EXPECT_EQ(length, 2u);
    // 5 / 10 is 0 remainder 5. A zero quotient has length 0, which tells that the number is spent.
    std::uint8_t small[] = {0x05};
    length = 1;
    EXPECT_EQ(TakeRandomDigit(small, length, 10), 5u);
    EXPECT_EQ(length, 0u);
}

TEST(RandomPin, SoftwareCharacters)
{
    for (const char *alphabet : {"<alnum>", "ab", "<printable>"}) {
        const std::string resolved = ResolvePinAlphabet(alphabet);
        const std::string pin = generate(resolved.c_str(), 40);
        ASSERT_EQ(pin.size(), 40u);
        EXPECT_EQ(pin.find_first_not_of(resolved), std::string::npos) << pin;
    }
    // With 200 even draws the chance that some digit is missing is below one in ten million, so a
    // failure here points to a skewed or cut-off alphabet.
    const std::string digits = generate(nullptr, 200);
    EXPECT_EQ(std::set<char>(digits.begin(), digits.end()).size(), 10u);

    // The count is in characters: 50 letters give 100 bytes. The check goes by pairs, because
    // single bytes could all come from the alphabet and still be joined into a wrong letter.
    const std::string polish = generate(kPolish, 50);
    ASSERT_EQ(polish.size(), 100u);
    for (std::size_t i = 0; i < polish.size(); i += 2) {
        const std::string letter = polish.substr(i, 2);
        EXPECT_NE(std::string(kPolish).find(letter), std::string::npos);
    }
}

TEST(RandomPin, Errors)
{
    char out[255];
    CK_ULONG length = sizeof out;
    // 130 letters of two bytes need 260 bytes and the buffer has 255. The needed size comes back
    // in length, so the caller can try again.
    EXPECT_EQ(GenerateRandomPin(nullptr, out, &length, 130, kPolish), CKR_BUFFER_TOO_SMALL);
    EXPECT_EQ(length, 260u);
    // One case for each refusal: an alphabet of one character, a capacity of 7 that cannot hold 8
    // characters even at one byte each, and characters beyond 16 bits. The second is a bad
    // argument and not a short buffer.
    struct Case {
        const char *alphabet;
        CK_ULONG capacity;
        CK_ULONG count;
    } cases[] = {{"x", 16, 8}, {"0123", 7, 8}, {"\xF0\x9F\x98\x80\xF0\x9F\x98\x81", 64, 4}};
    for (const Case &c : cases) {
        length = c.capacity;
        EXPECT_EQ(GenerateRandomPin(nullptr, out, &length, c.count, c.alphabet), CKR_ARGUMENTS_BAD) << c.alphabet;
    }
    EXPECT_EQ(GenerateRandomPin(nullptr, out, nullptr, 4, "01"), CKR_ARGUMENTS_BAD);
}

TEST(TemplateValues, Readers)
{
    // The allowed range is 4 to 8. A minimum below it is raised to 4 and a maximum above it is
    // lowered to 8, but a minimum of 99 or a maximum of 2 gives 0, the mark for an invalid value.
    // Trailing characters, a sign, words and overflow give 0 too. "010" is read as octal and gives
    // 8.
    struct Length {
        const char *text;
        unsigned long minimum;
        unsigned long maximum;
    } lengths[] = {
        {nullptr, 4, 8}, {"", 4, 8},   {"<Default>", 4, 8}, {"6", 6, 6},  {"0x6", 6, 6}, {"010", 8, 8},
        {"2", 4, 0},     {"99", 0, 8}, {"6 ", 0, 0},        {"-6", 0, 0}, {"six", 0, 0}, {"99999999999999999999", 0, 0},
    };
    for (const Length &l : lengths) {
        EXPECT_EQ(ParseMinPinLength(l.text, 4, 8), l.minimum) << (l.text ? l.text : "null");
        EXPECT_EQ(ParseMaxPinLength(l.text, 4, 8), l.maximum) << (l.text ? l.text : "null");
    }
    // Unlike the lengths, a count may be negative, and unreadable text gives the default instead
    // of an error value: "5x" gives 3, not 5.
    EXPECT_EQ(ParseCountOption("0x10", 3), 16);
    EXPECT_EQ(ParseCountOption("-1", 3), -1);
    EXPECT_EQ(ParseCountOption("5x", 3), 3);
    EXPECT_EQ(ParseCountOption("<default>", 10), 10);
    // The default passed is the opposite of the expected answer, so a word that was not recognised
    // would fail the check.
    for (const char *word : {"1", "Y", "yes", "ON", "t", "true", "Tak"}) EXPECT_TRUE(ParseBoolWord(word, false)) << word;
    for (const char *word : {"0", "n", "No", "off", "F", "false"}) EXPECT_FALSE(ParseBoolWord(word, true)) << word;
    // "nie" is not among the known words although "tak" is, so it falls back to the default like
    // other unknown text.
    for (const char *word : {"nie", "maybe", ""}) EXPECT_TRUE(ParseBoolWord(word, true)) << word;
    // Null and the default word mean a random PIN. Text that is none of the marker words is taken
    // as the PIN itself.
    const std::pair<const char *, PinValueKind> kinds[] = {
        {nullptr, PinValueKind::Random},           {"<RANDOM>", PinValueKind::Random},
        {"<default>", PinValueKind::Random},       {"<none>", PinValueKind::None},
        {"<not inited>", PinValueKind::NotInitialised}, {"<Not Initialized>", PinValueKind::NotInitialised},
        {"<blocked>", PinValueKind::Blocked},      {"1234", PinValueKind::Given},
    };
    for (const auto &[text, kind] : kinds) EXPECT_EQ(ClassifyPinValue(text), kind) << (text ? text : "null");
    EXPECT_STREQ(DefaultIfUnset("<DEFAULT>", "PIN administratora"), "PIN administratora");
    EXPECT_STREQ(DefaultIfUnset("Mój", "x"), "Mój");
}

TEST(TemplateValues, AlphabetKeyOrder)
{
    CfgSectionList profile;
    CfgSection *global = profile.Create("", false);
    CfgSection *token = profile.Create("T", false);
    // Keys are set one at a time from the weakest to the strongest, so each check shows the newest
    // key winning over those set before.
    const TemplateScope scope = TemplateScopeOf(profile, 0);
    std::string text;
    EXPECT_EQ(TemplateAlphabetText(scope, "RandomUserPinChars", false, text), nullptr);
    SetProfileText(global, "RandomPinChars", "g");
    EXPECT_EQ(std::string(TemplateAlphabetText(scope, "RandomUserPinChars", false, text)), "g");
    SetProfileText(global, "RandomUserPinChars", "gs");
    SetProfileText(token, "RandomPinChars", "t");
    // The token's general key beats the global key for this very PIN: the section counts before
    // how specific the key is.
    EXPECT_EQ(std::string(TemplateAlphabetText(scope, "RandomUserPinChars", false, text)), "t");
    // With the flag set the token section is passed over, so the global specific key wins although
    // the token has one of its own.
    EXPECT_EQ(std::string(TemplateAlphabetText(scope, "RandomUserPinChars", true, text)), "gs");
    SetProfileText(token, "RandomUserPinChars", "ts");
    EXPECT_EQ(std::string(TemplateAlphabetText(scope, "RandomUserPinChars", false, text)), "ts");
}

class CardRandom : public TemplateFixture {};

TEST_F(CardRandom, CardSourceUnlessIas)
{
    orvalis::test::IsoCard iso(SCSIM_PROTOCOL_T1);
    insert(iso);
    const std::string pin = generate("<alnum>", 8, record);
    EXPECT_EQ(pin.size(), 8u);
    // 62 symbols need 6 bits each, so 8 characters take 48 bits, which is 6 bytes and fits one GET
    // CHALLENGE.
    EXPECT_EQ(counter->challenges, 1);  // 6 bytes carry 8 characters of 62
    // A long PIN needs more random bytes than one short request gives; here only the characters
    // are checked, not the number of commands.
    const std::string resolved = ResolvePinAlphabet("<printable>");
    EXPECT_EQ(generate(resolved.c_str(), 200, record).find_first_not_of(resolved), std::string::npos);
}

TEST_F(CardRandom, IasCardUsesSoftware)
{
    orvalis::test::IasCard ias;
    insert(ias);
    EXPECT_EQ(generate("<digits>", 12, record).size(), 12u);
    // The PIN is still made, but no GET CHALLENGE reaches the card.
    EXPECT_EQ(counter->challenges, 0);
}

class TemplateCheck : public TemplateFixture {
protected:
    // The validation's result and the reader's recorded text.
    std::pair<CK_RV, std::string> validate(const std::string &text, bool checkOutput = true)
    {
        // load() replaces the file kept by the fixture, so the profile of an earlier call is gone
        // after this line.
        CfgSectionList &profile = load(text);
        // Drops the text of the previous case, otherwise an old message could be taken for this
        // one's.
        record->SetText(nullptr, -1, false);
        const CK_RV rv = ValidateInitTemplate(record, profile, checkOutput);
        const char *recorded = record->Text(-1);
        return {rv, recorded ? recorded : ""};
    }
};

TEST_F(TemplateCheck, Messages)
{
    orvalis::test::SetCos441Card model;
    insert(model);
    SCCardInfo info{};
    // The limits are read from the card and not written down here, so the expected messages follow
    // the model.
    ASSERT_GE(card->GetCardInfo(&info), 0);
    const std::string limits = "(valid lengths are from " + std::to_string(info.minPinLength) + " to " +
                               std::to_string(info.maxPinLength) + ")";
    // Most cases name a file that can be written, so that the check gets as far as the value under
    // test.
    const std::string out = "OutputPinFile = " + path("pins.txt") + "\n";
    struct Case {
        std::string text;
        CK_RV rv;
        std::string message;
        // When false, the output file is not checked, so a template with random PINs passes
        // without naming one.
        bool checkOutput = true;
    } cases[] = {
        {out + "RandomPinChars = 1111\n[Signing]\nUserPinLabel = PIN\n", CKR_ARGUMENTS_BAD,
         "Invalid value for random chars for user PIN: 1111, on token Signing (number 1)\n"},
        {out + "[A]\nUserPinLabel = PIN\n[B]\nUserPinLabel = PIN\nRandomUserPinChars = \xF0\x9F\x98\x80\xF0\x9F\x98\x81\n", CKR_ARGUMENTS_BAD,
         "Invalid value for random chars for user PIN: \xF0\x9F\x98\x80\xF0\x9F\x98\x81, on token B (number 2)\n"},
        {out + "[A]\nUserPinLabel = PIN\nUserPinMinLen = 4x\n", CKR_ARGUMENTS_BAD,
         "Invalid value for minimum user pin length " + limits + ": 4x, on token A (number 1)\n"},
        {out + "[A]\nUserPinLabel = PIN\nUserPinMaxLen = 1\n", CKR_ARGUMENTS_BAD,
         "Invalid value for maximum user pin length " + limits + ": 1, on token A (number 1)\n"},
        {out + "[A]\nUserPinLabel = PIN\nUserPin = 12\nUserPinMinLen = 6\nUserPinMaxLen = 0x8\n", CKR_ARGUMENTS_BAD,
         "Invalid user PIN value according minimum and maximum lengths (specified lengths are from 6 to 8), on "
         "token A (number 1)\n"},
        {out + "[A]\nUserPinLabel = PIN\nRandomUserPukChars = zz\n", CKR_ARGUMENTS_BAD,
         "Invalid value for random chars for user PUK: zz, on token A (number 1)\n"},
        {out + "[A]\nUserPinLabel = PIN\nUserPuk = <none>\nRandomUserPukChars = zz\nSoPinIsLocal = tak\n", CKR_ARGUMENTS_BAD,
         "Admin (Security Officer) PIN can't be local for token, on token A (number 1)\n"},
        {out + "RandomSoPinChars = 7\n[A]\nUserPinLabel = PIN\n", CKR_ARGUMENTS_BAD,
         "Invalid value for random chars for admin (Security Officer) PIN: 7, on token A (number 1)\n"},
        {out + "SoPinMaxLen = 2\n[A]\nUserPinLabel = PIN\n", CKR_ARGUMENTS_BAD,
         "Invalid value for maximum admin PIN length " + limits + ": 2, on token A (number 1)\n"},
        {out + "[A]\nUserPinLabel = PIN\nSoPinMaxLen = 2\n", CKR_OK, ""},  // SO lengths are global
        {out + "UserPinMaxLen = 999\n[A]\nUserPinLabel = PIN\nUserPin = 123456789\n", CKR_ARGUMENTS_BAD,
         "Invalid user PIN value according minimum and maximum lengths (specified lengths are from " +
             std::to_string(info.minPinLength) + " to " + std::to_string(info.maxPinLength) +
             "), on token A (number 1)\n"},
        {out + "SoPukMinLen = -1\n[A]\nUserPinLabel = PIN\n", CKR_ARGUMENTS_BAD, ""},
        {out + "SoPuk = 1\n[A]\nUserPinLabel = PIN\n", CKR_ARGUMENTS_BAD,
         "Invalid admin (SO) PUK value according minimum and maximum lengths (specified lengths are from " +
             std::to_string(info.minPinLength) + " to " + std::to_string(info.maxPinLength) +
             "), on token A (number 1)\n"},
        {"[A]\nUserPinLabel = PIN\n", CKR_ARGUMENTS_BAD, "Global optins: Invalid option OutputPinFile value: \n"},
        {"[A]\nUserPinLabel = PIN\nUserPin = 123456\n", CKR_ARGUMENTS_BAD, "A: Invalid option OutputPinFile value: \n"},
        {"OutputPinFile = " + path("none/pins.txt") + "\n[A]\nUserPinLabel = PIN\nUserPin = 123456\n", CKR_ARGUMENTS_BAD,
         "Can't open file for writing generated pins: " + path("none/pins.txt") + ", on token A (number 1)\n"},
        {"OutputPinFile = " + path("none/pins.txt") + "\n[A]\nUserPinLabel = PIN\n", CKR_ARGUMENTS_BAD,
         "Can't open file for writing generated global admin pin: " + path("none/pins.txt") + "\n"},
        {"[A]\nUserPinLabel = PIN\n", CKR_OK, "", false},
        {out + "[A]\nUserPinLabel = PIN\nUserPin = 123456\nOutputPinFormat = ${SoPin} $SoPuk\n[B]\nUserPinLabel = PIN\nUserPin = 654321\n", CKR_OK, ""},
    };
    for (const Case &c : cases) {
        const auto [rv, message] = validate(c.text, c.checkOutput);
        EXPECT_EQ(rv, c.rv) << c.text;
        EXPECT_EQ(message, c.message) << c.text;
    }
    // The check opens the file for writing, and so leaves it on disk even though no PIN has been
    // written.
    EXPECT_TRUE(std::filesystem::exists(path("pins.txt")));
}

TEST_F(TemplateCheck, PathFromOutsideValues)
{
    orvalis::test::SetCos441Card model;
    insert(model);
    // The variable in the file name is filled from the profile at validation time, so the serial
    // number can be set after loading: 0A1B gives pins-0A1B.txt.
    CfgSectionList &profile =
        load("OutputPinFile = " + path("pins-$TokenSerialNumber.txt") + "\n[A]\nUserPinLabel = PIN\nUserPin = 123456\n");
    SetProfileText(profile.FindByName("", true), "TokenSerialNumber", "0A1B");
    EXPECT_EQ(ValidateInitTemplate(record, profile, true), CKR_OK);
    EXPECT_TRUE(std::filesystem::exists(path("pins-0A1B.txt")));
    // The value now holds path steps and would move the file out of its folder, so the template is
    // refused.
    SetProfileText(profile.FindByName("", true), "TokenSerialNumber", "../../x");
    EXPECT_EQ(ValidateInitTemplate(record, profile, true), CKR_ARGUMENTS_BAD);
}

TEST_F(TemplateCheck, NeedsCardView)
{
    CfgSectionList profile;
    // A record without a card object fails the same way as a null record, as there is no card to
    // take limits from.
    SCReaderInfo bare("none");
    EXPECT_EQ(ValidateInitTemplate(&bare, profile, true), CKR_FUNCTION_FAILED);
    EXPECT_EQ(ValidateInitTemplate(nullptr, profile, true), CKR_FUNCTION_FAILED);
}

class PinLines : public TemplateFixture {
protected:
    void SetUp() override
    {
        orvalis::test::SetCos441Card *model = &setcos;
        insert(*model);
    }
    orvalis::test::SetCos441Card setcos;
};

TEST_F(PinLines, DefaultFormats)
{
    CfgSectionList &profile = load("OutputPinFile = " + path("pins.txt") + "\n[Signing]\nUserPinLabel = PIN\n[Second]\nUserPinLabel = PIN\n");
    CfgSection *global = profile.FindByName("", true);
    SetProfileText(global, "CardModel", "SetCOS 4.4.1");
    SetProfileText(global, "TokenSerialNumber", "00A1");
    // The writers read what was actually set from the "__SET_" keys, not from the template's own
    // options, so the test fills them in by hand.
    CfgSection *first = profile.GetChild(nullptr, 0, true);
    SetProfileText(first, "__SET_TokenLabel", "Signing");
    SetProfileText(first, "__SET_SoPin", "87654321");
    SetProfileText(first, "__SET_SoPuk", "");
    SetProfileText(first, "__SET_UserPin", "1234");
    SetProfileText(first, "__SET_UserPuk", "");
    SetProfileBool(first, "__SET_SoPinIsLocal", false);

    // Token index 0 is the first section. With a null path the file name comes from OutputPinFile
    // in the profile.
    ASSERT_EQ(WriteTokenPinLine(record, 0, profile, nullptr), CKR_OK);
    EXPECT_EQ(readFile("pins.txt"),
              "Token: Signing, SerialNumber: 00A1, SoPin: 87654321, SoPuk: , UserPin: 1234, UserPuk: \n");
    // The token line leaves this mark in the global section. WriteGlobalSoPinLine reads it to see
    // that the SO PIN is already on file.
    EXPECT_TRUE(GetProfileBool(global, "__SET_SoPinSaved", false));
    // The line showed the SO PIN: no global line unless all are asked for.
    ASSERT_EQ(WriteGlobalSoPinLine(record, profile, nullptr), CKR_OK);
    // Even with an SO PIN in the global section the call succeeds and adds nothing, so the file
    // still has one line.
    SetProfileText(global, "__SET_SoPin", "11112222");
    ASSERT_EQ(WriteGlobalSoPinLine(record, profile, nullptr), CKR_OK);
    const std::string once = readFile("pins.txt");
    EXPECT_EQ(std::count(once.begin(), once.end(), '\n'), 1);
    // This option overrides the mark and makes the global line appear.
    SetProfileBool(global, "WriteAllPins", true);
    ASSERT_EQ(WriteGlobalSoPinLine(record, profile, nullptr), CKR_OK);
    const std::string text = readFile("pins.txt");
    // The text after the first newline is the global line, which shows that it was appended and
    // the token line kept.
    EXPECT_EQ(text.substr(text.find('\n') + 1), "Card: SetCOS 4.4.1, SerialNumber: 00A1, SoPin: 11112222, SoPuk: \n");

    // The PINs are in clear: the file is the owner's alone.
    struct stat info {};
    ASSERT_EQ(::stat(path("pins.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(PinLines, LineFailures)
{
    // The first token inherits a format whose brace is never closed. The second sets its own
    // format back to the default, so it gets past that error and fails on a file in a folder that
    // does not exist.
    CfgSectionList &profile = load("OutputPinFile = " + path("pins.txt") +
                                   "\nOutputPinFormat = ${UserPin\n[Signing]\nUserPinLabel = PIN\n[Third]\nUserPinLabel = PIN\nOutputPinFile = " +
                                   path("none/x.txt") + "\nOutputPinFormat = <default>\n");
    record->SetText(nullptr, -1, false);
    // A bad format is an argument error and a file that cannot be opened is a function failure;
    // callers can tell them apart by the code.
    EXPECT_EQ(WriteTokenPinLine(record, 0, profile, nullptr), CKR_ARGUMENTS_BAD);
    EXPECT_STREQ(record->Text(-1), "Signing: Invalid variable OutputPinFormat contents: ${UserPin\n");
    record->SetText(nullptr, -1, false);
    EXPECT_EQ(WriteTokenPinLine(record, 1, profile, nullptr), CKR_FUNCTION_FAILED);
    EXPECT_EQ(std::string(record->Text(-1)),
              "Third: Can't open output pin file " + path("none/x.txt") + ": No such file or directory\n");
    // The format is checked before the file is opened, so the failed line has left no empty file
    // behind.
    EXPECT_FALSE(std::filesystem::exists(path("pins.txt")));

    // Without a file name nothing is written and nothing fails.
    CfgSectionList &bare = load("[A]\nUserPinLabel = PIN\n");
    // The second load() has replaced the earlier profile, so only bare may be used from here on.
    EXPECT_EQ(WriteTokenPinLine(record, 0, bare, nullptr), CKR_OK);
    EXPECT_EQ(WriteGlobalSoPinLine(record, bare, nullptr), CKR_OK);
    // A value from outside holding a path step fails the file name.
    CfgSectionList &named = load("OutputPinFile = " + path("$CardModel.txt") + "\n[A]\nUserPinLabel = PIN\n");
    // Both writers build the file name themselves, so each has to refuse the path step; neither
    // relies on an earlier validation.
    SetProfileText(named.FindByName("", true), "CardModel", "../model");
    EXPECT_EQ(WriteTokenPinLine(record, 0, named, nullptr), CKR_ARGUMENTS_BAD);
    EXPECT_EQ(WriteGlobalSoPinLine(record, named, nullptr), CKR_ARGUMENTS_BAD);
}

TEST_F(PinLines, OutputFileIsNotFollowed)
{
    std::ofstream(path("target.txt")) << "kept\n";
    ::chmod(path("target.txt").c_str(), 0644);
    // The link leads to an ordinary file that could be written, so a failure below comes from the
    // link itself and not from missing rights.
    std::filesystem::create_symlink(path("target.txt"), path("link.txt"));
    // The template names no output file; the path handed to the writer is used instead.
    CfgSectionList &profile = load("WriteAllPins = 0\n[A]\nUserPinLabel = PIN\n");
    SetProfileText(profile.GetChild(nullptr, 0, true), "__SET_UserPin", "1234");
    EXPECT_EQ(WriteTokenPinLine(record, 0, profile, path("link.txt").c_str()), CKR_FUNCTION_FAILED);
    // The refusal comes before anything is written, so the link's target still has its old text.
    EXPECT_EQ(readFile("target.txt"), "kept\n");
    // An existing file keeps its mode.
    EXPECT_EQ(WriteTokenPinLine(record, 0, profile, path("target.txt").c_str()), CKR_OK);
    struct stat info {};
    ASSERT_EQ(::stat(path("target.txt").c_str(), &info), 0);
    // The mode 0600 applies when the writer creates the file; 0644 set beforehand has to survive
    // the write.
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    // The same line that failed through the link is accepted when the file is named directly.
    EXPECT_NE(readFile("target.txt").find("UserPin: 1234"), std::string::npos);
}

}  // namespace
