// Long runs of the screen saver's page: the RSS of each peer's UI and web process over time.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct SoakPeer {
    std::string name;
    std::vector<std::string> argv;
};

// Runs all peers at once for `minutes`, samples every `everySeconds`, prints a line a minute and
// then, per peer and process, the RSS at the end of the warm-up and at the end and the growth
// after the warm-up (least squares, MB per hour) against `limitMbPerHour`. Returns 0 when every
// process stays within the limit, 1 when one grows faster, 2 when a peer could not be run.
int runMemorySoak(const std::vector<SoakPeer>& peers, double minutes, double everySeconds, double limitMbPerHour);

}  // namespace bench
