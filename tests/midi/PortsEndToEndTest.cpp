// Choosing, finding and finding again the instrument's ports by name,
// through a real JACK server with morvane-sim processes as instruments.
#include "MidiPort.h"
#include "SystemMidiBackend.h"
#include "SimProcess.h"
#include "VoiceData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

namespace morvane {
namespace {

using namespace std::chrono_literals;

// Each test needs a reachable JACK server and starts its own morvane-sim processes; makePort must
// run before any helper that touches port.
class PortsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp ends the test before its body runs when no server answers.
        ASSERT_TRUE(jackServerRunning()) << "No JACK server is reachable; run bash scripts/test.sh.";
    }

    std::unique_ptr<test::SimProcess> startSim(const std::string& name = {})
    {
        auto sim = std::make_unique<test::SimProcess>(std::vector<std::string>{}, name);
        // EXPECT and not ASSERT, because gtest's ASSERT macros only work in functions returning
        // void; a simulator that failed to start is still returned, with its output printed.
        EXPECT_TRUE(sim->started()) << sim->output();
        return sim;
    }

    void makePort()
    {
        // Every message MidiPort gives the user lands in reports: the tests expect it to stay
        // empty on success and to hold one entry for a missing stored device.
        port = std::make_unique<MidiPort>(std::make_unique<SystemMidiBackend>(test::uniqueClientName("app")),
                                          [this](const std::string& text) { reports.push_back(text); });
    }

    // The simulator's ports as the user picks them: its output is our input.
    static PortChoice inputOf(const test::SimProcess& sim, int place = -1) { return {sim.outputPort(), place}; }
    static PortChoice outputOf(const test::SimProcess& sim, int place = -1) { return {sim.inputPort(), place}; }

    // Polls as the program does until `done` holds.
    template <typename Done>
    bool watchUntil(Done done, std::chrono::milliseconds timeout = 10s)
    {
        // done is checked before each poll, so a condition that already holds returns true at
        // once; otherwise watchDevices runs about every 50 ms, some 200 times in the default 10 s,
        // until the steady-clock deadline.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            port->watchDevices();
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }

    void sendNamed(const char* name)
    {
        // Exactly eight bytes are copied, so every name the tests pass is eight characters long,
        // padded with spaces as in "Marker  ".
        std::memcpy(voice.common.name, name, 8);
        ASSERT_TRUE(port->sendVoice(voiceData, 0, DumpLayout::Sy)) << port->sendError();
    }

    std::unique_ptr<MidiPort> port;
    std::vector<std::string> reports;
    VoiceParameters voice{};
    // voice is declared first, so it is built before voiceData; sendNamed edits voice and sends
    // voiceData, and the simulator is expected to receive the edited name.
    VoiceData voiceData{voice};
};

TEST_F(PortsEndToEnd, TwoSimulatorsStartedInTheOtherOrderAreToldApartByName)
{
    const std::string first = test::uniqueClientName("first");
    const std::string second = test::uniqueClientName("second");
    PortChoice in;
    PortChoice out;
    {
        auto a = startSim(first);
        auto b = startSim(second);
        makePort();
        in = inputOf(*b);
        out = outputOf(*b);
        port->open(in, out);
        ASSERT_TRUE(reports.empty()) << reports.front();
        // The port goes while both simulators still run; leaving the block then stops both, so the
        // second half starts with neither.
        port.reset();
    }
    // The next day the second one starts first: the places have swapped.
    auto b = startSim(second);
    auto a = startSim(first);
    makePort();
    PortChoice storedIn = in;
    PortChoice storedOut = out;
    port->open(storedIn, storedOut);
    ASSERT_TRUE(reports.empty()) << reports.front();
    // After open, the stored choice records a different place from the first run, showing the port
    // was found by its name and not by its old place.
    EXPECT_NE(storedOut.place, out.place);
    EXPECT_EQ(port->chosenOutput(), b->inputPort());
    sendNamed("ToSecond");
    EXPECT_TRUE(b->waitFor("name \"ToSecond\"")) << b->output();
    // a never logs a received dump, so the voice reached b alone.
    EXPECT_EQ(a->output().find("received dump"), std::string::npos) << a->output();
}

// The device lists offer the instruments, never the program's own ports,
// also once they are open.
TEST_F(PortsEndToEnd, TheProgramsOwnPortsAreNotOffered)
{
    auto sim = startSim(test::uniqueClientName("listed"));
    const std::string client = test::uniqueClientName("own");
    SystemMidiBackend backend(client);
    // Both virtual ports are opened before the lists are read, so the check covers the program's
    // own ports while they exist.
    ASSERT_FALSE(backend.openVirtualInput([](const std::uint8_t*, std::size_t) {}));
    ASSERT_FALSE(backend.openVirtualOutput());
    for (const std::vector<std::string>& names : {backend.inputNames(), backend.outputNames()}) {
        EXPECT_FALSE(names.empty());
        for (const std::string& name : names)
            EXPECT_NE(name.rfind(client + ":", 0), 0u) << name;
    }
    const std::vector<std::string> inputs = backend.inputNames();
    EXPECT_NE(std::find(inputs.begin(), inputs.end(), sim->outputPort()), inputs.end());
}

TEST_F(PortsEndToEnd, AMissingStoredDeviceGetsOneMessageAndNothingIsOpened)
{
    auto other = startSim();   // a device that must not be opened in its place
    makePort();
    const std::string gone = test::uniqueClientName("gone");
    // Place 0 comes with a name no client has; open must not fall back on whatever sits at place
    // 0, possibly other.
    PortChoice in{gone + "-out:out", 0};
    PortChoice out{gone + "-in:in", 0};
    port->open(in, out);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("\"" + gone + "-out:out\""), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find("\"" + gone + "-in:in\""), std::string::npos) << reports[0];
    EXPECT_FALSE(port->inputIsOpen());
    EXPECT_FALSE(port->outputIsOpen());
    EXPECT_FALSE(port->sendVoice(voiceData, 0, DumpLayout::Sy));
    EXPECT_NE(port->sendError().find("not connected"), std::string::npos) << port->sendError();
    // Nothing went out: the first thing the other device hears is the voice
    // sent once the user chooses it.
    PortChoice otherIn = inputOf(*other);
    PortChoice otherOut = outputOf(*other);
    port->open(otherIn, otherOut);
    sendNamed("Marker  ");
    ASSERT_TRUE(other->waitFor("name \"Marker  \"")) << other->output();
    const std::string log = other->output();
    // find('\n', ...) gives the end of the line holding each match; equal ends mean the first
    // "received" line is the marker's, so nothing reached other earlier.
    EXPECT_EQ(log.find('\n', log.find("received")), log.find('\n', log.find("name \"Marker  \""))) << log;
}

TEST_F(PortsEndToEnd, ARestartedSimulatorIsReconnectedAndReceivesTheNextEdit)
{
    const std::string name = test::uniqueClientName("restarted");
    auto sim = startSim(name);
    makePort();
    PortChoice in = inputOf(*sim);
    PortChoice out = outputOf(*sim);
    port->open(in, out);
    ASSERT_TRUE(port->inputIsOpen() && port->outputIsOpen());

    sim.reset();
    // Only watchDevices, which watchUntil calls, notices that the simulator has gone.
    ASSERT_TRUE(watchUntil([&] { return port->outputLink() == MidiPort::Link::Missing; }));
    EXPECT_EQ(port->inputLink(), MidiPort::Link::Missing);
    EXPECT_FALSE(port->sendVoice(voiceData, 0, DumpLayout::Sy));
    EXPECT_FALSE(port->sendError().empty());

    sim = startSim(name);
    // open is not called again: polling alone reconnects both ports once a simulator of the same
    // name is back.
    ASSERT_TRUE(watchUntil([&] { return port->inputIsOpen() && port->outputIsOpen(); }));
    sendNamed("AfterNap");
    EXPECT_TRUE(sim->waitFor("name \"AfterNap\"")) << sim->output();
    port->finishSending();
    EXPECT_TRUE(port->sendError().empty()) << port->sendError();
    // And the input hears it again: "Get voice" is answered.
    port->setReplyWait(2s);
    // setReplyWait caps requestVoice's wait at 2 s; an answer shows the input is connected again
    // too.
    EXPECT_TRUE(port->requestVoice(0, 0, voiceData)) << sim->output();
    EXPECT_TRUE(reports.empty());
}

TEST_F(PortsEndToEnd, OldSettingsWithPlacesOnlyOpenThePortsAtThosePlaces)
{
    auto sim = startSim();
    makePort();
    int inPlace = -1;
    int outPlace = -1;
    // The simulator's current places are looked up to build settings holding a place but no name.
    for (int i = 0; i < port->inputCount(); ++i)
        if (port->inputDeviceName(i) == sim->outputPort())
            inPlace = i;
    for (int i = 0; i < port->outputCount(); ++i)
        if (port->outputDeviceName(i) == sim->inputPort())
            outPlace = i;
    ASSERT_GE(inPlace, 0);
    ASSERT_GE(outPlace, 0);
    PortChoice in{"", inPlace};
    PortChoice out{"", outPlace};
    port->open(in, out);
    ASSERT_TRUE(reports.empty()) << reports.front();
    EXPECT_EQ(in.name, sim->outputPort());   // learnt for next time
    EXPECT_EQ(out.name, sim->inputPort());
    sendNamed("ByPlace ");
    EXPECT_TRUE(sim->waitFor("name \"ByPlace \"")) << sim->output();
}

} // namespace
} // namespace morvane
