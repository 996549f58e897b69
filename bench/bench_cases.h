#pragma once

#include <cstdint>

// Each case runs in a process of its own (the driver starts them), so that one case's memory
// and caches do not colour the next one's figures. Each prints its figures (figures.h) and
// returns the process's exit code.
namespace chenglan::bench {

// From spawnedAtNs (CLOCK_MONOTONIC when the driver started this process) to the main window
// shown.
int RunStartupCase(std::int64_t spawnedAtNs);
// From the login page's answer to the contact list of that many members shown.
int RunSessionStartCase(int members);
// One text to that many ticked rows, beside a bare kept-alive loop of as many POSTs.
int RunSendCase(int rows);
// That many long-poll cycles, each with news and one text message.
int RunLongPollCase(int cycles);
// Reading a 5 MB contact answer as the session start does; Utf8ToGbk alone.
int RunDocumentsCase();

} // namespace chenglan::bench
