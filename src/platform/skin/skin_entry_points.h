#pragma once

// The skin module's two entry points, exported under these names with C linkage.
extern "C" {
// Applies the skin (a style sheet of `length` bytes) to the application; a null skin or a
// length of 0 takes the skin off. The text and the three ints are accepted and ignored.
using SkinAttachResFunction = int (*)(const unsigned char* skin, int length, const char* text, int,
                                      int, int);
// A non-zero value switches the Aero look on, zero switches it off.
using SkinSetAeroFunction = int (*)(int on);
}

inline constexpr char SkinAttachResName[] = "SkinH_AttachRes";
inline constexpr char SkinSetAeroName[] = "SkinH_SetAero";
