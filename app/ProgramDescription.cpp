// The defaults of a program's description, and the About box's text.
#include "app/ProgramDescription.h"

#include "core/Options.h"

#include <cstring>

// Fills empty fields on a copy, name first because title, folder and screenshot prefix derive from
// it; the About text adds no defaults, so it needs that completed copy.
ProgramDescription completeDescription(const ProgramDescription &description, const char *argv0)
{
    ProgramDescription complete = description;
    if (complete.name.empty() && argv0) {
        const char *slash = strrchr(argv0, '/');
        complete.name = slash ? slash + 1 : argv0;
    }
    // Tested again, since a null or empty argv0, or one ending in a slash, still leaves no name.
    if (complete.name.empty())
        complete.name = "veltra";
    if (complete.title.empty())
        complete.title = complete.name;
    if (complete.version.empty())
        complete.version = veltraVersion;
    if (complete.folder.empty())
        complete.folder = complete.name;
    if (complete.screenshotPrefix.empty())
        complete.screenshotPrefix = complete.name + "-";
    return complete;
}

std::string aboutText(const ProgramDescription &description)
{
    std::string text = description.about;
    if (text.empty()) {
        text = description.title;
        // Skipped when empty, so the title is not followed by extra blank lines before the
        // version.
        if (!description.purpose.empty())
            text += "\n\n" + description.purpose;
    }
    return text + "\n\nVersion " + description.version;
}
