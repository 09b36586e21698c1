/*
 * Keeps the chosen signature algorithm as an index into m_algorithms, proposes one that fits an EC
 * key's size, and checks names for saved sets. Refusals are shown through the host set with SetUi.
 */
#include "src/TokenDesk/requestpanel.h"

#include "src/TokenDesk/signaturealgorithms.h"
#include "src/TokenDesk/texttools.h"

int EcSignatureAlgorithmFor(int bits, int usage) {
    if (bits <= 0) return 0;
    // 521 bits start at 504, 256 at 502 and 192 at 500. The loop then steps down while the usage
    // refuses the id; 500 is the floor and is returned without a check.
    int id = bits >= 512 ? 504 : bits >= 384 ? 503 : bits >= 256 ? 502 : bits >= 224 ? 501 : 500;
    while (id > 500 && !IsSigAlgForKeyKind(id, 3, usage)) --id;
    return id;
}

void CRequestPanel::SelectEcAlgorithmForKeySize(int bits) {
    // The selection stays as it was when there is no size or the id isn't in the list.
    if (const int id = EcSignatureAlgorithmFor(bits, m_usage); id != 0) SelectAlgorithm(id);
}

int CRequestPanel::GetSelectedAlgorithm() const {
    if (m_selectedAlgorithm < 0 || m_selectedAlgorithm >= static_cast<int>(m_algorithms.size())) return 0;
    return m_algorithms[static_cast<std::size_t>(m_selectedAlgorithm)].id;
}

bool CRequestPanel::SelectAlgorithm(int id) {
    for (std::size_t i = 0; i < m_algorithms.size(); ++i) {
        if (m_algorithms[i].id == id) {
            m_selectedAlgorithm = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

int CRequestPanel::Message(const CString &text, const CString &caption, unsigned style) const {
    return m_ui != nullptr ? m_ui->Message(text, caption, style) : IDCANCEL;
}

bool CRequestPanel::SavedNameAccepted(const CString &name, const CString &caption) const {
    if (name.contains('\\')) {
        Message(Text("Nazwa nie może zawierać znaku '\\'"), caption, MB_OK | MB_ICONERROR);
        return false;
    }
    if (name.isEmpty()) {
        Message(Text("Nazwa nie może być pusta"), caption, MB_OK | MB_ICONERROR);
        return false;
    }
    // A name of exactly nameMax characters is still accepted.
    if (name.size() > m_texts.nameMax) {
        Message(Text("Nazwa nie może być dłuższa niż %1 %2")
                    .arg(m_texts.nameMax)
                    .arg(Text(PolishPlural(static_cast<unsigned long long>(m_texts.nameMax), "znak", "znaki", "znaków"))),
                caption, MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}
