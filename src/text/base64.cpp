#include "text/base64.h"

#include "text/text_helpers.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace chenglan {

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kGroupSize = 4;
constexpr int kNoStop = kGroupSize + 1;

// The 0-based place of a byte in the alphabet, -1 for any byte outside it.
constexpr std::array<int, 256> MakeAlphabetTable()
{
    std::array<int, 256> table{};
    table.fill(-1);
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
    }
    return table;
}

constexpr std::array<int, 256> kAlphabetTable = MakeAlphabetTable();

} // namespace

Bytes Base64Decode(GbkText& text, bool stripZeroBytes,
                   const PendingMessagePump& processPendingMessages)
{
    text = RemoveAllSpaces(text);
    text = ReplaceInText(text, "\r\n", "", true);

    const std::size_t length = text.size();
    const std::size_t groups = length / kGroupSize + (length % kGroupSize != 0 ? 1 : 0);
    Bytes result;
    result.reserve(groups * 3);

    // Work values carry over from one group to the next: a group that stops early keeps
    // the values behind its stop from the group before.
    std::array<std::uint8_t, kGroupSize> work{};
    int stop = 0;
    for (std::size_t group = 0; group < groups; ++group) {
        stop = kNoStop;
        for (int j = 0; j < kGroupSize; ++j) {
            const std::size_t index = group * kGroupSize + static_cast<std::size_t>(j);
            const auto ch =
                index < length ? static_cast<std::uint8_t>(text[index]) : std::uint8_t{0};
            work[static_cast<std::size_t>(j)] = ch;
            if (ch == 0) {
                continue;
            }
            const int value = kAlphabetTable[ch];
            if (value < 0) {
                stop = j + 1;
                break;
            }
            work[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(value);
        }
        result.push_back(static_cast<std::uint8_t>((work[0] << 2) | (work[1] >> 4)));
        result.push_back(static_cast<std::uint8_t>((work[1] << 4) | (work[2] >> 2)));
        result.push_back(static_cast<std::uint8_t>((work[2] << 6) | work[3]));
        if (processPendingMessages) {
            processPendingMessages();
        }
    }

    // Only the last group is shortened, by the positions it did not fill.
    if (stop < kNoStop) {
        const std::size_t cut = std::min<std::size_t>(kNoStop - stop, 3);
        result.resize(result.size() - std::min(cut, result.size()));
    }
    if (stripZeroBytes) {
        result = TrimTrailingZeroBytes(std::move(result));
    }
    return result;
}

Bytes TrimTrailingZeroBytes(Bytes bytes)
{
    while (!bytes.empty() && bytes.back() == 0) {
        bytes.pop_back();
    }
    return bytes;
}

} // namespace chenglan
