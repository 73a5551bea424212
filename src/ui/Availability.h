#pragma once

// The rules that enable and disable the main window's commands, as plain
// functions of what the window shows and of what the rules last set. The
// window keeps an Availability, runs the rule at each trigger and shows the
// result on its controls; nothing else enables or disables them.

// What the rules look at.
struct WindowState {
    bool expanded = false; // the state the program set, not the window's height
    int termCount = 0;
    bool termSelected = false;
    bool dictionaryOpen = false;
};

// What runs a rule.
enum class Trigger {
    Resize,         // every change of the window's size (FormResize)
    DictionaryMenu, // the "Словарь" menu opens, or its Esc is pressed (N31Click)
    TermMenu,       // the "Термин" menu opens, or its F3 or F4 is pressed (N1Click)
    Popup,          // the term list's popup opens (PopupMenuPopup)
    TestMenu,       // the "Тест" menu opens, or its F2 is pressed (TestMenuClick)
    TermPlayed,     // a term was played from the list
    TermDeleted,    // the delete command finished
    TestStarted,    // a test starts
    TermAdded,      // the add command finished
};

// Whether each control that a rule governs is enabled, as the last trigger
// that concerns it left it: a menu item keeps what its menu's rule set when it
// last opened, and "Начать" what a resize, a test or an add last made it, which
// is what F2 follows. A control no rule governs is always enabled.
struct Availability {
    bool closeDictionary = false; // N13, "Закрыть"
    bool addTermItem = true;      // N102, "Добавить термин" in its menu
    bool deleteTermItem = true;   // N101, "Удалить термин" in its menu
    bool popupDelete = false;     // PopupErase, "Удалить термин" in the popup
    bool addTermButton = false;   // AddTerm
    bool eraseTermButton = false; // EraseTerm
    bool startTest = true;        // N22 "Начать" and StartSpeed
    // "Трудные слова" (HardWords): the record is the open dictionary's, and
    // the item has no key, so its menu is the one way to it.
    bool hardWords = false;

    bool operator==(const Availability&) const = default;
};

// What the trigger leaves enabled, given the window's state as it happens.
Availability nextAvailability(Availability last, Trigger trigger, const WindowState& state);
