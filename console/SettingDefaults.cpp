// The registry of settings with defaults: a short list of tables, filled at
// start-up, read by "ls".
#include "console/SettingDefaults.h"

#include <vector>

namespace {

// Stores a pointer and a length for each registered table, so the rows are read in place.
// Registering and unregistering identify a table by its rows pointer, while counting and lookup
// walk the tables in order as one continuous list.
struct Table {
    const SettingDefault *rows;
    size_t count;
};

std::vector<Table> &registry()
{
    static std::vector<Table> tables;
    return tables;
}

} // namespace

void registerSettingDefaults(const SettingDefault *rows, size_t count)
{
    for (const Table &table : registry())
        if (table.rows == rows)
            return;
    registry().push_back({rows, count});
}

void unregisterSettingDefaults(const SettingDefault *rows)
{
    std::vector<Table> &tables = registry();
    for (size_t i = 0; i < tables.size(); ++i) {
        if (tables[i].rows == rows) {
            tables.erase(tables.begin() + long(i));
            return;
        }
    }
}

size_t settingDefaultCount()
{
    size_t count = 0;
    for (const Table &table : registry())
        count += table.count;
    return count;
}

const SettingDefault &settingDefault(size_t index)
{
    for (const Table &table : registry()) {
        // With tables of 3 and 2 rows, index 4 skips the first table, becomes 1 and picks the
        // second table's last row.
        if (index < table.count)
            return table.rows[index];
        index -= table.count;
    }
    // An index past the last row gets this row with an empty name.
    static const SettingDefault none = {"", 0};
    return none;
}
