#pragma once

// The rules of the signature and seal settings, without Qt: stored values to
// control states, the control states of one extension-mapping row, and the
// control states back to stored values. The two settings widgets and the
// per-file options dialog are thin views over these functions.

#include <optional>

namespace SignatureSettingsModel {

// Signature format codes of a mapping row and of a file's task record.
enum Format { Xades = 0, Cms = 1, Smime = 2, Pades = 3, Asic = 4, PadesGraphic = 5, NoFormat = -1 };
// Detached-mode codes.
enum Mode { Enveloping = 1, Detached = 2, Enveloped = 3 };
// Timestamp levels.
inline constexpr int kNoTimestamp = 4;
inline constexpr int kTimestamp = 5;
inline constexpr int kTimestampOcsp = 9;

// Which widget the rules serve: the seal variant has no ASiC button, no
// OCSP box, no extension combo box and no Base64 box.
enum class Variant { Signature, Seal };

// The format group as shown: the checked radio button (a Format code), the
// three XAdES mode boxes, the CAdES detached box, and which controls the
// current row allows.
struct FormatControls {
    int format = Xades;
    bool xadesEnveloping = false;
    bool xadesDetached = false;
    bool xadesEnveloped = false;
    bool cmsDetached = false;
    bool padesEnabled = true;          // both PAdES buttons
    bool envelopedEnabled = true;      // xadesEnvelopedCheckBox

    bool operator==(const FormatControls &other) const = default;
};

// Derived visibility: the CAdES extension combo box is on screen only while
// CAdES is chosen, the Base64 box only while enveloping XAdES is chosen
// (both only in the signature variant); the XAdES mode boxes are enabled
// while XAdES is chosen, the CAdES box while CAdES is.
bool extensionComboShown(Variant variant, const FormatControls &controls);
bool base64BoxShown(Variant variant, const FormatControls &controls);
bool xadesModesEnabled(const FormatControls &controls);
bool cmsDetachedEnabled(const FormatControls &controls);

// Events of the format group (the user's clicks and programmatic selects).
// A radio button becoming checked; the three XAdES boxes act as one
// exclusive group the user cannot clear.
void selectFormat(FormatControls &controls, int format);
void tickXadesMode(FormatControls &controls, int mode);

// The controls shown when the user enters a row (`pattern` exactly "*.PDF"
// allows the PAdES buttons). `graphicFlag` is the GUI context's copy of the
// graphic-variant flag that makes a PAdES row (3) show as PAdES-graphic.
FormatControls controlsForRow(Variant variant, const FormatControls &current, const char16_t *pattern,
                              int sgnFormat, int signatureType, bool graphicFlag);
bool isPdfPattern(const char16_t *pattern);

// What a row stores when the user leaves it with the format group on screen.
struct RowValues {
    int sgnFormat = Xades;
    int signatureType = Detached;
    bool operator==(const RowValues &other) const = default;
};
RowValues rowFromControls(Variant variant, const FormatControls &controls);
// The graphic-variant flag after a row of `sgnFormat` was stored: set for
// PAdES-graphic, cleared for PAdES, unchanged otherwise.
std::optional<bool> graphicFlagAfterRow(int sgnFormat);

// Timestamp boxes. The signature variant: 5 timestamp only, 6 to 9 with
// OCSP, anything else (12 included) none. The seal variant: 5 to 9 tick its
// one box.
struct TimestampBoxes {
    bool timestamp = false;
    bool ocsp = false;
    bool operator==(const TimestampBoxes &other) const = default;
};
TimestampBoxes boxesForLevel(Variant variant, int level);
// 4, 5 or 9 (seal: 4 or 5).
int levelFromBoxes(Variant variant, const TimestampBoxes &boxes);

// Commitment type: codes 1 to 6 tick the box; a stored code is the combo
// box's data while the box is ticked (0 when the data is no integer), else 0.
bool commitmentTicked(int code);
int commitmentToStore(bool ticked, std::optional<int> itemData);

// A file's format from its existing signature (the engine's protection
// type) when it already is a signed file: 0 S/MIME, 1 and 2 CAdES, 4 XAdES,
// 6 PAdES (graphic when that button is chosen), 7 ASiC, else none.
int formatForProtectionType(int protectionType, bool padesGraphicChosen);

// Per-file options of an ordinary document from the controls: format (the
// seal variant has no ASiC) and detached mode.
RowValues fileOptionsFromControls(Variant variant, const FormatControls &controls);
// The controls that show a file's stored format and mode.
FormatControls controlsForFile(Variant variant, const FormatControls &current, int format, int mode);

}  // namespace SignatureSettingsModel
