// Voices written by real instruments and other programs.
#include "VoiceBank.h"
#include "VoiceFields.h"
#include "VoiceFile.h"
#include "VoiceSource.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

using namespace morvane;

namespace {

// Bytes of one voice in the bank's data stream, which is also the voice part of a single TG-33
// dump.
constexpr std::size_t kTg33VoiceBytes = 587;

// Reads a whole fixture from the folder MORVANE_FIXTURES names; a file that cannot be opened gives
// an empty vector, which the size checks in each test then catch.
std::vector<std::uint8_t> readFixture(const char* name)
{
    const std::filesystem::path path = std::filesystem::path(MORVANE_FIXTURES) / name;
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A bank backup is F0 43 00 7E, blocks of (2-byte count, data, checksum), F7;
// the first block's data opens with a 10-byte identifier.
std::vector<std::vector<std::uint8_t>> voicesOfBank(const std::vector<std::uint8_t>& bank)
{
    std::vector<std::uint8_t> data;
    // Blocks start after the four header bytes F0 43 00 7E.
    std::size_t pos = 4;
    bool first = true;
    // Stops at the closing F7, or when too few bytes remain for a two-byte count.
    while (pos + 2 < bank.size() && bank[pos] != 0xF7) {
        // The count is two 7-bit bytes, high first: 0x04 0x55 would be 4 × 128 + 85 = 597.
        const std::size_t count = bank[pos] * 128u + bank[pos + 1];
        // Only the first block's data opens with the identifier, so only there are 10 bytes left
        // out of the voice stream.
        const std::size_t skip = first ? 10 : 0;
        // A block whose count runs past the end ends the reading; the data gathered so far is
        // still cut into voices.
        if (pos + 2 + count + 1 > bank.size())
            break;
        // Copies the block's data alone, leaving out the count and the trailing checksum byte,
        // which this splitter does not check.
        data.insert(data.end(), bank.begin() + pos + 2 + skip, bank.begin() + pos + 2 + count);
        pos += 2 + count + 1;
        first = false;
    }
    std::vector<std::vector<std::uint8_t>> voices;
    // The joined stream is cut into 587-byte voices without regard to block borders; a tail
    // shorter than that is dropped.
    for (std::size_t at = 0; at + kTg33VoiceBytes <= data.size(); at += kTg33VoiceBytes)
        voices.emplace_back(data.begin() + at, data.begin() + at + kTg33VoiceBytes);
    return voices;
}

std::vector<std::uint8_t> singleVoiceDump(const std::vector<std::uint8_t>& voice)
{
    // Device byte 00, then the count 0x04 0x55 = 597, the 10 identifier bytes plus the 587 voice
    // bytes.
    std::vector<std::uint8_t> m{0xF0, 0x43, 0x00, 0x7E, 0x04, 0x55};
    // One byte at a time: g++ 12 at -O2 takes an insert of the name's
    // characters for a write past the end (-Warray-bounds), wrongly.
    for (const char c : kTg33FormatId)
        m.push_back(static_cast<std::uint8_t>(c));
    m.insert(m.end(), voice.begin(), voice.end());
    // The checksum covers the identifier and the voice, from byte 6 on; the count bytes lie
    // outside it.
    const unsigned sum = std::accumulate(m.begin() + 6, m.end(), 0u);
    // Makes the covered bytes plus the checksum a multiple of 128: a sum of 1000 (1000 % 128 =
    // 104) gives 24, and the outer % 128 turns a sum already a multiple of 128 into 0 rather than
    // 128.
    m.push_back(static_cast<std::uint8_t>((128 - sum % 128) % 128));
    m.push_back(0xF7);
    return m;
}

void expectCleanVoice(const std::vector<std::uint8_t>& message, const std::string& what)
{
    // Tags every failure below with the voice being checked.
    SCOPED_TRACE(what);
    // ASSERT leaves this helper at once, so the decode never sees a message of the wrong size.
    ASSERT_EQ(kTg33DumpSize, message.size());
    VoiceParameters voice;
    VoiceData data(voice);
    ASSERT_TRUE(data.decodeDump(message.data(), message.size()));
    const std::string name(voice.common.name);  // terminated by the decoder
    // Eight characters means the decoder found no zero byte inside the name.
    EXPECT_EQ(8u, name.size()) << name;
    for (char ch : name)
        EXPECT_TRUE(std::isprint(static_cast<unsigned char>(ch))) << "name " << name;
    // findFieldOutOfRange gives an empty string when every field is within its range, and
    // otherwise a description that the failure shows.
    EXPECT_EQ("", findFieldOutOfRange(voice)) << name;

    // The voice is then written as an SY dump, so a TG-33 voice must also convert into a sound SY
    // message.
    const VoiceDump dump = data.encodeDump();
    const std::uint8_t* sy = dump.data();
    EXPECT_EQ("PK  2203AE", std::string(sy + 6, sy + 16));
    // Every byte between the opening F0 and the closing F7 must be a 7-bit data byte, or the
    // message would not be valid System Exclusive.
    for (std::size_t i = 1; i + 1 < kSyDumpSize; ++i)
        ASSERT_LT(sy[i], 0x80) << name << " byte " << i;
    EXPECT_EQ(0xF7, sy[kSyDumpSize - 1]);
    // Bytes 6 to 590, the checksum at 590 included, must add up to a multiple of 128.
    EXPECT_EQ(0u, std::accumulate(sy + 6, sy + 591, 0u) % 128) << name;
}

} // namespace

TEST(Fixtures, EveryVoiceOfATg33BankBackupDecodesCleanly)
{
    const std::vector<std::uint8_t> bank = readFixture("tg33-bank-backup.syx");
    ASSERT_FALSE(bank.empty()) << "missing test data: " << MORVANE_FIXTURES;
    // 37631 = 4 header bytes + 16 blocks × 3 bytes of count and checksum + 10 identifier bytes +
    // 64 × 587 voice bytes + the final F7.
    ASSERT_EQ(37631u, bank.size());
    const auto voices = voicesOfBank(bank);
    ASSERT_EQ(64u, voices.size());
    for (std::size_t i = 0; i < voices.size(); ++i) {
        // Each voice is wrapped as a single dump, so the codec sees what the instrument would send
        // for that one voice.
        const std::vector<std::uint8_t> message = singleVoiceDump(voices[i]);
        expectCleanVoice(message, "bank voice " + std::to_string(i + 1));

        // The AWM elements' amplitude and pitch bytes go out as the TG-33
        // wrote them: an assignment bit only where its depth is not zero.
        VoiceParameters voice;
        VoiceData data(voice);
        // A fresh record is decoded here because the helper's record stays local to it.
        ASSERT_TRUE(data.decodeDump(message.data(), message.size()));
        const VoiceDump sy = data.encodeDump();
        // Pairs the offsets of the two AWM elements in the TG-33 message (45, 123) with theirs in
        // the SY message (37, 111); bytes 10 and 11 of each must agree.
        for (const auto& [tg, syAt] : {std::pair<std::size_t, std::size_t>{45, 37}, {123, 111}})
            for (std::size_t byte : {10u, 11u})
                EXPECT_EQ(message[tg + byte], sy[syAt + byte]) << "voice " << i + 1 << " byte " << syAt + byte;

        // A TG-33 voice stays one and goes out byte for byte as it came:
        // effect balance and send, envelope types and the bits nobody
        // explains included.
        EXPECT_EQ(DumpLayout::Tg33, voice.layout);
        // Comparing with the rebuilt dump checks the header, the count 0x04 0x55 and the checksum
        // as well as the voice bytes.
        EXPECT_EQ(message, encodeMessage(voice)) << "voice " << i + 1;
    }
}

TEST(Fixtures, RealSingleTg33VoicesGoOutAsTheyCameWithTheirCountMended)
{
    for (const char* name : {"tg33-sp-pro33-voice.syx", "tg33-init-voice.syx"}) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> file = readFixture(name);
        // A missing file gives zero bytes and fails here, hence the hint.
        ASSERT_EQ(kTg33DumpSize, file.size()) << "missing test data: " << MORVANE_FIXTURES;
        VoiceParameters voice;
        VoiceData data(voice);
        ASSERT_TRUE(data.decodeDump(file.data(), file.size()));
        const VoiceMessage again = encodeMessage(voice);
        // The fixtures carry a wrong count, so the equality below can hold only if the encoder
        // writes the count anew.
        EXPECT_NE(file[5], 0x55) << "the file's own count is wrong";
        EXPECT_EQ(0x04, again[4]);
        EXPECT_EQ(0x55, again[5]) << "the count is written right";
        // The expected message is the file with the count bytes taken from the encoder.
        std::vector<std::uint8_t> mended = file;
        mended[4] = again[4];
        mended[5] = again[5];
        // The checksum is worked afresh over bytes 6 to 602, everything but checksum and F7, so
        // the expectation does not rest on the checksum the file held.
        const unsigned sum = std::accumulate(mended.begin() + 6, mended.end() - 2, 0u);
        mended[603] = static_cast<std::uint8_t>((128 - sum % 128) % 128);
        EXPECT_EQ(mended, again);
    }
}

TEST(Fixtures, TheRealSy22DumpIsWrittenAgainByteForByte)
{
    const std::vector<std::uint8_t> file = readFixture("sy22-steel-voice.syx");
    ASSERT_EQ(kSyDumpSize, file.size()) << "missing test data: " << MORVANE_FIXTURES;
    EXPECT_EQ(0x0C, innerChecksum(file.data()));
    VoiceParameters voice;
    VoiceData data(voice);
    ASSERT_TRUE(data.decodeDump(file.data(), file.size()));
    // The name keeps its trailing spaces to fill eight characters.
    EXPECT_EQ(std::string("Steel   "), voice.common.name);
    const VoiceDump again = data.encodeDump();
    // The comparison covers both checksums and the device byte as well as the voice.
    EXPECT_EQ(file, std::vector<std::uint8_t>(again.begin(), again.end()));
}

TEST(Fixtures, ASingleTg33VoiceFromAnotherEditorLoads)
{
    const std::vector<std::uint8_t> file = readFixture("tg33-init-voice.syx");
    ASSERT_FALSE(file.empty()) << "missing test data: " << MORVANE_FIXTURES;
    expectCleanVoice(file, "init voice");

    VoiceParameters voice;
    VoiceData data(voice);
    // readVoiceFile takes a path and fills the record through the VoiceData given, reporting
    // Loaded on success.
    ASSERT_EQ(VoiceFileResult::Loaded,
              readVoiceFile((std::filesystem::path(MORVANE_FIXTURES) / "tg33-init-voice.syx").string(), data));
    EXPECT_EQ(std::string("Untitled"), voice.common.name);
}

TEST(Fixtures, TheBankReaderFindsTheSameVoicesAsTheCountsSay)
{
    const std::vector<std::uint8_t> bank = readFixture("tg33-bank-backup.syx");
    // bankSize of the TG-33 format equals the fixture's 37631 bytes; a missing file fails here.
    ASSERT_EQ(bankSize(kTg33BankFormat), bank.size()) << "missing test data: " << MORVANE_FIXTURES;
    ASSERT_EQ(DumpLayout::Tg33, bankLayout(bank.data(), bank.size()));
    const BankRead read = readVoiceBank(bank.data(), bank.size());
    EXPECT_TRUE(read.faults.empty()) << read.faults.front();
    // The reader keeps all 16 blocks of the backup.
    ASSERT_EQ(16u, read.blocks.size());
    const auto expected = voicesOfBank(bank);
    // wholeVoices must agree with the count-driven splitter above, 64 voices here.
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(read.wholeVoices()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const int slot = static_cast<int>(i);
        const std::vector<std::uint8_t> single = singleVoiceDump(expected[i]);
        // Slots are zero-based, so slot i is voice i + 1; each dump must match the single dump
        // built from the block data, header and checksum included.
        EXPECT_EQ(single, read.bank.voiceDump(slot, 0)) << "voice " << i + 1;
    }
    EXPECT_EQ("WispaRev", read.bank.name(0));
    // Written again, every byte is as the instrument sent it.
    EXPECT_EQ(bank, read.bank.encode(0));

    // readVoiceSource, given the file's path, marks it a bank and lists its voices numbered 1 to
    // 64.
    const VoiceSource source = readVoiceSource((std::filesystem::path(MORVANE_FIXTURES) / "tg33-bank-backup.syx").string());
    EXPECT_TRUE(source.bank);
    ASSERT_EQ(64u, source.voices.size());
    EXPECT_EQ(64, source.voices.back().number);
}

// Damage done to the real bank, each with what the reader must say and the
// voices that are still whole.
TEST(Fixtures, ADamagedBankSaysWhatIsWrongAndWhere)
{
    const std::vector<std::uint8_t> bank = readFixture("tg33-bank-backup.syx");
    ASSERT_EQ(bankSize(kTg33BankFormat), bank.size()) << "missing test data: " << MORVANE_FIXTURES;
    // bankBlockStart counts blocks from 0, so index 3 is the block the faults call block 4.
    const std::size_t block4 = bankBlockStart(kTg33BankFormat, 3);
    const std::size_t block6 = bankBlockStart(kTg33BankFormat, 5);
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        std::vector<std::string> faultParts;   // in what the reader says
        std::size_t wholeVoices;
        int firstMissing;                      // the number of the first voice not kept, or 0
    };
    // Each block holds four voices, so cutting block 6 keeps voices 1 to 20 whole, and voice 21
    // (slot 20) is the first lost; block4 + 1 is the low count byte, and flipping its bit 0
    // changes the count by one and loses only voices 13 to 16; a flipped data byte spoils block
    // 6's checksum; the missing F7 case keeps all 64 voices and names the byte where the F7 should
    // be.
    const Case cases[] = {
        {"cut short inside block 6", [&](auto& b) { b.resize(block6 + 1000); },
         {"block 6", "byte " + std::to_string(block6), "voices 21-24", "cut short", "voices 25-64 are missing"}, 20,
         21},
        {"a wrong count in block 4", [&](auto& b) { b[block4 + 1] ^= 0x01; },
         {"block 4", "voices 13-16", "count"}, 60, 13},
        {"a changed data byte in block 6", [&](auto& b) { b[block6 + 100] ^= 0x01; },
         {"block 6", "checksum"}, 60, 21},
        {"12 blocks, then F7", [&](auto& b) { b.resize(bankBlockStart(kTg33BankFormat, 12)); b.push_back(0xF7); },
         {"after 12 of its 16 blocks", "voices 49-64"}, 48, 49},
        {"no F7 at the end", [&](auto& b) { b.pop_back(); },
         {"does not end with F7", std::to_string(bankSize(kTg33BankFormat) - 1)}, 64, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages its own copy, so one case's damage does not carry into the next.
        std::vector<std::uint8_t> damaged = bank;
        c.damage(damaged);
        const BankRead read = readVoiceBank(damaged.data(), damaged.size());
        // Every damage must be reported, even when all 64 voices stay whole.
        ASSERT_FALSE(read.faults.empty());
        std::string said;
        // Faults are joined so that an expected phrase may sit in any of them.
        for (const std::string& fault : read.faults)
            said += fault + "\n";
        for (const std::string& part : c.faultParts)
            EXPECT_NE(std::string::npos, said.find(part)) << said;
        EXPECT_EQ(c.wholeVoices, static_cast<std::size_t>(read.wholeVoices()));
        // A firstMissing of 0 skips this check; holds takes a zero-based slot, hence the minus
        // one.
        if (c.firstMissing > 0) {
            EXPECT_FALSE(read.bank.holds(c.firstMissing - 1));
        }
    }
}
