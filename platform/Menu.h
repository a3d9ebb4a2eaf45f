// A menu as the frame window draws it: items with command ids, texts,
// separators, submenus and check marks. Texts keep the system's '&' mnemonic
// marks and "\t" shortcut columns; the drawing hides the one and right-aligns
// the other.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

// A menu bar or submenu: a list of items, drawn by the frame window.
class Menu {
public:
    // An item: a command, a separator or a submenu.
    struct Item {
        int id = 0; // command posted when chosen; 0 for separators and submenus
        std::string text;
        bool separator = false;
        bool checked = false;
        std::unique_ptr<Menu> submenu;
    };

    void appendItem(int id, const char *text, bool checked = false);
    void appendSeparator();
    // Appends a submenu entry and returns the (empty) submenu to fill.
    Menu &appendPopup(const char *text);

    // Sets the check mark of every item with this id, in submenus too; false
    // when there is none.
    bool checkItem(int id, bool checked);
    // Removes every item with this id, in submenus too; false when there is
    // none.
    bool removeItem(int id);
    bool isChecked(int id) const;
    // The first item with this id, searching submenus too; null when absent.
    const Item *findItem(int id) const;
    const Item *findPopup(const char *text) const;

    const std::vector<Item> &items() const { return entries; }

private:
    std::vector<Item> entries;
};

// "E&xit" -> "Exit", "Fullscreen mode\tAlt-Enter" -> "Fullscreen mode";
// "&&" stands for one '&'.
std::string menuLabel(const std::string &text);
// The part after "\t", empty without one.
std::string menuShortcut(const std::string &text);

} // namespace platform
