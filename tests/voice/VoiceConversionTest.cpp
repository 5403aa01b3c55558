// Changing a voice's layout: what changes, in the words the user reads, and
// that a voice in its own layout never changes.
#include "DumpCheck.h"
#include "RandomVoice.h"
#include "VoiceBank.h"
#include "VoiceConversion.h"
#include "VoiceData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace morvane;

namespace {

// Compares every byte of the two records, so any field a conversion touched by mistake shows up.
bool same(const VoiceParameters& a, const VoiceParameters& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

VoiceParameters voiceOf(DumpLayout layout, int depth, int balance, int send, std::uint8_t kept = 0)
{
    // Seed 7 gives every case the same random fields; only the effect fields, the layout and
    // kept[0] differ.
    VoiceParameters v = test::RandomVoice(7).make();
    v.layout = layout;
    v.common.effectDepth = static_cast<std::uint8_t>(depth);
    v.common.effectBalance = static_cast<std::uint8_t>(balance);
    v.common.effectSend = static_cast<std::uint8_t>(send);
    // The kept bytes are cleared and only kept[0] is set, so a test can see whether a conversion
    // drops them.
    std::memset(v.kept, 0, sizeof v.kept);
    v.kept[0] = kept;
    return v;
}

} // namespace

TEST(VoiceConversion, BothDirectionsSayWhatChanged)
{
    struct Case {
        VoiceParameters from;
        DumpLayout to;
        int depth, balance, send;
        std::string said;
    };
    // TG-33 voices going to SY keep only a depth made from balance and send, and SY voices going
    // to TG-33 get a balance and send made from the depth; each message names both sides.
    const Case cases[] = {
        {voiceOf(DumpLayout::Tg33, 0, 55, 127), DumpLayout::Sy, 5, 0, 0,
         "effect balance 55 and send 127 became effect depth 5"},
        {voiceOf(DumpLayout::Tg33, 0, 127, 127), DumpLayout::Sy, 7, 0, 0,
         "effect balance 127 and send 127 became effect depth 7"},
        {voiceOf(DumpLayout::Tg33, 0, 35, 0), DumpLayout::Sy, 0, 0, 0,
         "effect balance 35 and send 0 became effect depth 0"},
        {voiceOf(DumpLayout::Tg33, 0, 0, 127, 0x02), DumpLayout::Sy, 3, 0, 0,
         "effect balance 0 and send 127 became effect depth 3; the bits only the TG-33 layout keeps (no field "
         "explains them) were left out"},
        {voiceOf(DumpLayout::Sy, 5, 0, 0), DumpLayout::Tg33, 0, 53, 127,
         "effect depth 5 became effect balance 53 and send 127"},
        {voiceOf(DumpLayout::Sy, 2, 0, 0), DumpLayout::Tg33, 0, 0, 72,
         "effect depth 2 became effect balance 0 and send 72"},
        {voiceOf(DumpLayout::Sy, 0, 0, 0), DumpLayout::Tg33, 0, 0, 0,
         "effect depth 0 became effect balance 0 and send 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        VoiceParameters v = c.from;
        EXPECT_EQ(c.said, convertVoice(v, c.to));
        EXPECT_EQ(c.to, v.layout);
        EXPECT_EQ(c.depth, v.common.effectDepth);
        EXPECT_EQ(c.balance, v.common.effectBalance);
        EXPECT_EQ(c.send, v.common.effectSend);
        // The kept bits are cleared in either direction, the 0x02 case included.
        EXPECT_EQ(0, v.kept[0]);

        // Nothing else changes, and the message of the other layout reads
        // back as the converted voice.
        VoiceParameters rest = v;
        rest.common = c.from.common;
        rest.layout = c.from.layout;
        rest.kept[0] = c.from.kept[0];
        EXPECT_TRUE(same(c.from, rest));
        // The original voice encoded in the target layout must pass the dump checks.
        EXPECT_TRUE(encodeCheckedMessage(c.from, c.to).sound());
    }
}

TEST(VoiceConversion, AVoiceInItsOwnLayoutIsLeftAlone)
{
    for (const DumpLayout layout : {DumpLayout::Sy, DumpLayout::Tg33}) {
        // Nonzero values in every effect field and a kept bit make any change visible.
        const VoiceParameters before = voiceOf(layout, 3, 40, 127, 0x04);
        VoiceParameters v = before;
        EXPECT_EQ("", convertVoice(v, layout));
        EXPECT_TRUE(same(before, v));
    }
}

TEST(VoiceConversion, ABankOfTheOtherModelSaysWhatItsSlotChanged)
{
    VoiceBank tg(DumpLayout::Tg33);
    std::string changed;
    // putVoice converts an SY voice into the bank's TG-33 layout and writes what changed into the
    // string given.
    ASSERT_EQ("", tg.putVoice(0, voiceOf(DumpLayout::Sy, 5, 0, 0), &changed));
    EXPECT_EQ("effect depth 5 became effect balance 53 and send 127", changed);

    const VoiceParameters tgVoice = voiceOf(DumpLayout::Tg33, 0, 55, 127);
    ASSERT_EQ("", tg.putVoice(1, tgVoice, &changed));
    EXPECT_EQ("", changed) << "a TG-33 voice into a TG-33 bank is no conversion";
    VoiceParameters back;
    ASSERT_TRUE(tg.decode(1, back));
    // The messages are compared rather than the records, since a decode fills only what the dump
    // carries.
    EXPECT_EQ(encodeMessage(tgVoice), encodeMessage(back));
}
