// The signing certificate of an action: the only candidate on the tokens, the
// one chosen before, or the user's pick in the selection dialog.

#include <QLinkedList>
#include <QMessageBox>

#include <algorithm>
#include <array>
#include <list>
#include <string>

#include "src/qtgui/guiexceptions.h"
#include "src/qtgui/guictxmessages.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/selectusercertificatedialog.h"

namespace {

// The characters of a blank-padded field without the blanks and NULs around them.
template <std::size_t N>
std::string trimmedField(const std::array<char, N> &field)
{
    // Blanks and NULs count as padding at both ends, while those between other characters are
    // kept: " A B \0" gives "A B".
    const auto isPadding = [](char c) { return c == ' ' || c == '\0'; };
    const auto first = std::find_if_not(field.begin(), field.end(), isPadding);
    // The backward search stops at `first`. A field of nothing but padding has first == end(), so
    // `last` equals it and the result is an empty string.
    const auto last = std::find_if_not(field.rbegin(), std::make_reverse_iterator(first), isPadding).base();
    return std::string(first, last);
}

// Returns a pointer into `candidates`, valid as long as that list lives, or null when the dialog
// is cancelled.
const CertificateDesc *pickInDialog(const std::list<CertificateDesc> &candidates)
{
    QLinkedList<SignedCertificate *> certificates;
    // The dialog gets the addresses of the certificates inside the candidates, so the list must
    // not change while it is open.
    for (const CertificateDesc &candidate : candidates)
        certificates.append(const_cast<SignedCertificate *>(&candidate.certificate));
    SelectUserCertificateDialog dialog(nullptr);
    dialog.setCertificates(certificates);
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    const SignedCertificate *picked = dialog.selectedCertificate();
    // The pick is matched by address, not by content, which leads back to the whole candidate with
    // its id, labels and library path.
    for (const CertificateDesc &candidate : candidates)
        if (&candidate.certificate == picked)
            return &candidate;
    return nullptr;
}

}  // namespace

// selectCertificate() searches through this pointer, so assigning another function replaces the
// search without touching the choice.
SelectUserCertificateDialog::CertificateSearch SelectUserCertificateDialog::certificateSearch =
    &SelectUserCertificateDialog::findCertificates;

bool SelectUserCertificateDialog::selectCertificate(ORVctx *ctx, std::string &selectedKeyId, std::string &tokenLabel,
                                                    std::string &keyLabel, std::string &certificateDer,
                                                    std::string &libraryPath, bool onlyValidNow)
{
    // `chosen` below points into this list, so the outputs are copied from it before the function
    // returns.
    std::list<CertificateDesc> candidates;
    try {
        candidates = certificateSearch(ctx, tokenLabel, true, onlyValidNow);
    } catch (const OrvGuiException &error) {
        // A certificate the search could not encode: its text, and no choice.
        showErrorBox(QString::fromStdString(error.what()));
        return false;
    }
    if (candidates.empty()) {
        showOrvalisMessage(QMessageBox::Critical, tr("Użytkownik nie posiada ważnego certyfikatu do podpisu!"));
        return false;
    }

    const CertificateDesc *chosen = nullptr;
    // A single candidate wins even when `selectedKeyId` names another key.
    if (candidates.size() == 1) {
        chosen = &candidates.front();
    } else {
        if (!selectedKeyId.empty()) {
            const auto named = std::find_if(candidates.begin(), candidates.end(),
                                            [&](const CertificateDesc &c) { return c.id == selectedKeyId; });
            if (named != candidates.end())
                chosen = &*named;
        }
        // Reached with no earlier id, or with one that is no longer among the candidates.
        if (!chosen)
            chosen = pickInDialog(candidates);
        if (!chosen)
            return false;
    }

    // The chosen values are stored from here on, after the last way to return false.
    selectedKeyId = chosen->id;
    tokenLabel = trimmedField(chosen->tokenLabel);
    keyLabel = trimmedField(chosen->slotDescription);
    certificateDer.assign(chosen->certificateDer.begin(), chosen->certificateDer.end());
    // The engine counts the path's terminating zero; the output is the text.
    libraryPath = chosen->libraryPath.substr(0, chosen->libraryPath.find('\0'));
    return true;
}
