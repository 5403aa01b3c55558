/*
 * Converts VoiceParameters between the SY and TG-33 layouts. It trades the SY effect depth for the
 * TG-33 balance and send by the rules in the header, zeroing whatever the target layout lacks. It
 * also clears the kept bits and reports each change in words. convertedVoice does the same on a
 * copy.
 */
#include "VoiceConversion.h"

#include <algorithm>
#include <iterator>

namespace morvane {

const char* layoutName(DumpLayout layout)
{
    return layout == DumpLayout::Tg33 ? "TG-33" : "SY-22/SY-35";
}

std::string convertVoice(VoiceParameters& voice, DumpLayout to)
{
    if (voice.layout == to)
        return {};
    VoiceCommonParams& c = voice.common;
    std::string changed;
    if (to == DumpLayout::Sy) {
        const int depth = depthOfBalanceAndSend(c.effectBalance, c.effectSend);
        changed = "effect balance " + std::to_string(c.effectBalance) + " and send " + std::to_string(c.effectSend)
                  + " became effect depth " + std::to_string(depth);
        c.effectDepth = static_cast<std::uint8_t>(depth);
        c.effectBalance = c.effectSend = 0;
    } else {
        // Only the low three bits of the depth are used, keeping it within 0-7: depth 5 gives 180,
        // so send 127 and balance 53.
        const BalanceAndSend b = balanceAndSendOfDepth(c.effectDepth & 7);
        changed = "effect depth " + std::to_string(c.effectDepth) + " became effect balance "
                  + std::to_string(b.balance) + " and send " + std::to_string(b.send);
        c.effectBalance = static_cast<std::uint8_t>(b.balance);
        c.effectSend = static_cast<std::uint8_t>(b.send);
        c.effectDepth = 0;
    }
    // The dropped bits are reported only when one was set, but the kept bytes are cleared in both
    // cases.
    if (std::any_of(std::begin(voice.kept), std::end(voice.kept), [](std::uint8_t b) { return b != 0; }))
        changed += std::string("; the bits only the ") + layoutName(voice.layout)
                   + " layout keeps (no field explains them) were left out";
    std::fill(std::begin(voice.kept), std::end(voice.kept), std::uint8_t{0});
    voice.layout = to;
    return changed;
}

VoiceParameters convertedVoice(const VoiceParameters& voice, DumpLayout to, std::string* changed)
{
    VoiceParameters copy = voice;
    std::string words = convertVoice(copy, to);
    if (changed != nullptr)
        *changed = std::move(words);
    return copy;
}

} // namespace morvane
