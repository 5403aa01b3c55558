/*
 * Forwards sends, fetches and the test note to whatever port the program's slot holds at each
 * call. The test note's messages come back through a callback to that same port, carrying the
 * after-voice flag that startTestNote sets for the length of its call.
 */
#include "InstrumentLink.h"

#include "TestNote.h"
#include "VoiceData.h"

namespace morvane {

// The slot is held by reference, so the callback reads the port that is current when the message
// goes out; while the slot is null the message is dropped.
InstrumentLink::InstrumentLink(MidiPort* const& port, VoiceData& voice, Now now)
    : port_(port), voice_(voice), testNote_(std::make_unique<TestNote>(
                                      [this](std::vector<std::uint8_t> message) {
                                          // With no output open there is nothing to tell: opening said so.
                                          if (port_ != nullptr)
                                              port_->sendShort(std::move(message), afterVoice_);
                                      },
                                      std::move(now)))
{
}

InstrumentLink::~InstrumentLink() = default;

void InstrumentLink::sendVoice(int channel, Model model)
{
    port_->sendVoice(voice_, channel, layoutOfModel(model));
}

void InstrumentLink::sendVoice(const VoiceParameters& voice, int channel, Model model)
{
    if (port_ == nullptr)
        return;
    VoiceParameters copy;
    VoiceData data(copy);
    copy = voice;
    port_->sendVoice(data, channel, layoutOfModel(model));
}

void InstrumentLink::setWireRate(int baud)
{
    port_->setWireRate(baud);
}

VoiceRequest InstrumentLink::requestVoice(int model, int channel)
{
    return port_->requestVoice(model, channel, voice_);
}

void InstrumentLink::startTestNote(int channel, int key, int velocity, int lengthMs, bool afterVoice)
{
    // Only messages the note sends during this call go behind the waiting voice; clearing the flag
    // afterwards keeps a later release or stop in the normal order.
    afterVoice_ = afterVoice;
    testNote_->start(channel, key, velocity, lengthMs);
    afterVoice_ = false;
}

void InstrumentLink::releaseTestNote()
{
    testNote_->release();
}

void InstrumentLink::stopTestNote()
{
    testNote_->stop();
}

bool InstrumentLink::testNoteSounding() const
{
    return testNote_->sounding();
}

} // namespace morvane
