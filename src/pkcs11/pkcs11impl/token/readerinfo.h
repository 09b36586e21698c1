#pragma once

#include <cstdint>
#include <vector>

#include "libsmartcard/sc_status.h"
#include "libutils/src/ptrlist.h"

class SCFileHeader;
class SCReader;
class SCReaderCard;
class SCReaderInfo;
// The PKCS#15 application of a card and the PKCS#15 card object of a reader.
class SCPkcs15App;
class SCPkcs15Card;

// Reader record flags.
constexpr std::uint32_t RI_CARD_CHANGED = 0x0001;
constexpr std::uint32_t RI_NOT_INITIALIZED = 0x0010;
constexpr std::uint32_t RI_CARD_ERROR = 0x0020;
constexpr std::uint32_t RI_NO_INIT_CAPABILITY = 0x0040;
constexpr std::uint32_t RI_NOT_ACTIVATED = 0x0080;
constexpr std::uint32_t RI_DISABLED = 0x1000;
constexpr std::uint32_t RI_IGNORED = 0x2000;

// One card application of the card in a reader.
struct SCCardAppInfo {
    SCCardAppInfo(SCReaderInfo *readerInfo, SCPkcs15App *app) : reader(readerInfo), application(app) {}
    ~SCCardAppInfo();
    SCCardAppInfo(const SCCardAppInfo &) = delete;
    SCCardAppInfo &operator=(const SCCardAppInfo &) = delete;

    ScStatus status = 0;    // of the last operation on the application
    char *text = nullptr;   // owned, goes with the status
    SCReaderInfo *reader;
    SCPkcs15App *application;  // not owned
};

class SCCardAppInfoList : public TypedPointerList<SCCardAppInfo> {
public:
    SCCardAppInfoList() : TypedPointerList<SCCardAppInfo>(1) {}
};

// The record of one smart-card reader: its reader object, its flags, what
// was read of the card in it and the card applications found there.
class SCReaderInfo {
public:
    // Destroys a card object handed to SetCardObject.
    using CardObjectDestroyer = void (*)(SCPkcs15Card *);

    explicit SCReaderInfo(const char *name);
    ~SCReaderInfo();
    SCReaderInfo(const SCReaderInfo &) = delete;
    SCReaderInfo &operator=(const SCReaderInfo &) = delete;

    // Null only when the name could not be copied.
    const char *Name() const { return m_name; }

    SCReader *Reader() const { return m_reader; }
    // Another reader first drops what was known of the old one's card, then
    // destroys the old reader; the same reader changes nothing.
    void SetReader(SCReader *reader);

    // Any bit of `mask` (0: of all bits).
    bool TestFlags(std::uint32_t mask) const;
    // The bits of `mask` (0: all bits) take those of `value`.
    void SetFlags(std::uint32_t value, std::uint32_t mask);
    void SetFlag(bool on, std::uint32_t mask);
    std::uint32_t Flags() const { return m_flags; }

    SCPkcs15Card *CardObject() const { return m_card; }
    // Takes the card object, releasing the one held.
    void SetCardObject(SCPkcs15Card *card, CardObjectDestroyer destroy);
    void ReleaseCardObject();

    // The card-information file header; none when the card has none.
    SCFileHeader *CardInfoHeader() const { return m_noHeader ? nullptr : m_header; }
    bool HasNoCardInfoHeader() const { return m_noHeader; }
    void MarkNoCardInfoHeader();
    void SetCardInfoHeader(SCFileHeader *header);
    void ReleaseCardInfoHeader();

    // The production data, none, or the unavailable marker.
    static const std::vector<std::uint8_t> *UnavailableProductionData();
    const std::vector<std::uint8_t> *ProductionData() const;
    bool SetProductionData(const std::vector<std::uint8_t> *source);
    bool SetProductionDataBytes(const std::uint8_t *bytes, std::uint32_t length);

    // Clears the applications, the card object, the reader text and status;
    // `full` also the production data and the header.
    void ResetCardState(bool full);

    // A new entry appended, or none without memory.
    SCCardAppInfo *AddApplication(SCPkcs15App *application);
    SCCardAppInfo *Application(int index) const;
    int ApplicationCount() const { return m_apps.GetCount(); }
    SCPkcs15App *ApplicationObject(int index) const;
    void ClearApplications() { m_apps.Clear(); }
    // Position of an application's entry, -1 when absent.
    int IndexOfApplication(const SCPkcs15App *application) const;

    // Index below 0: the reader's own status and text.
    ScStatus Status(int index) const;
    const char *Text(int index) const;
    // Index below 0: every entry and the reader (always true); else whether
    // the entry exists.
    bool SetStatus(ScStatus code, int index);
    // Index below 0: every entry's text and the reader's. Whether an entry's
    // text was changed.
    bool SetText(const char *text, int index, bool append);
    // Appends one message line to every entry's text and the reader's: the
    // message, ": " and the detail, and for a token index of 0 or more the
    // token's label (or none) and number.
    bool LogTokenMessage(const char *message, const char *detail, int tokenIndex, const char *label);

private:
    void releaseProductionData();

    char *m_name = nullptr;
    SCReader *m_reader = nullptr;
    std::uint32_t m_flags = 0;
    SCPkcs15Card *m_card = nullptr;
    CardObjectDestroyer m_destroyCard = nullptr;
    SCFileHeader *m_header = nullptr;
    bool m_noHeader = false;
    std::vector<std::uint8_t> *m_production = nullptr;
    SCCardAppInfoList m_apps;
    ScStatus m_status = 0;
    char *m_text = nullptr;
};

class SCReaderInfoList : public TypedPointerList<SCReaderInfo> {
public:
    SCReaderInfoList() : TypedPointerList<SCReaderInfo>(1) {}
};

// A new record appended, none on failure.
SCReaderInfo *AddReaderInfo(SCReaderInfoList &list, const char *name);
SCReaderInfo *ReaderInfoAt(const SCReaderInfoList &list, int index);
// The first record of that exact name.
SCReaderInfo *FindReaderInfoByName(const SCReaderInfoList &list, const char *name);
// The first record whose reader holds that card; none for a null card.
SCReaderInfo *FindReaderInfoByCard(const SCReaderInfoList &list, const SCReaderCard *card);
// The record holding the application, with its position in `index` (-1 when
// absent or null).
SCReaderInfo *FindReaderInfoByApplication(const SCReaderInfoList &list, const SCPkcs15App *application,
                                          int *index);
