// The reader of the hashes kept beside a library (TARGET.hashes) on any file
// content: it never faults, and never allocates more than the file's size
// vouches for (the test runs it with a small allocation limit); what it takes
// is byte for byte what the writer makes of it, and it takes no more records
// than it is asked for.
#include "Duplicates.h"
#include "FuzzFile.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

using namespace morvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::RegularFile file;
    file.fill(data, size);
    const std::optional<KeptFile> kept = readKeptHashes(file.path(), std::numeric_limits<std::size_t>::max());
    if (!kept)
        return 0;
    const std::vector<std::uint8_t> bytes = keptHashesBytes(kept->stamp, kept->hashes);
    if (!std::equal(bytes.begin(), bytes.end(), data, data + size))
        std::abort();
    const std::size_t count = kept->hashes.size();
    if (!readKeptHashes(file.path(), count) || (count > 0 && readKeptHashes(file.path(), count - 1)))
        std::abort();
    return 0;
}
