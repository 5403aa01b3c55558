// Files of many System Exclusive messages, .SYX and MIDI: every voice is
// taken, every other message named by its place, a damaged MIDI file refused.
#include "MessageFiles.h"
#include "Multi.h"
#include "RandomVoice.h"
#include "VoiceData.h"
#include "VoiceSource.h"

#include <gtest/gtest.h>

#include <string>

using namespace morvane;
using namespace morvane::test;

namespace {

VoiceSource sourceOf(const Bytes& bytes)
{
    return voiceSourceOf(bytes.data(), bytes.size());
}

Bytes part(const Bytes& bytes, std::size_t from, std::size_t to)
{
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

std::string lines(const std::vector<std::string>& texts)
{
    std::string all;
    for (const std::string& text : texts)
        all += text + '\n';
    return all;
}

} // namespace

// The real bank saved as 64 single-voice dumps, as other librarians export
// it: 64 voices in bank order, each in its own layout with every bit kept.
TEST(VoiceSource, EveryVoiceDumpOfAFileIsTaken)
{
    const std::vector<Bytes> dumps = realBankVoiceDumps();
    ASSERT_EQ(64u, dumps.size());
    const VoiceSource source = sourceOf(joined(dumps));
    EXPECT_TRUE(source.faults.empty()) << lines(source.faults);
    EXPECT_TRUE(source.leftOut.empty()) << lines(source.leftOut);
    EXPECT_EQ(64, source.messages);
    ASSERT_EQ(64u, source.voices.size());
    for (std::size_t i = 0; i < dumps.size(); ++i) {
        EXPECT_EQ(static_cast<int>(i + 1), source.voices[i].number);
        EXPECT_EQ(DumpLayout::Tg33, source.voices[i].voice.layout);
        EXPECT_EQ(dumps[i], encodeMessage(source.voices[i].voice)) << "voice " << i + 1;
    }
}

// What lies around and between the voices: what is no message is skipped,
// each message that gives no voice is named by its number and first byte.
TEST(VoiceSource, MessagesThatAreNotVoicesAreNamedByTheirPlace)
{
    const std::vector<Bytes> dumps = realBankVoiceDumps();
    const Bytes& a = dumps[0];
    const Bytes& b = dumps[1];
    const Bytes sy = encodeMessage(RandomVoice(3).make());
    Bytes highByte = a;
    highByte[100] = 0x80;
    Bytes unknownId = a;
    unknownId[kFormatIdOffset + 8] = 'X';
    const Bytes foreign{0xF0, 0x41, 0x10, 0x42, 0x12, 0xF7};
    const auto request = dumpRequest(Model::Tg33, *MidiChannel::of(0));
    const MultiDump multi = encodeMulti(initialMulti());
    const std::string text = "Saved by a librarian\n";
    struct Case {
        const char* what;
        Bytes bytes;
        std::size_t voices;
        std::vector<std::string> leftOut;
    };
    const Case cases[] = {
        {"a text before, running-status data between",
         joined({Bytes(text.begin(), text.end()), a, {0x90, 0x3C, 0x40, 0x3C, 0x00}, b}), 2, {}},
        {"another maker's message between", joined({a, foreign, b}), 2,
         {"message 2 at byte 605: another maker's message (0x41)"}},
        {"a dump cut short by the next F0", joined({part(a, 0, 300), b}), 1,
         {"message 1 at byte 0: a voice dump cut short (300 of 605 bytes)"}},
        {"a dump cut short by the end of the file", joined({a, part(b, 0, 400)}), 1,
         {"message 2 at byte 605: a voice dump cut short (400 of 605 bytes)"}},
        {"a request and a multi", joined({a, {request.begin(), request.end()}, {multi.begin(), multi.end()}}), 1,
         {"message 2 at byte 605: a dump request (it carries no voice)",
          "message 3 at byte 620: a TG-33 multi \"Untitled\" (not a voice)"}},
        {"a byte above 0x7F, an unknown identifier", joined({highByte, unknownId, b}), 1,
         {"message 1 at byte 0: a damaged voice dump (a byte above 0x7F inside it)",
          "message 2 at byte 605: a message of an unknown kind (identifier \"LM  0012XE\")"}},
        {"an SY voice beside TG-33 ones", joined({a, sy, b}), 3, {}},
    };
    for (const Case& c : cases) {
        const VoiceSource source = sourceOf(c.bytes);
        EXPECT_TRUE(source.faults.empty()) << c.what << "\n" << lines(source.faults);
        EXPECT_EQ(c.voices, source.voices.size()) << c.what;
        EXPECT_EQ(c.leftOut, source.leftOut) << c.what;
    }
    EXPECT_EQ(DumpLayout::Sy, sourceOf(joined({a, sy, b})).voices[1].voice.layout);

    // Nothing but messages that are not voices: the file is refused, each named.
    const VoiceSource none = sourceOf(joined({foreign, {request.begin(), request.end()}}));
    EXPECT_TRUE(none.voices.empty());
    EXPECT_EQ(std::vector<std::string>{"no voice among the file's 2 System Exclusive messages"}, none.faults);
    EXPECT_EQ(2u, none.leftOut.size());
}

// A MIDI file's System Exclusive events: a whole message in one F0 event, one
// sent in packets (F0, then F7 continuations with a note between), and one
// in an F7 escape event; tracks of their own.
TEST(VoiceSource, AMidiFileGivesTheVoicesOfItsSystemExclusiveEvents)
{
    const std::vector<Bytes> dumps = realBankVoiceDumps();
    const Bytes& a = dumps[0];
    const Bytes& b = dumps[1];
    const Bytes& c = dumps[2];
    const Bytes smf = midiFile({
        joined({{0x00, 0xFF, 0x03, 0x04, 'V', 'o', 'x', ' '}, sysExEvent(0xF0, part(a, 1, a.size()))}),
        joined({sysExEvent(0xF0, part(b, 1, 200)), {0x00, 0x90, 0x3C, 0x40, 0x10, 0x3C, 0x00},
                sysExEvent(0xF7, part(b, 200, b.size())), sysExEvent(0xF7, c)}),
    });
    const VoiceSource source = sourceOf(smf);
    EXPECT_TRUE(source.midiFile);
    EXPECT_TRUE(source.faults.empty()) << lines(source.faults);
    EXPECT_TRUE(source.leftOut.empty()) << lines(source.leftOut);
    ASSERT_EQ(3u, source.voices.size());
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(dumps[i], encodeMessage(source.voices[i].voice)) << "voice " << i + 1;

    // A message whose track ends before its F7 is cut short there.
    const VoiceSource cut = sourceOf(midiFile({sysExEvent(0xF0, part(a, 1, 300)), sysExEvent(0xF0, part(b, 1, b.size()))}));
    EXPECT_EQ(1u, cut.voices.size());
    ASSERT_EQ(1u, cut.leftOut.size());
    EXPECT_NE(std::string::npos, cut.leftOut[0].find("a voice dump cut short (300 of 605 bytes)")) << cut.leftOut[0];
}

// Lengths that run past their chunk or the file, and events no MIDI file
// holds, refuse the file in words; no cut of a good file reads past its end.
TEST(VoiceSource, ADamagedMidiFileIsRefusedInWords)
{
    const Bytes a = realBankVoiceDumps()[0];
    const Bytes good = midiFile({sysExEvent(0xF0, part(a, 1, a.size())), sysExEvent(0xF0, part(a, 1, a.size()))});
    const Bytes header = part(good, 0, 14);
    const auto withTrack = [&](const Bytes& track) { return joined({header, chunk("MTrk", track)}); };
    struct Case {
        const char* what;
        Bytes bytes;
        const char* says;
    };
    const Case cases[] = {
        {"a header too short", part(good, 0, 10), "ends inside its header"},
        {"a header longer than the file", joined({chunk("MThd", {0, 1, 0, 1, 1, 0xE0}, 900)}), "header claims 900 bytes"},
        {"a track longer than the file", joined({header, chunk("MTrk", part(good, 22, 100), 5000)}),
         "the chunk at byte 14 claims 5000 bytes, the file has 78"},
        {"a System Exclusive length past the track", withTrack({0x00, 0xF0, 0x83, 0x60, 0x43, 0x00}),
         "System Exclusive length is no number or runs past the end of the track"},
        {"a length of five bytes", withTrack({0x00, 0xF0, 0x81, 0x81, 0x81, 0x81, 0x01, 0xF7}),
         "System Exclusive length is no number"},
        {"a data byte with no status", withTrack({0x00, 0x3C, 0x40}), "a data byte with no status before it"},
        {"a status no MIDI file holds", withTrack({0x00, 0xF4, 0x01}), "status 0xF4 is no event of a MIDI file"},
        {"a note cut by the track's end", withTrack({0x00, 0x90, 0x3C}), "runs past the end of the track"},
    };
    for (const Case& c : cases) {
        const VoiceSource source = sourceOf(c.bytes);
        EXPECT_TRUE(source.voices.empty()) << c.what;
        ASSERT_EQ(1u, source.faults.size()) << c.what;
        EXPECT_EQ(0u, source.faults[0].find("a damaged MIDI file: ")) << c.what << ": " << source.faults[0];
        EXPECT_NE(std::string::npos, source.faults[0].find(c.says)) << c.what << ": " << source.faults[0];
    }
    for (std::size_t size = 0; size < good.size(); ++size) {
        const Bytes cut = part(good, 0, size);  // its own allocation: an over-read is caught under the sanitizers
        const VoiceSource source = sourceOf(cut);
        EXPECT_LT(source.voices.size(), 2u) << size;
        EXPECT_EQ(source.voices.empty() ? 1u : 0u, source.faults.size()) << size;
    }
}
