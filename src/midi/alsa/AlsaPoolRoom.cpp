/*
 * Asks the sequencer device by ioctl how many input-pool cells another client has free.
 */
#include "AlsaPoolRoom.h"

#include <sound/asequencer.h>
#include <sys/ioctl.h>

namespace morvane {

std::optional<int> inputPoolRoom(int fd, int client)
{
    snd_seq_client_pool pool{};
    pool.client = client;
    // A failed call, a reply for another client or an empty pool gives none.
    if (::ioctl(fd, SNDRV_SEQ_IOCTL_GET_CLIENT_POOL, &pool) < 0 || pool.client != client || pool.input_pool <= 0)
        return std::nullopt;
    return pool.input_free;
}

} // namespace morvane
