/*
 * Keeps the input state of two dialogs apart from their windows: one checks the file, label and
 * identifier for a new data object, the other tracks whether a tab or the message panel is
 * showing. Questions and refusals go out through the `ask` callback, and focusControl tells the
 * window which field to return to. The identifier check encodes the text to DER and treats an
 * empty result as a refusal. The page state packs the tab number and a message bit into one
 * integer, so the tab survives while the panel is up.
 */
#include "src/TokenDesk/dataobjectdialogs.h"

#include <QFile>

#include "file/fileio.h"
#include "libasn/asnobjid.h"
#include "src/TokenDesk/commandids.h"

#define U(text) QString::fromUtf8(text)

const std::vector<CString> &CreateDataObjectModel::ApplicationChoices() {
    static const std::vector<CString> choices = {U("Kalvex TokenDesk"), U("KALVEX CSP 1.1"), U("Orvalis"),
                                                 U("Ostrand"),          U("Miravel CCK"),    U("Explorer")};
    return choices;
}

CString FileNameOfPath(const CString &path) {
    int cut = path.lastIndexOf(QLatin1Char('\\'));
    if (cut < 0) cut = path.lastIndexOf(QLatin1Char('/'));
    return cut < 0 ? path : path.mid(cut + 1);
}

void CreateDataObjectModel::OnBrowseChosen(const CString &path) {
    // The old name has to be taken before filePath is overwritten. With label "a.txt" and file
    // "C:\x\a.txt", choosing "C:\y\b.txt" gives label "b.txt"; a label typed by hand stays.
    const CString oldName = FileNameOfPath(filePath);
    if (label.isEmpty() || label == oldName) label = FileNameOfPath(path);
    filePath = path;
}

std::vector<std::uint8_t> ObjectIdDerFromText(const CString &text) {
    const std::string utf8 = CStringToUtf8(text);
    const std::vector<std::uint8_t> arcs = ASNobjectId::parseOidText(utf8.c_str());
    std::vector<std::uint8_t> der;
    if (arcs.empty()) return der;
    der.push_back(TAG_OBJECT_ID);
    const std::size_t n = arcs.size();
    if (n < 0x80) {
        der.push_back(static_cast<std::uint8_t>(n));
    } else {
        std::vector<std::uint8_t> length;
        // Long form, most significant byte first: 300 content bytes give 82 01 2C.
        for (std::size_t v = n; v != 0; v >>= 8) length.insert(length.begin(), static_cast<std::uint8_t>(v));
        der.push_back(static_cast<std::uint8_t>(0x80 | length.size()));
        der.insert(der.end(), length.begin(), length.end());
    }
    der.insert(der.end(), arcs.begin(), arcs.end());
    return der;
}

CString InvalidObjectIdText(const CString &text, bool plural) {
    return U("Niepoprawna wartosć OID-a '") + text +
           (plural ? U("'. Poprawny powinien zawierać tylko cyfry oddzielone separatorami (spacjami, kropkami "
                       "lub przecinkami)")
                   : U("'. Poprawny powinien zawierać tylko cyfry oddzielone separatorami (spacją, kropką lub "
                       "przecinkiem)"));
}

int CreateDataObjectModel::OnOK(const DialogAsk &ask) {
    focusControl = 0;
    const CString caption = U("Tworzenie obiektu");
    if (!filePath.isEmpty()) {
        // Opened only to prove that it can be opened for reading, then closed at once; no bytes
        // are read here.
        const orvalis::platform::FileHandle file = orvalis::platform::openRegularFile(
            QFile::encodeName(filePath).constData(), orvalis::platform::kFileRead, true);
        if (file == orvalis::platform::kInvalidFileHandle) {
            ask(U("Błąd otwierania pliku '") + filePath + U("'"), caption, MB_OK | MB_ICONERROR);
            focusControl = kCtlDataPath;
            return 0;
        }
        orvalis::platform::closeFile(file);
    } else if (ask(U("Nazwa pliku jest pusta. Czy chcesz utworzyć pusty obiekt?"), caption,
                   MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
        focusControl = kCtlDataPath;
        return 0;
    }
    if (useObjectId && ObjectIdDerFromText(objectId).empty()) {
        ask(InvalidObjectIdText(objectId, false), caption, MB_OK | MB_ICONERROR);
        focusControl = kCtlDataOid;
        return 0;
    }
    return IDOK;
}

bool CreateObjectModel::ShowPage(int page) {
    if (page == current) return false;
    // Only the message bit is taken from such a request; the tab comes from current, or is 1 at
    // the start: -1 becomes 0x8001, and clearing the bit later shows tab 1.
    if (page & kMessagePage) {
        if (MessageShown()) return false;
        current = current == -1 ? (kMessagePage | 1) : (current | kMessagePage);
        return true;
    }
    current = page;
    return true;
}

bool CreateObjectModel::OnToggleDetails() {
    if (!MessageShown()) {
        ShowPage(current | kMessagePage);
        return false;
    }
    ShowPage(current & ~kMessagePage);
    return true;
}

CString CreateObjectModel::ToggleText() const {
    return MessageShown() ? U("Szczegóły >>>") : U("Szczegóły <<<");
}
