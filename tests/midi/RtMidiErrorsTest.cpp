// What RtMidi reports counts as a failure where it means one: a warning met
// while sending (RtMidi's word for a message it could not encode or the MIDI
// system refused) fails the send; while opening, only an error does.
#include "RtMidiErrors.h"

#include <gtest/gtest.h>

#include <vector>

namespace morvane {
namespace {

TEST(RtMidiErrors, AWarningFailsASendButNotAnOpening)
{
    struct Report {
        RtMidiError::Type type;
        const char* text;
    };
    const struct {
        const char* what;
        std::vector<Report> reports;
        MidiError send;
        MidiError open;
    } cases[] = {
        {"nothing", {}, std::nullopt, std::nullopt},
        {"a warning", {{RtMidiError::WARNING, "incomplete message!"}}, "incomplete message!", std::nullopt},
        {"a debug warning", {{RtMidiError::DEBUG_WARNING, "noise"}}, std::nullopt, std::nullopt},
        {"an error", {{RtMidiError::DRIVER_ERROR, "no port"}}, "no port", "no port"},
        {"an error after a warning",
         {{RtMidiError::WARNING, "incomplete message!"}, {RtMidiError::DRIVER_ERROR, "no port"}},
         "no port",
         "no port"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool sending : {true, false}) {
            RtMidiErrors errors;
            errors.onError(RtMidiError::WARNING, "before the clear", &errors);
            errors.clear();
            for (const Report& r : c.reports)
                RtMidiErrors::onError(r.type, r.text, &errors);
            EXPECT_EQ(sending ? errors.takeSendError() : errors.takeOpenError(nullptr), sending ? c.send : c.open);
            // Taken once.
            EXPECT_EQ(errors.takeSendError(), std::nullopt);
        }
    }
}

} // namespace
} // namespace morvane
