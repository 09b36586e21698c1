#pragma once

// Model of the card-verifiable request panel (template 408): request
// algorithm, CHR, CAR, the external signature with a card key or a key
// file, the last used set (UserCVReq) and the saved sets (SavedCVReqs).

#include <functional>
#include <memory>
#include <vector>

#include "libpkcs12/encpkinf.h"
#include "libutils/src/ptrlist.h"
#include "pkcs11.h"
#include "src/TokenDesk/cvparameters.h"
#include "src/TokenDesk/requestpanel.h"

class ModuleItem;
class PrvKey;
class Token;

// Command ids of the parameters menu (menu 415) besides the shared ones.
enum CvPanelCommand {
    kCmdIncreaseChr = 40015,
    kCmdRestoreLastUsed = 40028,
};
// Ids of the key menu.
inline constexpr int kKeyMenuBase = 32768;
inline constexpr int kKeyMenuNoKeys = 65533;
inline constexpr int kKeyMenuUnrecognized = 65534;
inline constexpr int kKeyMenuLoginFirst = 65535;
// Keys a token's id range holds.
inline constexpr int kKeyMenuKeysPerToken = 99;
// The longest name of a saved set, in characters.
inline constexpr int kSavedCvNameMax = 1023;

// Reads a key file (ParseKeyCertFile's codes): the private keys it holds.
using KeyFileReader = std::function<int(const CString &path, const CString &password,
                                        std::vector<std::unique_ptr<PrivateKeyInfo>> &keys)>;
// The reader over ParseKeyCertFile (the certificates of the file are left).
int ReadKeyFilePrivateKeys(const CString &path, const CString &password,
                           std::vector<std::unique_ptr<PrivateKeyInfo>> &keys);

class CCvCertRequestPanel : public CRequestPanel {
public:
    using CVRequestParameters = ::CVRequestParameters;

    CCvCertRequestPanel();

    void SetKeyFileReader(KeyFileReader reader) { m_reader = std::move(reader); }

    void OnInitDialog();

    void FillAlgorithms(int keyType, int preselectedId);
    const std::vector<AlgorithmItem> &ExternalAlgorithms() const { return m_externalAlgorithms; }
    int SelectedExternalIndex() const { return m_externalSelected; }
    void SetSelectedExternalIndex(int index);

    // After a change of kind, card key or key file.
    void UpdateExternalControls();
    void SetCarUsed(bool used) { carUsed = used; }
    // Texts of label 1136 and list 1122.
    CString KeyLabelText() const;
    CString CardKeyText() const { return m_cardKeyText; }

    // The card-key menu and a command chosen in it.
    std::vector<MenuSpecItem> BuildKeyMenu() const;
    void OnKeyMenuCommand(int command);
    int AddTokenPrivateKeysToMenu(std::vector<MenuSpecItem> &menu, Token &token, int base, int filter,
                                  CK_OBJECT_HANDLE checked) const;
    int BuildPrivateKeyMenu(std::vector<MenuSpecItem> &menu, Token *requestToken, int filter,
                            CK_OBJECT_HANDLE checked) const;
    CString ExternalKeyDisplayText(Token &token, PrvKey &key) const;

    // Button 1125 and its loader.
    void OnChooseKeyFile();
    bool LoadKeyFile(const CString &path, const CString &password);

    // The host's checks: 0, or the control to focus with its message.
    int ValidateForOk(CString &message) const;

    // Parameters.
    CVRequestParameters CollectParameters() const;
    void ApplyParameters(const CVRequestParameters &set, bool selectMatching);
    void LoadSavedParameters();
    bool StoreSavedParameters() const;
    int StoreLastUsedParameters() const;
    std::vector<MenuSpecItem> ParametersMenu() const;
    bool OnCommand(int id);
    void IncreaseChr();
    void SaveParameters();
    void DeleteSaved(int position);
    void DeleteAllSaved();
    void RestoreLastUsed();

    // Members (controls exchanged by the view).
    int externalKind = 0;
    CString chr = EmptyCString();
    CString car = EmptyCString();
    CString previousCar = EmptyCString();
    CString keyFile = EmptyCString();
    bool carUsed = false;
    ModuleItem *tokenList = nullptr;
    int requestKeySlot = -1;
    CK_OBJECT_HANDLE requestKeyHandle = 0;
    int externalKeySlot = -1;
    CK_OBJECT_HANDLE externalKeyHandle = 0;
    std::unique_ptr<PrivateKeyInfo> fileKey;
    int externalAlgorithm = 0;
    int listKeyType = -1;
    TypedPointerList<CVRequestParameters> savedList{1};
    int loadedEntry = -1;
    CVRequestParameters defaults;

private:
    static void FillCvList(std::vector<AlgorithmItem> &list, int &selected, int keyType, int preselected,
                           const char *emptyText);
    Token *RequestToken() const;
    PrvKey *ExternalCardKey(Token **token) const;
    int FindSavedEqual(const CVRequestParameters &set) const;
    CVRequestParameters *SavedAt(int position) const { return CRequestPanel::SavedAt(savedList, position); }

    KeyFileReader m_reader;
    std::vector<AlgorithmItem> m_externalAlgorithms;
    int m_externalSelected = -1;
    CString m_cardKeyText = EmptyCString();
};
