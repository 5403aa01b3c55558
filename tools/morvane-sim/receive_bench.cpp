// Bank receives on JACK, side by side: the program's input (our own client,
// whose process thread only copies events into a ring) and a plain RtMidi
// JACK input (which hands each event to its callback on JACK's process
// thread), both connected to the same morvane-sim output at once, so that
// both see the same banks under the same load. Each round asks the simulator
// for a bank, in the two layouts by turns; each receiver's bank counts as
// whole when it came as one message that reads back sound in every block.
// The rounds run first on a quiet machine, then with two busy processes
// (one per processor of a two-processor machine) beside them. Xruns are
// counted by a JACK client of the bench's own.
//
//   morvane-receive-bench SIM_NAME [ROUNDS]
//
// With BENCH_DEBUG set, says of each bank received what it was.
#include "SystemMidiBackend.h"
#include "VoiceBank.h"

#include <RtMidi.h>
#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The whole System Exclusive messages one receiver got since the last take.
class Collector {
public:
    void feed(const std::uint8_t* data, std::size_t size)
    {
        const std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < size; ++i) {
            const std::uint8_t byte = data[i];
            if (byte == 0xF0) {
                current_.assign(1, byte);
            } else if (!current_.empty()) {
                current_.push_back(byte);
                if (byte == 0xF7) {
                    messages_.push_back(std::move(current_));
                    current_.clear();
                }
            }
        }
    }
    std::size_t count()
    {
        const std::lock_guard lock(mutex_);
        return messages_.size();
    }
    std::vector<std::vector<std::uint8_t>> take()
    {
        const std::lock_guard lock(mutex_);
        current_.clear();
        return std::exchange(messages_, {});
    }

private:
    std::mutex mutex_;
    std::vector<std::uint8_t> current_;
    std::vector<std::vector<std::uint8_t>> messages_;
};

// Whether the messages are one sound bank of `layout`.
bool wholeBank(const std::vector<std::vector<std::uint8_t>>& messages, morvane::DumpLayout layout)
{
    std::vector<std::uint8_t> bytes;
    for (const auto& message : messages)
        bytes.insert(bytes.end(), message.begin(), message.end());
    const morvane::BankRead read = morvane::readVoiceBank(bytes.data(), bytes.size());
    if (std::getenv("BENCH_DEBUG"))
        std::fprintf(stderr, "%zu messages, %zu bytes (bank %zu), layout %d, faults %zu: %s\n", messages.size(), bytes.size(),
                     morvane::bankSize(morvane::bankFormat(layout)), read.layout ? int(*read.layout) : -1, read.faults.size(),
                     read.faults.empty() ? "" : read.faults.front().c_str());
    return messages.size() == 1 && read.layout == layout && read.faults.empty()
           && bytes.size() == morvane::bankSize(morvane::bankFormat(layout));
}

std::atomic<int> xruns{0};
int onXrun(void*)
{
    ++xruns;
    return 0;
}

// Processes that keep a processor busy until stopped.
class BusyProcesses {
public:
    explicit BusyProcesses(int count)
    {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                volatile unsigned long spin = 0;
                while (true)
                    spin = spin + 1;
            }
            if (pid > 0)
                pids_.push_back(pid);
        }
    }
    ~BusyProcesses()
    {
        for (const pid_t pid : pids_)
            ::kill(pid, SIGKILL);
        for (const pid_t pid : pids_)
            ::waitpid(pid, nullptr, 0);
    }

private:
    std::vector<pid_t> pids_;
};

struct Tally {
    int whole = 0;
    int damaged = 0;
    int missing = 0;
};

void count(Tally& tally, const std::vector<std::vector<std::uint8_t>>& messages, morvane::DumpLayout layout)
{
    if (messages.empty())
        ++tally.missing;
    else if (wholeBank(messages, layout))
        ++tally.whole;
    else
        ++tally.damaged;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "Usage: morvane-receive-bench SIM_NAME [ROUNDS]\n");
        return 2;
    }
    const std::string sim = argv[1];
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 10;
    const std::string source = sim + "-out:out";

    jack_status_t status{};
    jack_client_t* watch = jack_client_open("receive-bench-xruns", JackNoStartServer, &status);
    if (watch == nullptr) {
        std::fprintf(stderr, "morvane-receive-bench: no JACK server\n");
        return 1;
    }
    jack_set_xrun_callback(watch, onXrun, nullptr);
    jack_activate(watch);

    Collector ourMessages;
    morvane::SystemMidiBackend ours("receive-bench-ours", morvane::SystemMidiBackend::System::Jack);
    if (!ours.openInputNamed(source, [&](const std::uint8_t* data, std::size_t size) { ourMessages.feed(data, size); })
        || !ours.openOutputNamed(sim + "-in:in")) {
        std::fprintf(stderr, "morvane-receive-bench: the ports of %s could not be opened\n", sim.c_str());
        return 1;
    }

    Collector plainMessages;
    RtMidiIn plain(RtMidi::UNIX_JACK, "receive-bench-plain");
    plain.ignoreTypes(false, true, true);
    plain.setCallback(
        [](double, std::vector<unsigned char>* message, void* collector) {
            static_cast<Collector*>(collector)->feed(message->data(), message->size());
        },
        &plainMessages);
    unsigned port = plain.getPortCount();
    for (unsigned i = 0; i < plain.getPortCount(); ++i)
        if (plain.getPortName(i) == source)
            port = i;
    if (port == plain.getPortCount()) {
        std::fprintf(stderr, "morvane-receive-bench: RtMidi does not list %s\n", source.c_str());
        return 1;
    }
    plain.openPort(port, "in");
    std::this_thread::sleep_for(200ms);

    std::printf("%d banks each, the two layouts by turns, both receivers on the same output at once\n", rounds);
    std::printf("%-22s %-26s %-26s %s\n", "", "ours: whole/damaged/none", "RtMidi: whole/damaged/none", "xruns");
    for (const int busy : {0, 2}) {
        const BusyProcesses load(busy);
        const int xrunsBefore = xruns;
        Tally ourTally;
        Tally plainTally;
        for (int round = 0; round < rounds; ++round) {
            const morvane::DumpLayout layout = round % 2 == 0 ? morvane::DumpLayout::Tg33 : morvane::DumpLayout::Sy;
            ourMessages.take();
            plainMessages.take();
            const auto request = morvane::bankRequest(layout, 0);
            if (ours.send(request.data(), request.size())) {
                std::fprintf(stderr, "morvane-receive-bench: the request could not be sent\n");
                return 1;
            }
            // The bank is one message, its blocks paced by the instrument's
            // pauses: it takes a few seconds.
            const auto limit = Clock::now() + 15s;
            while (Clock::now() < limit && (ourMessages.count() == 0 || plainMessages.count() == 0))
                std::this_thread::sleep_for(5ms);
            std::this_thread::sleep_for(100ms);   // anything after it
            count(ourTally, ourMessages.take(), layout);
            count(plainTally, plainMessages.take(), layout);
        }
        const auto cell = [](const Tally& t) {
            return std::to_string(t.whole) + "/" + std::to_string(t.damaged) + "/" + std::to_string(t.missing);
        };
        std::printf("%-22s %-26s %-26s %d\n", busy == 0 ? "quiet machine" : "two busy processes",
                    cell(ourTally).c_str(), cell(plainTally).c_str(), xruns - xrunsBefore);
        std::fflush(stdout);
    }
    plain.closePort();
    ours.closeInput();
    ours.closeOutput();
    jack_client_close(watch);
    return 0;
}
