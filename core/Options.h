// The command-line parser the programs share: a table of long options read
// GNU-style ("--name VALUE" or "--name=VALUE"), "-h"/"--help" and
// "--version" answered on standard output, "--" ending the options. A usage
// error is one line on standard error pointing to --help; the program then
// exits with status 2. The usage line is made from the table and wrapped to
// 80 columns.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// The version every program reports.
extern const char *const veltraVersion;

// One option: its name with the dashes ("--frames"), the name of its value
// in the help ("N"; null for an option without a value), and its help text.
struct OptionSpec {
    const char *name;
    const char *argument;
    const char *help;
};

// How a program introduces itself in its help, version and usage errors.
struct ProgramSpec {
    const char *name;        // as the program calls itself in its messages
    const char *operands;    // after the options in the usage line ("INPUT OUTPUT"); may be null
    const char *description; // the help's text between the usage line and the options; may be null
    const char *version = nullptr; // what --version reports after the name; null: veltraVersion
};

// A program's rows: an array of OptionSpec, or of rows whose member `spec`
// is one (the row then also carries what the option does).
class OptionTable {
public:
    OptionTable() : first(nullptr), count(0), stride(sizeof(OptionSpec)) {}
    template <size_t N>
    OptionTable(const OptionSpec (&rows)[N]) : first(rows), count(N), stride(sizeof(OptionSpec))
    {
    }
    template <typename Row, size_t N>
    OptionTable(const Row (&rows)[N]) : first(&rows[0].spec), count(N), stride(sizeof(Row))
    {
    }
    OptionTable(const OptionSpec *first, size_t count)
        : first(first), count(count), stride(sizeof(OptionSpec))
    {
    }

    size_t size() const { return count; }
    const OptionSpec &operator[](size_t i) const
    {
        return *reinterpret_cast<const OptionSpec *>(reinterpret_cast<const char *>(first) +
                                                     i * stride);
    }

private:
    const OptionSpec *first;
    size_t count;
    size_t stride;
};

// text broken at spaces into lines of at most 80 columns (a longer word
// stands alone on its line), each line ended by a newline.
std::string wrapText(const char *text);

enum OptionStep {
    OPTIONS_OPTION,  // an option of the table: index, and value (null without one)
    OPTIONS_OPERAND, // a word that is no option: value
    OPTIONS_END,     // every word has been read
    OPTIONS_EXIT,    // --help or --version was answered: exit with status 0
    OPTIONS_ERROR,   // a usage error was reported: exit with status 2
};

// Reads a command line word by word against a ProgramSpec and an
// OptionTable, answering --help and --version and reporting usage errors.
class OptionParser {
public:
    OptionParser(const ProgramSpec &program, const OptionTable &options, int argc, char **argv);

    // Reads the next word (and the value of an option that takes one).
    OptionStep next();
    size_t index;      // the table row of OPTIONS_OPTION
    const char *value; // the option's value or the operand

    // Reports "program: message (see program --help)" on standard error and
    // returns OPTIONS_ERROR. The format takes printf's conversions.
    OptionStep usageError(const char *format, ...) const __attribute__((format(printf, 2, 3)));

    void printUsage(FILE *out) const;
    void printHelp(FILE *out) const;

private:
    ProgramSpec program;
    OptionTable options;
    int argc;
    char **argv;
    int word;          // the next word of argv to read
    bool operandsOnly; // "--" was read
};
