// Where RtMidi reports the errors of one direction. RtMidi calls an object's
// error callback on whichever thread met the error; each direction has its
// own RtMidi object and so its own RtMidiErrors, and one direction is used
// from one thread at a time (see MidiBackend.h).
//
// RtMidi reports some failures only as warnings: a message it could not
// encode, or one the MIDI system refused, is a warning, and the message is
// lost. So a warning met while sending fails the send. While opening or
// listing, warnings tell of nothing that failed, and whether a port opened
// is asked of RtMidi itself.
#pragma once

#include "MidiBackend.h"

#include <RtMidi.h>

#include <mutex>
#include <string>

namespace morvane {

class RtMidiErrors {
public:
    static void onError(RtMidiError::Type type, const std::string& text, void* self)
    {
        if (type == RtMidiError::DEBUG_WARNING)
            return;
        auto* errors = static_cast<RtMidiErrors*>(self);
        std::lock_guard lock(errors->mutex_);
        (type == RtMidiError::WARNING ? errors->warning_ : errors->error_) = text;
    }

    // Forgets what was met so far.
    void clear()
    {
        std::lock_guard lock(mutex_);
        error_.clear();
        warning_.clear();
    }

    // The error met since clear(), else `fallback` (which may be null);
    // warnings do not count.
    MidiError takeOpenError(const char* fallback)
    {
        std::lock_guard lock(mutex_);
        MidiError error = !error_.empty() ? MidiError(error_) : fallback ? MidiError(fallback) : std::nullopt;
        error_.clear();
        warning_.clear();
        return error;
    }

    // The error or else the warning met since clear(): either means the
    // message did not go.
    MidiError takeSendError()
    {
        std::lock_guard lock(mutex_);
        MidiError error = !error_.empty() ? MidiError(error_) : !warning_.empty() ? MidiError(warning_) : std::nullopt;
        error_.clear();
        warning_.clear();
        return error;
    }

private:
    std::mutex mutex_;
    std::string error_;
    std::string warning_;
};

} // namespace morvane
