// The rules of the signature and seal settings without widgets: timestamp
// levels, the controls a mapping row shows, what a row or a file stores.

#include <gtest/gtest.h>

#include "src/qtgui/settingssignaturemodel.h"

namespace {

using namespace SignatureSettingsModel;
constexpr Variant kSig = Variant::Signature;
constexpr Variant kSeal = Variant::Seal;

// Each case runs a stored level through boxesForLevel and the resulting boxes through
// levelFromBoxes, so the table fixes what a load followed by a save makes of it. A signature level
// of 6 or 7 ticks both boxes and is saved as 9; 12 and -1 tick neither and are saved as 4. A seal
// level of 9 ticks the timestamp box alone and comes back as 5.
TEST(SignatureSettingsRules, TimestampLevelsReadAndWritten)
{
    struct Case {
        Variant variant;
        int stored;
        bool timestamp, ocsp;
        int saved;
    };
    const Case cases[] = {
        {kSig, 4, false, false, 4}, {kSig, 5, true, false, 5},  {kSig, 6, true, true, 9},
        {kSig, 7, true, true, 9},   {kSig, 9, true, true, 9},   {kSig, 12, false, false, 4},
        {kSig, -1, false, false, 4}, {kSeal, 4, false, false, 4}, {kSeal, 5, true, false, 5},
        {kSeal, 9, true, false, 5},  {kSeal, 12, false, false, 4},
    };
    for (const Case &c : cases) {
        const TimestampBoxes boxes = boxesForLevel(c.variant, c.stored);
        EXPECT_EQ(boxes, (TimestampBoxes{c.timestamp, c.ocsp})) << c.stored;
        EXPECT_EQ(levelFromBoxes(c.variant, boxes), c.saved) << c.stored;
    }
    // The seal variant has no OCSP box: a stray tick counts for nothing.
    EXPECT_EQ(levelFromBoxes(kSeal, {true, true}), 5);
}

// What each row shows and stores again when the user only passes through it.
TEST(SignatureSettingsRules, RowsShownAndStoredBack)
{
    struct Case {
        Variant variant;
        const char16_t *pattern;
        int format, mode;
        bool graphic;
        int shownFormat;
        bool padesEnabled, envelopedEnabled;
        RowValues stored;
    };
    // The graphic flag turns a shown format 3 into PadesGraphic, while a stored 5 is graphic even
    // with the flag off. A mode that does not fit the format is replaced: "*.PDF" with mode 3 is
    // stored as Enveloping, ASiC with mode 1 as Detached, and XAdES with the unknown mode 7 as
    // Detached. The seal turns format 4 into XAdES but keeps mode 2. The lower-case "*.pdf" row
    // keeps PAdES although its PAdES controls are disabled, because the pattern is compared with
    // its case.
    const Case cases[] = {
        {kSig, u"*.PDF", 3, 3, true, PadesGraphic, true, false, {PadesGraphic, Enveloping}},
        {kSig, u"*.PDF", 3, 3, false, Pades, true, false, {Pades, Enveloping}},
        {kSig, u"*.PDF", 5, 1, false, PadesGraphic, true, false, {PadesGraphic, Enveloping}},
        {kSig, u"*.XML", 0, 3, false, Xades, false, true, {Xades, Enveloped}},
        {kSig, u"*.*", 0, 1, false, Xades, false, true, {Xades, Enveloping}},
        {kSig, u"*.*", 0, 7, false, Xades, false, true, {Xades, Detached}},
        {kSig, u"*.TXT", 1, 2, false, Cms, false, true, {Cms, Detached}},
        {kSig, u"*.TXT", 1, 1, false, Cms, false, true, {Cms, Enveloping}},
        {kSig, u"*.TXT", 4, 1, false, Asic, false, true, {Asic, Detached}},
        {kSig, u"*.pdf", 3, 1, false, Pades, false, true, {Pades, Enveloping}},
        {kSeal, u"*.TXT", 4, 2, false, Xades, false, true, {Xades, Detached}},
        {kSeal, u"*.PDF", 3, 1, true, PadesGraphic, true, true, {PadesGraphic, Enveloping}},
        {kSeal, u"*.XML", 0, 3, false, Xades, false, true, {Xades, Enveloped}},
        {kSeal, u"*.TXT", 1, 1, false, Cms, false, true, {Cms, Enveloping}},
    };
    for (const Case &c : cases) {
        // Coming from a detached CAdES row, the state most likely to leak.
        FormatControls before;
        // Choosing Cms ticks cmsDetached, so the {Cms, Enveloping} cases pass only if
        // controlsForRow clears what the previous row left.
        selectFormat(before, Cms);
        const FormatControls shown = controlsForRow(c.variant, before, c.pattern, c.format, c.mode, c.graphic);
        const std::string what = std::to_string(c.format) + "/" + std::to_string(c.mode) +
                                 (c.variant == kSeal ? " seal" : " signature");
        EXPECT_EQ(shown.format, c.shownFormat) << what;
        EXPECT_EQ(shown.padesEnabled, c.padesEnabled) << what;
        EXPECT_EQ(shown.envelopedEnabled, c.envelopedEnabled) << what;
        // The stored row is computed from the controls just shown, not from the case's input, so
        // display and storage are checked as a pair.
        EXPECT_EQ(rowFromControls(c.variant, shown), c.stored) << what;
    }
}

TEST(SignatureSettingsRules, XadesModesAreOneGroupAndFollowTheFormat)
{
    // One controls object goes through CAdES, XAdES and PAdES in turn; each step checks what the
    // previous format leaves behind, so the order of the calls matters.
    FormatControls controls;
    selectFormat(controls, Cms);
    EXPECT_TRUE(controls.cmsDetached);
    EXPECT_TRUE(extensionComboShown(kSig, controls));
    EXPECT_FALSE(extensionComboShown(kSeal, controls));
    selectFormat(controls, Xades);
    // Leaving CAdES clears its box; entering XAdES starts enveloping.
    EXPECT_FALSE(controls.cmsDetached);
    EXPECT_TRUE(controls.xadesEnveloping && !controls.xadesDetached && !controls.xadesEnveloped);
    EXPECT_TRUE(base64BoxShown(kSig, controls));
    EXPECT_FALSE(base64BoxShown(kSeal, controls));
    // Ticking one mode has to clear the other two, as radio buttons would, and an enveloped
    // signature also hides the base64 box.
    tickXadesMode(controls, Enveloped);
    EXPECT_TRUE(!controls.xadesEnveloping && !controls.xadesDetached && controls.xadesEnveloped);
    EXPECT_FALSE(base64BoxShown(kSig, controls));
    selectFormat(controls, Pades);
    EXPECT_FALSE(controls.xadesEnveloping || controls.xadesDetached || controls.xadesEnveloped);
    EXPECT_FALSE(xadesModesEnabled(controls));
    // Leaving a PAdES row decides the graphic flag either way. A row of another format, here Cms,
    // yields no value, which is different from yielding false.
    EXPECT_EQ(graphicFlagAfterRow(PadesGraphic), std::optional<bool>(true));
    EXPECT_EQ(graphicFlagAfterRow(Pades), std::optional<bool>(false));
    EXPECT_EQ(graphicFlagAfterRow(Cms), std::nullopt);
}

TEST(SignatureSettingsRules, FilesAndCommitment)
{
    struct Case {
        int protectionType;
        bool graphic;
        int format;
    };
    // Types 1 and 2 both give Cms, even with the graphic flag set; the flag matters for type 6,
    // which becomes Pades or PadesGraphic. The numbers 3, 5 and -1 have no format and give
    // NoFormat.
    for (const Case &c : {Case{0, false, Smime}, {1, true, Cms}, {2, false, Cms}, {4, false, Xades},
                          {6, false, Pades}, {6, true, PadesGraphic}, {7, false, Asic}, {3, false, NoFormat},
                          {5, false, NoFormat}, {-1, false, NoFormat}})
        EXPECT_EQ(formatForProtectionType(c.protectionType, c.graphic), c.format) << c.protectionType;

    // A file's stored options shown and read back unchanged.
    for (const RowValues &file : {RowValues{Cms, Detached}, {Cms, Enveloping}, {Xades, Enveloped}, {Xades, Detached},
                                  {Xades, Enveloping}, {Pades, Enveloping}, {Asic, Detached}}) {
        // Each file starts from default controls, so nothing of the file before it can help the
        // round trip succeed.
        const FormatControls shown = controlsForFile(kSig, FormatControls{}, file.sgnFormat, file.signatureType);
        EXPECT_EQ(rowFromControls(kSig, shown), file) << file.sgnFormat << "/" << file.signatureType;
    }
    // The seal has no ASiC choice, so an ASiC file is shown there as XAdES.
    EXPECT_EQ(controlsForFile(kSeal, FormatControls{}, Asic, Detached).format, Xades);

    // The accepted commitment types run from 1 to 6: the values just outside, 0 and 7, leave the
    // box unticked.
    EXPECT_FALSE(commitmentTicked(0));
    EXPECT_TRUE(commitmentTicked(1));
    EXPECT_TRUE(commitmentTicked(6));
    EXPECT_FALSE(commitmentTicked(7));
    // An unticked box stores 0 whatever the combo box holds, and a ticked box without a choice
    // stores 0 as well.
    EXPECT_EQ(commitmentToStore(false, 3), 0);
    EXPECT_EQ(commitmentToStore(true, 3), 3);
    EXPECT_EQ(commitmentToStore(true, std::nullopt), 0);
}

}  // namespace
