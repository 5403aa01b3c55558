// Voice files and bank backups into the library, and finding the voices that
// are there twice.
#include "Duplicates.h"
#include "LibraryFixture.h"
#include "LibraryImport.h"
#include "Tg33Originals.h"
#include "VoiceBank.h"

#include <functional>

#include <sys/stat.h>

using namespace morvane;
using namespace morvane::test;
namespace fs = std::filesystem;

namespace {

// Adds to LibraryFixture the path of the real TG-33 bank backup, a reader for it that checks its
// size, and a join of report problems into one text for failure messages.
class LibraryImportTest : public LibraryFixture {
protected:
    static std::string bankPath() { return (fs::path(MORVANE_FIXTURES) / "tg33-bank-backup.syx").string(); }
    // A wrong size is reported as missing test data, but the bytes are still returned. The test
    // then fails at its own later checks instead of stopping here.
    static Bytes realBank()
    {
        Bytes bank = read(bankPath());
        EXPECT_EQ(bankSize(kTg33BankFormat), bank.size()) << "missing test data: " << MORVANE_FIXTURES;
        return bank;
    }
    // Each line ends with a newline, so an empty list gives an empty text.
    static std::string join(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        return text;
    }
};

} // namespace

TEST_F(LibraryImportTest, TheRealBankImportsAs64VoicesAndASecondTimeAsNone)
{
    const Bytes bank = realBank();
    const std::string path = pathOf("SOUNDS.SYL");
    VoiceLibrary lib(path);
    // The first import into an empty library gives every voice the category 0x0020 and does not
    // keep whole voices of damaged banks.
    const ImportReport first = importVoiceFiles(lib, {bankPath()}, 0x0020, false);
    ASSERT_FALSE(first.refused) << join(first.problems) << first.error;
    EXPECT_EQ(64, first.added);
    // The library starts empty, so the first added record is record 0.
    EXPECT_EQ(0, first.firstRecord);
    // A voice met twice within one import is counted as repeated but still added, which is why 64
    // are added and the library holds 64 records.
    EXPECT_EQ(1, first.repeated) << "the bank holds \"SC*Decay\" twice";
    ASSERT_EQ(64, lib.recordCount());

    // Each record is the voice decoded on its own from the bank.
    const BankRead contents = readVoiceBank(bank.data(), bank.size());
    ASSERT_EQ(64, contents.wholeVoices());
    // Each record must equal the same voice decoded alone from its single-voice dump, with the
    // same name and the category given at import.
    for (int n = 0; n < 64; ++n) {
        VoiceParameters single;
        VoiceData singleData(single);
        const Bytes message = contents.bank.voiceDump(n, 0);
        ASSERT_TRUE(singleData.decodeDump(message.data(), message.size()));
        VoiceParameters stored;
        VoiceData storedData(stored);
        ASSERT_TRUE(lib.loadRecord(n, storedData));
        EXPECT_EQ(dumpOf(single), dumpOf(stored)) << "voice " << n + 1;
        EXPECT_EQ(std::string(single.common.name, 8), lib.recordName(n));
        // The kind bits are masked off, so only the sixteen category bits are compared.
        EXPECT_EQ(0x0020u, lib.recordCategories(n) & ~kRecordKindBits) << "a TG-33 voice's record says so above its categories";
    }

    // The library's bytes are taken now to show that the second import writes nothing at all.
    const Bytes before = read(path);
    // A different category is offered the second time; exact duplicates are found whatever the
    // category, so all 64 are counted as already there.
    const ImportReport again = importVoiceFiles(lib, {bankPath()}, 0x0001, false);
    EXPECT_FALSE(again.refused);
    EXPECT_EQ(0, again.added);
    EXPECT_EQ(64, again.exactDuplicates);
    EXPECT_NE(std::string::npos, again.summary(path).find("64 voices were already there"));
    EXPECT_EQ(before, read(path));
}

TEST_F(LibraryImportTest, ADamagedBankAddsNothingUnlessTheWholeVoicesAreKept)
{
    const Bytes bank = realBank();
    // The start of the third block, index 2, where each case below does its damage.
    const std::size_t block3 = bankBlockStart(kTg33BankFormat, 2);
    // Each case names the damage, applies it to a copy of the bank, and gives a word the problems
    // must contain. It also gives how many whole voices remain readable: 8 when cut 500 bytes into
    // block 3, and 60 when block 3's count or checksum is wrong.
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        const char* said;
        int whole;
    };
    const Case cases[] = {
        {"cut short in block 3", [&](Bytes& b) { b.resize(block3 + 500); }, "cut short", 8},
        {"a wrong count in block 3", [&](Bytes& b) { b[block3] ^= 0x01; }, "count", 60},
        {"a wrong checksum in block 3", [&](Bytes& b) { b[block3 + 2 + 2348] ^= 0x01; }, "checksum", 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy each time, so the damage of one case does not carry into the next.
        Bytes damaged = bank;
        c.damage(damaged);
        const std::string file = write("damaged.syx", damaged);
        // A library of two records, whose bytes are compared after the refused import.
        const Bytes start = library(2);
        const std::string path = write("SOUNDS.SYL", start);
        VoiceLibrary lib(path);

        // Without keep-whole the import is refused and the library is left unchanged. The report
        // still says the whole voices could be kept, how many there are, and which file and block
        // failed.
        const ImportReport refused = importVoiceFiles(lib, {file}, 0x1, false);
        EXPECT_TRUE(refused.refused);
        EXPECT_TRUE(refused.canKeepWhole());
        EXPECT_EQ(c.whole, refused.wholeVoicesInDamagedBanks);
        EXPECT_NE(std::string::npos, join(refused.problems).find("block 3")) << join(refused.problems);
        EXPECT_NE(std::string::npos, join(refused.problems).find(c.said)) << join(refused.problems);
        EXPECT_NE(std::string::npos, join(refused.problems).find(file));
        EXPECT_EQ(start, read(path));

        // With keep-whole the same file adds just its whole voices, after the two records already
        // there.
        const ImportReport kept = importVoiceFiles(lib, {file}, 0x1, true);
        EXPECT_FALSE(kept.refused);
        EXPECT_EQ(c.whole, kept.added);
        EXPECT_EQ(2 + c.whole, lib.recordCount());
        EXPECT_NE(std::string::npos, kept.summary(path).find("only their whole voices"));
    }

    // A file that is no voice at all stops everything, keep-whole or not.
    const std::string path = write("SOUNDS.SYL", library(1));
    VoiceLibrary lib(path);
    // A three-byte message that opens and closes like a system-exclusive message but holds no
    // voice.
    const std::string junk = write("junk.syx", {0xF0, 0x01, 0xF7});
    // The good bank is offered with the junk and keep-whole is set. The import is still refused,
    // cannot be rescued, and leaves the library at its one record.
    const ImportReport report = importVoiceFiles(lib, {bankPath(), junk}, 0x1, true);
    EXPECT_TRUE(report.refused);
    EXPECT_FALSE(report.canKeepWhole());
    EXPECT_EQ(1, lib.recordCount());
}

TEST_F(LibraryImportTest, VoicesEqualButForTheNameAreAddedAndListedAsGroups)
{
    const VoiceParameters pad = namedVoice("Pad 1   ", 7);
    // The library holds pad as records 0 and 2 (categories 1 and 4), with another voice between
    // them.
    const Bytes start = [&] {
        Bytes bytes(kLibraryMagic.begin(), kLibraryMagic.end());
        for (const Bytes& r : {record(1, pad), record(2, namedVoice("Other   ", 8)), record(4, pad)})
            bytes.insert(bytes.end(), r.begin(), r.end());
        return bytes;
    }();
    const std::string path = write("SOUNDS.SYL", start);
    VoiceLibrary lib(path);
    VoiceParameters renamed = pad;
    std::memcpy(renamed.common.name, "Pad 2   ", 8);
    VoiceParameters effect = pad;  // the effect byte comes before the name, and is part of the voice
    // Adding 1 modulo 16 always changes the effect byte while keeping it in 0..15.
    effect.common.effectType = static_cast<std::uint8_t>((effect.common.effectType + 1) % 16);

    // Three files are offered. One is the same as records 0 and 2, one differs only in its name,
    // and one differs in its effect byte.
    const ImportReport report = importVoiceFiles(
        lib, {write("same.syx", dumpOf(pad)), write("renamed.syx", dumpOf(renamed)), write("effect.syx", dumpOf(effect))},
        0x8, false);
    ASSERT_FALSE(report.refused) << join(report.problems);
    // The exact copy is not added; the renamed voice becomes record 3 and the effect voice record
    // 4.
    EXPECT_EQ(1, report.exactDuplicates);
    EXPECT_EQ(2, report.added);
    EXPECT_EQ(1, report.nameOnlyDuplicates);
    EXPECT_EQ("Pad 2   ", lib.recordName(3));

    // Exact groups hold records equal in every byte; name-only groups also take in the renamed
    // record 3. Record 4 is in no group, since its effect byte makes it another voice.
    DuplicateIndex index(lib);
    DuplicateIndex::Groups groups;
    ASSERT_TRUE(index.groups(groups));
    EXPECT_EQ((std::vector<std::vector<int>>{{0, 2}}), groups.exact);
    EXPECT_EQ((std::vector<std::vector<int>>{{0, 2, 3}}), groups.nameOnly);
}

TEST_F(LibraryImportTest, AnSyBankImportsItsVoicesAsTheyAreInTheBank)
{
    VoiceBank bank(DumpLayout::Sy);
    // A fixed seed, so every run fills the bank with the same voices.
    RandomVoice random(42);
    for (int slot = 0; slot < kBankVoices; ++slot)
        bank.putVoice(slot, random.make());
    // An SY bank also carries multi data; here it is all zero bytes of the format's multi size.
    bank.setMulti(Bytes(kSyBankFormat.multiSize, 0));
    const std::string file = write("sy-bank.syx", bank.encode(0));
    VoiceLibrary lib(pathOf("SOUNDS.SYL"));
    const ImportReport report = importVoiceFiles(lib, {file}, 0x2, false);
    ASSERT_FALSE(report.refused) << join(report.problems) << report.error;
    EXPECT_EQ(64, report.added);
    // The first and last records are checked. A record's bytes after its mask must equal the
    // bank's single-voice dump of that slot.
    for (int n : {0, 63}) {
        LibraryRecord record;
        ASSERT_TRUE(lib.readRecord(n, record));
        const Bytes single = bank.voiceDump(n, 0);
        EXPECT_TRUE(std::equal(single.begin(), single.end(), record.begin() + kRecordMaskSize)) << "voice " << n + 1;
    }
}

// Each voice of a bank can carry its own categories; a voice given none is
// left out (and said so), and the others keep their order.
TEST_F(LibraryImportTest, EachVoiceOfABankTakesItsOwnCategoriesAndOnesWithoutAreLeftOut)
{
    // Called only for its size check of the test data.
    realBank();
    const std::string path = pathOf("SOUNDS.SYL");
    VoiceLibrary lib(path);
    // One mask per bank voice, 0x0020 unless set below.
    std::vector<std::uint32_t> bankMasks(64, 0x0020);
    bankMasks[0] = 0x0001;
    bankMasks[1] = 0;  // left out
    bankMasks[63] = 0x00010000;  // no category among the sixteen: left out too
    bankMasks[2] = 0x0003;
    // ImportMasks carries a mask for each voice instead of one for the whole import.
    const ImportReport report = importVoiceFiles(lib, {bankPath()}, ImportMasks{bankMasks}, false);
    ASSERT_FALSE(report.refused) << join(report.problems) << report.error;
    EXPECT_EQ(62, report.added);
    EXPECT_EQ(2, report.leftOut);
    EXPECT_EQ(64, report.offered);
    EXPECT_NE(std::string::npos, report.summary(path).find("2 voices without a category were left out"))
        << report.summary(path);
    ASSERT_EQ(62, lib.recordCount());
    // Left-out voices leave no gap. Bank voice 0 is record 0, bank voice 2 is record 1, and bank
    // voice 62 is record 61.
    EXPECT_EQ(0x0001u, lib.recordCategories(0) & ~kRecordKindBits);
    EXPECT_EQ(0x0003u, lib.recordCategories(1) & ~kRecordKindBits);  // the bank's third voice
    EXPECT_EQ(0x0020u, lib.recordCategories(61) & ~kRecordKindBits);
    const VoiceSource source = readVoiceSource(bankPath());
    ASSERT_EQ(64u, source.voices.size());
    // The voice source lists the bank's voices in bank order, so its third voice must be the name
    // of record 1.
    EXPECT_EQ(std::string(source.voices[2].voice.common.name, 8), lib.recordName(1));
}

// Only regular files are read, and a pipe is not waited on; a bank must
// carry the whole header of a voice dump (F0 43 0n 7E), not only the
// identifier. Each such file keeps the whole import out and is named.
TEST_F(LibraryImportTest, FoldersPipesAndForeignBanksAreRefused)
{
    const std::string folder = pathOf("a folder");
    fs::create_directory(folder);
    const std::string pipe = pathOf("a pipe");
    // Mode 0600 makes a FIFO. Reading it would wait for a writer, so the import must refuse it
    // without opening it for reading.
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
    // Each copy of the bank has one header byte changed: byte 1 for the maker, byte 3 for the
    // format, byte 2 for the device.
    Bytes otherMaker = realBank();
    otherMaker[1] = 0x41;
    Bytes otherFormat = realBank();
    otherFormat[3] = 0x7F;
    Bytes badDevice = realBank();
    badDevice[2] = 0x10;
    const std::pair<std::string, std::string> files[] = {
        {folder, "not a regular file"},
        {pipe, "not a regular file"},
        {write("maker.syx", otherMaker), "the file holds another maker's message (0x41), not a voice"},
        {write("format.syx", otherFormat), "a message of this maker for other instruments, not a voice"},
        {write("device.syx", badDevice), "a message of an unknown kind (device byte 0x10), not a voice"},
    };
    const std::string path = pathOf("SOUNDS.SYL");
    VoiceLibrary lib(path);
    // Each bad file is offered after the good bank with keep-whole set. Exactly one problem,
    // beginning with the file's path and ": ", must refuse the whole import.
    for (const auto& [file, fault] : files) {
        const ImportReport report = importVoiceFiles(lib, {bankPath(), file}, 1, true);
        EXPECT_TRUE(report.refused) << file;
        ASSERT_EQ(1u, report.problems.size()) << file << "\n" << join(report.problems);
        EXPECT_EQ(file + ": ", report.problems[0].substr(0, file.size() + 2));
        EXPECT_NE(std::string::npos, report.problems[0].find(fault)) << report.problems[0];
        // The same library serves every file, so each refusal must leave it with no records.
        EXPECT_EQ(0, lib.recordCount()) << file;
    }
}

// Over more records than one read block, with groups whose records lie in
// different blocks, the groups are the classes a comparison of every pair
// finds.
TEST_F(LibraryImportTest, DuplicateGroupsOverManyBlocksAreThoseEveryPairGives)
{
    // 2100 records, more than one read block, with copies of voices far back so that groups span
    // blocks.
    constexpr int kRecords = 2100;
    std::vector<VoiceParameters> voices;
    // Every seventh voice copies an earlier one: voice n/2 below 1100, else voice n-1100. For
    // example, voice 6 copies voice 3 and voice 1105 copies voice 5. Otherwise every eleventh
    // voice renames the previous one at its last name byte, so voice 10 is voice 9 ending in 'k'.
    for (int n = 0; n < kRecords; ++n) {
        if (n % 7 == 6) {
            voices.push_back(voices[static_cast<std::size_t>(n >= 1100 ? n - 1100 : n / 2)]);  // the same voice, far back
        } else if (n % 11 == 10) {
            VoiceParameters renamed = voices.back();
            renamed.common.name[7] = static_cast<char>('a' + n % 26);
            voices.push_back(renamed);                                                // the last voice, renamed
        } else {
            voices.push_back(namedVoice("Voice   ", static_cast<unsigned>(n % 1500)));  // repeats past 1500
        }
    }
    Bytes bytes(kLibraryMagic.begin(), kLibraryMagic.end());
    for (int n = 0; n < kRecords; ++n) {
        // Every record is stored with category 1.
        Bytes r = record(1, voices[static_cast<std::size_t>(n)]);
        // Some copies stored as an older program may have written them: bits
        // the encoder leaves 0 (element A's envelope type) set. They are still
        // the same voice.
        if (n % 21 == 20)
            r[kRecordMaskSize + kSyMap.elements[0] + rowOf(kAwmHeaderFields, "envType").sy.at] |= 0x30;
        bytes.insert(bytes.end(), r.begin(), r.end());
    }
    VoiceLibrary lib(write("SOUNDS.SYL", bytes));
    ASSERT_EQ(kRecords, lib.recordCount());

    // The reference groups are built from the same canonical dumps of every record.
    std::vector<VoiceDump> dumps;
    ASSERT_TRUE(lib.forEachRecord([&](int, const LibraryRecord& r) { dumps.push_back(canonicalDump(r)); }));
    // Record n joins the first class whose first member compares the same, else it starts its own.
    // Classes of one are dropped. Members are added in index order, so each class is ascending,
    // and sorting orders the classes by their first member.
    const auto classes = [&](bool (*same)(const VoiceDump&, const VoiceDump&)) {
        std::vector<std::vector<int>> all;
        for (int n = 0; n < kRecords; ++n) {
            auto it = std::find_if(all.begin(), all.end(), [&](const std::vector<int>& c) {
                return same(dumps[static_cast<std::size_t>(c.front())], dumps[static_cast<std::size_t>(n)]);
            });
            if (it == all.end())
                all.push_back({n});
            else
                it->push_back(n);
        }
        std::erase_if(all, [](const std::vector<int>& c) { return c.size() < 2; });
        std::sort(all.begin(), all.end());
        return all;
    };
    const std::vector<std::vector<int>> exact = classes(sameVoice);
    std::vector<std::vector<int>> nameOnly = classes(sameButName);
    // A name-only class equal to an exact class adds nothing, so it is removed; binary_search
    // works because exact is sorted.
    std::erase_if(nameOnly, [&](const std::vector<int>& c) { return std::binary_search(exact.begin(), exact.end(), c); });
    // More than 100 groups of each kind, so the comparison is not passed by a nearly empty result.
    ASSERT_GT(exact.size(), 100u);
    ASSERT_GT(nameOnly.size(), 100u);

    DuplicateIndex index(lib);
    DuplicateIndex::Groups groups;
    ASSERT_TRUE(index.groups(groups));
    EXPECT_EQ(exact, groups.exact);
    EXPECT_EQ(nameOnly, groups.nameOnly);

    // The search after it reads the hashes the first kept beside the library.
    ASSERT_TRUE(std::filesystem::exists(DuplicateIndex::hashesPath(lib.targetPath())));
    // A second index reads the hashes the first kept, and must give the same groups.
    DuplicateIndex again(lib);
    ASSERT_TRUE(again.groups(groups));
    EXPECT_EQ(exact, groups.exact);
    EXPECT_EQ(nameOnly, groups.nameOnly);
}

// An import keeps the library's hashes beside it and then reads only what was
// appended since. Whatever happened to the library or to the kept file in
// between, the next import must answer as one that reads every record.
TEST_F(LibraryImportTest, KeptHashesAnswerAsAFreshReadAfterAnyChange)
{
    const std::vector<SourceVoice> bank = readVoiceSource(bankPath()).voices;
    ASSERT_EQ(64u, bank.size());
    // Both libraries of each case start with the bank's first 32 voices.
    const std::vector<SourceVoice> firstHalf(bank.begin(), bank.begin() + 32);
    // The last import offers the bank and voice 6 as renamed below.
    std::vector<SourceVoice> offered = bank;
    // Voice 6 renamed "Other" is a name-only duplicate of record 5. After the rename case it is an
    // exact copy of record 5 instead.
    offered.push_back(bank[5]);
    std::memcpy(offered.back().voice.common.name, "Other   ", 8);
    // Each case changes the library through a second VoiceLibrary on the same path, or changes the
    // kept hashes file directly.
    struct Case {
        const char* what;
        std::function<void(VoiceLibrary& other, const std::string& hashes)> change;
    };
    // Record-making of bank voice n (a VoiceData starts its voice afresh).
    VoiceParameters voice;
    // data is bound to voice. voiceOf overwrites voice and returns data, so each result must be
    // used before the next call.
    const VoiceData data(voice);
    const auto voiceOf = [&](std::size_t n) -> const VoiceData& {
        voice = bank[n].voice;
        return data;
    };
    const Case cases[] = {
        {"nothing", [](VoiceLibrary&, const std::string&) {}},
        {"another program appended",
         [&](VoiceLibrary& other, const std::string&) {
             ASSERT_TRUE(other.appendRecord(1, voiceOf(40)));
         }},
        {"a record replaced in place, then one appended",
         [&](VoiceLibrary& other, const std::string&) {
             ASSERT_TRUE(other.overwriteRecord(3, 1, voiceOf(50)));
             ASSERT_TRUE(other.appendRecord(1, voiceOf(60)));
         }},
        {"records removed, then one appended",
         [&](VoiceLibrary& other, const std::string&) {
             ASSERT_TRUE(other.removeRecords({0, 1, 2}));
             ASSERT_TRUE(other.appendRecord(1, voiceOf(45)));
         }},
        {"a record renamed", [](VoiceLibrary& other, const std::string&) { ASSERT_TRUE(other.renameRecord(5, "Other")); }},
        {"the kept file damaged",
         [](VoiceLibrary&, const std::string& hashes) {
             // Four bytes of 0xFF are written over the kept file at offset 60.
             std::fstream file(hashes, std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(60);
             file.write("\xFF\xFF\xFF\xFF", 4);
         }},
        {"the kept file cut short",
         [](VoiceLibrary&, const std::string& hashes) { fs::resize_file(hashes, fs::file_size(hashes) - 8); }},
        {"the kept file of another library",
         [&](VoiceLibrary&, const std::string& hashes) {
             // A second library made from the bank's last 32 voices. Its kept file is copied over
             // this library's kept file.
             const std::string otherPath = pathOf("OTHER.SYL");
             VoiceLibrary otherLibrary(otherPath);
             ASSERT_FALSE(importVoices(otherLibrary, {bank.begin() + 32, bank.end()}, 1).refused);
             fs::copy_file(otherPath + ".hashes", hashes, fs::copy_options::overwrite_existing);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same history in two libraries; the second's kept hashes are
        // removed before the last import, so it reads every record.
        ImportReport reports[2];
        Bytes contents[2];
        // Pass 0 keeps the hashes through the change; pass 1 removes them, so its last import
        // reads every record. Each pass and case has its own library path.
        for (int kept = 0; kept < 2; ++kept) {
            const std::string path = pathOf(std::string(kept == 0 ? "KEPT-" : "FRESH-") + c.what + ".SYL");
            VoiceLibrary lib(path);
            ASSERT_FALSE(importVoices(lib, firstHalf, 1).refused);
            const std::string hashes = DuplicateIndex::hashesPath(path);
            ASSERT_TRUE(fs::exists(hashes));
            VoiceLibrary other(path);
            c.change(other, hashes);
            EXPECT_TRUE(fs::exists(hashes)) << "every change of the library carries them over";
            if (kept == 1)
                fs::remove(hashes);
            reports[kept] = importVoices(lib, offered, 1);
            ASSERT_FALSE(reports[kept].refused) << reports[kept].error;
            contents[kept] = read(path);

        }
        // The import that relied on kept hashes must match the full read in every count and in the
        // library's bytes.
        EXPECT_EQ(reports[0].added, reports[1].added);
        EXPECT_EQ(reports[0].exactDuplicates, reports[1].exactDuplicates);
        EXPECT_EQ(reports[0].nameOnlyDuplicates, reports[1].nameOnlyDuplicates);
        EXPECT_EQ(reports[0].repeated, reports[1].repeated);
        EXPECT_EQ(contents[0], contents[1]);
    }
}
