/*
 * Runs the program's own sequencer client, opened for output without blocking, and sends bytes to
 * whoever is connected to its port. open makes and names the client; openOutput makes the port
 * once, then connects it to a destination found by listing ports afresh. send turns bytes into
 * events with the shared encoder, then writes them through a Sink built for that send, which sees
 * the subscribers of that moment. closeOutput undoes only the connection openOutput made, and the
 * destructor calls it before closing the client.
 */
#include "AlsaMidiOutput.h"

#include "AlsaPoolRoom.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <poll.h>

namespace morvane {

namespace {

// One listed port: its name as destinations() shows it and openOutput matches it, and the numbers
// to connect to.
struct Destination {
    std::string name;
    int client;
    int port;
};

// The ports an output can be connected to, as RtMidi lists them: every
// client's but the system's (its timer and announcements), of a MIDI,
// synthesiser or application type, that take events and connections.
std::vector<Destination> listDestinations(snd_seq_t* seq)
{
    constexpr unsigned kTypes = SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_SYNTH | SND_SEQ_PORT_TYPE_APPLICATION;
    constexpr unsigned kCaps = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
    std::vector<Destination> found;
    snd_seq_client_info_t* client = nullptr;
    snd_seq_port_info_t* port = nullptr;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    // Starting from -1 makes the next query return the first client; the port query at -1 works
    // the same way.
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq, client) >= 0) {
        const int number = snd_seq_client_info_get_client(client);
        if (number == SND_SEQ_CLIENT_SYSTEM)
            continue;
        snd_seq_port_info_set_client(port, number);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq, port) >= 0) {
            // Any one of the types is enough, but both capabilities are needed.
            if ((snd_seq_port_info_get_type(port) & kTypes) == 0
                || (snd_seq_port_info_get_capability(port) & kCaps) != kCaps)
                continue;
            const int at = snd_seq_port_info_get_port(port);
            // A client "Synth" with port "Port 1" at 128:0 is named "Synth:Port 1 128:0".
            found.push_back({std::string(snd_seq_client_info_get_name(client)) + ":" + snd_seq_port_info_get_name(port)
                                 + " " + std::to_string(number) + ":" + std::to_string(at),
                             number, at});
        }
    }
    return found;
}

std::string why(int error)
{
    return std::string(snd_strerror(error));
}

} // namespace

// The sequencer as writeEvents sees it: the room of those connected to our
// port, and our client to write with.
class AlsaMidiOutput::Sink : public EventSink {
public:
    Sink(snd_seq_t* seq, int port) : seq_(seq), port_(port)
    {
        pollfd descriptor{};
        // Only one descriptor is asked for; without it fd_ stays -1, room() gives none, and
        // writeEvents retries refused events instead of waiting for room.
        if (snd_seq_poll_descriptors(seq, &descriptor, 1, POLLOUT) == 1)
            fd_ = descriptor.fd;
        // Those connected now; one who connects during a send is not waited
        // for until the next.
        snd_seq_query_subscribe_t* query = nullptr;
        snd_seq_query_subscribe_alloca(&query);
        snd_seq_addr_t self{static_cast<unsigned char>(snd_seq_client_id(seq)), static_cast<unsigned char>(port)};
        snd_seq_query_subscribe_set_root(query, &self);
        snd_seq_query_subscribe_set_type(query, SND_SEQ_QUERY_SUBS_READ);
        snd_seq_query_subscribe_set_index(query, 0);
        // Subscribers are read by index from 0 until the query fails; only their client numbers
        // are kept.
        while (snd_seq_query_port_subscribers(seq, query) >= 0) {
            receivers_.push_back(snd_seq_query_subscribe_get_addr(query)->client);
            snd_seq_query_subscribe_set_index(query, snd_seq_query_subscribe_get_index(query) + 1);
        }
    }

    std::optional<int> room() override
    {
        std::optional<int> fewest;
        if (fd_ < 0)
            return fewest;
        for (const int client : receivers_)
            if (const std::optional<int> free = inputPoolRoom(fd_, client))
                fewest = fewest ? std::min(*fewest, *free) : *free;
        return fewest;
    }

    int write(snd_seq_event_t& event) override
    {
        snd_seq_ev_set_source(&event, port_);
        // The event goes to every subscriber of our port, unscheduled, and skips the client's
        // output buffer.
        snd_seq_ev_set_subs(&event);
        snd_seq_ev_set_direct(&event);
        return snd_seq_event_output_direct(seq_, &event);
    }

private:
    snd_seq_t* seq_;
    int port_;
    int fd_ = -1;
    std::vector<int> receivers_;
};

std::unique_ptr<AlsaMidiOutput> AlsaMidiOutput::open(const std::string& clientName, std::string& why)
{
    snd_seq_t* seq = nullptr;
    if (const int error = snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK); error < 0) {
        why = "the ALSA sequencer cannot be opened (" + morvane::why(error) + ")";
        return nullptr;
    }
    // The client belongs to output from here, so a refused name still closes it through the
    // destructor.
    std::unique_ptr<AlsaMidiOutput> output(new AlsaMidiOutput(seq));
    if (const int error = snd_seq_set_client_name(seq, clientName.c_str()); error < 0) {
        why = "the ALSA sequencer refused the client's name (" + morvane::why(error) + ")";
        return nullptr;
    }
    return output;
}

AlsaMidiOutput::~AlsaMidiOutput()
{
    closeOutput();
    snd_seq_close(seq_);
}

std::vector<std::string> AlsaMidiOutput::destinations() const
{
    std::vector<std::string> names;
    for (Destination& d : listDestinations(seq_))
        names.push_back(std::move(d.name));
    return names;
}

MidiError AlsaMidiOutput::openOutput(const std::string& destination)
{
    closeOutput();
    // The port is made once and reused by every later openOutput.
    if (port_ < 0) {
        port_ = snd_seq_create_simple_port(seq_, "out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                           SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (port_ < 0) {
            // A negative result is the error code, so it is kept before port_ goes back to -1.
            const int error = port_;
            port_ = -1;
            return "The ALSA MIDI output port could not be made (" + why(error) + ").";
        }
    }
    if (!destination.empty()) {
        // Listed again, so a device gone since destinations() is reported rather than connected.
        const std::vector<Destination> all = listDestinations(seq_);
        const auto to = std::find_if(all.begin(), all.end(), [&](const Destination& d) { return d.name == destination; });
        if (to == all.end())
            return "The MIDI output device \"" + destination + "\" is no longer available.";
        if (const int error = snd_seq_connect_to(seq_, port_, to->client, to->port); error < 0)
            return "The MIDI output device \"" + destination + "\" could not be connected (" + why(error) + ").";
        // Remembered for closeOutput; with an empty destination nothing is connected or
        // remembered.
        connectedTo_ = Address{to->client, to->port};
    }
    // A System Exclusive message left open by the previous output does not carry into this one.
    encoder_.reset();
    open_ = true;
    return std::nullopt;
}

MidiError AlsaMidiOutput::send(const std::uint8_t* data, std::size_t size)
{
    if (!open_)
        return std::string("No MIDI output is open.");
    // encode appends, so the events of the last send are cleared first; SysEx events point into
    // data.
    events_.clear();
    if (MidiError error = encoder_.encode(data, size, events_))
        return error;
    Sink sink(seq_, port_);
    return writeEvents(sink, events_, patience_);
}

void AlsaMidiOutput::closeOutput()
{
    if (connectedTo_)
        snd_seq_disconnect_to(seq_, port_, connectedTo_->client, connectedTo_->port);
    // Cleared whatever the disconnect returned.
    connectedTo_.reset();
    open_ = false;
}

} // namespace morvane
