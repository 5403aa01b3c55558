// TG-33 voices in the library: stored whole beside SY records that every
// reader of the library understands, and given back byte for byte.
#include "BankCommands.h"
#include "LibraryCommands.h"
#include "LibraryFixture.h"
#include "Tg33Originals.h"
#include "VoiceBank.h"
#include "VoiceConversion.h"

#include <sstream>

using namespace morvane;
using namespace morvane::test;
namespace fs = std::filesystem;

namespace {

// Runs the library and bank commands with captured output. Each run empties out and err first, so
// they hold only that run's text.
class Tg33LibraryTest : public LibraryFixture {
protected:
    int lib(std::vector<std::string> args)
    {
        out.str("");
        err.str("");
        return runLibraryCommand(args, out, err);
    }
    int bank(std::vector<std::string> args)
    {
        out.str("");
        err.str("");
        return runBankCommand(args, out, err);
    }
    static std::string fixture(const char* name) { return (fs::path(MORVANE_FIXTURES) / name).string(); }
    // A failed decode is recorded without stopping the test, and the voice is still returned.
    static VoiceParameters decoded(const Bytes& message)
    {
        VoiceParameters voice;
        VoiceData data(voice);
        EXPECT_TRUE(data.decodeDump(message.data(), message.size()));
        return voice;
    }
    // A new VoiceLibrary is opened for each call, so changes written to the file since the last
    // call are read.
    VoiceParameters loaded(const std::string& path, int n)
    {
        VoiceParameters voice;
        VoiceData data(voice);
        const LibraryResult result = VoiceLibrary(path).loadRecord(n, data);
        EXPECT_TRUE(result.ok()) << result.error();
        return voice;
    }
    // The first four bytes of record n are read as a little-endian mask; for example 20 00 00 80
    // gives 0x80000020. The top byte is cast before shifting, so it is not shifted as a signed
    // int.
    static std::uint32_t maskAt(const Bytes& file, int n)
    {
        const std::size_t at = kLibraryHeaderSize + static_cast<std::size_t>(n) * kLibraryRecordSize;
        return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | static_cast<std::uint32_t>(file[at + 3]) << 24;
    }

    std::ostringstream out;
    std::ostringstream err;
};

} // namespace

TEST_F(Tg33LibraryTest, TheRealBankComesBackOutOfTheLibraryByteForByte)
{
    const std::string backup = fixture("tg33-bank-backup.syx");
    const Bytes original = read(backup);
    ASSERT_EQ(37631u, original.size()) << "missing test data: " << MORVANE_FIXTURES;
    const std::string library = pathOf("SOUNDS.SYL");
    // Importing with the category Pad is checked below as the low mask bits 0x20.
    ASSERT_EQ(0, lib({"import", library, backup, "--categories", "Pad"})) << err.str();
    ASSERT_EQ(64, VoiceLibrary(library).recordCount());

    // Every record reads, for a program that knows only SY records, as the
    // voice's SY conversion, and is marked as a TG-33 voice.
    const Bytes file = read(library);
    // This local named read hides the fixture's read, which is why this->read is used further
    // down.
    const BankRead read = readVoiceBankFile(backup);
    for (int n = 0; n < 64; ++n) {
        VoiceParameters voice;
        ASSERT_TRUE(read.bank.decode(n, voice));
        const VoiceDump sy = encodeDump(voice);
        // A record's SY bytes begin after its mask.
        const std::size_t at = kLibraryHeaderSize + static_cast<std::size_t>(n) * kLibraryRecordSize + kRecordMaskSize;
        EXPECT_TRUE(std::equal(sy.begin(), sy.end(), file.begin() + static_cast<std::ptrdiff_t>(at))) << n;
        EXPECT_EQ(kTg33RecordBit, maskAt(file, n) & kTg33RecordBit) << n;
        EXPECT_EQ(0x20u, maskAt(file, n) & 0xFFFF) << "Pad";
    }

    const std::string rebuilt = pathOf("rebuilt.syx");
    ASSERT_EQ(0, bank({"build", rebuilt, library})) << err.str();
    // Only the TG-33 voices kept whole are written, so the message names no converted voice.
    EXPECT_EQ("Wrote a TG-33 bank \"LM  0012VC\" of 64 voices to " + rebuilt + ".\n", out.str()) << "nothing was converted";
    EXPECT_EQ("", err.str());
    Bytes again = this->read(rebuilt);
    ASSERT_EQ(original.size(), again.size());
    // The device byte is copied from the original, so only the other bytes are compared.
    again[kDeviceByte] = original[kDeviceByte];
    EXPECT_EQ(original, again);
}

TEST_F(Tg33LibraryTest, ATg33VoiceAndItsSyConversionAreTwoVoices)
{
    const Bytes tg = read(fixture("tg33-sp-pro33-voice.syx"));
    ASSERT_EQ(kTg33DumpSize, tg.size()) << "missing test data: " << MORVANE_FIXTURES;
    const VoiceParameters tgVoice = decoded(tg);
    const VoiceDump sy = encodeDump(tgVoice);
    const std::string tgFile = write("tg.syx", tg);
    const std::string syFile = write("sy.syx", Bytes(sy.begin(), sy.end()));
    const std::string library = pathOf("SOUNDS.SYL");

    // A library holding only SY voices keeps no originals file beside it, and its record's kind
    // bits stay zero.
    ASSERT_EQ(0, lib({"import", library, syFile, "--categories", "Pad"})) << err.str();
    EXPECT_FALSE(fs::exists(Tg33Originals::pathFor(library))) << "a library of SY voices keeps nothing beside it";
    EXPECT_EQ(0u, maskAt(read(library), 0) & kRecordKindBits);

    // The TG-33 voice is added beside its own SY conversion, but importing it again adds nothing.
    ASSERT_EQ(0, lib({"import", library, tgFile, "--categories", "Pad"})) << err.str();
    ASSERT_EQ(2, VoiceLibrary(library).recordCount()) << "the TG-33 voice is not a duplicate of its conversion";
    ASSERT_EQ(0, lib({"import", library, tgFile, "--categories", "Pad"})) << err.str();
    EXPECT_EQ(2, VoiceLibrary(library).recordCount()) << "but it is one of itself";

    EXPECT_EQ(DumpLayout::Sy, loaded(library, 0).layout);
    const VoiceParameters back = loaded(library, 1);
    EXPECT_EQ(DumpLayout::Tg33, back.layout);
    // The record loads back as the TG-33 voice, with an encoded message equal to the original's.
    EXPECT_EQ(encodeMessage(tgVoice), encodeMessage(back));
}

TEST_F(Tg33LibraryTest, ChangesByThisProgramKeepTheVoiceWholeAndOthersChangesWin)
{
    const Bytes tg = read(fixture("tg33-sp-pro33-voice.syx"));
    ASSERT_EQ(kTg33DumpSize, tg.size()) << "missing test data: " << MORVANE_FIXTURES;
    const VoiceParameters tgVoice = decoded(tg);
    const std::string library = pathOf("SOUNDS.SYL");
    ASSERT_EQ(0, lib({"import", library, write("tg.syx", tg), "--categories", "Pad"})) << err.str();

    // Renamed and recategorised here: still the TG-33 voice, only its name changed.
    ASSERT_EQ(0, lib({"rename", library, "0", "Pro33"})) << err.str();
    VoiceLibrary file(library);
    ASSERT_TRUE(file.setRecordCategories(0, 0x0003).ok());
    VoiceParameters expected = tgVoice;
    setVoiceName(expected.common, "Pro33");
    const VoiceParameters renamed = loaded(library, 0);
    EXPECT_EQ(encodeMessage(expected), encodeMessage(renamed));
    EXPECT_EQ(0x0003u, file.recordCategories(0) & 0xFFFF);

    // Exported as a file: the TG-33 dump itself.
    std::vector<std::string> written;
    // Exporting record 0 must write the TG-33 dump under its new name, not the SY conversion.
    ASSERT_TRUE(file.exportRecords({0}, dir.string(), written).ok());
    ASSERT_EQ(1u, written.size());
    EXPECT_EQ(encodeMessage(expected), read(written[0]));

    // Another program renames the record in its SY form: its change wins,
    // and the voice reads as the SY voice it now holds.
    VoiceParameters other = convertedVoice(expected, DumpLayout::Sy);
    setVoiceName(other.common, "Other");
    Bytes bytes = read(library);
    const Bytes dump = dumpOf(other);
    std::copy(dump.begin(), dump.end(), bytes.begin() + kLibraryHeaderSize + kRecordMaskSize);
    write("SOUNDS.SYL", bytes);
    const VoiceParameters theirs = loaded(library, 0);
    EXPECT_EQ(DumpLayout::Sy, theirs.layout);
    EXPECT_EQ(std::string("Other   "), std::string(theirs.common.name, 8));
}

TEST_F(Tg33LibraryTest, WhereTheOwnBytesCannotBeKeptNothingIsStored)
{
    const Bytes tg = read(fixture("tg33-sp-pro33-voice.syx"));
    ASSERT_EQ(kTg33DumpSize, tg.size()) << "missing test data: " << MORVANE_FIXTURES;
    const std::string path = write("SOUNDS.SYL", library(2));
    const Bytes before = read(path);
    // A file of foreign content sits where the kept TG-33 voices would go.
    const std::string notOurs = write("SOUNDS.SYL.tg33", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});

    VoiceParameters voice;
    VoiceData data(voice);  // resets the voice it is given
    voice = decoded(tg);
    // The append is refused with an error naming that file. The library's bytes and the foreign
    // file's eleven bytes stay as they were.
    const LibraryResult added = VoiceLibrary(path).appendRecord(1, data);
    ASSERT_FALSE(added.ok());
    EXPECT_NE(std::string::npos, added.error().find("not a file of kept TG-33 voices")) << added.error();
    EXPECT_EQ(before, read(path));
    EXPECT_EQ(11u, read(notOurs).size());

    // A library copied without the file beside it still gives its voices,
    // as their SY conversions.
    fs::remove(notOurs);
    // With the foreign file gone the append succeeds. The kept file is then removed, so record 2
    // must load as the voice's SY conversion.
    ASSERT_TRUE(VoiceLibrary(path).appendRecord(1, data).ok());
    fs::remove(notOurs);
    const VoiceParameters back = loaded(path, 2);
    EXPECT_EQ(DumpLayout::Sy, back.layout);
    EXPECT_EQ(encodeMessage(convertedVoice(voice, DumpLayout::Sy)), encodeMessage(back));
}
