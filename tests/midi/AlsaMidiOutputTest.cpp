// The program's own output on the ALSA sequencer. How bytes become events
// and how the events wait for a receiver are tried everywhere, on a
// receiver made up here; the output itself where the machine has a
// sequencer, against receivers that are clients of it. Where it has none,
// what the backend says instead.
#include "AlsaMidiOutput.h"
#include "AlsaOutputEvents.h"
#include "ManualClock.h"
#include "SystemMidiBackend.h"

#include <gtest/gtest.h>

#include <RtMidi.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace morvane {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// "F0 43 10 F7" as bytes.
Bytes hex(const std::string& text)
{
    Bytes bytes;
    for (std::size_t at = 0; at + 1 < text.size(); at += 3)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(at, 2), nullptr, 16)));
    return bytes;
}

std::string hex(const std::uint8_t* data, std::size_t size)
{
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        char two[4];
        std::snprintf(two, sizeof two, "%02X", data[i]);
        text += (i ? " " : "") + std::string(two);
    }
    return text;
}

// A System Exclusive message of `size` bytes, F0 and F7 included.
Bytes sysEx(std::size_t size)
{
    Bytes message(size);
    for (std::size_t i = 0; i < size; ++i)
        message[i] = static_cast<std::uint8_t>(i % 128);
    message.front() = 0xF0;
    message.back() = 0xF7;
    return message;
}

// An event as the receiver would read it: "SysEx " and the bytes it
// carries, or the message it stands for.
std::string describe(const snd_seq_event_t& event)
{
    if (event.type == SND_SEQ_EVENT_SYSEX)
        return "SysEx " + hex(static_cast<const std::uint8_t*>(event.data.ext.ptr), event.data.ext.len);
    snd_midi_event_t* decoder = nullptr;
    snd_midi_event_new(16, &decoder);
    snd_midi_event_no_status(decoder, 1);
    std::uint8_t bytes[16];
    const long size = snd_midi_event_decode(decoder, bytes, sizeof bytes, &event);
    snd_midi_event_free(decoder);
    return size > 0 ? hex(bytes, static_cast<std::size_t>(size)) : "event type " + std::to_string(event.type);
}

TEST(AlsaEventEncoder, BytesBecomeEventsAsTheyAreAndAtOnce)
{
    struct Send {
        std::string bytes;
        std::vector<std::string> events;   // none with an error
        std::string error = {};            // part of the error's text
    };
    const struct {
        const char* what;
        std::vector<Send> sends;
    } cases[] = {
        {"a whole message", {{"F0 43 10 F7", {"SysEx F0 43 10 F7"}}}},
        {"a message in pieces, each at once",
         {{"F0 43 00", {"SysEx F0 43 00"}}, {"01 02", {"SysEx 01 02"}}, {"03 F7", {"SysEx 03 F7"}}}},
        {"two messages in one send", {{"F0 01 F7 F0 02 F7", {"SysEx F0 01 F7", "SysEx F0 02 F7"}}}},
        {"real-time bytes inside a message stay there", {{"F0 01 F8 02 F7", {"SysEx F0 01 F8 02 F7"}}}},
        {"an end on its own", {{"F7", {"SysEx F7"}}}},
        {"channel messages, running status too",
         {{"90 40 7F 40 00", {"90 40 7F", "90 40 00"}}, {"C1 05", {"C1 05"}}}},
        {"a clock inside a channel message", {{"90 40 F8 7F", {"F8", "90 40 7F"}}}},
        {"a status byte ends a message; its data no longer counts as the message's",
         {{"F0 43 01 B0 07 64", {"SysEx F0 43 01", "B0 07 64"}}, {"05", {}, "no status byte"}}},
        {"a message cut short", {{"90 40", {}, "90 40 is incomplete"}}},
        {"data without a status byte", {{"40 7F", {}, "no status byte"}}},
        {"an undefined status byte", {{"F4", {}, "F4 is"}}},
        {"a refused send leaves the message open",
         {{"F0 43", {"SysEx F0 43"}}, {"01 02 90", {}, "incomplete"}, {"03 F7", {"SysEx 03 F7"}}}},
        {"a refused send sends none of its good bytes", {{"F0 01 F7 90", {}, "incomplete"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AlsaEventEncoder encoder;
        for (const Send& send : c.sends) {
            SCOPED_TRACE(send.bytes);
            const Bytes bytes = hex(send.bytes);
            std::vector<snd_seq_event_t> events;
            const MidiError error = encoder.encode(bytes.data(), bytes.size(), events);
            std::vector<std::string> described;
            for (const snd_seq_event_t& event : events)
                described.push_back(describe(event));
            EXPECT_EQ(described, send.events);
            if (send.error.empty())
                EXPECT_FALSE(error) << *error;
            else
                EXPECT_NE(error.value_or("").find(send.error), std::string::npos) << error.value_or("no error");
        }
    }
}

// A bank goes as pieces of different sizes: each becomes events no longer
// than kSysExEventBytes which, joined, are the piece.
TEST(AlsaEventEncoder, LongPiecesGoAsShortEventsThatJoinUpToThem)
{
    const Bytes message = sysEx(3000);
    const std::size_t cuts[] = {0, 10, 700, 750, 2990, 3000};   // small, large, small, large, small
    AlsaEventEncoder encoder;
    for (std::size_t piece = 0; piece + 1 < std::size(cuts); ++piece) {
        std::vector<snd_seq_event_t> events;
        ASSERT_FALSE(encoder.encode(message.data() + cuts[piece], cuts[piece + 1] - cuts[piece], events));
        Bytes joined;
        for (const snd_seq_event_t& event : events) {
            ASSERT_EQ(event.type, SND_SEQ_EVENT_SYSEX);
            EXPECT_LE(event.data.ext.len, kSysExEventBytes);
            EXPECT_EQ(poolCellsFor(event), 1 + static_cast<int>((event.data.ext.len + 27) / 28));
            const auto* data = static_cast<const std::uint8_t*>(event.data.ext.ptr);
            joined.insert(joined.end(), data, data + event.data.ext.len);
        }
        EXPECT_EQ(joined, Bytes(message.begin() + static_cast<std::ptrdiff_t>(cuts[piece]),
                                message.begin() + static_cast<std::ptrdiff_t>(cuts[piece + 1])))
            << "piece " << piece;
    }
}

// A receiver made up on a clock the test moves: an input pool that the
// events fill and that it empties as `readBy` says (at once, unless told
// otherwise), whose room the writer may not be able to see, and that
// refuses writes as `refusals` says.
class MadeUpReceiver : public EventSink {
public:
    explicit MadeUpReceiver(test::ManualClock& clock) : clock_(clock), start_(clock.time()) {}

    int pool = 200;
    bool roomKnown = true;
    // The cells it has read by a time since the start, at most what was in.
    std::function<long long(SteadyClock::duration)> readBy = [](SteadyClock::duration) { return 1LL << 40; };
    // What writes return, in turn, before the receiver takes one.
    std::vector<int> refusals;

    std::vector<int> taken;   // the cells of each event taken
    bool overrun = false;     // an event was written that did not fit

    std::optional<int> room() override
    {
        catchUp();
        return roomKnown ? std::optional<int>(pool - used_) : std::nullopt;
    }
    int write(snd_seq_event_t& event) override
    {
        catchUp();
        if (!refusals.empty()) {
            const int result = refusals.front();
            refusals.erase(refusals.begin());
            return result;
        }
        const int cells = poolCellsFor(event);
        if (used_ + cells > pool) {
            overrun = true;
            return -ENOMEM;
        }
        used_ += cells;
        taken.push_back(cells);
        return 28 * cells;
    }

private:
    void catchUp()
    {
        const long long canRead = readBy(clock_.time() - start_) - read_;
        const int reads = static_cast<int>(std::min<long long>(canRead, used_));
        used_ -= reads;
        read_ += reads;
    }

    test::ManualClock& clock_;
    SteadyClock::time_point start_;
    int used_ = 0;
    long long read_ = 0;
};

TEST(AlsaEventWriter, EventsWaitForRoomAsLongAsTheReceiverReads)
{
    constexpr long long kAll = 1LL << 40;
    const struct {
        const char* what;
        std::function<void(MadeUpReceiver&)> receiver;
        bool sent;
        std::string error;                  // part of the error's text
        SteadyClock::duration longestWait;  // the time the writing took, at most
    } cases[] = {
        {"a receiver with room takes everything at once", [](MadeUpReceiver&) {}, true, "", 0ms},
        {"a receiver that reads after 300 ms",
         [](MadeUpReceiver& r) { r.readBy = [](SteadyClock::duration t) { return t >= 300ms ? kAll : 0; }; }, true, "",
         310ms},
        {"a receiver that reads an event's worth every 600 ms, slower than the limit in all",
         [](MadeUpReceiver& r) {
             r.readBy = [](SteadyClock::duration t) { return 11LL * (t / 600ms); };
         },
         true, "", 60s},
        {"a receiver that never reads", [](MadeUpReceiver& r) { r.readBy = [](SteadyClock::duration) { return 0LL; }; },
         false, "has taken nothing for 1.0 s", 1010ms},
        {"a receiver that cannot take an event even when empty", [](MadeUpReceiver& r) { r.pool = 10; }, false,
         "has taken nothing", 1010ms},
        {"an unseen receiver whose buffer is full twice",
         [](MadeUpReceiver& r) {
             r.roomKnown = false;
             r.refusals = {-ENOMEM, -EAGAIN};
         },
         true, "", 10ms},
        {"an unseen receiver that stays full",
         [](MadeUpReceiver& r) {
             r.roomKnown = false;
             r.refusals = std::vector<int>(5000, -ENOMEM);
         },
         false, "has taken nothing", 1010ms},
        {"a receiver that has gone",
         [](MadeUpReceiver& r) {
             r.roomKnown = false;
             r.refusals = {-ENOENT};
         },
         false, "could not be sent (No such file or directory)", 0ms},
    };
    // Twenty events of 11 cells: more than a pool of 200 holds.
    const Bytes message = sysEx(20 * kSysExEventBytes);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::ManualClock clock;
        MadeUpReceiver receiver(clock);
        c.receiver(receiver);
        AlsaEventEncoder encoder;
        std::vector<snd_seq_event_t> events;
        ASSERT_FALSE(encoder.encode(message.data(), message.size(), events));
        WritePatience patience;
        patience.now = clock.now();
        patience.sleep = [&clock](SteadyClock::duration d) { clock.advance(d); };
        const auto start = clock.time();
        const MidiError error = writeEvents(receiver, events, patience);

        EXPECT_FALSE(receiver.overrun) << "an event was written into a full pool";
        EXPECT_LE(clock.time() - start, c.longestWait);
        if (c.sent) {
            EXPECT_FALSE(error) << *error;
            EXPECT_EQ(receiver.taken.size(), events.size());
        } else {
            EXPECT_NE(error.value_or("").find(c.error), std::string::npos) << error.value_or("no error");
            EXPECT_LT(receiver.taken.size(), events.size());
        }
    }
}

// Sequencer clients of the test's own, as receivers.
bool haveSequencer()
{
    return ::access("/dev/snd/seq", R_OK | W_OK) == 0;
}

class Receiver {
public:
    // A client called `name` with a port "receiver" that takes events and
    // connections, as a MIDI program's input does.
    explicit Receiver(const std::string& name)
    {
        EXPECT_EQ(snd_seq_open(&seq_, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK), 0);
        snd_seq_set_client_name(seq_, name.c_str());
        port_ = snd_seq_create_simple_port(seq_, "receiver", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                           SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        EXPECT_GE(port_, 0);
        snd_midi_event_new(16, &decoder_);
        snd_midi_event_no_status(decoder_, 1);
    }
    ~Receiver()
    {
        snd_midi_event_free(decoder_);
        snd_seq_close(seq_);
    }

    snd_seq_t* seq() { return seq_; }
    int port() const { return port_; }

    // Reads every event there is now, without waiting: the bytes they carry,
    // joined. An input pool that was overrun fails the test.
    Bytes readNow()
    {
        Bytes bytes;
        for (;;) {
            snd_seq_event_t* event = nullptr;
            const int result = snd_seq_event_input(seq_, &event);
            if (result == -EAGAIN)
                return bytes;
            if (result == -ENOSPC) {
                ADD_FAILURE() << "the receiver's input pool was overrun, and what it held is lost";
                continue;
            }
            if (result < 0 || event == nullptr) {
                ADD_FAILURE() << "reading failed: " << snd_strerror(result);
                return bytes;
            }
            if (event->type == SND_SEQ_EVENT_SYSEX) {
                const auto* data = static_cast<const std::uint8_t*>(event->data.ext.ptr);
                bytes.insert(bytes.end(), data, data + event->data.ext.len);
            } else {
                std::uint8_t message[16];
                const long size = snd_midi_event_decode(decoder_, message, sizeof message, event);
                if (size > 0)
                    bytes.insert(bytes.end(), message, message + size);
            }
        }
    }

private:
    snd_seq_t* seq_ = nullptr;
    int port_ = -1;
    snd_midi_event_t* decoder_ = nullptr;
};

// The index of the output whose name starts with `prefix` in `names`.
int indexOf(const std::vector<std::string>& names, const std::string& prefix)
{
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i].rfind(prefix, 0) == 0)
            return static_cast<int>(i);
    return -1;
}

// Where the machine has a sequencer, the outputs are the ones RtMidi lists,
// by the same names, so that the names stored in settings still match;
// where it has none, there is no output, and why.
TEST(AlsaMidiOutput, ListsTheOutputsAsRtMidiDoesOrElseSaysThereIsNoSequencer)
{
    std::string why;
    const std::unique_ptr<AlsaMidiOutput> output = AlsaMidiOutput::open("alsa-list-test", why);
    if (!haveSequencer()) {
        EXPECT_EQ(output, nullptr);
        EXPECT_NE(why.find("the ALSA sequencer cannot be opened"), std::string::npos) << why;
        return;
    }
    ASSERT_NE(output, nullptr) << why;

    // Ports of every kind an output might or might not be connected to.
    snd_seq_t* other = nullptr;
    ASSERT_EQ(snd_seq_open(&other, "default", SND_SEQ_OPEN_DUPLEX, 0), 0);
    snd_seq_set_client_name(other, "alsa-list-ports");
    const struct {
        const char* name;
        unsigned caps;
        unsigned type;
        bool listed;
    } ports[] = {
        {"midi", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE, SND_SEQ_PORT_TYPE_MIDI_GENERIC, true},
        {"synth", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE, SND_SEQ_PORT_TYPE_SYNTH, true},
        {"application", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE, SND_SEQ_PORT_TYPE_APPLICATION, true},
        {"hardware only", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE, SND_SEQ_PORT_TYPE_HARDWARE, false},
        {"no connections", SND_SEQ_PORT_CAP_WRITE, SND_SEQ_PORT_TYPE_MIDI_GENERIC, false},
        {"sends only", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ, SND_SEQ_PORT_TYPE_MIDI_GENERIC, false},
    };
    std::vector<std::string> names;
    for (const auto& p : ports) {
        const int port = snd_seq_create_simple_port(other, p.name, p.caps, p.type);
        ASSERT_GE(port, 0) << p.name;
        names.push_back("alsa-list-ports:" + std::string(p.name) + " " + std::to_string(snd_seq_client_id(other)) + ":"
                        + std::to_string(port));
    }

    RtMidiOut rtMidi(RtMidi::LINUX_ALSA, "alsa-list-rtmidi");
    std::vector<std::string> rtMidiNames;
    for (unsigned i = 0; i < rtMidi.getPortCount(); ++i)
        rtMidiNames.push_back(rtMidi.getPortName(i));
    const std::vector<std::string> ours = output->destinations();
    EXPECT_EQ(ours, rtMidiNames);
    for (std::size_t i = 0; i < std::size(ports); ++i)
        EXPECT_EQ(std::find(ours.begin(), ours.end(), names[i]) != ours.end(), ports[i].listed) << names[i];
    snd_seq_close(other);
}

// A bank goes as pieces, smaller and larger than the one before; each is
// with the receiver, whole and in order, when its send returns, and so is a
// channel message after it. Through the backend, as the program sends.
// Without a sequencer the backend says there is none, and sends nothing.
TEST(AlsaMidiOutput, ABanksPiecesArriveWholeAndInOrderAsEachIsSent)
{
    SystemMidiBackend backend("alsa-pieces-backend", SystemMidiBackend::System::Alsa);
    if (!haveSequencer()) {
        EXPECT_TRUE(backend.outputNames().empty());
        const MidiError error = backend.openOutput(0);
        EXPECT_NE(error.value_or("").find("No MIDI output can be opened"), std::string::npos) << error.value_or("");
        const Bytes note = hex("90 40 7F");
        EXPECT_EQ(backend.send(note.data(), note.size()), MidiError("No MIDI output is open."));
        return;
    }
    Receiver receiver("alsa-pieces-receiver");
    const int index = indexOf(backend.outputNames(), "alsa-pieces-receiver:receiver");
    ASSERT_GE(index, 0);
    ASSERT_FALSE(backend.openOutput(index));

    const Bytes bank = sysEx(4200);
    const std::size_t cuts[] = {0, 7, 1100, 1130, 3300, 3301, 4200};
    for (std::size_t piece = 0; piece + 1 < std::size(cuts); ++piece) {
        const Bytes bytes(bank.begin() + static_cast<std::ptrdiff_t>(cuts[piece]),
                          bank.begin() + static_cast<std::ptrdiff_t>(cuts[piece + 1]));
        ASSERT_FALSE(backend.send(bytes.data(), bytes.size()));
        EXPECT_EQ(receiver.readNow(), bytes) << "piece " << piece << " of " << bytes.size() << " bytes";
    }
    const Bytes change = hex("C0 05");
    ASSERT_FALSE(backend.send(change.data(), change.size()));
    EXPECT_EQ(receiver.readNow(), change);
    const Bytes cutShort = hex("90 40");
    EXPECT_TRUE(backend.send(cutShort.data(), cutShort.size()));
    backend.closeOutput();
    EXPECT_EQ(receiver.readNow(), Bytes{});
}

// A virtual output, as the simulated instrument has: whoever connects to it
// gets what is sent. Without a sequencer there is none, and the backend
// says why.
TEST(AlsaMidiOutput, AVirtualOutputSendsToWhoeverConnects)
{
    SystemMidiBackend backend("alsa-virtual-backend", SystemMidiBackend::System::Alsa);
    if (!haveSequencer()) {
        const MidiError error = backend.openVirtualOutput();
        EXPECT_NE(error.value_or("").find("No MIDI output can be opened"), std::string::npos) << error.value_or("");
        return;
    }
    ASSERT_FALSE(backend.openVirtualOutput());
    Receiver receiver("alsa-virtual-receiver");
    // "alsa-virtual-backend:out 130:0": the address is the last word.
    const std::string name = backend.virtualOutputName();
    snd_seq_addr_t from{};
    ASSERT_EQ(snd_seq_parse_address(receiver.seq(), &from, name.substr(name.rfind(' ') + 1).c_str()), 0) << name;
    ASSERT_EQ(snd_seq_connect_from(receiver.seq(), receiver.port(), from.client, from.port), 0);
    const Bytes message = sysEx(700);
    ASSERT_FALSE(backend.send(message.data(), message.size()));
    EXPECT_EQ(receiver.readNow(), message);
}

// A receiver that does not read: a send waits for it without overrunning its
// pool (which would lose what it holds) and goes through once it reads; a
// receiver that never reads gets an error, not a send said to have gone.
TEST(AlsaMidiOutput, ASendWaitsForAFullReceiverToReadOrSaysItDidNot)
{
    if (!haveSequencer())
        GTEST_SKIP() << "no ALSA sequencer here (the fallback is tried above)";
    Receiver receiver("alsa-full-receiver");
    std::string why;
    const std::unique_ptr<AlsaMidiOutput> output = AlsaMidiOutput::open("alsa-full-output", why);
    ASSERT_NE(output, nullptr) << why;
    const std::vector<std::string> names = output->destinations();
    const int index = indexOf(names, "alsa-full-receiver:receiver");
    ASSERT_GE(index, 0);
    ASSERT_FALSE(output->openOutput(names[static_cast<std::size_t>(index)]));

    // Three times what its pool holds.
    const Bytes message = sysEx(3 * 200 * 28);
    auto sending = std::async(std::launch::async, [&] { return output->send(message.data(), message.size()); });
    EXPECT_EQ(sending.wait_for(300ms), std::future_status::timeout) << "the send did not wait";
    Bytes received;
    while (sending.wait_for(5ms) == std::future_status::timeout) {
        const Bytes now = receiver.readNow();
        received.insert(received.end(), now.begin(), now.end());
    }
    EXPECT_FALSE(sending.get());
    const Bytes rest = receiver.readNow();
    received.insert(received.end(), rest.begin(), rest.end());
    EXPECT_EQ(received, message);

    WritePatience patience;
    patience.limit = 300ms;
    output->setPatience(patience);
    const auto start = std::chrono::steady_clock::now();
    const MidiError error = output->send(message.data(), message.size());
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("has taken nothing for 0.3 s"), std::string::npos) << *error;
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
    // What it took before it stopped is still there to read.
    const Bytes taken = receiver.readNow();
    EXPECT_GT(taken.size(), 0u);
    EXPECT_TRUE(std::equal(taken.begin(), taken.end(), message.begin()));
}

} // namespace
} // namespace morvane
