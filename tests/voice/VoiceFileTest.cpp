#include "EncodedVoice.h"
#include "RandomVoice.h"
#include "SyncLog.h"
#include "Multi.h"
#include "VoiceBank.h"
#include "VoiceFile.h"
#include "VoiceSource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

using namespace morvane;
namespace fs = std::filesystem;

namespace {

class VoiceFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("morvane-voicefile-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return p.string();
    }
    std::vector<std::uint8_t> read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static std::vector<std::uint8_t> dumpOf(const VoiceParameters& v) { return test::encodedVoice(v); }

    fs::path dir;
};

} // namespace

TEST_F(VoiceFileTest, SavedVoiceLoadsBackIdentical)
{
    VoiceParameters voice = test::RandomVoice(21).make();
    VoiceParameters saved = voice;
    VoiceData data(voice);
    voice = saved;
    const std::string path = (dir / "a.syx").string();
    ASSERT_TRUE(writeVoiceFile(path, data));
    const std::vector<std::uint8_t> bytes = read(path);
    EXPECT_EQ(dumpOf(saved), bytes);
    EXPECT_EQ(0x00, bytes[2]);

    VoiceParameters loaded;
    VoiceData loader(loaded);
    ASSERT_EQ(VoiceFileResult::Loaded, readVoiceFile(path, loader));
    const VoiceDump again = loader.encodeDump();
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(again.begin(), again.end()));
}

TEST_F(VoiceFileTest, ReadingRules)
{
    const std::vector<std::uint8_t> dump = dumpOf(test::RandomVoice(4).make());
    auto with = [&](std::vector<std::uint8_t> before, std::vector<std::uint8_t> after) {
        std::vector<std::uint8_t> bytes = before;
        bytes.insert(bytes.end(), dump.begin(), dump.end());
        bytes.insert(bytes.end(), after.begin(), after.end());
        return bytes;
    };
    std::vector<std::uint8_t> longWithF7At605 = with({}, std::vector<std::uint8_t>(13, 0x00));
    longWithF7At605[604] = 0xF7;
    longWithF7At605.push_back(0x42);
    std::vector<std::uint8_t> wrongCountAndChecksum = dump;
    wrongCountAndChecksum[5] = 0x49;
    wrongCountAndChecksum[kSyDumpSize - 2] ^= 0x01;
    std::vector<std::uint8_t> otherMaker(601, 0x10);
    otherMaker.front() = 0xF0;
    otherMaker[1] = 0x41;
    otherMaker.back() = 0xF7;
    std::vector<std::uint8_t> unknownId = dump;
    std::memcpy(&unknownId[6], "XY  9999ZZ", 10);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        VoiceFileResult result;
    };
    const Case cases[] = {
        {"exactly one dump", dump, VoiceFileResult::Loaded},
        {"bytes before the first F0 are skipped", with({0x00, 0x7F, 0xF7, 0x12}, {}), VoiceFileResult::Loaded},
        {"wrong byte count and checksum", wrongCountAndChecksum, VoiceFileResult::Loaded},
        {"no F0 at all", {0x01, 0x02, 0xF7}, VoiceFileResult::NoMessage},
        {"empty file", {}, VoiceFileResult::NoMessage},
        {"last collected byte is not F7", {dump.begin(), dump.end() - 1}, VoiceFileResult::NoMessage},
        {"longer than 605 bytes, 605th is not F7", with({}, std::vector<std::uint8_t>(20, 0x00)), VoiceFileResult::NoMessage},
        {"605 bytes ending in F7 but of the SY layout", longWithF7At605, VoiceFileResult::NotAVoice},
        {"too short for its layout", {0xF0, 0x43, 0x00, 0xF7}, VoiceFileResult::TooShort},
        {"another maker's message", otherMaker, VoiceFileResult::NotAVoice},
        {"an unknown identifier", unknownId, VoiceFileResult::NotAVoice},
    };
    for (const Case& c : cases) {
        VoiceParameters voice = test::RandomVoice(8).make();
        const VoiceParameters before = voice;
        VoiceData data(voice);
        voice = before;
        const VoiceFileResult result = readVoiceFile(write("case.syx", c.bytes), data);
        EXPECT_EQ(c.result, result) << c.what;
        if (result != VoiceFileResult::Loaded) {
            EXPECT_EQ(0, std::memcmp(&before, &voice, sizeof voice)) << c.what << ": voice changed";
        }
    }
    VoiceParameters voice;
    VoiceData data(voice);
    EXPECT_EQ(VoiceFileResult::CannotOpen, readVoiceFile((dir / "missing.syx").string(), data));
}

TEST_F(VoiceFileTest, CollectionStopsAt605Bytes)
{
    std::vector<std::uint8_t> bytes(3, 'x');
    bytes.push_back(0xF0);
    bytes.resize(bytes.size() + 700, 0x01);
    std::vector<std::uint8_t> collected;
    EXPECT_EQ(VoiceFileResult::NoMessage, readVoiceMessage(write("long.syx", bytes), collected));
    ASSERT_EQ(605u, collected.size());
    EXPECT_EQ(0xF0, collected.front());
}

// Only regular files are read: a folder, a pipe or a device is refused at
// once (a pipe without a writer or /dev/zero would otherwise be read for
// ever), and a failing read is an error, not a crash.
// The readers behind Load voice, import, Open bank and the multi window
// read only regular files, never wait on one, and size nothing by what a
// file says: each refuses a folder, a pipe, a device, a file of the
// kernel's, a dangling and a looping link, an empty, a huge (sparse) file
// and bytes of no meaning with a reason, and the voice in hand stays as it
// was. (The tool's commands are run against the same in the tool's tests.)
TEST_F(VoiceFileTest, WhatIsNotARegularFileOrFailsToReadIsRefused)
{
    const fs::path folder = dir / "folder.syx";
    fs::create_directories(folder);
    const fs::path fifo = dir / "pipe.syx";
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    fs::create_symlink("nowhere.syx", dir / "dangling.syx");
    fs::create_symlink("loop2.syx", dir / "loop1.syx");
    fs::create_symlink("loop1.syx", dir / "loop2.syx");
    const std::string huge = write("huge.syx", {});
    fs::resize_file(huge, std::uintmax_t{3} << 30);
    std::vector<std::uint8_t> noise(4096);
    std::uint32_t state = 99;
    for (std::uint8_t& byte : noise) {
        state = state * 1103515245 + 12345;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    struct Case {
        std::string path;
        VoiceFileResult result;   // of readVoiceFile
    };
    const Case cases[] = {
        {folder.string(), VoiceFileResult::NotAFile},
        {fifo.string(), VoiceFileResult::NotAFile},
        {"/dev/zero", VoiceFileResult::NotAFile},
        // A regular file whose first bytes cannot be read: the unmapped page 0.
        {"/proc/self/mem", VoiceFileResult::ReadError},
        {(dir / "dangling.syx").string(), VoiceFileResult::CannotOpen},
        {(dir / "loop1.syx").string(), VoiceFileResult::CannotOpen},
        {write("empty.syx", {}), VoiceFileResult::NoMessage},
        {huge, VoiceFileResult::TooLarge},
        {write("noise.syx", noise), VoiceFileResult::NoMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        VoiceParameters voice = test::RandomVoice(8).make();
        const VoiceParameters before = voice;
        VoiceData data(voice);
        voice = before;
        EXPECT_EQ(c.result, readVoiceFile(c.path, data));
        EXPECT_EQ(0, std::memcmp(&before, &voice, sizeof voice)) << "voice changed";

        const VoiceSource source = readVoiceSource(c.path);
        EXPECT_TRUE(source.voices.empty());
        EXPECT_FALSE(source.faults.empty());

        const BankRead bank = readVoiceBankFile(c.path);
        EXPECT_FALSE(bank.layout.has_value());
        EXPECT_FALSE(bank.faults.empty());

        Multi multi;
        EXPECT_FALSE(readMultiFile(c.path, multi).empty());
    }
}

TEST_F(VoiceFileTest, SaveFlushesTheFileBeforeItsRenameAndThenTheFolder)
{
    VoiceParameters voice;
    VoiceData data(voice);
    test::clearSyncLog();
    ASSERT_TRUE(writeVoiceFile((dir / "a.syx").string(), data));
    const std::vector<std::string> synced = test::syncedPaths();
    ASSERT_EQ(2u, synced.size());
    EXPECT_TRUE(synced[0].starts_with((dir / "a.syx.").string()) && synced[0].ends_with(".part")) << synced[0];
    EXPECT_EQ(fs::canonical(dir).string(), synced[1]);
}

// What is already there decides: a read-only file stays as it is, a link is
// written through and the file it names keeps its permissions, and a file or
// link that happens to have the name the old code used for its temporary
// file is left alone.
TEST_F(VoiceFileTest, SavingRespectsWhatIsAlreadyThere)
{
    VoiceParameters voice = test::RandomVoice(5).make();
    const VoiceParameters saved = voice;
    VoiceData data(voice);
    voice = saved;
    const std::vector<std::uint8_t> old{0xF0, 0x01, 0xF7};

    const std::string readOnly = write("read-only.syx", old);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read);
    EXPECT_FALSE(writeVoiceFile(readOnly, data));
    EXPECT_EQ(old, read(readOnly));
    EXPECT_EQ(fs::perms::owner_read | fs::perms::group_read, fs::status(readOnly).permissions());

    const std::string named = write("named.syx", old);
    fs::permissions(named, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const fs::path link = dir / "link.syx";
    fs::create_symlink("named.syx", link);
    ASSERT_TRUE(writeVoiceFile(link.string(), data));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(dumpOf(saved), read(named));
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read, fs::status(named).permissions());

    const std::string part = write("b.syx.part", old);
    const std::string elsewhere = write("elsewhere.syx", old);
    fs::create_symlink("elsewhere.syx", dir / "c.syx.part");
    ASSERT_TRUE(writeVoiceFile((dir / "b.syx").string(), data));
    ASSERT_TRUE(writeVoiceFile((dir / "c.syx").string(), data));
    EXPECT_EQ(old, read(part));
    EXPECT_EQ(old, read(elsewhere));
    EXPECT_TRUE(fs::is_symlink(dir / "c.syx.part"));
    EXPECT_EQ(dumpOf(saved), read((dir / "c.syx").string()));
}

// A file that another program makes under a free name while the voice is
// being written is kept, and the save says so; a write told to keep what is
// there keeps a file or a link that was there before as well.
TEST_F(VoiceFileTest, AFileThatIsNotToBeReplacedStays)
{
    VoiceParameters voice = test::RandomVoice(8).make();
    VoiceData data(voice);
    const std::vector<std::uint8_t> theirs{0xF0, 0x02, 0xF7};
    struct Case {
        const char* name;
        IfTaken ifTaken;
        bool madeWhileWriting;
        bool link = false;
    };
    const Case cases[] = {
        {"appears.syx", IfTaken::Replace, true},
        {"appears-kept.syx", IfTaken::Keep, true},
        {"there.syx", IfTaken::Keep, false},
        {"link.syx", IfTaken::Keep, false, true},
    };
    for (const Case& c : cases) {
        const fs::path target = dir / c.name;
        const fs::path theirsPath = c.link ? dir / (std::string(c.name) + ".theirs") : target;
        if (!c.madeWhileWriting)
            write(theirsPath.filename().string(), theirs);
        if (c.link)
            fs::create_symlink(theirsPath.filename(), target);
        test::setBeforeSync([&](const std::string& path) {
            if (c.madeWhileWriting && path.ends_with(".part"))
                write(c.name, theirs);
        });
        std::string why;
        EXPECT_FALSE(writeVoiceFile(target.string(), data, &why, c.ifTaken)) << c.name;
        test::setBeforeSync({});
        EXPECT_EQ("a file of that name is there now", why) << c.name;
        EXPECT_EQ(theirs, read(theirsPath.string())) << c.name;
        EXPECT_EQ(c.link, fs::is_symlink(target)) << c.name;
    }
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_FALSE(entry.path().string().ends_with(".part")) << entry.path();
}

TEST_F(VoiceFileTest, FailedSavesReportFailureAndLeaveNothingBehind)
{
    VoiceParameters voice;
    VoiceData data(voice);
    const fs::path folder = dir / "taken.syx";
    fs::create_directories(folder);
    EXPECT_FALSE(writeVoiceFile(folder.string(), data)) << "the name is taken by a folder";
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(writeVoiceFile((dir / "no-such-folder" / "x.syx").string(), data));
    EXPECT_EQ(1, std::distance(fs::directory_iterator(dir), fs::directory_iterator())) << "no partial file left";
}
