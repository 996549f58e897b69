#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace chenglan::sim {

// The JPEG pictures the service hands out: the QR code of a login and the account's avatar.

// A QR code of text, black modules on white with the usual quiet zone.
std::vector<std::uint8_t> QrCodeJpeg(std::string_view text);

// A small coloured picture that stands for the account's photo.
std::vector<std::uint8_t> AvatarJpeg();

} // namespace chenglan::sim
