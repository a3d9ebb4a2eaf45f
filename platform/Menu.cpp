// The menu model of the frame window.
// Implemented: items, separators, submenus, check marks, label and shortcut
// texts. Not implemented: disabled or greyed items, owner-drawn items.
#include "platform/Menu.h"

#include <algorithm>

#include <cstring>

namespace platform {

// Builds and searches a tree of menu entries, where a submenu entry owns a further Menu. Changes
// and lookups by id recurse through the submenus and pass over separators and submenu entries
// themselves, whose id stays 0. Texts are stored raw; the two functions at the end split them into
// label and shortcut.
void Menu::appendItem(int id, const char *text, bool checked)
{
    Item item;
    item.id = id;
    item.text = text;
    item.checked = checked;
    entries.push_back(std::move(item));
}

void Menu::appendSeparator()
{
    Item item;
    item.separator = true;
    entries.push_back(std::move(item));
}

Menu &Menu::appendPopup(const char *text)
{
    Item item;
    item.text = text;
    item.submenu.reset(new Menu);
    entries.push_back(std::move(item));
    // The submenu lives on the heap, so this reference stays valid when entries grows and moves
    // its items.
    return *entries.back().submenu;
}

bool Menu::checkItem(int id, bool checked)
{
    bool found = false;
    for (Item &item : entries) {
        // The recursive call stands before the || so that it runs even after a match; the other
        // order would skip later duplicates.
        if (item.submenu)
            found = item.submenu->checkItem(id, checked) || found;
        else if (!item.separator && item.id == id) {
            item.checked = checked;
            found = true;
        }
    }
    return found;
}

bool Menu::removeItem(int id)
{
    bool found = false;
    for (Item &item : entries)
        if (item.submenu)
            found = item.submenu->removeItem(id) || found;
    // Leaving these out keeps removeItem(0) from deleting separators and submenus. A submenu
    // emptied above stays as well.
    const auto isThat = [id](const Item &item) {
        return !item.submenu && !item.separator && item.id == id;
    };
    const auto end = std::remove_if(entries.begin(), entries.end(), isThat);
    found = found || end != entries.end();
    entries.erase(end, entries.end());
    return found;
}

const Menu::Item *Menu::findItem(int id) const
{
    for (const Item &item : entries) {
        if (item.submenu) {
            if (const Item *inner = item.submenu->findItem(id))
                return inner;
        } else if (!item.separator && item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

const Menu::Item *Menu::findPopup(const char *text) const
{
    for (const Item &item : entries) {
        if (!item.submenu)
            continue;
        // The raw text is compared, marks included: "File" does not find "&File".
        if (item.text == text)
            return &item;
        if (const Item *inner = item.submenu->findPopup(text))
            return inner;
    }
    return nullptr;
}

bool Menu::isChecked(int id) const
{
    const Item *item = findItem(id);
    return item && item->checked;
}

std::string menuLabel(const std::string &text)
{
    std::string label;
    for (size_t i = 0; i < text.size() && text[i] != '\t'; ++i) {
        if (text[i] == '&') {
            // A doubled mark yields one '&' and is stepped over whole, so "A && &B" gives "A & B";
            // a lone mark, even at the end, is dropped.
            if (i + 1 < text.size() && text[i + 1] == '&')
                label += text[++i];
            continue;
        }
        label += text[i];
    }
    return label;
}

std::string menuShortcut(const std::string &text)
{
    const size_t tab = text.find('\t');
    return tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

} // namespace platform
