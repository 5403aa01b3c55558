// The TG-33 multi: its codec against another editor's multi file, random
// multis, damaged messages, and its files.
#include "Multi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include <unistd.h>

using namespace morvane;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty vector; the size assertions after each call catch
// that.
std::vector<std::uint8_t> readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A multi file written by another editor; it decodes to initialMulti and serves as the undamaged
// message for the refusal cases.
const fs::path kInitMulti = fs::path(MORVANE_FIXTURES) / "tg33-multi-init-from-editor.syx";

// Every row, kept ones too, at a random value its bits can carry within its range.
Multi randomMulti(unsigned seed)
{
    std::mt19937 rng(seed);
    // Draws uniformly between the row's min and max, both included.
    auto pick = [&](const MultiRow& r) { return std::uniform_int_distribution<int>(r.min, r.max)(rng); };
    Multi m;
    // Text rows are skipped because the name is filled separately through m.name.
    for (std::size_t i = 0; i < kMultiCommonRows.size(); ++i)
        if (kMultiCommonRows[i].place.packing != Packing::Text)
            m.common[i] = pick(kMultiCommonRows[i]);
    for (char& c : m.name)
        c = static_cast<char>(std::uniform_int_distribution<int>(32, 126)(rng));
    for (MultiPart& part : m.parts)
        for (std::size_t i = 0; i < kMultiPartRows.size(); ++i)
            part.values[i] = pick(kMultiPartRows[i]);
    return m;
}

// Rewrites the checksum after a test edits bytes by hand, so the decoder refuses only for the
// fault under test: the bytes from the format identifier up to the checksum, plus the checksum,
// must add up to a multiple of 128.
void fixChecksum(std::vector<std::uint8_t>& message)
{
    unsigned sum = 0;
    for (std::size_t i = kFormatIdOffset; i < kMultiChecksumAt; ++i)
        sum += message[i];
    message[kMultiChecksumAt] = static_cast<std::uint8_t>((128 - sum % 128) % 128);
}

class MultiFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps parallel test runs out of each other's folder; TearDown removes it
        // with everything written into it.
        dir = fs::temp_directory_path() / ("morvane-multi-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

} // namespace

TEST(MultiCodec, EditorsInitMultiReadsAndWritesBackByteForByte)
{
    const std::vector<std::uint8_t> file = readBytes(kInitMulti);
    ASSERT_EQ(kMultiDumpSize, file.size()) << kInitMulti;
    Multi multi;
    // decodeMulti returns an empty string on success and a reason otherwise.
    ASSERT_EQ("", decodeMulti(file.data(), file.size(), multi));
    EXPECT_EQ("Untitled", multi.nameText());
    EXPECT_EQ(initialMulti(), multi);
    EXPECT_EQ(1, multi.parts[0][PartField::On]);
    EXPECT_EQ(0, multi.parts[15][PartField::On]);
    EXPECT_EQ(127, multi.parts[15][PartField::Volume]);
    EXPECT_EQ(2, multi.parts[15][PartField::Pan]);

    // Written again on its device number, it differs only in the byte count
    // that file gets wrong (01 62 for 01 5A).
    const MultiDump again = encodeMulti(multi, *MidiChannel::of(file[kDeviceByte]));
    std::vector<std::uint8_t> expected = file;
    // 0x01 0x5A is 128 + 90 = 218, the 226-byte message less its six header bytes, checksum and
    // F7; 01 62 would be 226, the length of the whole message.
    expected[4] = 0x01;
    expected[5] = 0x5A;
    EXPECT_EQ(expected, std::vector<std::uint8_t>(again.begin(), again.end()));
}

TEST(MultiCodec, RandomMultisRoundTrip)
{
    // 200 fixed seeds keep the run repeatable while spreading values over every row's range.
    for (unsigned seed = 1; seed <= 200; ++seed) {
        const Multi multi = randomMulti(seed);
        const MultiDump dump = encodeMulti(multi, *MidiChannel::of(static_cast<int>(seed % 16)));
        // The channel goes into the device byte as 0 to 15.
        EXPECT_EQ(seed % 16, dump[kDeviceByte]);
        // Every byte between F0 and F7 must be a 7-bit data byte.
        for (std::size_t i = 1; i + 1 < dump.size(); ++i)
            ASSERT_LT(dump[i], 0x80) << "byte " << i << ", seed " << seed;
        Multi back;
        ASSERT_EQ("", decodeMulti(dump.data(), dump.size(), back)) << "seed " << seed;
        ASSERT_EQ(multi, back) << "seed " << seed;
        EXPECT_EQ("", findMultiFieldOutOfRange(back));
    }
}

// Bytes nobody has explained come back as they came after an edit, and a
// value outside the range the editors agree on is kept as it is.
TEST(MultiCodec, UnexplainedBytesSurviveAnEdit)
{
    std::vector<std::uint8_t> message = readBytes(kInitMulti);
    ASSERT_EQ(kMultiDumpSize, message.size());
    // The count is written first, so the only differences from the encoder's output are the edits
    // below.
    message[4] = 0x01, message[5] = 0x5A;
    std::mt19937 rng(7);
    // Random common bytes, masked to seven bits so the message stays valid System Exclusive.
    for (std::size_t at : {2, 3, 4, 8, 12, 22, 31})
        message[kMultiDataAt + at] = static_cast<std::uint8_t>(rng() & 0x7F);
    // Offset of parts[5], the sixth part, past the common block and five parts.
    const std::size_t part5 = kMultiDataAt + kMultiCommonSize + 5 * kMultiPartSize;
    message[part5] = 0x08 | 0x03 | 0x50;    // on, with the flag byte's other bits set
    // As a split value 0x01 0x1C is 128 + 28 = 156, which read as a signed byte is -100.
    message[part5 + 4] = 0x01, message[part5 + 5] = 0x1C;  // detune -100, wider than any reading
    // Bytes 9 and 10 of the part get arbitrary values that the re-encode must keep.
    message[part5 + 9] = 0x11, message[part5 + 10] = 0x22;
    fixChecksum(message);

    Multi multi;
    ASSERT_EQ("", decodeMulti(message.data(), message.size(), multi));
    EXPECT_EQ(-100, multi.parts[5][PartField::Detune]);
    // The detune outside the agreed range is reported, yet still decoded and kept.
    EXPECT_NE("", findMultiFieldOutOfRange(multi));
    // Only two fields change: the part's volume, at byte 3 of the part, and the balance, at common
    // byte 1.
    multi.parts[5][PartField::Volume] = 64;
    multi[MultiField::Balance] = 33;

    const MultiDump edited = encodeMulti(multi, *MidiChannel::of(1));
    std::vector<std::uint8_t> expected = message;
    expected[part5 + 3] = 64;
    expected[kMultiDataAt + 1] = 33;
    // The checksum is worked again because the two edited bytes change the sum.
    fixChecksum(expected);
    EXPECT_EQ(expected, std::vector<std::uint8_t>(edited.begin(), edited.end()));
}

TEST(MultiCodec, DamagedMessagesAreRefusedWithTheReason)
{
    const std::vector<std::uint8_t> good(readBytes(kInitMulti));
    ASSERT_EQ(kMultiDumpSize, good.size());
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        const char* says;
    };
    const std::vector<Case> cases{
        {"a data byte lost", [](auto& m) { m.erase(m.begin() + 100); }, "225 bytes long, not 226"},
        {"a byte too many", [](auto& m) { m.insert(m.begin() + 100, 0); }, "227 bytes long"},
        {"a changed byte", [](auto& m) { m[60] ^= 0x01; }, "checksum"},
        {"a byte with bit 7", [](auto& m) { m[60] = 0x90; }, "byte 60 of the multi dump is 0x90"},
        {"no F7", [](auto& m) { m.back() = 0x00; }, "does not end in F7"},
        {"a voice's identifier", [](auto& m) { m[kFormatIdOffset + 8] = 'V'; }, "not a TG-33 multi dump"},
        {"a request",
         [](auto& m) {
             // A request from the default channel replaces the whole message.
             const auto request = multiRequest({});
             m.assign(request.begin(), request.end());
         },
         "not a TG-33 multi dump"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> message = good;
        c.damage(message);
        // Part 0's volume is moved off its initial value, so a decode that overwrote the record
        // with the file's values would show.
        Multi multi = initialMulti();
        multi.parts[0][PartField::Volume] = 5;
        const Multi before = multi;
        const std::string fault = decodeMulti(message.data(), message.size(), multi);
        EXPECT_NE(std::string::npos, fault.find(c.says)) << c.what << ": " << fault;
        // A refused message must leave the record exactly as it was.
        EXPECT_EQ(before, multi) << c.what;
    }
}

TEST(MultiCodec, RequestAndRecognition)
{
    // Channel 5 gives the device byte 0x25, the channel in the low bits of 0x20.
    const auto request = multiRequest(*MidiChannel::of(5));
    const std::vector<std::uint8_t> expected{0xF0, 0x43, 0x25, 0x7E, 'L', 'M', ' ', ' ', '0', '0', '1', '2', 'M', 'E', 0xF7};
    EXPECT_EQ(expected, std::vector<std::uint8_t>(request.begin(), request.end()));
    // Each predicate accepts only its own kind of message, and a voice dump request is not taken
    // for a multi request.
    EXPECT_TRUE(isMultiRequest(request.data(), request.size()));
    EXPECT_FALSE(isMultiDump(request.data(), request.size()));
    const MultiDump dump = encodeMulti(initialMulti());
    EXPECT_TRUE(isMultiDump(dump.data(), dump.size()));
    EXPECT_FALSE(isMultiRequest(dump.data(), dump.size()));
    const auto voiceRequest = dumpRequest(Model::Tg33, {});
    EXPECT_FALSE(isMultiRequest(voiceRequest.data(), voiceRequest.size()));
}

TEST_F(MultiFileTest, WrittenMultiReadsBackAndFaultsAreSaid)
{
    const Multi multi = randomMulti(3);
    const std::string path = (dir / "m.syx").string();
    // writeMultiFile returns an empty string on success; the file then holds exactly the dump that
    // encodeMulti makes on its default channel.
    ASSERT_EQ("", writeMultiFile(path, multi));
    const std::vector<std::uint8_t> bytes = readBytes(path);
    const MultiDump dump = encodeMulti(multi);
    EXPECT_EQ(std::vector<std::uint8_t>(dump.begin(), dump.end()), bytes);
    Multi back;
    ASSERT_EQ("", readMultiFile(path, back));
    EXPECT_EQ(multi, back);

    // The editor's file reads as a file too, whatever its byte count says.
    ASSERT_EQ("", readMultiFile(kInitMulti.string(), back));
    EXPECT_EQ(initialMulti(), back);

    // A value its message cannot carry is refused and the file kept.
    Multi bad = multi;
    // 200 is beyond what a part's volume byte can carry, so the write is refused.
    bad.parts[2][PartField::Volume] = 200;
    // The fault numbers parts from 1, so parts[2] reads as part3.
    EXPECT_NE(std::string::npos, writeMultiFile(path, bad).find("part3.volume = 200"));
    // The file written earlier is left as it was.
    EXPECT_EQ(bytes, readBytes(path));

    // A folder that does not exist makes the write fail with a reason.
    EXPECT_NE("", writeMultiFile((dir / "no-such-folder" / "m.syx").string(), multi));

    // back holds multi, so the failed reads below can be seen to leave it unchanged.
    back = multi;
    // Only the first 100 of the dump's bytes are written.
    std::ofstream((dir / "cut.syx"), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 100);
    EXPECT_NE(std::string::npos, readMultiFile((dir / "cut.syx").string(), back).find("cut short"));
    EXPECT_NE("", readMultiFile((dir / "missing.syx").string(), back));
    EXPECT_EQ(multi, back);
}
