/*
 * Checks PIN and PUK entries as plain strings and reports the outcome as flags and translated
 * texts, leaving the display and the emptying of fields to the caller. The functions keep no
 * state, so each result depends on the arguments and the current translation. For the IDPrime
 * entries, idPrimeOkEnabled is the light check on characters and lengths, while
 * validateIdPrimeEntries compares the values themselves and does not repeat the length limits.
 * Both need to be applied for a full check.
 */
#include "src/activator/activationentries.h"

#include <QCoreApplication>

#include "src/qtgui/ovguiutils.h"

namespace activationentries {

namespace {

// The context must match the one in the QT_TRANSLATE_NOOP marks below, or the lookup finds no
// translation and returns the source text.
QString trPin(const char *text) { return QCoreApplication::translate("IdPrimeChangePinDialog", text); }

bool within(const QString &text, IdPrimeLimits limits) {
    return text.size() >= limits.minimum && text.size() <= limits.maximum;
}

}  // namespace

// An empty value is not invalid here; the checks for missing fields report it separately.
bool hasInvalidCharacters(const QString &value) {
    return !value.isEmpty() && (OVGuiUtils::containsWhitespace(value) || OVGuiUtils::containsNonAscii(value));
}

// `emptyAllowed` matters only when the minimum lets a length of 0 through: with limits 4 to 8 an
// empty pair already fails on length, while with 0 to 8 the flag decides.
bool pairValid(const QString &entry, const QString &confirmation, int minimum, int maximum, bool emptyAllowed) {
    const auto inRange = [&](const QString &text) { return text.size() >= minimum && text.size() <= maximum; };
    if (!inRange(entry) || !inRange(confirmation)) return false;
    const QString a = entry.left(maximum), b = confirmation.left(maximum);
    return a == b && (emptyAllowed || !a.isEmpty());
}

// The first failing test sets the warning and ends the chain, so the order of the branches decides
// which message appears. Minimum lengths are not tested here.
ActivateCheck checkActivateEntries(const QString &pin, const QString &pinConfirm, const QString &pin2,
                                   const QString &pin2Confirm, const QString &puk, const QString &pukConfirm,
                                   bool pin2Shown, int pinMax, int pukMax) {
    ActivateCheck check;
    // Every test works on the cut texts, so characters past the maximum play no part: with pinMax
    // 8, "123456789" and "12345678" count as the same PIN.
    const QString p = pin.left(pinMax), p2 = pin2.left(pinMax), u = puk.left(pukMax);
    if (hasInvalidCharacters(p)) {
        check.warning = QCoreApplication::translate("ActivateCardDialog", "Kod PIN zawiera nieprawidłowe znaki.");
        check.clearPin = true;
    } else if (pin2Shown && hasInvalidCharacters(p2)) {
        check.warning = QCoreApplication::translate("ActivateCardDialog", "Kod PIN2 zawiera nieprawidłowe znaki.");
        check.clearPin2 = true;
    } else if (hasInvalidCharacters(u)) {
        check.warning = QCoreApplication::translate("ActivateCardDialog", "Kod PUK zawiera nieprawidłowe znaki.");
        // The second PIN is required only while its fields are shown; hidden ones may stay empty.
        check.clearPuk = true;
    } else if (u.isEmpty() || pukConfirm.left(pukMax).isEmpty() || p.isEmpty() ||
               pinConfirm.left(pinMax).isEmpty() ||
               (pin2Shown && (p2.isEmpty() || pin2Confirm.left(pinMax).isEmpty()))) {
        check.warning =
            QCoreApplication::translate("ActivateCardDialog", "Nie wszystkie wymagane pola zostały uzupełnione.");
        check.clearPin = check.clearPin2 = check.clearPuk = true;
    } else if (u != pukConfirm.left(pukMax) || p != pinConfirm.left(pinMax) ||
               (pin2Shown && p2 != pin2Confirm.left(pinMax))) {
        check.warning = QCoreApplication::translate("ActivateCardDialog", "Niepoprawnie powtórzony kod.");
        check.clearPin = check.clearPuk = true;
    }
    return check;
}

// Sections are numbered 1, 3 and 4, like the fields of IdPrimeEntries. Only section 1 depends on
// the mode: a PIN of 5 characters fits in advanced mode but not in basic mode. Any other number
// gets the limits of section 4.
IdPrimeLimits idPrimeLimits(int section, bool advanced) {
    switch (section) {
    case 1: return advanced ? IdPrimeLimits{4, 16} : IdPrimeLimits{6, 16};
    case 3: return {6, 16};
    default: return {8, 16};
    }
}

namespace {

// Returns references into `e`, not copies, so the result must not outlive the entries passed in. A
// section other than 1 or 3 falls through to the pin4 pair, in step with the default of
// idPrimeLimits.
std::pair<const QString &, const QString &> pairOf(int section, const IdPrimeEntries &e) {
    if (section == 1) return {e.pin1, e.pin1Confirm};
    if (section == 3) return {e.pin3, e.pin3Confirm};
    return {e.pin4, e.pin4Confirm};
}

}  // namespace

bool idPrimeSectionValid(int section, const IdPrimeEntries &entries, bool advanced) {
    const auto [entry, confirmation] = pairOf(section, entries);
    const IdPrimeLimits limits = idPrimeLimits(section, advanced);
    // Stricter than the test in idPrimeOkEnabled, as the two texts must match and not just their
    // lengths.
    return within(entry, limits) && within(confirmation, limits) && !entry.isEmpty() && entry == confirmation;
}

bool idPrimeOkEnabled(const IdPrimeEntries &entries, bool advanced) {
    if (hasInvalidCharacters(entries.pin1) || hasInvalidCharacters(entries.pin3) || hasInvalidCharacters(entries.pin4))
        return false;
    for (int section : {1, 3, 4}) {
        // Basic mode has no separate signature PIN, so the length test of that pair is skipped.
        if (section == 3 && !advanced) continue;
        const auto [entry, confirmation] = pairOf(section, entries);
        const IdPrimeLimits limits = idPrimeLimits(section, advanced);
        // Equal lengths also put the repetition within the limits. Contents are not compared:
        // "123456" against "123465" leaves OK enabled, and validateIdPrimeEntries then reports the
        // mismatch.
        if (!within(entry, limits) || entry.size() != confirmation.size()) return false;
    }
    return true;
}

// Each later test overwrites the text, so with both pin1 and pin4 invalid the PUK message is the
// one returned.
QString idPrimeInvalidCharsText(const IdPrimeEntries &entries) {
    QString text;
    if (hasInvalidCharacters(entries.pin1))
        text = QCoreApplication::translate("IdPrimeChangePinDialog", "Kod PIN zawiera nieprawidłowe znaki.");
    if (hasInvalidCharacters(entries.pin3))
        text = QCoreApplication::translate("IdPrimeChangePinDialog", "Kod PIN do podpisu zawiera nieprawidłowe znaki.");
    if (hasInvalidCharacters(entries.pin4))
        text = QCoreApplication::translate("IdPrimeChangePinDialog", "Kod PUK do podpisu zawiera nieprawidłowe znaki.");
    return text;
}

// Tests run from characters through missing fields and repetitions to reuse of a current value,
// and the first failure returns. Comparing with the current values comes last, when each pair is
// known to be filled in and equal.
IdPrimeCheck validateIdPrimeEntries(const IdPrimeEntries &e, bool advanced, const QString &currentUser,
                                    const QString &currentSignature, const QString &currentPuk) {
    IdPrimeCheck check;
    // Fills the shared result and returns a copy, so each test can end the function in one
    // statement. `text` is the untranslated source literal, which QT_TRANSLATE_NOOP only marks for
    // extraction.
    const auto fail = [&check](const char *text, int section, bool all) {
        check.warning = trPin(text);
        check.clearSection = section;
        check.clearAll = all;
        return check;
    };
    if (hasInvalidCharacters(e.pin1))
        return fail(QT_TRANSLATE_NOOP("IdPrimeChangePinDialog", "Kod PIN zawiera nieprawidłowe znaki."), 1, false);
    if (advanced && hasInvalidCharacters(e.pin3))
        return fail(QT_TRANSLATE_NOOP("IdPrimeChangePinDialog", "Kod PIN do podpisu zawiera nieprawidłowe znaki."), 3,
                    false);
    if (hasInvalidCharacters(e.pin4))
        return fail(QT_TRANSLATE_NOOP("IdPrimeChangePinDialog", "Kod PUK do podpisu zawiera nieprawidłowe znaki."), 4,
                    false);
    // The pin3 pair counts only in advanced mode; basic mode passes with it empty.
    const bool anyEmpty = e.pin1.isEmpty() || e.pin1Confirm.isEmpty() || e.pin4.isEmpty() || e.pin4Confirm.isEmpty() ||
                          (advanced && (e.pin3.isEmpty() || e.pin3Confirm.isEmpty()));
    if (anyEmpty)
        return fail(QT_TRANSLATE_NOOP("IdPrimeChangePinDialog", "Nie wszystkie wymagane pola zostały uzupełnione."), 0,
                    true);
    if (advanced) {
        if (e.pin1 != e.pin1Confirm)
            return fail(QT_TRANSLATE_NOOP("IdPrimeChangePinDialog", "Niepoprawnie powtórzony kod PIN do karty."), 0,
                        true);
        if (e.pin3 != e.pin3Confirm)
            return fail(QT_TRANSLATE_NOOP("IdPrimeChangePinDialog", "Niepoprawnie powtórzony kod PIN do podpisu."), 0,
                        true);
        if (e.pin4 != e.pin4Confirm)
            return fail(QT_TRANSLATE_NOOP("IdPrimeChangePinDialog", "Niepoprawnie powtórzony kod PUK."), 0, true);
        if (e.pin1 == currentUser)
            return fail(QT_TRANSLATE_NOOP("IdPrimeChangePinDialog", "Proszę podać inny kod PIN do karty."), 0, true);
        if (e.pin3 == currentSignature)
            return fail(QT_TRANSLATE_NOOP("IdPrimeChangePinDialog", "Proszę podać inny kod PIN do podpisu."), 0, true);
        if (e.pin4 == currentPuk)
            return fail(QT_TRANSLATE_NOOP("IdPrimeChangePinDialog", "Proszę podać inny kod PUK."), 0, true);
    } else {
        if (e.pin1 != e.pin1Confirm)
            return fail(QT_TRANSLATE_NOOP("IdPrimeChangePinDialog", "Niepoprawnie powtórzony kod PIN."), 0, true);
        if (e.pin4 != e.pin4Confirm)
            return fail(QT_TRANSLATE_NOOP("IdPrimeChangePinDialog", "Niepoprawnie powtórzony kod PUK."), 0, true);
        // In basic mode the one PIN is held against both current values, so matching either the
        // user PIN or the signature PIN refuses it. Advanced mode compares each new PIN only with
        // its own counterpart.
        if (e.pin1 == currentUser || e.pin1 == currentSignature)
            return fail(QT_TRANSLATE_NOOP("IdPrimeChangePinDialog", "Proszę podać inny kod PIN."), 0, true);
        if (e.pin4 == currentPuk)
            return fail(QT_TRANSLATE_NOOP("IdPrimeChangePinDialog", "Proszę podać inny kod PUK."), 0, true);
    }
    // Reached only when no test failed; the warning is still empty, which callers read as valid.
    return check;
}

}  // namespace activationentries
