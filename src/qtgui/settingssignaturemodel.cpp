/*
 * Translates between stored codes (format, detached mode, timestamp level, commitment) and the
 * states of form controls, on plain values without Qt. Loading copies the current controls,
 * reduces the stored format to one the variant offers, runs selectFormat and then lays the stored
 * mode over the default that selectFormat ticked. Saving reads just the mode flags that belong to
 * the chosen format. Nothing is remembered between calls; selectFormat and tickXadesMode change
 * their argument, the other functions return a new value.
 */
#include "src/qtgui/settingssignaturemodel.h"

namespace SignatureSettingsModel {

namespace {

// The radio buttons a variant offers; ASiC and unknown codes fall back to XAdES.
int offeredFormat(Variant variant, int format) {
    // The result is a format that has a button, so NoFormat (-1) also shows as XAdES. Code 4 stays
    // 4 for signatures but becomes 0 for seals.
    switch (format) {
    case Cms:
    case Smime:
    case Pades:
    case PadesGraphic:
        return format;
    case Asic:
        return variant == Variant::Signature ? Asic : Xades;
    default:
        return Xades;
    }
}

}  // namespace

bool extensionComboShown(Variant variant, const FormatControls &controls) {
    return variant == Variant::Signature && controls.format == Cms;
}

bool base64BoxShown(Variant variant, const FormatControls &controls) {
    return variant == Variant::Signature && controls.format == Xades && controls.xadesEnveloping;
}

bool xadesModesEnabled(const FormatControls &controls) { return controls.format == Xades; }

bool cmsDetachedEnabled(const FormatControls &controls) { return controls.format == Cms; }

// Choosing the format already chosen changes nothing, so a ticked XAdES mode survives. A real
// switch ticks a default, enveloping for XAdES or detached for CAdES, which is why callers apply a
// stored mode afterwards.
void selectFormat(FormatControls &controls, int format) {
    if (controls.format == format) return;
    // The button losing its check, then the one gaining it.
    if (controls.format == Xades) controls.xadesEnveloping = controls.xadesDetached = controls.xadesEnveloped = false;
    if (controls.format == Cms) controls.cmsDetached = false;
    controls.format = format;
    if (format == Xades) {
        controls.xadesEnveloping = true;
        controls.xadesDetached = controls.xadesEnveloped = false;
    }
    if (format == Cms) controls.cmsDetached = true;
}

// Sets all three flags at once, so at most one stays true; a mode outside the three codes clears
// them all.
void tickXadesMode(FormatControls &controls, int mode) {
    controls.xadesEnveloping = mode == Enveloping;
    controls.xadesDetached = mode == Detached;
    controls.xadesEnveloped = mode == Enveloped;
}

bool isPdfPattern(std::u16string_view pattern) { return pattern == u"*.PDF"; }

// The graphic flag only turns 3 into 5; a stored 5 stays 5 without it. Modes are forced to a valid
// tick: an XAdES row with type 0 shows as detached.
FormatControls controlsForRow(Variant variant, const FormatControls &current, std::u16string_view pattern,
                              int sgnFormat, int signatureType, bool graphicFlag) {
    FormatControls controls = current;
    const bool pdf = isPdfPattern(pattern);
    controls.padesEnabled = pdf;
    if (variant == Variant::Signature) controls.envelopedEnabled = !pdf;
    int shown = offeredFormat(variant, sgnFormat);
    if (shown == Pades && graphicFlag) shown = PadesGraphic;
    selectFormat(controls, shown);
    if (shown == Cms) {
        controls.cmsDetached = signatureType == Detached;
    } else if (shown == Xades) {
        tickXadesMode(controls, signatureType == Enveloped    ? Enveloped
                                : signatureType == Enveloping ? Enveloping
                                                              : Detached);
    }
    return controls;
}

// ASiC is stored as detached, S/MIME and PAdES as enveloping. CAdES with its box ticked gives {1,
// 2}, PAdES gives {3, 1}.
RowValues rowFromControls(Variant variant, const FormatControls &controls) {
    RowValues row;
    const int format = offeredFormat(variant, controls.format);
    row.sgnFormat = format;
    if ((format == Xades && controls.xadesDetached) || (format == Cms && controls.cmsDetached) || format == Asic)
        row.signatureType = Detached;
    else if (format == Xades && controls.xadesEnveloped)
        row.signatureType = Enveloped;
    else
        row.signatureType = Enveloping;
    return row;
}

std::optional<bool> graphicFlagAfterRow(int sgnFormat) {
    if (sgnFormat == PadesGraphic) return true;
    if (sgnFormat == Pades) return false;
    return std::nullopt;
}

// Levels 6 to 9 look alike here, so a loaded 7 comes back from levelFromBoxes as 9 (seal: 5).
TimestampBoxes boxesForLevel(Variant variant, int level) {
    TimestampBoxes boxes;
    if (variant == Variant::Seal) {
        boxes.timestamp = level >= 5 && level <= 9;
    } else if (level == kTimestamp) {
        boxes.timestamp = true;
    } else if (level >= 6 && level <= 9) {
        boxes.timestamp = boxes.ocsp = true;
    }
    return boxes;
}

int levelFromBoxes(Variant variant, const TimestampBoxes &boxes) {
    if (!boxes.timestamp) return kNoTimestamp;
    return variant == Variant::Signature && boxes.ocsp ? kTimestampOcsp : kTimestamp;
}

bool commitmentTicked(int code) { return code >= 1 && code <= 6; }

int commitmentToStore(bool ticked, std::optional<int> itemData) { return ticked ? itemData.value_or(0) : 0; }

int formatForProtectionType(int protectionType, bool padesGraphicChosen) {
    switch (protectionType) {
    case 0:
        return Smime;
    case 1:
    case 2:
        return Cms;
    case 4:
        return Xades;
    case 6:
        return padesGraphicChosen ? PadesGraphic : Pades;
    case 7:
        return Asic;
    default:
        return NoFormat;
    }
}

// Unlike controlsForRow, this leaves the enabled flags alone and ignores a mode that does not fit
// the format: CAdES with mode 3 keeps its present tick.
FormatControls controlsForFile(Variant variant, const FormatControls &current, int format, int mode) {
    FormatControls controls = current;
    const int shown = offeredFormat(variant, format);
    selectFormat(controls, shown);
    if (shown == Cms && (mode == Detached || mode == Enveloping)) {
        controls.cmsDetached = mode == Detached;
    } else if (shown == Xades && (mode == Enveloping || mode == Detached || mode == Enveloped)) {
        tickXadesMode(controls, mode);
    }
    return controls;
}

}  // namespace SignatureSettingsModel
