// Changing a voice's layout: the one place where an SY voice becomes a TG-33
// voice or back. Nothing else converts; a voice otherwise stays in the
// layout it came in, with every byte it came with.
//
// The two layouts carry the same fields but one: an SY voice has one effect
// depth (0-7), a TG-33 voice an effect balance and an effect send level
// (0-127 each) instead.
//   TG-33 -> SY   depth = (balance + send) / 36, the rule the instrument
//                 makers' own conversion documents;
//   SY -> TG-33   the inverse: the 36 x depth that rule needs goes to the
//                 send level first (up to 127), the rest to the balance, so
//                 that converting back gives the same depth.
// The bits of the old layout that no field carries (VoiceParameters::kept)
// have no place in the other and are dropped.
#pragma once

#include "VoiceParameters.h"

#include <string>

namespace morvane {

inline constexpr int kTg33DepthStep = 36;

// The SY effect depth of a TG-33 effect balance and send.
constexpr int depthOfBalanceAndSend(int balance, int send)
{
    const int depth = (balance + send) / kTg33DepthStep;
    return depth > 7 ? 7 : depth;
}

struct BalanceAndSend {
    int balance;
    int send;
};
// The TG-33 balance and send that stand for an SY effect depth (0-7).
constexpr BalanceAndSend balanceAndSendOfDepth(int depth)
{
    const int total = depth * kTg33DepthStep;
    const int send = total < 127 ? total : 127;
    return {total - send, send};
}

static_assert(depthOfBalanceAndSend(55, 127) == 5 && depthOfBalanceAndSend(127, 127) == 7);
static_assert(balanceAndSendOfDepth(5).balance == 53 && balanceAndSendOfDepth(5).send == 127);
static_assert(balanceAndSendOfDepth(2).balance == 0 && balanceAndSendOfDepth(2).send == 72);
constexpr bool inverseHolds()
{
    for (int depth = 0; depth <= 7; ++depth) {
        const BalanceAndSend b = balanceAndSendOfDepth(depth);
        if (b.balance > 127 || depthOfBalanceAndSend(b.balance, b.send) != depth)
            return false;
    }
    return true;
}
static_assert(inverseHolds(), "SY -> TG-33 -> SY gives the depth back");

// The instrument a layout belongs to, for the user: "SY-22/SY-35", "TG-33".
const char* layoutName(DumpLayout layout);

// Puts the voice into layout `to`. Returns what changed, in words for the
// user ("effect balance 55 and send 127 became effect depth 5"); empty when
// the voice already has that layout, in which case nothing changes.
std::string convertVoice(VoiceParameters& voice, DumpLayout to);

// A copy of the voice in layout `to`.
VoiceParameters convertedVoice(const VoiceParameters& voice, DumpLayout to, std::string* changed = nullptr);

} // namespace morvane
