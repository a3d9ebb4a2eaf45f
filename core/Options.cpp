// The shared command-line parser: long options from a table, the built-in
// help and version, and the usage and help texts made from the table.
#include "core/Options.h"

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#ifndef VELTRA_VERSION
#define VELTRA_VERSION "0"
#endif

// Turns argv into a series of steps: the caller repeats next() until it returns OPTIONS_END,
// OPTIONS_EXIT or OPTIONS_ERROR. index and value describe the latest step only, since each call
// resets them. The usage and help texts come from the same table that next() searches, and
// wrapPieces breaks their lines.
const char *const veltraVersion = VELTRA_VERSION;

namespace {

const size_t lineWidth = 80;

// The pieces separated by single spaces from column `column` on, the line
// broken before a piece that would pass lineWidth (unless it stands alone);
// continuation lines are indented by `indent` columns. Ends with a newline.
std::string wrapPieces(const std::vector<std::string> &pieces, size_t column, size_t indent)
{
    std::string text;
    for (size_t i = 0; i < pieces.size(); ++i) {
        // The 1 is the space before the piece: from column 70, a piece of 9 characters ends at 80
        // and stays, while one of 10 starts a new line.
        if (i > 0 && column + 1 + pieces[i].size() > lineWidth) {
            text += '\n' + std::string(indent, ' ');
            column = indent;
        } else if (i > 0) {
            text += ' ';
            ++column;
        }
        text += pieces[i];
        column += pieces[i].size();
    }
    return text + '\n';
}

void printWrapped(FILE *out, const std::vector<std::string> &pieces, size_t column, size_t indent)
{
    fputs(wrapPieces(pieces, column, indent).c_str(), out);
}

std::vector<std::string> wordsOf(const char *text)
{
    std::vector<std::string> words;
    for (const char *c = text; *c;) {
        const char *end = strchr(c, ' ');
        if (!end)
            end = c + strlen(c);
        // Skips the empty stretch between two spaces in a row, so repeated spaces collapse into
        // one.
        if (end > c)
            words.emplace_back(c, end);
        // Steps over a space but stays on the terminating NUL, which ends the loop.
        c = *end ? end + 1 : end;
    }
    return words;
}

std::string optionWithArgument(const OptionSpec &option)
{
    std::string text = option.name;
    if (option.argument)
        text += std::string(" ") + option.argument;
    return text;
}

} // namespace

std::string wrapText(const char *text)
{
    return wrapPieces(wordsOf(text), 0, 0);
}

OptionParser::OptionParser(const ProgramSpec &program, const OptionTable &options, int argc,
                           char **argv)
    : index(0), value(nullptr), program(program), options(options), argc(argc), argv(argv), word(1),
      operandsOnly(false)
{
}

OptionStep OptionParser::next()
{
    index = 0;
    value = nullptr;
    if (word >= argc)
        return OPTIONS_END;
    const char *text = argv[word++];
    // A lone "-" is an operand too, as is every word after "--".
    if (operandsOnly || text[0] != '-' || text[1] == '\0') {
        value = text;
        return OPTIONS_OPERAND;
    }
    if (strcmp(text, "--") == 0) {
        operandsOnly = true;
        // "--" itself is not reported. With operandsOnly set, this call returns the following word
        // as an operand, or OPTIONS_END, without recursing again.
        return next();
    }
    // The built-in options are tested before the table, so a table row with one of these names
    // would not be reached.
    if (strcmp(text, "-h") == 0 || strcmp(text, "--help") == 0) {
        printHelp(stdout);
        return OPTIONS_EXIT;
    }
    if (strcmp(text, "--version") == 0) {
        printf("%s %s\n", program.name, program.version ? program.version : veltraVersion);
        return OPTIONS_EXIT;
    }

    // Only words with two dashes are split: "--frames=10" gives a nameLength of 8 and the value
    // "10".
    const char *equals = text[1] == '-' ? strchr(text, '=') : nullptr;
    const size_t nameLength = equals ? size_t(equals - text) : strlen(text);
    for (size_t i = 0; i < options.size(); ++i) {
        const OptionSpec &option = options[i];
        // Length and characters must both match, so a shortened name such as "--fra" does not
        // select "--frames".
        if (strlen(option.name) != nameLength || strncmp(option.name, text, nameLength) != 0)
            continue;
        index = i;
        if (!option.argument) {
            if (equals)
                return usageError("option '%s' takes no value", option.name);
            return OPTIONS_OPTION;
        }
        if (equals) {
            // "--name=" yields an empty string, not null.
            value = equals + 1;
        } else if (word < argc) {
            // The next word is taken whatever it looks like, even when it starts with a dash.
            value = argv[word++];
        } else {
            return usageError("option '%s' needs a value (%s)", option.name, option.argument);
        }
        return OPTIONS_OPTION;
    }
    return usageError("unknown option '%s'", text);
}

OptionStep OptionParser::usageError(const char *format, ...) const
{
    fprintf(stderr, "%s: ", program.name);
    va_list arguments;
    va_start(arguments, format);
    vfprintf(stderr, format, arguments);
    va_end(arguments);
    fprintf(stderr, " (see %s --help)\n", program.name);
    return OPTIONS_ERROR;
}

void OptionParser::printUsage(FILE *out) const
{
    // An option and its value stay together on one line.
    std::vector<std::string> items = {"[--help]", "[--version]"};
    for (size_t i = 0; i < options.size(); ++i)
        items.push_back("[" + optionWithArgument(options[i]) + "]");
    if (program.operands)
        items.push_back(program.operands);
    const std::string lead = std::string("Usage: ") + program.name + " ";
    fputs(lead.c_str(), out);
    // The lead is already printed, so wrapping starts at its width and later lines align under the
    // first item.
    printWrapped(out, items, lead.size(), lead.size());
}

void OptionParser::printHelp(FILE *out) const
{
    printUsage(out);
    if (program.description)
        fprintf(out, "\n%s", program.description);
    fprintf(out, "\nOptions:\n");
    std::string lefts[2] = {"-h, --help", "--version"};
    size_t width = 0;
    for (const std::string &left : lefts)
        width = left.size() > width ? left.size() : width;
    for (size_t i = 0; i < options.size(); ++i) {
        const size_t length = optionWithArgument(options[i]).size();
        width = length > width ? length : width;
    }
    // Help texts start in one column; a very long option gets its text on
    // the next line instead of pushing the column right.
    const size_t helpColumn = 2 + (width < 24 ? width : 24) + 2;
    auto printRow = [&](const std::string &left, const char *help) {
        fprintf(out, "  %s", left.c_str());
        size_t column = 2 + left.size();
        // Keeps at least two spaces before the help. With helpColumn 28, an option of 24
        // characters ends at column 26 and fits; one of 25 sends its help to the next line.
        if (column + 2 > helpColumn) {
            fputc('\n', out);
            column = 0;
        }
        // Printing an empty string in a field of this width writes just the padding.
        fprintf(out, "%*s", int(helpColumn - column), "");
        printWrapped(out, wordsOf(help), helpColumn, helpColumn);
    };
    printRow(lefts[0], "show this help and exit");
    printRow(lefts[1], "show the version and exit");
    for (size_t i = 0; i < options.size(); ++i)
        printRow(optionWithArgument(options[i]), options[i].help);
}
