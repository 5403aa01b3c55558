/*
 * Tests for the library command-line entry point runLibraryCommand, driven with argument vectors.
 * Each call's standard output and errors go into string streams, so each test checks the exit
 * status, the exact text and whether the library file's bytes changed. In the cases shown, usage
 * mistakes return 2, and failures over files, records or data return 1. LibraryFixture supplies
 * the temporary folder and the helpers used to write, read and build voice and library files.
 */
#include "LibraryCommands.h"
#include "LibraryFixture.h"
#include "SyncLog.h"
#include "VoiceFile.h"

#include <sstream>

#include <sys/stat.h>

using namespace morvane;
using namespace morvane::test;
namespace fs = std::filesystem;

namespace {

class LibraryCommandsTest : public LibraryFixture {
protected:
    // Empties both streams before every call, so each check sees only the output of the latest
    // run, though a test runs many commands in a row.
    int run(std::vector<std::string> args)
    {
        out.str("");
        err.str("");
        return runLibraryCommand(args, out, err);
    }
    // The reference to a nine-char array accepts only a literal of exactly eight characters, which
    // is why the tests pad names like "Brassy  " with spaces.
    std::string voiceFile(const std::string& name, const char (&voiceName)[9], unsigned seed)
    {
        return write(name, dumpOf(namedVoice(voiceName, seed)));
    }
    // Counts newline characters, so a message that does not end in a newline is not counted as a
    // line.
    std::size_t errLines() const
    {
        const std::string text = err.str();
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    }

    std::ostringstream out;
    std::ostringstream err;
};

} // namespace

TEST_F(LibraryCommandsTest, AddThenListAndExtract)
{
    const std::string lib = pathOf("my.syl");
    const std::string a = voiceFile("a.syx", "Violins ", 1);
    const std::string b = voiceFile("b.syx", "WarmPad ", 2);
    const std::string c = voiceFile("c.syx", "Brassy  ", 3);

    clearSyncLog();
    // Two voices are added in one call, and the sync log must then hold the canonical library path
    // exactly once: the batch is flushed once, not once per voice.
    ASSERT_EQ(0, run({"add", lib, a, b, "--categories", "Strings,Pad"})) << err.str();
    EXPECT_EQ(std::vector<std::string>{fs::canonical(lib).string()}, syncedPaths()) << "one flush for the batch";
    // The "--categories=" form, with lowercase words and a space after the comma, must come out
    // normalised as "Brass, Musical FX" in the listing below.
    ASSERT_EQ(0, run({"add", lib, c, "--categories=brass, musical fx"})) << err.str();
    EXPECT_EQ("Added 1 voice to " + lib + " as record 2\n", out.str());
    EXPECT_EQ(3, VoiceLibrary(lib).recordCount());

    ASSERT_EQ(0, run({"list", lib}));
    EXPECT_EQ("0  Violins   Strings, Pad\n"
              "1  WarmPad   Strings, Pad\n"
              "2  Brassy    Brass, Musical FX\n",
              out.str());
    // A category filter matches whatever the order of its categories, and options may come before
    // the library path.
    ASSERT_EQ(0, run({"list", "--categories", "Pad,Strings", lib}));
    EXPECT_EQ("0  Violins   Strings, Pad\n1  WarmPad   Strings, Pad\n", out.str());
    // Record 2 has Brass but not Solo, and records 0 and 1 have neither, so the empty result shows
    // a record must hold every listed category.
    ASSERT_EQ(0, run({"list", lib, "--categories", "Brass,Solo"}));
    EXPECT_EQ("", out.str());

    const std::string extracted = pathOf("out.syx");
    ASSERT_EQ(0, run({"extract", lib, "1", extracted})) << err.str();
    EXPECT_EQ(read(b), read(extracted));
}

TEST_F(LibraryCommandsTest, BadVoiceFileStopsTheBatchBeforeAnythingIsWritten)
{
    const std::string lib = pathOf("my.syl");
    const std::string good = voiceFile("good.syx", "GoodOne ", 1);
    ASSERT_EQ(0, run({"add", lib, good, "--categories", "Solo"}));
    const Bytes before = read(lib);

    // The batch names a good voice, a three-byte junk file and a file that does not exist. It must
    // fail with three error lines that name both bad files, and the library bytes must stay the
    // same.
    const std::string junk = write("junk.syx", {0x01, 0x02, 0x03});
    EXPECT_EQ(1, run({"add", lib, good, junk, pathOf("missing.syx"), "--categories", "Solo"}));
    EXPECT_EQ(3u, errLines()) << err.str();
    EXPECT_NE(std::string::npos, err.str().find(junk));
    EXPECT_NE(std::string::npos, err.str().find("missing.syx"));
    EXPECT_EQ(before, read(lib));
}

TEST_F(LibraryCommandsTest, MistakesGetOneLineAndAFailingStatus)
{
    const std::string lib = write("my.syl", library(2));
    const Bytes before = read(lib);
    const std::string voice = voiceFile("v.syx", "Voice   ", 1);
    const std::string out = pathOf("out.syx");
    const std::string notes = write("notes.txt", Bytes(700, 'n'));
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // Among these cases, "2" on a two-record library is a missing record (status 1), while
    // "99999999999" is refused as an argument (status 2). Targeting the library itself, or a
    // folder that does not exist, fails with 1.
    const Case cases[] = {
        {{}, 2},
        {{"remove", lib}, 2},
        {{"list", lib, "--categories", "Strings,Trumpet"}, 2},
        {{"list", lib, "--categories", "Strings,"}, 2},
        {{"list", lib, "--categories"}, 2},
        {{"list", lib, "--sort"}, 2},
        {{"list", pathOf("none.syl")}, 1},
        {{"add", lib, voice}, 2},
        {{"add", lib, voice, "--categories", "Woodwinds"}, 2},
        {{"add", lib, voice, "--categories", "Pad", "--categories", "Solo"}, 2},
        {{"extract", lib, "two", out}, 2},
        {{"extract", lib, "-1", out}, 2},
        {{"extract", lib, "1x", out}, 2},
        {{"extract", lib, "2", out}, 1},
        {{"extract", lib, "99999999999", out}, 2},
        {{"extract", pathOf("none.syl"), "0", out}, 1},
        {{"extract", lib, "0", pathOf("no-folder/out.syx")}, 1},
        {{"import", lib, voice}, 2},
        {{"add", lib, voice, "--categories", "Pad", "--keep-whole"}, 2},
        {{"list", lib, "--name"}, 2},
        {{"dups", lib, lib}, 2},
        {{"rm", lib, "0", "2"}, 1},
        {{"rm", lib, "x"}, 2},
        {{"rename", lib, "0", "NineChars"}, 1},
        {{"rename", lib, "5", "Fine"}, 1},
        {{"rename", lib, "0"}, 2},
        {{"extract", lib, "0", lib}, 1},
        {{"add", notes, voice, "--categories", "Pad"}, 1},
        {{"rm", notes, "0"}, 1},
        {{"list", notes}, 1},
        {{"rm", lib, "0", "--name", "Nobody"}, 1},
        {{"rename", lib, "1", "Other", "--name", "Nobody"}, 1},
        {{"dups", lib, "--name", "x"}, 2},
    };
    for (const Case& c : cases) {
        std::string what;
        for (const std::string& a : c.args)
            what += a + ' ';
        // what lists the arguments so a failing expectation shows which case broke.
        EXPECT_EQ(c.status, run(c.args)) << what;
        EXPECT_EQ(1u, errLines()) << what << "-> " << err.str();
        // this-> is needed because the local string out, declared earlier in this test, hides the
        // fixture's stream of the same name.
        EXPECT_EQ("", this->out.str()) << what;
    }
    // After every failing case, nothing must have been written: the library and notes.txt keep
    // their bytes, and neither out.syx nor none.syl is created.
    EXPECT_EQ(before, read(lib));
    EXPECT_EQ(Bytes(700, 'n'), read(notes));
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(pathOf("none.syl")));
}

// The numbers a user read may name other voices by the time the command
// runs: with --name, only the voice of that name is removed or renamed.
TEST_F(LibraryCommandsTest, NamedRecordsAreOnlyChangedWhileTheyHoldThatVoice)
{
    const std::string lib = pathOf("my.syl");
    ASSERT_EQ(0, run({"add", lib, voiceFile("a.syx", "Alpha   ", 1), voiceFile("b.syx", "Beta    ", 2),
                      voiceFile("c.syx", "Gamma   ", 3), "--categories", "Pad"}));
    // Another writer removes record 0: record 1 is now Gamma.
    ASSERT_EQ(0, run({"rm", lib, "0", "--name", "Alpha"})) << err.str();
    const Bytes before = read(lib);
    // After the earlier removal, record 1 is Gamma, so asking to remove it as Beta must fail and
    // quote both names.
    EXPECT_EQ(1, run({"rm", lib, "1", "--name", "Beta"}));
    EXPECT_NE(std::string::npos, err.str().find("is \"Gamma\", not \"Beta\"")) << err.str();
    EXPECT_EQ(1, run({"rename", lib, "1", "Delta", "--name", "Beta"}));
    EXPECT_EQ(before, read(lib));
    ASSERT_EQ(0, run({"rename", lib, "1", "Delta", "--name", "Gamma"})) << err.str();
    ASSERT_EQ(0, run({"list", lib}));
    // Names are padded to eight characters and followed by two spaces, so "Beta" gets four spaces
    // of padding before them.
    EXPECT_EQ("0  Beta      Pad\n1  Delta     Pad\n", out.str());
}

// A rewrite makes a new file; a library with a second name (a hard link)
// would be split in two, so it is refused and left whole.
TEST_F(LibraryCommandsTest, ALibraryWithHardLinksIsNotSplit)
{
    const std::string lib = write("my.syl", library(3));
    const std::string other = pathOf("other-name.syl");
    fs::create_hard_link(lib, other);
    const Bytes before = read(lib);
    EXPECT_EQ(1, run({"rm", lib, "0"}));
    EXPECT_NE(std::string::npos, err.str().find("hard links")) << err.str();
    EXPECT_EQ(before, read(lib));
    // The link count stays 2, so the refused rewrite did not replace either name with a new file.
    EXPECT_EQ(2u, fs::hard_link_count(lib));
}

TEST_F(LibraryCommandsTest, ListingUsesTheWorkingDirectoryLibraryByDefault)
{
    write("SOUNDS.SYL", library(1));
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    const int status = run({"list"});
    // The working directory is restored right after the call and before any check, so later tests
    // that use relative paths are not affected.
    fs::current_path(previous);
    EXPECT_EQ(0, status) << err.str();
    // Position 0 means the listing starts with record 0.
    EXPECT_EQ(0u, out.str().find("0  "));
    EXPECT_NE(std::string::npos, out.str().find("Strings"));
}

TEST_F(LibraryCommandsTest, ImportFindRenameRemoveAndDuplicates)
{
    const std::string lib = pathOf("my.syl");
    const std::string bank = (fs::path(MORVANE_FIXTURES) / "tg33-bank-backup.syx").string();
    const std::string single = voiceFile("v.syx", "Violins ", 1);
    ASSERT_EQ(0, run({"import", lib, single, bank, "--categories", "Pad"})) << err.str();
    // One single voice plus the bank gives 65 records, numbered 0 to 64, so the bank holds 64
    // voices. Importing the bank again then skips all 64 as duplicates.
    EXPECT_EQ(0u, out.str().find("Added 65 voices to " + lib + " as records 0 to 64.")) << out.str();
    ASSERT_EQ(0, run({"import", lib, bank, "--categories", "Pad"})) << err.str();
    EXPECT_NE(std::string::npos, out.str().find("64 voices were already there and skipped")) << out.str();

    ASSERT_EQ(0, run({"list", lib, "--name", "DECAY", "--categories", "pad"}));
    // With 65 records, numbers are right-aligned to two digits. The name and category filters
    // ignore case here.
    EXPECT_EQ(" 4  SC*Decay  Pad\n23  SC*Decay  Pad\n", out.str());
    ASSERT_EQ(0, run({"dups", lib}));
    EXPECT_EQ("The same voice (1 group)\n  4 \"SC*Decay\", 23 \"SC*Decay\"\n"
              "The same but for the name (0 groups)\n",
              out.str());

    ASSERT_EQ(0, run({"rename", lib, "23", "Decay 2"})) << err.str();
    ASSERT_EQ(0, run({"dups", lib}));
    // After the rename, records 4 and 23 differ only by name, so they move to the second group.
    // The new name shows padded to eight characters.
    EXPECT_NE(std::string::npos, out.str().find("name (1 group)\n  4 \"SC*Decay\", 23 \"Decay 2 \"")) << out.str();
    ASSERT_EQ(0, run({"rm", lib, "4", "0"})) << err.str();
    EXPECT_EQ("Removed 2 voices from " + lib + "\n", out.str());
    ASSERT_EQ(0, run({"list", lib, "--name=decay"}));
    // Removing records 0 and 4, both below 23, shifts the renamed voice down by two to record 21.
    EXPECT_EQ("21  Decay 2   Pad\n", out.str());
}

TEST_F(LibraryCommandsTest, ADamagedBankIsImportedOnlyWithKeepWhole)
{
    Bytes bank = read((fs::path(MORVANE_FIXTURES) / "tg33-bank-backup.syx").string());
    // The full bank backup is expected to be 37631 bytes. Cutting it to 30000 leaves a damaged
    // file.
    ASSERT_EQ(37631u, bank.size()) << "missing test data";
    bank.resize(30000);
    const std::string file = write("cut.syx", bank);
    const std::string lib = pathOf("my.syl");
    EXPECT_EQ(1, run({"import", lib, file, "--categories", "Pad"}));
    EXPECT_NE(std::string::npos, err.str().find("cut short")) << err.str();
    EXPECT_NE(std::string::npos, err.str().find("--keep-whole")) << err.str();
    // The refused import leaves no records, and the error text points the user to --keep-whole.
    EXPECT_EQ(0, VoiceLibrary(lib).recordCount());
    ASSERT_EQ(0, run({"import", lib, file, "--categories", "Pad", "--keep-whole"})) << err.str();
    // With --keep-whole, 48 records are imported, and the faults are still written to the error
    // stream.
    EXPECT_EQ(48, VoiceLibrary(lib).recordCount());
    EXPECT_NE(std::string::npos, err.str().find("cut short")) << "the faults are still told";
}

// A folder or a pipe named as a voice file is refused in words, without
// waiting on the pipe, and nothing is added.
TEST_F(LibraryCommandsTest, AFolderOrAPipeGivenAsAFileIsRefused)
{
    const std::string lib = write("my.syl", library(2));
    const Bytes before = read(lib);
    const std::string folder = pathOf("voices");
    fs::create_directory(folder);
    const std::string pipe = pathOf("pipe.syx");
    // Opening a FIFO for reading blocks until a writer appears, so the file type must be checked
    // before any read. If it were not, this loop would hang.
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
    for (const char* verb : {"add", "import"})
        for (const std::string& file : {folder, pipe}) {
            EXPECT_EQ(1, run({verb, lib, file, "--categories", "Pad"})) << verb << " " << file;
            EXPECT_NE(std::string::npos, err.str().find(file + ": not a regular file")) << err.str();
            EXPECT_EQ(before, read(lib));
        }
}
