/*
 * Tests the JSON form of a voice: voiceToJson writes a VoiceParameters, and voiceFromJson reads
 * JSON into an existing voice, returning an empty string on success or an error message. The tests
 * cover a full round trip of every field, the layout and the kept bytes. They also check the names
 * and nesting of the output, and that fields a JSON leaves out keep their values. The layout a
 * JSON names replaces the voice's own, and anything only the other layout has is cleared. Refused
 * input must leave the voice byte for byte unchanged.
 */
#include "RandomVoice.h"
#include "VoiceConversion.h"
#include "VoiceData.h"
#include "VoiceFields.h"
#include "VoiceJson.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <span>

using namespace morvane;

// Every field of either layout, the layout and the kept bits come back; the
// voice read into starts in the other layout, so the layout must come from
// the JSON.
TEST(VoiceJson, EveryFieldSurvivesJsonAndBack)
{
    // Both layouts are tried with ten seeded random voices each, so every field gets several
    // different values.
    for (const DumpLayout layout : {DumpLayout::Sy, DumpLayout::Tg33}) {
        for (unsigned seed = 1; seed <= 10; ++seed) {
            test::RandomVoice random(seed);
            VoiceParameters voice = random.make();
            voice.layout = layout;
            // A TG-33 voice holds no effectDepth, and reading into TG-33 clears it, so it is
            // zeroed here or the comparison would fail. The TG-33-only fields get seed-derived
            // values instead; for seed 3 these are balance 36 and send 124.
            if (layout == DumpLayout::Tg33) {
                voice.common.effectDepth = 0;
                voice.common.effectBalance = static_cast<std::uint8_t>(seed * 12);
                voice.common.effectSend = static_cast<std::uint8_t>(127 - seed);
            }
            // Each kept byte is masked by its place's mask, so only bits that layout keeps are set
            // and can come back. For example, seed 1 and i = 2 give 37 + 22 = 59 before masking.
            const std::span<const KeptPlace> kept = keptPlaces(layout);
            for (std::size_t i = 0; i < kept.size(); ++i)
                voice.kept[i] = static_cast<std::uint8_t>((seed * 37 + i * 11) & kept[i].mask);

            VoiceParameters back{};
            // The target starts in the other layout with a nonzero first kept byte, so a reader
            // that kept either the old layout or old kept bytes would fail the byte comparison
            // below.
            back.layout = layout == DumpLayout::Sy ? DumpLayout::Tg33 : DumpLayout::Sy;
            back.kept[0] = 0x0C & keptPlaces(back.layout)[0].mask;
            ASSERT_EQ("", voiceFromJson(voiceToJson(voice), back));
            // The whole struct is compared byte for byte, so any field lost or altered on the way
            // shows up here.
            EXPECT_EQ(0, std::memcmp(&voice, &back, sizeof voice)) << layoutName(layout) << " seed " << seed;
        }
    }
}

TEST(VoiceJson, NamesAndShapeOfTheOutput)
{
    VoiceParameters voice;
    VoiceData data(voice);
    voice.common.atPitch = -12;
    voice.elementB.carrier.envelope.attackRate = 63;
    voice.elementC.envType = 5;
    voice.kept[1] = 0x40;  // byte 28 of an SY message
    const std::string json = voiceToJson(voice);
    // These substrings pin the exact indentation and ordering details, such as kept being the last
    // member with its three SY places, byte27 to byte29.
    for (const char* expected :
         {"{\n  \"layout\": \"sy\",\n  \"common\": {", "\"effectDepth\": 0", "\"envType\": 5",
          "\"kept\": {\n    \"byte27\": 0,\n    \"byte28\": 64,\n    \"byte29\": 0\n  }\n}", "\"name\": \"12345678\"", "\"atPitch\": -12", "\"elementA\": {", "\"elementD\": {",
          "\"feedback\": 0", "\"modulator\": {", "\"carrier\": {", "\"attackRate\": 63", "\"levelVectorSpeed\": 0",
          "\"detuneVector\": {", "\"stepTime\": [0, 0,", "\"abPosition\": ["})
        EXPECT_NE(std::string::npos, json.find(expected)) << expected;
    // An SY voice writes none of the TG-33-only fields.
    EXPECT_EQ(std::string::npos, json.find("effectBalance"));

    voice.layout = DumpLayout::Tg33;
    voice.common.effectBalance = 55;
    const std::string tg33 = voiceToJson(voice);
    // The TG-33 kept places are written as byte16 through byte200, the last closing the object.
    for (const char* expected : {"\"layout\": \"tg33\"", "\"effectBalance\": 55", "\"effectSend\": 0",
                                 "\"byte16\": 0", "\"byte200\": 0\n  }\n}"})
        EXPECT_NE(std::string::npos, tg33.find(expected)) << expected;
    EXPECT_EQ(std::string::npos, tg33.find("effectDepth"));
}

TEST(VoiceJson, LeftOutFieldsKeepTheirValuesAndShortNamesArePadded)
{
    VoiceParameters voice;
    VoiceData data(voice);
    // Only three fields are given, and the name "Pad" is shorter than eight characters.
    ASSERT_EQ("", voiceFromJson(R"({"common": {"name": "Pad", "release": -64},
                                     "elementD": {"modulator": {"envelope": {"decay2Level": 127}}}})", voice));
    // Short names are filled out to eight characters with spaces.
    EXPECT_EQ(0, std::memcmp(voice.common.name, "Pad     ", 8));
    EXPECT_EQ(-64, voice.common.release);
    EXPECT_EQ(127, voice.elementD.modulator.envelope.decay2Level);
    // A sibling in the same nested envelope object, left out of the JSON, stays as it was.
    EXPECT_EQ(0, voice.elementD.modulator.envelope.decay1Level);
}

// The layout a JSON names is taken as it stands, not converted: what only
// the old layout has is cleared. A JSON that names none is an SY voice,
// as every file written before layouts were named.
TEST(VoiceJson, TheVoiceTakesTheJsonsLayout)
{
    VoiceParameters voice;
    VoiceData data(voice);
    // These SY-only values must be cleared once the JSON switches the voice to TG-33.
    voice.common.effectDepth = 5;
    voice.kept[1] = 0x20;
    ASSERT_EQ("", voiceFromJson(R"({"layout": "tg33", "common": {"effectSend": 127}, "kept": {"byte37": 4}})", voice));
    EXPECT_EQ(DumpLayout::Tg33, voice.layout);
    EXPECT_EQ(0, voice.common.effectDepth);
    EXPECT_EQ(0, voice.common.effectBalance);
    EXPECT_EQ(127, voice.common.effectSend);
    for (std::size_t i = 0; i < kKeptBytes; ++i)
        EXPECT_EQ(i < kTg33KeptPlaces.size() && kTg33KeptPlaces[i].at == 37 ? 4 : 0, voice.kept[i]) << i;

    // With no layout named the voice becomes SY, so the TG-33 effectSend and the TG-33 kept byte
    // set above both go back to zero.
    ASSERT_EQ("", voiceFromJson(R"({"common": {"effectDepth": 3}})", voice));
    EXPECT_EQ(DumpLayout::Sy, voice.layout);
    EXPECT_EQ(3, voice.common.effectDepth);
    EXPECT_EQ(0, voice.common.effectSend);
    EXPECT_EQ(0, std::count_if(std::begin(voice.kept), std::end(voice.kept), [](std::uint8_t b) { return b != 0; }));
}

TEST(VoiceJson, BadInputIsRefusedAndChangesNothing)
{
    struct Case {
        const char* json;
        // Only a substring of the returned error is required to match.
        const char* message;
    };
    // Cases cover malformed JSON, out-of-range and non-integer numbers, unknown names, name rules,
    // array length, values too large for an integer (printed as 1e+300 and -1e+19), layout
    // mismatches and kept masks.
    const Case cases[] = {
        {"{", "not valid JSON"},
        {"[1, 2]", "must be an object"},
        {R"({"common": {"bendRange": 13}})", "common.bendRange = 13 is outside 0..12"},
        {R"({"common": {"attack": -65}})", "common.attack = -65 is outside -64..63"},
        {R"({"elementB": {"waveform": 256}})", "elementB.waveform = 256 is outside 0..255"},
        {R"({"elementA": {"waveform": 128}})", "elementA.waveform = 128 is outside 0..127"},
        {R"({"elementA": {"carrierAm": 1}})", "unknown field elementA.carrierAm"},
        {R"({"common": {"nmae": "x"}})", "unknown field common.nmae"},
        {R"({"common": {"name": "NINECHARS"}})", "more than 8 characters"},
        {R"({"common": {"name": "caf\u00e9"}})", "printable ASCII"},
        {R"({"common": {"envDelay": 1.5}})", "whole number"},
        {R"({"common": {"envDelay": "7"}})", "whole number"},
        {R"({"levelVector": {"cdPosition": [1, 2]}})", "array of 50"},
        {R"({"levelVectorSpeed": 17})", "levelVectorSpeed = 17"},
        {R"({"levelVectorSpeed": 1e300})", "levelVectorSpeed = 1e+300 is outside"},
        {R"({"common": {"attack": -1e19}})", "common.attack = -1e+19 is outside"},
        {R"({"elementC": 4})", "must be an object"},
        {R"({"elementC": {"envType": 8}})", "elementC.envType = 8 is outside 0..7"},
        {R"({"layout": "tg77"})", "layout must be \"sy\""},
        {R"({"layout": 33})", "layout must be a string"},
        {R"({"layout": "tg33", "common": {"effectBalance": 128}})", "common.effectBalance = 128 is outside 0..127"},
        {R"({"layout": "tg33", "common": {"effectDepth": 3}})",
         "common.effectDepth belongs to the SY-22/SY-35 layout, and the JSON's layout is \"tg33\""},
        {R"({"common": {"effectSend": 3}})",
         "common.effectSend belongs to the TG-33 layout, and a JSON that names no layout is an \"sy\" voice"},
        {R"({"layout": "tg33", "kept": {"byte17": 3}})", "kept.byte17 = 3 sets bits outside 0x70"},
        {R"({"kept": {"byte28": 128}})", "kept.byte28 = 128 is outside 0..127"},
        {R"({"kept": {"byte17": 16}})", "kept.byte17 belongs to the TG-33 layout"},
        {R"({"kept": {"byte30": 0}})", "unknown field kept.byte30"},
    };
    // Each case gets a fresh voice and a copy of it, so a refused JSON that wrote any field before
    // failing would break the byte comparison.
    for (const Case& c : cases) {
        VoiceParameters voice;
        VoiceData data(voice);
        const VoiceParameters before = voice;
        const std::string error = voiceFromJson(c.json, voice);
        EXPECT_NE(std::string::npos, error.find(c.message)) << c.json << " gave: " << error;
        EXPECT_EQ(0, std::memcmp(&before, &voice, sizeof voice)) << c.json;
    }
}
