#pragma once

// The card-selection dialog without widgets: the tree of readers and cards
// refreshed from the provider's device, the properties of the selected
// item, the timers, the check box and the OK rules. The view shows what it
// holds and forwards the user's actions.

#include <string>
#include <vector>

#include "csp/device/pkcs11device.h"

namespace csp {

class SelectCardModel {
public:
    // Images of the tree (indexes of its image list); kNoImage for none.
    static constexpr int kNoImage = -1;
    static constexpr int kReaderImage = 0;
    static constexpr int kCardImage = 1;
    static constexpr int kUnsupportedImage = 2;
    // Item data of the placeholder shown without readers.
    static constexpr int kPlaceholderData = -2;
    static constexpr const char *kPlaceholderText = " -- Brak czytników w systemie -- ";
    // Icons of the properties (numbers of the provider's image holder).
    static constexpr int kReaderIcon = 100;
    static constexpr int kCardIcon = 101;
    static constexpr int kUnsupportedIcon = 102;
    static constexpr int kWarningIcon = 2;
    static constexpr int kRefreshTimer = 10;
    static constexpr int kCloseTimer = 20;
    static constexpr int kTimerPeriodMs = 1000;

    struct Item {
        std::string text;
        int image = kNoImage;
        int data = 0;
        bool expanded = false;
        std::vector<Item> children;
    };
    // A selected item: root index, child index (-1: the root itself).
    struct Selection {
        int root = -1;
        int child = -1;
        bool empty() const { return root < 0; }
    };
    struct Properties {
        std::string caption;  // control 1026
        std::string text;     // control 1025
        int icon = -1;        // control 1024
    };
    // What a timer event asks of the view.
    struct TimerAction {
        bool refreshed = false;
        int startTimer = 0;  // 0 none, else the timer to start (1000 ms)
        bool disableCheckBox = false;
        bool endWithOk = false;
    };
    struct OkAction {
        bool accept = false;
        std::string warning;  // shown with the caption "KALVEX CSP (x64)" when not empty
    };

    SelectCardModel();

    void setDevice(PKCS11Device *d) { device = d; }
    void setWaitForCard(bool flag);
    void setHotplug(bool on) { hotplug = on; }
    int getSelectedSlot() const { return selectedSlot; }

    // Opening: the texts of the window; refreshes the tree when there is a device.
    void open();
    int refresh();
    Properties propertiesOf(const Selection &selection);
    // The selection changed (TVN_SELCHANGED).
    void select(const Selection &selection);
    TimerAction onTimer(int timer);
    // BN_CLICKED of the check box: its new state.
    void checkBoxClicked(bool on);
    OkAction ok();

    // State the view shows.
    std::vector<Item> roots;
    Selection selection;
    Properties properties;
    std::string title = "KALVEX CSP - Wybierz kartę";
    std::string promptText = "Wybierz kartę na której zostanie utworzony nowy kontener.";
    std::string prompt;  // set by the caller; empty keeps the default
    bool okVisible = true;
    bool okDefault = true;
    bool checkBoxVisible = false;
    bool checkBoxEnabled = true;
    int closeOnInsert = -1;
    bool waitForCard = false;
    int selectedSlot = 0;

private:
    Properties noReaderProperties() const;
    Item *itemAt(const Selection &s);
    PKCS11Device *device = nullptr;
    bool hotplug = false;
};

}  // namespace csp
