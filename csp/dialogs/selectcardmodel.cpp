/*
 * Keeps the tree of readers and cards in step with the device and decides what the dialog shows
 * and when it may close. open() sets the texts and does the first refresh(); afterwards onTimer()
 * repeats it and tells the view which timer to start. Items are addressed by root and child index,
 * and an item's data holds its slot number or the placeholder mark. In waiting mode closeOnInsert
 * governs the ending: while it is 1, a recognised card leads to closing by timer, and otherwise
 * the user presses OK. Outside that mode ok() turns the selection into selectedSlot.
 */
#include "csp/dialogs/selectcardmodel.h"

#include <algorithm>
#include <cstdio>

namespace csp {
namespace {

std::string versionText(const CK_VERSION &v, const char *prefix) {
    // Version 0.0 counts as not given and yields an empty string, so its line is left out of the
    // properties; 1.5 yields the prefix followed by "1.5".
    if (v.major == 0 && v.minor == 0) return std::string();
    char text[48];
    std::snprintf(text, sizeof text, "%s%d.%d", prefix, v.major, v.minor);
    return text;
}

}  // namespace

SelectCardModel::SelectCardModel() = default;

void SelectCardModel::setWaitForCard(bool flag) {
    waitForCard = flag;
    // Three states: -1 means no check box, 0 shown and unticked, 1 ticked. Set it before open(),
    // which derives checkBoxVisible from it.
    closeOnInsert = flag ? 1 : -1;
}

void SelectCardModel::open() {
    checkBoxVisible = closeOnInsert >= 0;
    if (device == nullptr) return;
    if (waitForCard) {
        okVisible = false;
        promptText = "Proszę włożyć kartę do czytnika";
        title = "KALVEX CSP - Włóż kartę";
    }
    // Placed after the waiting text, so a caller's prompt replaces that one too, while the waiting
    // title stays.
    if (!prompt.empty()) promptText = prompt;
    refresh();
}

SelectCardModel::Item *SelectCardModel::itemAt(const Selection &s) {
    // The sign is tested before the cast, since -1 as a size_t would be huge. The returned pointer
    // holds until the roots or their children next change.
    if (s.root < 0 || static_cast<std::size_t>(s.root) >= roots.size()) return nullptr;
    Item &root = roots[static_cast<std::size_t>(s.root)];
    if (s.child < 0) return &root;
    if (static_cast<std::size_t>(s.child) >= root.children.size()) return nullptr;
    return &root.children[static_cast<std::size_t>(s.child)];
}

// Merges the device's state into the existing tree instead of rebuilding it and returns the number
// of recognised cards. Readers are matched by trimmed description, cards by slot number within
// their reader.
int SelectCardModel::refresh() {
    if (device == nullptr) return 0;
    if (hotplug) device->refreshSlots();
    const std::uint32_t slotCount = device->getSlotCount();
    std::vector<std::string> present;
    int count = 0;
    Selection first;
    for (std::uint32_t i = 0; i < slotCount; ++i) {
        CK_SLOT_INFO info{};
        // A slot that cannot be read is not entered in `present`, so its reader is removed further
        // down unless another slot has the same description.
        if (device->getSlotInfo(i, &info, true) != kP11Ok) continue;
        const std::string reader = trimmedFixedField(info.slotDescription, sizeof info.slotDescription);
        auto root = std::find_if(roots.begin(), roots.end(), [&](const Item &r) {
            return r.data != kPlaceholderData && r.text == reader;
        });
        if (root == roots.end()) {
            roots.push_back(Item{reader, kReaderImage, static_cast<int>(i), false, {}});
            root = std::prev(roots.end());
        }
        present.push_back(reader);
        const int slot = static_cast<int>(i);
        auto card = std::find_if(root->children.begin(), root->children.end(),
                                 [&](const Item &c) { return c.data == slot; });
        if (info.flags & CKF_TOKEN_PRESENT) {
            const int session = device->ensureSession(i, true);
            CK_TOKEN_INFO token{};
            const int read = device->getTokenInfo(i, &token, session == 2);
            // A card counts as recognised when it has a session, its token info was read and the
            // last result is not CKR_TOKEN_NOT_RECOGNIZED. Others stay in the tree with the
            // unsupported image and are not counted.
            const bool recognised =
                session != 0 && read == kP11Ok && device->getLastRv() != CKR_TOKEN_NOT_RECOGNIZED;
            const std::string label = read == kP11Ok ? trimmedFixedField(token.label, sizeof token.label) : "";
            std::string text = label;
            // A recognised card without a label shows "<bez nazwy>"; an unrecognised one labelled
            // ABC shows "<nieobsługiwany typ karty: ABC>".
            if (recognised && label.empty()) text = "<bez nazwy>";
            if (!recognised) text = label.empty() ? "<nieobsługiwany typ karty>" : "<nieobsługiwany typ karty: " + label + ">";
            const int image = recognised ? kCardImage : kUnsupportedImage;
            if (card != root->children.end()) {
                card->text = text;
                card->image = image;
            } else {
                root->children.push_back(Item{text, image, slot, false, {}});
                // push_back may move the children, so the iterator is taken anew before it is used
                // for the index below.
                card = std::prev(root->children.end());
            }
            if (recognised) {
                if (count == 0)
                    first = Selection{static_cast<int>(root - roots.begin()),
                                      static_cast<int>(card - root->children.begin())};
                ++count;
            }
            root->expanded = true;
        } else if (card != root->children.end()) {
            root->children.erase(card);
        }
    }
    bool placeholderPresent = false;
    for (auto it = roots.begin(); it != roots.end();) {
        if (it->data == kPlaceholderData) {
            // The placeholder goes as soon as there is a slot. While there is none it stays and is
            // noted, so that repeated refreshes do not add a second one.
            if (slotCount > 0) {
                it = roots.erase(it);
                continue;
            }
            placeholderPresent = true;
        } else if (std::find(present.begin(), present.end(), it->text) == present.end()) {
            it = roots.erase(it);
            continue;
        }
        ++it;
    }
    if (itemAt(selection) == nullptr) selection = Selection{};
    if (slotCount > 0 || placeholderPresent) {
        if (waitForCard && count > 0 && closeOnInsert >= 1) select(first);
        return count;
    }
    roots.push_back(Item{kPlaceholderText, kNoImage, kPlaceholderData, false, {}});
    properties = noReaderProperties();
    return 0;
}

SelectCardModel::Properties SelectCardModel::noReaderProperties() const {
    return Properties{"Brak czytników w systemie", "Brak czytników w systemie\r\n\r\nPodłącz czytnik z kartą.",
                      kWarningIcon};
}

SelectCardModel::Properties SelectCardModel::propertiesOf(const Selection &s) {
    Item *item = itemAt(s);
    if (item == nullptr || device == nullptr) return Properties{};
    if (item->data == kPlaceholderData) return noReaderProperties();
    const auto slot = static_cast<std::uint32_t>(item->data);
    if (s.child < 0) {
        Properties p{"", "", kReaderIcon};
        CK_SLOT_INFO info{};
        // If the read fails, the icon is still returned, with an empty caption and text; the card
        // branch below does the same.
        if (device->getSlotInfo(slot, &info, false) != kP11Ok) return p;
        p.caption = "Właściwości: " + trimmedFixedField(info.slotDescription, sizeof info.slotDescription);
        p.text = "Producent: " + trimmedFixedField(info.manufacturerID, sizeof info.manufacturerID) +
                 versionText(info.hardwareVersion, "\r\nWersja HW: ") +
                 versionText(info.firmwareVersion, "\r\nWersja FW: ");
        return p;
    }
    if (item->image != kCardImage) return Properties{"Nieobsługiwana karta", "", kUnsupportedIcon};
    Properties p{"", "", kCardIcon};
    CK_TOKEN_INFO token{};
    if (device->getTokenInfo(slot, &token, false) != kP11Ok) return p;
    p.caption = "Właściwości: " + trimmedFixedField(token.label, sizeof token.label);
    p.text = "Numer seryjny: " + trimmedFixedField(token.serialNumber, sizeof token.serialNumber) +
             " \r\nProducent: " + trimmedFixedField(token.manufacturerID, sizeof token.manufacturerID) +
             " \r\nModel: " + trimmedFixedField(token.model, sizeof token.model);
    return p;
}

void SelectCardModel::select(const Selection &s) {
    // An index that fits no item becomes the empty selection, whose properties are blank with icon
    // -1. Without slots the no-reader text is shown instead.
    selection = itemAt(s) != nullptr ? s : Selection{};
    const bool slots = device != nullptr && device->getSlotCount() > 0;
    properties = slots ? propertiesOf(selection) : noReaderProperties();
}

SelectCardModel::TimerAction SelectCardModel::onTimer(int timer) {
    TimerAction action;
    if (timer == kCloseTimer) {
        action.endWithOk = true;
        return action;
    }
    if (timer != kRefreshTimer) return action;
    const int count = refresh();
    action.refreshed = true;
    // The refresh timer is not started again here. The new card stays visible for the 1000 ms of
    // the close timer, and the disabled check box keeps the choice from changing meanwhile.
    if (waitForCard && count > 0 && closeOnInsert >= 1) {
        checkBoxEnabled = false;
        action.disableCheckBox = true;
        action.startTimer = kCloseTimer;
    } else {
        action.startTimer = kRefreshTimer;
    }
    return action;
}

void SelectCardModel::checkBoxClicked(bool on) {
    if (closeOnInsert < 0) return;
    closeOnInsert = on ? 1 : 0;
    // OK and automatic closing exclude each other: ticking the box hides the button, unticking it
    // brings it back as the default.
    okDefault = !on;
    okVisible = !on;
}

SelectCardModel::OkAction SelectCardModel::ok() {
    const std::string chooseText = "Należy wybrać kartę na której zostanie utworzony kontener!";
    // While waiting, one recognised card in any reader is enough; the selection is not looked at
    // and selectedSlot is left as it was.
    if (waitForCard) {
        for (const Item &root : roots)
            for (const Item &card : root.children)
                if (card.image == kCardImage) return OkAction{true, ""};
        return OkAction{false, "Nie znaleziono żadnej karty!"};
    }
    Item *item = itemAt(selection);
    if (item == nullptr || item->data == kPlaceholderData) return OkAction{false, chooseText};
    if (selection.child < 0) {
        // A selected reader stands for its card if it holds exactly one; with none or two the user
        // is asked to choose.
        if (item->children.size() != 1) return OkAction{false, chooseText};
        item = &item->children.front();
    }
    if (item->image != kCardImage) return OkAction{false, chooseText};
    selectedSlot = item->data;
    // The dialog still ends with OK when the session call does not return 1. The caller learns of
    // it from a selectedSlot of -1.
    if (device == nullptr || device->ensureSession(static_cast<std::uint32_t>(selectedSlot), true) != 1)
        selectedSlot = -1;
    return OkAction{true, ""};
}

}  // namespace csp
