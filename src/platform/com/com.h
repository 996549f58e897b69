#pragma once

namespace chenglan {

// Starts COM on the calling thread. Nothing here needs COM, so this only counts the
// nesting per thread; each call is matched by one ComUninitialize on the same thread.
void ComInitialize();

// Stops COM on the calling thread once per ComInitialize; an unmatched call does nothing.
void ComUninitialize();

// How many ComInitialize calls of the calling thread are still open.
int ComInitializeDepth();

} // namespace chenglan
