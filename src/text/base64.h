#pragma once

#include "text/gbk_text.h"

#include <functional>

namespace chenglan {

// Lets the calling thread's pending window messages through; called between groups of a
// long decode. Without a message queue it does nothing.
using PendingMessagePump = std::function<void()>;

// Decodes tolerant base64: never fails, positions past the end read as 0, a character
// outside the alphabet ends its group of four. `text` is cleaned (spaces, full-width spaces
// and CR LF pairs removed) and the cleaned text written back. With `stripZeroBytes` the
// trailing zero bytes that an unpadded tail leaves are removed. `processPendingMessages`
// runs once after every group.
Bytes Base64Decode(GbkText& text, bool stripZeroBytes = false,
                   const PendingMessagePump& processPendingMessages = {});

// The bytes without the 0x00 bytes at their end.
Bytes TrimTrailingZeroBytes(Bytes bytes);

} // namespace chenglan
