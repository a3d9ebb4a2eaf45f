// The platform's menu model: labels without mnemonics, shortcut columns,
// check marks across submenus.
#include "platform/Menu.h"

#include <gtest/gtest.h>

// Runs label and shortcut splitting over a table of item texts, then builds a small nested menu to
// check that ids are found and marked below the top level.
TEST(Menu, LabelsHideMnemonicsAndSplitTheShortcut)
{
    struct Case {
        const char *text, *label, *shortcut;
    };
    // A tab starts the shortcut, a doubled ampersand stands for a literal one, and a single
    // ampersand is dropped even with no character after it.
    const Case cases[] = {
        {"E&xit", "Exit", ""},
        {"Fullscreen mode\tAlt-Enter", "Fullscreen mode", "Alt-Enter"},
        {"Configure controls ...", "Configure controls ...", ""},
        {"Salt && pepper", "Salt & pepper", ""},
        {"&Restart graphics", "Restart graphics", ""},
        {"trailing&", "trailing", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(platform::menuLabel(c.text), c.label) << c.text;
        EXPECT_EQ(platform::menuShortcut(c.text), c.shortcut) << c.text;
    }
}

TEST(Menu, CheckMarksReachItemsInSubmenus)
{
    platform::Menu menu;
    platform::Menu &preferences = menu.appendPopup("&Preferences");
    preferences.appendItem(301, "Invert mouse");
    preferences.appendSeparator();
    platform::Menu &fsaa = preferences.appendPopup("Multisample FSAA");
    // This item is marked from its creation.
    fsaa.appendItem(305, "Disabled", true);
    EXPECT_TRUE(menu.isChecked(305));
    EXPECT_FALSE(menu.isChecked(301));
    EXPECT_TRUE(menu.checkItem(301, true));
    EXPECT_TRUE(menu.isChecked(301));
    // False tells the caller that no item has this id.
    EXPECT_FALSE(menu.checkItem(999, true));
    EXPECT_FALSE(menu.isChecked(0)); // separators and submenus carry no id
    EXPECT_NE(menu.findPopup("Multisample FSAA"), nullptr);
}
