// The console's interpreter and the composition of its history. A typed line
// is tried against the built-in commands (history, help, the settings
// variables, closing, processor information), then against the
// application's processCommand hook; the result and the echoed line are
// appended to the history text. The text controls themselves live in the
// platform layer; the main window joins the two.
#pragma once

#include "core/Ascii.h" // commands and variable names compare ignoring case
#include "core/String.h"

#include <string>

class Tokenizer;

// What the interpreter needs of the program around it.
class ConsoleHost {
public:
    virtual ~ConsoleHost() = default;
    // "exit": the console toggle, which hides a visible console.
    virtual void toggleConsole() = 0;
    // "quit": close the main window; the program ends.
    virtual void closeMainWindow() = 0;
    // The application's hook: graphics queries, camera and demo commands.
    // False when the line is none of its commands.
    virtual bool processCommand(const char *line, String &result) = 0;
};

// The prompt put before each echoed line, the answer to a command that left
// its result empty, and the characters trimmed from the end of a result.
extern const char *const consolePrompt;         // "\r\n> "
extern const char *const consoleCommandOk;      // "Command OK"
extern const char *const consoleTrimCharacters; // " \r\n\t"
extern const char *const consoleInvalidCommand;
extern const char *const consoleHelpText;
// What "list" answers when there is no variable.
extern const char *const consoleNoVariables; // "No variables are set"

// The lines the history shows once a command has been added: the view is
// scrolled so that this many of its last lines are in view.
enum { CONSOLE_VISIBLE_LINES = 15 };

// Fills result for one line (empty: the command had nothing to say) and may
// empty history ("clear"). Built-in commands first, then host.processCommand;
// "Invalid command. ..." when neither takes the line.
void executeConsoleLine(const char *line, String &history, String &result, ConsoleHost &host);
// A line of blanks only, which the console window runs not at all; and a
// "clear" line, after which it shows an empty history, without the echo.
bool blankConsoleLine(const char *line);
bool consoleLineClears(const char *line);

// Tab completion of an input line's last word: a command name (those the
// help text lists) as the first word, a variable name after set, get, rm or
// del. One name that fits replaces the word, followed by a space; several
// extend it as far as they agree. False when the line stays as it is.
bool completeConsoleLine(std::string &line);

// Steps after the interpreter: an empty result becomes "Command OK", the
// result is trimmed, and prompt, line and result are appended to history.
// added receives exactly the text appended.
void appendConsoleEcho(String &history, const char *line, String &result, String &added);

// The lines of a history text as a multi-line control counts them: one more
// than its line breaks ("\r\n", or a lone "\r" or "\n").
int countConsoleLines(const char *text);

// How many lines to scroll a view whose first visible line is first and
// which holds lineCount lines, so that its last 15 lines are in view.
inline int consoleScrollAmount(int first, int lineCount)
{
    return lineCount - first - CONSOLE_VISIBLE_LINES;
}

// The number of a console token: its decimal value; false for a token that
// is no number or beyond the float range.
bool readConsoleNumber(const char *token, float &value);

// "setpos", "setangles": three numbers read after the command word. A comma
// before a number is skipped, a minus sign token negates the next token.
// False, with error naming command and what is wrong, when fewer or more
// than three numbers follow or one of them is no number.
bool readThreeNumbers(Tokenizer &tokenizer, const char *command, float values[3], String &error);
