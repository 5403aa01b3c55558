// How much room another client of the ALSA sequencer has left in its input
// pool. The sequencer tells any client this of any other, but the ALSA
// library asks it only of the caller's own client, so this asks the
// sequencer device itself. Kept in a file of its own because the kernel's
// declarations of the sequencer clash with the library's.
#pragma once

#include <optional>

namespace morvane {

// The free cells in the input pool of sequencer client `client`, asked
// through the open sequencer device `fd`; none when the client has no such
// pool (a client inside the kernel) or the question cannot be put.
std::optional<int> inputPoolRoom(int fd, int client);

} // namespace morvane
