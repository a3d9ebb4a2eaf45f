// The settings store: file format round trips, read semantics, damaged and
// inaccessible files, concurrent writers and a writer killed mid-write.
#include "platform/LastError.h"
#include "platform/Settings.h"

#include "tests/support/Fifo.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using platform::SettingType;
using platform::SettingValue;

namespace {

// Each test gets a folder of its own and points the store at a file in it.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so it is handed the string's own buffer and
        // pattern holds the real name afterwards.
        std::string pattern = (fs::temp_directory_path() / "veltra-settings-XXXXXX").string();
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        folder = pattern;
        file = folder + "/settings";
        // Points the store away from the settings of the user who runs the tests; whatever a test
        // writes stays in its own folder.
        platform::setSettingsPath(file);
        platform::takeLastError();
    }

    void TearDown() override
    {
        // The override lasts beyond the test, so it is emptied and the usual choice of path
        // applies again.
        platform::setSettingsPath("");
        // Give back any permission a test took away, so the folder can go.
        std::error_code ignored;
        // The error_code forms are used here and in remove_all because a folder a test has spoilt
        // should not end the cleanup with an exception.
        for (const auto &entry : fs::recursive_directory_iterator(folder, ignored))
            chmod(entry.path().c_str(), 0700);
        chmod(folder.c_str(), 0700);
        fs::remove_all(folder, ignored);
    }

    // Replaces the whole file directly, past the store. A key that is already open is not told,
    // which the tests use to play the part of another program.
    void writeFile(const std::string &text) const { std::ofstream(file, std::ios::binary) << text; }

    std::string readFile() const
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::vector<std::string> temporaryFiles() const
    {
        std::vector<std::string> found;
        for (const auto &entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            // rfind with position 0 matches at the start of the name alone, so this asks whether
            // the name begins with the prefix.
            if (name.rfind("settings.tmp.", 0) == 0)
                found.push_back(name);
        }
        return found;
    }

    std::string folder;
    std::string file;
};

// None of these holds a NUL, since they are passed as C strings. The German word is split in two
// literals because a hex escape takes in every hex digit after it: "\x9f" followed directly by "e"
// would be read as one number.
const std::string roundTripTexts[] = {
    "plain",
    "with spaces",
    "  leading and trailing  ",
    "",
    "quote\"inside\"",
    "\"",
    "back\\slash",
    "ends with a backslash\\",
    "\\\"",
    "a=b",
    "#not a comment",
    "tab\tnewline\ncarriage\rreturn",
    "\x01\x02\x1f\x7f",
    "Gr\xc3\xbc\xc3\x9f"
    "e \xe2\x9c\x93 \xf0\x9d\x84\x9e",                         // valid UTF-8
    "\xff\xfe\x80 and \xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80", // invalid sequences
    "\xc2\x85 next line",                                      // a C1 control
    "truncated \xe2\x9c",
    "dword \"x\" 5",
};

TEST_F(SettingsTest, OddNamesAndStringsRoundTrip)
{
    {
        // This key ends with the block, and a fresh one reads below, so the values have to come
        // back from the file and not from memory.
        SettingsStore key;
        ASSERT_TRUE(key.create());
        unsigned n = 0;
        for (const std::string &text : roundTripTexts) {
            // The increment happens here, before n is stored as the number: the first text gets
            // tag "0" and the number 1. The reading loop counts in the same way, so the two must
            // be changed together.
            const std::string tag = std::to_string(n++);
            // The text serves as name and as value. The suffix keeps the name of the empty text
            // from being empty and separates a text's string from its dword, as in "plain|s0" and
            // "plain|d0".
            ASSERT_TRUE(key.writeString((text + "|s" + tag).c_str(), text.c_str())) << tag;
            ASSERT_TRUE(key.writeDword(n, (text + "|d" + tag).c_str())) << tag;
        }
    }

    // One value per line, and nothing in the file but printable text: no
    // control byte, DEL (0x7F) included.
    const std::string contents = readFile();
    // The cast matters for bytes from 0x80 up: where char is signed they are negative and would
    // wrongly fail the comparison with 0x20.
    for (const char c : contents)
        ASSERT_TRUE(c == '\n' || ((unsigned char)c >= 0x20 && c != 0x7F)) << int(c);
    size_t valueLines = 0;
    std::istringstream lines(contents);
    // Counts what is neither blank nor a comment. The 18 texts give 36 values, so a newline
    // written without its escape would show up as a line too many.
    for (std::string line; std::getline(lines, line);)
        valueLines += line.empty() || line[0] == '#' ? 0 : 1;
    EXPECT_EQ(valueLines, 2 * std::size(roundTripTexts));

    SettingsStore key;
    ASSERT_TRUE(key.open());
    ASSERT_EQ(key.getValueCount(), 2 * std::size(roundTripTexts));
    unsigned n = 0;
    for (const std::string &text : roundTripTexts) {
        const std::string tag = std::to_string(n++);
        // A starting value that is in none of the texts; starting from "" would let a read that
        // stored nothing pass for the empty text.
        std::string readText = "unset";
        uint32_t readNumber = 0;
        EXPECT_TRUE(key.readString(readText, (text + "|s" + tag).c_str())) << tag;
        EXPECT_EQ(readText, text) << tag;
        EXPECT_TRUE(key.readDword(readNumber, (text + "|d" + tag).c_str())) << tag;
        EXPECT_EQ(readNumber, n) << tag;
    }
}

// A new file starts with comment lines saying what it is and how a line
// reads, in the store's own words (no registry path).
TEST_F(SettingsTest, ANewFileDescribesItselfInItsHeader)
{
    SettingsStore key;
    ASSERT_TRUE(key.create());
    ASSERT_TRUE(key.writeDword(7, "Width"));
    const std::string text = readFile();
    EXPECT_EQ(text.find("# Settings of a program on the Veltra framework, one value per line:\n"),
              0u)
        << text;
    EXPECT_EQ(text.find("SOFTWARE"), std::string::npos) << text;
    EXPECT_NE(text.find("\ndword \"Width\" 7\n"), std::string::npos) << text;
}

TEST_F(SettingsTest, DwordsKeepAllThirtyTwoBits)
{
    // The edges of the signed and unsigned ranges. 0xFFFFFFFB is 4294967291, which is 5 below
    // 2^32, so as a signed number it is the -5 looked for in the file.
    const uint32_t values[] = {0, 1, 800, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFBu, 0xFFFFFFFFu};
    {
        SettingsStore key;
        ASSERT_TRUE(key.create());
        for (const uint32_t value : values)
            ASSERT_TRUE(key.writeDword(value, ("V" + std::to_string(value)).c_str()));
    }
    EXPECT_NE(readFile().find("dword \"V4294967291\" -5\n"), std::string::npos)
        << "negative numbers are written as the console's users typed them";
    SettingsStore key;
    ASSERT_TRUE(key.open());
    for (const uint32_t value : values) {
        const std::string name = "V" + std::to_string(value);
        // 12345 is not among the values, so a read that reports success without storing anything
        // is noticed in both overloads.
        uint32_t asUnsigned = 12345;
        int32_t asSigned = 12345;
        EXPECT_TRUE(key.readDword(asUnsigned, name.c_str()));
        EXPECT_TRUE(key.readDword(asSigned, name.c_str()));
        EXPECT_EQ(asUnsigned, value);
        EXPECT_EQ(asSigned, int32_t(value));
    }
}

TEST_F(SettingsTest, HandWrittenLinesAreReadAndKeptAsWritten)
{
    // Forms the store does not write itself: an unsigned number above the signed range, the lowest
    // signed one, a keyword in capitals, tabs, a plus sign and a CR LF ending. The doubled
    // backslashes leave \x41 and \t in the file, which the reader turns into "A" and a tab.
    const std::string handWritten = "dword \"A\" 4294967295\n"
                                    "dword \"B\" -2147483648\n"
                                    "  DWORD\t\"C\"\t+7\r\n"
                                    "string \"D\"   \"caf\xc3\xa9 \\x41\\t\"\n";
    writeFile(handWritten);
    SettingsStore key;
    ASSERT_TRUE(key.open());
    uint32_t a = 0, b = 0, c = 0;
    std::string d;
    EXPECT_TRUE(key.readDword(a, "A"));
    EXPECT_TRUE(key.readDword(b, "B"));
    EXPECT_TRUE(key.readDword(c, "C"));
    EXPECT_TRUE(key.readString(d, "D"));
    EXPECT_EQ(a, 0xFFFFFFFFu);
    EXPECT_EQ(b, 0x80000000u);
    EXPECT_EQ(c, 7u);
    EXPECT_EQ(d, "caf\xc3\xa9 A\t");

    // create on a file that exists keeps its contents and adds no header; the comparison below
    // allows nothing but the one new line at the end.
    ASSERT_TRUE(key.create());
    ASSERT_TRUE(key.writeDword(1, "E"));
    EXPECT_EQ(readFile(), handWritten + "dword \"E\" 1\n")
        << "lines not written to stay as they were";
}

TEST_F(SettingsTest, MissingValuesAndOtherTypesLeaveTheDestination)
{
    writeFile("dword \"Number\" 5\nstring \"Text\" \"hello\"\n");
    SettingsStore key;
    ASSERT_TRUE(key.open());

    int32_t number = 77;
    uint32_t unsignedNumber = 78;
    std::string text = "default";
    // A missing name and a value of the other type are treated alike: the read returns false,
    // converts nothing and leaves the caller's default in place. Callers can therefore set the
    // default first and ignore the result.
    EXPECT_FALSE(key.readDword(number, "Missing"));
    EXPECT_FALSE(key.readDword(unsignedNumber, "Text"));
    EXPECT_FALSE(key.readDword(number, "Text"));
    EXPECT_FALSE(key.readString(text, "Number"));
    EXPECT_FALSE(key.readString(text, "Missing"));
    EXPECT_EQ(number, 77);
    EXPECT_EQ(unsignedNumber, 78u);
    EXPECT_EQ(text, "default");

    key.close();
    EXPECT_FALSE(key.readDword(number, "Number")) << "a closed key reads nothing";
    EXPECT_FALSE(key.writeDword(1, "Number")) << "a closed key writes nothing";
    EXPECT_EQ(number, 77);
}

TEST_F(SettingsTest, NamesIgnoreCaseAndKeepTheirFirstSpelling)
{
    SettingsStore key;
    ASSERT_TRUE(key.create());
    ASSERT_TRUE(key.writeDword(800, "Width"));
    ASSERT_TRUE(key.writeDword(1024, "WIDTH"));
    ASSERT_EQ(key.getValueCount(), 1u);
    SettingValue value;
    // The second write changed the number and not the name: one value remains, spelled "Width" and
    // holding 1024.
    ASSERT_TRUE(key.enumValue(0, value));
    EXPECT_EQ(value.name, "Width");
    EXPECT_EQ(value.dword, 1024u);

    uint32_t width = 0;
    EXPECT_TRUE(key.readDword(width, "wIdTh"));
    EXPECT_EQ(width, 1024u);
    EXPECT_TRUE(key.deleteValue("width"));
    EXPECT_EQ(key.getValueCount(), 0u);
}

TEST_F(SettingsTest, ValuesKeepTheirPlaceAndNewOnesAreAppended)
{
    SettingsStore key;
    ASSERT_TRUE(key.create());
    ASSERT_TRUE(key.writeDword(1, "First"));
    ASSERT_TRUE(key.writeString("Second", "two"));
    ASSERT_TRUE(key.writeDword(3, "Third"));
    // Second was a string and becomes a dword in the same place, ahead of Third; removing it and
    // adding it anew would put it behind.
    ASSERT_TRUE(key.writeDword(2, "Second")); // changes type, keeps place
    ASSERT_TRUE(key.deleteValue("First"));
    EXPECT_FALSE(key.deleteValue("First")) << "deleting a missing value fails";
    EXPECT_FALSE(platform::hasLastError()) << "but is no error of the store";
    ASSERT_TRUE(key.writeDword(4, "Fourth"));

    // A second store reads the order from the file, which the first key's memory could not prove.
    SettingsStore reread;
    ASSERT_TRUE(reread.open());
    const char *expected[] = {"Second", "Third", "Fourth"};
    ASSERT_EQ(reread.getValueCount(), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        SettingValue value;
        ASSERT_TRUE(reread.enumValue(i, value));
        EXPECT_EQ(value.name, expected[i]);
        EXPECT_EQ(value.type, SettingType::Dword);
    }
    SettingValue past;
    // Three values have the indexes 0 to 2, so 3 is the first one past the end and ends an
    // enumeration with false, not with an error.
    EXPECT_FALSE(reread.enumValue(3, past));
}

// Tens of thousands of values, runs of comments and repeated names: every
// line is found by its name whatever its case, a write keeps every other
// line byte for byte and drops the repeats of the name it changes.
TEST_F(SettingsTest, ManyValuesAndCommentsKeepTheirLines)
{
    const unsigned count = 52000;
    std::string text, expected;
    for (unsigned i = 0; i < count; ++i) {
        const std::string line =
            "dword \"Value" + std::to_string(i) + "\" " + std::to_string(i) + "\n";
        text += line;
        expected += i == 17 ? "dword \"Value17\" 99\n" : line;
        if (i % 1000 == 0) {
            text += "# a comment\n\n  # another, indented\n";
            expected += "# a comment\n\n  # another, indented\n";
        }
    }
    // One repeat has the same type and the other is a string, with a comment between them. Both
    // repeats have to go when the name is written, and the comment has to stay.
    text += "dword \"VALUE17\" 5\n# after\nstring \"value17\" \"x\"\n";
    expected += "# after\n";
    writeFile(text);

    SettingsStore key;
    ASSERT_TRUE(key.open());
    // Repeated names are not counted, so this is 52000 and not 52002.
    EXPECT_EQ(key.getValueCount(), count);
    uint32_t read = 0;
    EXPECT_TRUE(key.readDword(read, "VALUE51999"));
    EXPECT_EQ(read, 51999u);
    EXPECT_TRUE(key.readDword(read, "value17"));
    EXPECT_EQ(read, 17u) << "the first line of a name is the one in force";
    // Written in a third spelling, yet the expected line still says "Value17": the first spelling
    // in the file is the one kept.
    ASSERT_TRUE(key.writeDword(99, "VaLuE17"));
    EXPECT_EQ(readFile(), expected);
    EXPECT_TRUE(key.readDword(read, "Value17"));
    EXPECT_EQ(read, 99u);
}

// A settings file over the size limit is refused by open, create and write
// with a message saying so, and left exactly as it is.
TEST_F(SettingsTest, AnOversizedFileIsRefusedAndKept)
{
    const std::string comment = "# padding padding padding padding padding padding\n";
    std::string text = "dword \"Kept\" 1\n";
    // 16 << 20 is 16,777,216 bytes. The loop stops as soon as the text is longer, so it passes the
    // limit by one comment line at most. All its lines are valid, which leaves the size as the
    // sole ground for refusal.
    while (text.size() <= (16u << 20))
        text += comment;
    writeFile(text);
    const std::string message = "it is larger than the 16 MB a settings file may hold";

    SettingsStore key;
    EXPECT_FALSE(key.open());
    std::string error = platform::takeLastError();
    EXPECT_NE(error.find(file + ": " + message), std::string::npos) << error;
    EXPECT_FALSE(key.create());
    EXPECT_NE(platform::takeLastError().find(message), std::string::npos);

    // A file that grew past the limit after it was opened.
    writeFile("dword \"Kept\" 1\n");
    ASSERT_TRUE(key.open());
    // The key still holds the small file it read. Because a write reads the file again first, it
    // meets the limit here and fails instead of replacing the large file with its old contents.
    writeFile(text);
    EXPECT_FALSE(key.writeDword(2, "Kept"));
    error = platform::takeLastError();
    EXPECT_NE(error.find(message), std::string::npos) << error;
    // Compared with == inside EXPECT_TRUE, so a failure does not print two texts of 16 MB.
    EXPECT_TRUE(readFile() == text) << "the file is left as it was";
    EXPECT_TRUE(temporaryFiles().empty());
}

TEST_F(SettingsTest, OpenReadsOnceAndWritesPickUpOtherWriters)
{
    SettingsStore first, second;
    ASSERT_TRUE(first.create());
    // Both keys are open before anything is written, so the second one's snapshot is out of date
    // by the time it is used.
    ASSERT_TRUE(second.create());
    ASSERT_TRUE(first.writeDword(1, "FromFirst"));
    uint32_t value = 0;
    EXPECT_FALSE(second.readDword(value, "FromFirst")) << "reads use the snapshot taken at open";
    // The write is applied to the file as it is now, not to the snapshot. Saving the snapshot
    // would have wiped out FromFirst.
    ASSERT_TRUE(second.writeDword(2, "FromSecond"));
    EXPECT_TRUE(second.readDword(value, "FromFirst")) << "a write re-reads the file";
    EXPECT_EQ(value, 1u);
}

TEST_F(SettingsTest, OnlyTheVeltraKeyOpens)
{
    // With an empty but valid file in place, a refusal can be caused by the key path alone and not
    // by a missing file.
    writeFile("");
    const char *refused[] = {nullptr, "", "SOFTWARE", "SOFTWARE\\Other", "SOFTWARE\\Veltra\\Sub"};
    for (const char *path : refused) {
        SettingsStore key;
        EXPECT_FALSE(key.open(path)) << (path ? path : "(null)");
        EXPECT_FALSE(key.create(path)) << (path ? path : "(null)");
        EXPECT_FALSE(key.isOpen());
    }
    SettingsStore key;
    EXPECT_TRUE(key.open("software\\veltra")) << "key paths ignore case like the registry's";
}

// Every key opened reads the file again: a damaged line is reported the
// first time only, also when a write moved it, and a line damaged later is
// reported when it is first met.
TEST_F(SettingsTest, EachDamagedLineIsReportedOnceARun)
{
    writeFile("dword \"First\" 1\n"
              "garbage\n");
    // Opens the store anew and returns what that printed to stderr. The capture starts before the
    // key is created, since the damaged lines are reported while the file is read.
    const auto reportsOfOpening = [] {
        testing::internal::CaptureStderr();
        SettingsStore key;
        EXPECT_TRUE(key.create());
        return testing::internal::GetCapturedStderr();
    };
    EXPECT_NE(reportsOfOpening().find(file + ":2: "), std::string::npos);
    EXPECT_EQ(reportsOfOpening(), "");
    {
        SettingsStore key;
        ASSERT_TRUE(key.create());
        ASSERT_TRUE(key.deleteValue("First")); // "garbage" is line 1 now
    }
    EXPECT_EQ(reportsOfOpening(), "");
    writeFile(readFile() + "dword \"Broken\" x\n");
    const std::string reports = reportsOfOpening();
    EXPECT_EQ(reports.find(file + ":1: "), std::string::npos) << reports;
    EXPECT_NE(reports.find(file + ":2: "), std::string::npos) << reports;
}

TEST_F(SettingsTest, DamagedLinesAreReportedSkippedAndKept)
{
    // Each line breaks one rule. 4294967296 is one more than 32 bits can hold and -2147483649 one
    // less than the lowest signed number; the escape \x00 is refused even though other hex escapes
    // are read.
    const std::string damaged[] = {
        "garbage",
        "dword \"Unterminated 5",
        "string \"BadEscape\" \"\\q\"",
        "string \"NulEscape\" \"\\x00\"",
        "dword \"TooBig\" 4294967296",
        "dword \"TooSmall\" -2147483649",
        "dword \"Trailing\" 5 junk",
        "dword \"NoNumber\"",
        "float \"Unknown\" 1.5",
        "dword\"NoBlank\" 5",
    };
    std::string contents = "# my settings\n"
                           "dword \"Width\" 800\n";
    for (const std::string &line : damaged)
        contents += line + "\n";
    contents += "\n"
                "string \"Name\" \"kept\"\n"
                "dword \"width\" 640\n"; // repeats Width: ignored
    writeFile(contents);

    testing::internal::CaptureStderr();
    SettingsStore key;
    ASSERT_TRUE(key.open());
    const std::string warnings = testing::internal::GetCapturedStderr();
    for (size_t i = 0; i < std::size(damaged); ++i)
        EXPECT_NE(warnings.find(file + ":" + std::to_string(i + 3) + ":"), std::string::npos)
            << damaged[i] << "\n"
            << warnings;
    EXPECT_NE(warnings.find(file + ":" + std::to_string(std::size(damaged) + 5) + ":"),
              std::string::npos)
        << "the repeated name is reported";

    uint32_t width = 0;
    std::string name;
    EXPECT_TRUE(key.readDword(width, "Width"));
    EXPECT_EQ(width, 800u) << "the first line of a name is the value";
    EXPECT_TRUE(key.readString(name, "Name"));
    EXPECT_EQ(name, "kept");
    EXPECT_EQ(key.getValueCount(), 2u);

    ASSERT_TRUE(key.create());
    ASSERT_TRUE(key.writeString("Name", "changed"));
    const std::string rewritten = readFile();
    // Position 0 means the file still starts with the comment, the first Width and the first
    // damaged line, in that order.
    EXPECT_EQ(rewritten.find("# my settings\ndword \"Width\" 800\n" + damaged[0] + "\n"), 0u)
        << rewritten;
    // The newlines on both sides make this a match of the whole line, so a damaged line that was
    // shortened or joined to another is found out.
    for (const std::string &line : damaged)
        EXPECT_NE(rewritten.find("\n" + line + "\n"), std::string::npos) << line;
    EXPECT_NE(rewritten.find("string \"Name\" \"changed\"\n"), std::string::npos);
    EXPECT_NE(rewritten.find("dword \"width\" 640\n"), std::string::npos)
        << "a write of another value keeps the repeated line";

    // Writing the repeated name supersedes its repetition, so deleting it
    // later cannot bring the old line back into force.
    ASSERT_TRUE(key.writeDword(1024, "Width"));
    ASSERT_TRUE(key.deleteValue("Width"));
    // Read from the file once more: the old 640 would come back here if the write of 1024 had left
    // the repeated line in place.
    SettingsStore reread;
    ASSERT_TRUE(reread.open());
    EXPECT_FALSE(reread.readDword(width, "Width"));
}

TEST_F(SettingsTest, CreateMakesTheMissingFolders)
{
    // Three folders on this path are missing. open must not make them and reports no error,
    // whereas create makes them with access for the owner alone.
    const std::string nested = folder + "/a/b/veltra/settings";
    platform::setSettingsPath(nested);
    SettingsStore key;
    EXPECT_FALSE(key.open()) << "no file, no key";
    EXPECT_FALSE(platform::hasLastError()) << "a missing key is no error";
    ASSERT_TRUE(key.create());
    struct stat info;
    ASSERT_EQ(stat((folder + "/a/b/veltra").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(key.getValueCount(), 0u);

    ASSERT_TRUE(key.writeDword(9, "Nine"));
    SettingsStore reread;
    ASSERT_TRUE(reread.open());
    uint32_t nine = 0;
    EXPECT_TRUE(reread.readDword(nine, "Nine"));
    EXPECT_EQ(nine, 9u);
}

TEST_F(SettingsTest, SymbolicLinkKeepsPointingAtItsTarget)
{
    const std::string target = folder + "/real-settings";
    std::ofstream(target) << "dword \"Old\" 1\n";
    ASSERT_EQ(symlink(target.c_str(), file.c_str()), 0);
    SettingsStore key;
    ASSERT_TRUE(key.create());
    ASSERT_TRUE(key.writeDword(2, "New"));
    // Renaming a new file over the link would leave a plain file here and the target unchanged.
    // The save has to go to the file the link leads to.
    EXPECT_TRUE(fs::is_symlink(file));
    // Read through the target's own name, so the result does not depend on the link.
    std::ifstream in(target);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "dword \"Old\" 1\ndword \"New\" 2\n");
}

// Locations that cannot be read or written, built so that they fail for
// root too (permission bits do not stop root).
TEST_F(SettingsTest, InaccessibleLocationsFailCleanly)
{
    {
        SCOPED_TRACE("the settings path is a folder");
        fs::create_directory(file);
        SettingsStore key;
        EXPECT_FALSE(key.open());
        EXPECT_FALSE(key.create());
        // Taking the message also clears it, so the next block cannot pass on an error left by
        // this one.
        EXPECT_NE(platform::takeLastError().find(file), std::string::npos);
        fs::remove(file);
    }
    {
        SCOPED_TRACE("the settings path is a FIFO");
        ASSERT_TRUE(makeFifo(file));
        SettingsStore key;
        // Opening a FIFO for reading normally waits until someone opens it for writing. A store
        // that opened its path plainly would hang here, so returning at all is part of what is
        // checked.
        EXPECT_TRUE(returnsWithoutAWriter(file, [&] { EXPECT_FALSE(key.open()); }));
        EXPECT_TRUE(returnsWithoutAWriter(file, [&] { EXPECT_FALSE(key.create()); }));
        const std::string error = platform::takeLastError();
        EXPECT_NE(error.find(file + ": not a regular file"), std::string::npos) << error;
        fs::remove(file);
    }
    {
        SCOPED_TRACE("a folder on the path is a file");
        // The path then runs through a regular file, so no folder can be made below it, whoever
        // runs the test.
        const std::string blocker = folder + "/plainfile";
        std::ofstream(blocker) << "x";
        platform::setSettingsPath(blocker + "/veltra/settings");
        SettingsStore key;
        EXPECT_FALSE(key.open());
        EXPECT_FALSE(key.create());
        EXPECT_TRUE(platform::hasLastError());
        platform::takeLastError();
        // Puts the path back for the next block, which again works with the fixture's own file.
        platform::setSettingsPath(file);
    }
    {
        SCOPED_TRACE("the lock cannot be taken");
        writeFile("dword \"Kept\" 1\n");
        // A folder in the place of the lock file cannot be opened for writing, even by root.
        // create still succeeds after this, while the two writes and the deletion fail.
        fs::create_directory(file + ".lock");
        SettingsStore key;
        ASSERT_TRUE(key.create());
        EXPECT_FALSE(key.writeDword(2, "Kept"));
        EXPECT_FALSE(key.writeString("New", "x"));
        EXPECT_FALSE(key.deleteValue("Kept"));
        const std::string error = platform::takeLastError();
        EXPECT_NE(error.find(file), std::string::npos) << error;
        EXPECT_EQ(readFile(), "dword \"Kept\" 1\n");
        uint32_t kept = 0;
        EXPECT_TRUE(key.readDword(kept, "Kept")) << "a failed write keeps the snapshot";
        EXPECT_EQ(kept, 1u);
        fs::remove(file + ".lock");
    }
}

// Another user could plant a settings file, or links, in a folder they can
// write to: such a folder is refused for reading and writing, and a link in
// place of the lock file is not followed.
TEST_F(SettingsTest, FoldersOthersCanWriteToAndPlantedLockLinksAreRefused)
{
    const std::string original = "dword \"Kept\" 1\n";
    {
        SCOPED_TRACE("a folder writable by others");
        writeFile(original);
        // The file itself stays as it was; the folder's mode is the reason for the refusal, and
        // the message has to name the folder and that mode.
        ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
        SettingsStore key;
        EXPECT_FALSE(key.open());
        EXPECT_FALSE(key.create());
        const std::string error = platform::takeLastError();
        EXPECT_NE(error.find("its folder " + folder + " is writable by other users (mode 0777)"),
                  std::string::npos)
            << error;
        EXPECT_EQ(readFile(), original);
        // Restored before the next block, whose key has to open and get as far as the lock.
        ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
    }
    {
        SCOPED_TRACE("settings.lock is a symbolic link");
        writeFile(original);
        const std::string victim = folder + "/victim";
        // The link points to nothing yet. Opening the lock through it with permission to create
        // would make the victim file, which is what the exists check looks for.
        fs::create_symlink(victim, file + ".lock");
        SettingsStore key;
        ASSERT_TRUE(key.open());
        EXPECT_FALSE(key.writeDword(2, "Kept"));
        const std::string error = platform::takeLastError();
        EXPECT_NE(error.find(file + ".lock: a symbolic link, not followed"), std::string::npos)
            << error;
        EXPECT_FALSE(fs::exists(victim)) << "nothing is made where the link points";
        EXPECT_EQ(readFile(), original);
        fs::remove(file + ".lock");
        // The same key writes again once the link is gone, so a refused lock does not leave the
        // key unusable.
        EXPECT_TRUE(key.writeDword(2, "Kept"));
    }
}

TEST_F(SettingsTest, PermissionDeniedFailsCleanly)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    writeFile("dword \"Kept\" 1\n");
    {
        SCOPED_TRACE("read-only folder");
        // 0500 allows listing and reading but no new files, so the key opens while the write has
        // nowhere to make its own files.
        chmod(folder.c_str(), 0500);
        SettingsStore key;
        ASSERT_TRUE(key.open());
        EXPECT_FALSE(key.writeDword(2, "Kept"));
        EXPECT_NE(platform::takeLastError().find("Permission denied"), std::string::npos);
        chmod(folder.c_str(), 0700);
        EXPECT_EQ(readFile(), "dword \"Kept\" 1\n");
        EXPECT_TRUE(temporaryFiles().empty());
    }
    {
        SCOPED_TRACE("unreadable file");
        // An unreadable file must not be taken for a missing or empty one: create fails too, where
        // starting afresh would put the user's settings at risk.
        chmod(file.c_str(), 0);
        SettingsStore key;
        EXPECT_FALSE(key.open());
        EXPECT_FALSE(key.create());
        EXPECT_TRUE(platform::hasLastError());
        platform::takeLastError();
    }
}

// Runs body in a child process; the child's exit status says whether every
// write succeeded.
pid_t spawn(const std::function<bool()> &body)
{
    // In the parent this returns the child's id, or -1 if there is no child; both callers check
    // that it is above 0. The child leaves through _exit, which skips the exit handlers and the
    // flushing of buffers copied from the parent, so test output is not printed twice.
    const pid_t pid = fork();
    if (pid == 0)
        _exit(body() ? 0 : 1);
    return pid;
}

TEST_F(SettingsTest, ConcurrentWritersLoseNothing)
{
    const int writers = 4;
    const int writesEach = 60;
    // The writers wait on this pipe until all exist, so that they overlap.
    int startGate[2];
    // Nothing is ever written to the pipe; closing it is the signal. A read reports the end once
    // no process holds the write end any more, which comes after the parent closes its own below
    // the loop.
    ASSERT_EQ(pipe(startGate), 0);
    std::vector<pid_t> children;
    for (int w = 0; w < writers; ++w) {
        children.push_back(spawn([w, &startGate] {
            ::close(startGate[1]);
            char ignored;
            // 0 is the end of the pipe and the expected answer. The child has closed its copy of
            // the write end first; while it held one, its own read would wait for ever.
            if (read(startGate[0], &ignored, 1) != 0)
                return false;
            SettingsStore key;
            if (!key.create())
                return false;
            for (int i = 0; i < writesEach; ++i) {
                const std::string tag = std::to_string(w) + "_" + std::to_string(i);
                // Two kinds of writing at once: the counter is overwritten each time and the texts
                // are added, so a lost update shows as a wrong counter or a missing text.
                if (!key.writeDword(uint32_t(i), ("Counter" + std::to_string(w)).c_str()) ||
                    !key.writeString(("Text" + tag).c_str(), tag.c_str()))
                    return false;
            }
            return true;
        }));
        ASSERT_GT(children.back(), 0);
    }
    ::close(startGate[0]);
    ::close(startGate[1]);
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    SettingsStore key;
    ASSERT_TRUE(key.open());
    // Each writer leaves 60 texts and one counter, so four of them leave 4 * 61 = 244 values.
    EXPECT_EQ(key.getValueCount(), unsigned(writers * (writesEach + 1)));
    for (int w = 0; w < writers; ++w) {
        uint32_t counter = 0;
        EXPECT_TRUE(key.readDword(counter, ("Counter" + std::to_string(w)).c_str()));
        // Each writer is the only one to touch its counter, and its last write is i = 59.
        EXPECT_EQ(counter, uint32_t(writesEach - 1));
        for (int i = 0; i < writesEach; ++i) {
            const std::string tag = std::to_string(w) + "_" + std::to_string(i);
            std::string text;
            EXPECT_TRUE(key.readString(text, ("Text" + tag).c_str())) << tag;
            EXPECT_EQ(text, tag);
        }
    }
}

TEST_F(SettingsTest, KilledWriterLeavesTheOldOrTheNewFile)
{
    // The fixed seed gives the same delays in each run; where in a write the kill falls still
    // depends on the machine.
    std::mt19937 random(12345);
    const std::string padding(4000, 'p'); // larger writes, more moments to be killed in
    uint32_t lastStep = 0;
    bool paddingSeen = false;
    for (int round = 0; round < 8; ++round) {
        // Each writer carries on from the last complete step in the file,
        // writing Step and then a Padding text that ends in the same number.
        const pid_t child = spawn([&padding] {
            SettingsStore key;
            if (!key.create())
                return false;
            uint32_t step = 0;
            std::string text;
            // Continues from Padding, the second value of a step, and not from Step. With Padding
            // at 7 and Step at 8 the child writes step 8 again, so Step does not go back.
            if (key.readString(text, "Padding"))
                step = uint32_t(std::stoul(text.substr(padding.size())));
            for (;;) {
                ++step;
                key.writeDword(step, "Step");
                key.writeString("Padding", (padding + std::to_string(step)).c_str());
            }
        });
        ASSERT_GT(child, 0);
        // Between 2 and just under 32 ms, so that some kills can fall before the first write and
        // others in the middle of later ones.
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 30000));
        // SIGKILL cannot be caught, so the child has no chance to tidy up. waitpid then makes sure
        // it is gone before the file is read.
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);

        testing::internal::CaptureStderr();
        SettingsStore key;
        const bool opened = key.open();
        // A file cut short in the middle of a line would be reported on stderr as damaged, so
        // silence shows that each line is whole.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the file parses fully";
        // No file is acceptable as long as no round has seen a step, when the kills came before
        // the first write was finished.
        if (!opened) {
            EXPECT_EQ(lastStep, 0u) << "a file once written never goes missing";
            continue;
        }
        uint32_t step = 0;
        ASSERT_TRUE(key.readDword(step, "Step")) << "the first value written is always there";
        EXPECT_GE(step, lastStep) << "a killed write never loses an earlier one";
        lastStep = step;
        std::string text;
        // Step is written first, so a kill between the two first writes leaves a file without
        // Padding. That is allowed until Padding has been seen once.
        if (!key.readString(text, "Padding")) {
            EXPECT_FALSE(paddingSeen) << "a value once written never goes missing";
            continue;
        }
        paddingSeen = true;
        ASSERT_EQ(text.compare(0, padding.size(), padding), 0);
        const uint32_t padded = uint32_t(std::stoul(text.substr(padding.size())));
        // Step is written before Padding, so it is equal or one ahead: a kill between the two
        // writes leaves Step 8 with a Padding ending in 7. Padding ahead of Step would mean that
        // an earlier write was lost.
        EXPECT_TRUE(padded == step || padded + 1 == step) << padded << " " << step;
    }

    SettingsStore key;
    ASSERT_TRUE(key.create());
    ASSERT_TRUE(key.writeDword(1, "After"));
    EXPECT_TRUE(temporaryFiles().empty()) << "the next writer clears what a killed one left";
}

// The file a key uses: the override, then $VELTRA_SETTINGS, then the XDG
// folder (only an absolute one counts), then ~/.config.
TEST(SettingsPathTest, ChosenInOrderOfPrecedence)
{
    // The order matches the values array in the loop below, which is paired with these names by
    // index.
    const char *names[] = {"VELTRA_SETTINGS", "XDG_CONFIG_HOME", "HOME"};
    // This test has no fixture, so it saves the environment itself. Its checks are EXPECTs, which
    // do not return early, so the restoring loop at the end is reached after a failed case too.
    std::vector<std::pair<bool, std::string>> saved;
    for (const char *name : names) {
        const char *value = getenv(name);
        saved.emplace_back(value != nullptr, value ? value : "");
    }

    // An empty override means none. For the variables null is unset and "" is set but empty; the
    // third case shows that an empty VELTRA_SETTINGS is passed over, and the fourth that a
    // relative XDG folder is.
    struct Case {
        const char *overridePath, *veltraSettings, *xdgConfigHome, *home, *expected;
    } cases[] = {
        {"/o/s", "/v/s", "/x", "/h", "/o/s"},
        {"", "/v/s", "/x", "/h", "/v/s"},
        {"", "", "/x", "/h", "/x/veltra/settings"},
        {"", nullptr, "relative", "/h", "/h/.config/veltra/settings"},
        {"", nullptr, nullptr, "/h", "/h/.config/veltra/settings"},
        {"", nullptr, nullptr, nullptr, ""},
    };
    for (const Case &c : cases) {
        platform::setSettingsPath(c.overridePath);
        const char *values[] = {c.veltraSettings, c.xdgConfigHome, c.home};
        for (int i = 0; i < 3; ++i) {
            if (values[i])
                setenv(names[i], values[i], 1);
            else
                unsetenv(names[i]);
        }
        EXPECT_EQ(platform::settingsPath(), c.expected);
    }

    platform::setSettingsPath("");
    for (int i = 0; i < 3; ++i) {
        if (saved[i].first)
            setenv(names[i], saved[i].second.c_str(), 1);
        else
            unsetenv(names[i]);
    }
}

} // namespace
