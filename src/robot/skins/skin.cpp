#include "robot/skins/skin.h"

#include "platform/files/files.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace chenglan {

Bytes EmbeddedSkin(int skinNumber)
{
    if (skinNumber < 1 || skinNumber > SkinCount)
        return {};
    QFile file(QString::asprintf(":/skins/skin_%02d.qss", skinNumber));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray content = file.readAll();
    return Bytes(content.begin(), content.end());
}

SkinSetup::SkinSetup(const std::string& directory)
    : m_libraryPath(directory.empty() ? std::string() : directory + "/" + SkinLibraryFileName),
      m_library(m_libraryPath, SkinLibraryImage())
{
}

void SkinSetup::EnsureSkinLibraryFile()
{
    // Only the name is tested: whatever lies there is left alone, and is loaded only if it
    // holds exactly our image.
    if (m_libraryPath.empty() || FileExists(m_libraryPath))
        return;
    WriteBytesToFile(m_libraryPath, SkinLibraryImage());
    // The dotted name already hides it; this only clears a read-only bit.
    ChangeFileAttributes(m_libraryPath, FileAttributeHidden);
}

void SkinSetup::ApplyEmbeddedSkin(int skinNumber)
{
    EnsureSkinLibraryFile();
    Bytes skin = EmbeddedSkin(skinNumber);
    m_library.AttachRes(skin.empty() ? nullptr : skin.data(), static_cast<int>(skin.size()));
}

void SkinSetup::EnableSkinAero()
{
    EnsureSkinLibraryFile();
    m_library.SetAero(1);
}

namespace {

// The program's own set-up; the module, once loaded, stays loaded for the run.
SkinSetup& ProgramSkinSetup()
{
    static SkinSetup setup(GetRunDirectory());
    return setup;
}

} // namespace

void EnsureSkinLibraryFile()
{
    ProgramSkinSetup().EnsureSkinLibraryFile();
}

void ApplyEmbeddedSkin(int skinNumber)
{
    ProgramSkinSetup().ApplyEmbeddedSkin(skinNumber);
}

void EnableSkinAero()
{
    ProgramSkinSetup().EnableSkinAero();
}

} // namespace chenglan
