/*
 * Turns pixel grids into in-memory JPEG bytes for two pictures: a QR code of a text and a
 * generated avatar. QrCodeJpeg paints the modules of a libqrencode code onto a white grayscale
 * buffer, and AvatarJpeg draws two light discs on a coloured RGB background. Both hand their
 * buffer to EncodeJpeg. EncodeJpeg runs libjpeg through CompressJpeg, whose error handler jumps
 * back with longjmp instead of ending the process. It then copies the malloc'd output into a
 * vector and frees it. Any failure reaches the caller as std::runtime_error.
 */
#include "sim/pictures.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <memory>
#include <qrencode.h>
#include <stdexcept>
#include <string>

namespace chenglan::sim {

namespace {

// manager must stay the first member: libjpeg hands the handler a pointer to it, and OnJpegError
// casts that pointer to the whole struct to reach jump.
struct JpegError
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Takes the place of libjpeg's default error_exit, which would end the process, and jumps back to
// the setjmp in CompressJpeg instead.
void OnJpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// jpeg_mem_dest allocates its output buffer with malloc, so the owner must release it with
// std::free.
struct MallocFree
{
    void operator()(unsigned char* data) const { std::free(data); }
};

// Only plain C objects live between setjmp and a longjmp out of libjpeg.
bool CompressJpeg(int width, int height, int components, const unsigned char* pixels,
                  unsigned char** out, unsigned long* out_size)
{
    jpeg_compress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    // setjmp returns nonzero only after OnJpegError has jumped here. out may already hold a
    // partial buffer at that point; EncodeJpeg frees it.
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, out_size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    // A component count of 1 is grayscale; any other count is treated as RGB.
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // jpeg_write_scanlines takes non-const rows, hence the cast. Rows are contiguous, so row
        // 10 of a 96-wide RGB image starts at 10*96*3 = 2880.
        auto* row = const_cast<unsigned char*>(pixels) +
                    static_cast<std::size_t>(info.next_scanline) * width * components;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

std::vector<std::uint8_t> EncodeJpeg(int width, int height, int components,
                                     const std::vector<unsigned char>& pixels)
{
    unsigned char* raw = nullptr;
    unsigned long size = 0;
    bool done = CompressJpeg(width, height, components, pixels.data(), &raw, &size);
    // The buffer gets its owner before the check, so it is freed on the failure path as well.
    std::unique_ptr<unsigned char, MallocFree> buffer(raw);
    if (!done || !buffer) {
        throw std::runtime_error("JPEG encoding failed");
    }
    return std::vector<std::uint8_t>(buffer.get(), buffer.get() + size);
}

struct QrFree
{
    void operator()(QRcode* code) const { QRcode_free(code); }
};

} // namespace

// Version 0 lets libqrencode pick the smallest fitting version, with level M, 8-bit mode and case
// kept. Each module becomes 8x8 pixels inside a 4-module white margin, so a 25-module code gives
// 33 modules and a 264-pixel side.
std::vector<std::uint8_t> QrCodeJpeg(std::string_view text)
{
    std::string data(text);
    std::unique_ptr<QRcode, QrFree> code(
        QRcode_encodeString(data.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1));
    if (!code) {
        throw std::runtime_error("QR encoding failed");
    }
    constexpr int scale = 8;
    constexpr int quiet = 4;
    const int modules = code->width + 2 * quiet;
    const int side = modules * scale;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(side) * side, 255);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // Only the lowest bit of a data byte marks a dark module; the other bits carry
            // libqrencode's own flags.
            if ((code->data[y * code->width + x] & 1) == 0) {
                continue;
            }
            for (int dy = 0; dy < scale; ++dy) {
                for (int dx = 0; dx < scale; ++dx) {
                    std::size_t row = static_cast<std::size_t>((y + quiet) * scale + dy);
                    std::size_t column = static_cast<std::size_t>((x + quiet) * scale + dx);
                    pixels[row * side + column] = 0;
                }
            }
        }
    }
    return EncodeJpeg(side, side, 1, pixels);
}

std::vector<std::uint8_t> AvatarJpeg()
{
    // The face disc has centre (48, 40) and radius 22, since dy = y - 48 + 8. The head disc has
    // centre (48, 28) and radius 16. Outside them the green channel runs from 140 to 235 down the
    // rows, because y stays at most 95.
    constexpr int side = 96;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(side) * side * 3);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            int dx = x - side / 2;
            int dy = y - side / 2 + 8;
            bool face = dx * dx + dy * dy < 22 * 22;
            bool head = dx * dx + (y - 28) * (y - 28) < 16 * 16;
            std::size_t at = (static_cast<std::size_t>(y) * side + x) * 3;
            pixels[at] = head || face ? 250 : 60;
            pixels[at + 1] = head || face ? 250 : static_cast<unsigned char>(140 + y);
            pixels[at + 2] = head || face ? 250 : 90;
        }
    }
    return EncodeJpeg(side, side, 3, pixels);
}

} // namespace chenglan::sim
