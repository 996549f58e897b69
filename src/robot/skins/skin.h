#pragma once

#include "platform/skin/skin_library.h"
#include "text/gbk_text.h"

#include <cstdint>
#include <span>
#include <string>

namespace chenglan {

// Number of skins the program holds, numbered 1 to SkinCount.
inline constexpr int SkinCount = 33;

// The skin module's file beside the program; the leading dot keeps it hidden.
inline constexpr char SkinLibraryFileName[] = ".SkinH_EL.so";

// The skin module's file image as the program holds it.
std::span<const std::uint8_t> SkinLibraryImage();

// A copy of skin n (a Qt style sheet); empty for a number outside 1 to SkinCount.
Bytes EmbeddedSkin(int skinNumber);

// The skin set-up for one program directory. The module is loaded on first use and only when
// the file there holds exactly SkinLibraryImage(); otherwise nothing is skinned.
class SkinSetup
{
public:
    explicit SkinSetup(const std::string& directory);

    // Writes the module file when nothing of its name exists, hidden.
    void EnsureSkinLibraryFile();
    // Hands skin n to the module; a number outside 1 to SkinCount hands over no skin.
    void ApplyEmbeddedSkin(int skinNumber);
    // Switches the module's Aero look on.
    void EnableSkinAero();

    const std::string& LibraryPath() const { return m_libraryPath; }
    bool IsLibraryLoaded() const { return m_library.IsLoaded(); }

private:
    std::string m_libraryPath;
    SkinLibrary m_library;
};

// The set-up of the running program, beside GetRunDirectory() (UI thread; the module stays
// loaded for the run). Failures leave the windows unskinned and report nothing.
void EnsureSkinLibraryFile();
void ApplyEmbeddedSkin(int skinNumber);
void EnableSkinAero();

} // namespace chenglan
