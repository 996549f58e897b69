/*
 * Tests the skin setup. It writes an embedded shared library image as a file in a given directory
 * and loads it only when the file there holds exactly that image. It applies a numbered embedded
 * style sheet to the QApplication and can add an Aero gradient layer on top. A foreign file, a
 * file name taken by another kind of entry, or a missing directory is left as it is, and the
 * application stays unstyled. The second half renders a sample window under every skin and
 * measures the contrast between text pixels and background pixels. All tests share the one
 * QApplication, whose style sheet SetUp clears before each test.
 */
#include "platform/files/files.h"
#include "robot/skins/skin.h"
#include "tests/support/temp_directory.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <climits>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <thread>

namespace chenglan {
namespace {

// Creates one QApplication for the whole process on first use. argc and argv are static because
// QApplication keeps references to them for its whole lifetime.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "skin_tests";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Copies the image into a vector so it can be compared with what ReadWholeFile returns.
std::vector<unsigned char> Image()
{
    auto image = SkinLibraryImage();
    return {image.begin(), image.end()};
}

// Decodes a skin's bytes as UTF-8 so they can be compared with QApplication::styleSheet().
QString SkinText(int number)
{
    Bytes skin = EmbeddedSkin(number);
    return QString::fromUtf8(reinterpret_cast<const char*>(skin.data()),
                             static_cast<qsizetype>(skin.size()));
}

// Uses lstat so a symlink's own inode is taken. An unchanged inode shows the file was neither
// replaced nor rewritten through a new file.
ino_t InodeOf(const std::string& path)
{
    struct stat info
    {
    };
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_ino;
}

class SkinTest : public ::testing::Test
{
protected:
    // Clears the style sheet and two application properties, so a skin or Aero layer left by an
    // earlier test does not carry over.
    void SetUp() override
    {
        App().setStyleSheet(QString());
        App().setProperty("chenglanSkin", QVariant());
        App().setProperty("chenglanAero", QVariant());
    }

    // A fresh temporary directory for each test.
    TempDirectory m_dir;
};

TEST_F(SkinTest, ImageIsALoadableModule)
{
    auto image = SkinLibraryImage();
    ASSERT_GT(image.size(), 4u);
    // The first four bytes must be the standard ELF signature.
    EXPECT_EQ(image[0], 0x7f);
    EXPECT_EQ(image[1], 'E');
    EXPECT_EQ(image[2], 'L');
    EXPECT_EQ(image[3], 'F');
}

TEST_F(SkinTest, WritesTheModuleFileWhenMissing)
{
    SkinSetup setup(m_dir.Path());
    EXPECT_EQ(setup.LibraryPath(), m_dir.File(".SkinH_EL.so"));
    setup.EnsureSkinLibraryFile();

    EXPECT_EQ(m_dir.Names(), std::vector<std::string>{".SkinH_EL.so"});
    EXPECT_EQ(ReadWholeFile(setup.LibraryPath()), Image());
    // EnsureSkinLibraryFile only writes the file and does not load it.
    EXPECT_FALSE(setup.IsLibraryLoaded()) << "writing alone loads nothing";
}

TEST_F(SkinTest, WritesTheFileOnceAndLoadsIt)
{
    SkinSetup setup(m_dir.Path());
    setup.ApplyEmbeddedSkin(9);
    // The inode after the first write; EnableSkinAero must reuse this file, not write it again.
    ino_t written = InodeOf(setup.LibraryPath());
    setup.EnableSkinAero();

    EXPECT_EQ(InodeOf(setup.LibraryPath()), written) << "the second test must not rewrite";
    EXPECT_TRUE(setup.IsLibraryLoaded());
    EXPECT_FALSE(App().styleSheet().isEmpty());
}

TEST_F(SkinTest, LoadsAnIdenticalFileThatIsAlreadyThereWithoutRewritingIt)
{
    std::string path = m_dir.File(SkinLibraryFileName);
    auto image = Image();
    // Places a byte-identical copy first; it must be loaded as it is.
    WriteWholeFile(path, std::string(image.begin(), image.end()));
    ino_t before = InodeOf(path);

    SkinSetup setup(m_dir.Path());
    setup.ApplyEmbeddedSkin(9);

    EXPECT_EQ(InodeOf(path), before);
    EXPECT_TRUE(setup.IsLibraryLoaded());
    EXPECT_EQ(App().styleSheet(), SkinText(9));
}

TEST_F(SkinTest, LeavesAForeignFileAloneAndStaysUnskinned)
{
    auto image = Image();
    std::string sameSizeOtherBytes(image.begin(), image.end());
    // XOR with a nonzero value always changes the byte, so the size stays equal while the content
    // differs.
    sameSizeOtherBytes[sameSizeOtherBytes.size() / 2] ^= 0x5a;
    std::string longer(image.begin(), image.end());
    longer += "x";

    struct Row
    {
        const char* what;
        std::string content;
    };
    for (const Row& row :
         {Row{"a short text", "not a module"}, Row{"an empty file", ""},
          Row{"one byte changed", sameSizeOtherBytes}, Row{"one byte more", longer}}) {
        SCOPED_TRACE(row.what);
        TempDirectory dir;
        std::string path = dir.File(SkinLibraryFileName);
        WriteWholeFile(path, row.content);
        ::chmod(path.c_str(), 0600);
        ino_t before = InodeOf(path);

        SkinSetup setup(dir.Path());
        setup.ApplyEmbeddedSkin(9);
        setup.EnableSkinAero();

        auto after = ReadWholeFile(path);
        EXPECT_EQ(std::string(after.begin(), after.end()), row.content);
        EXPECT_EQ(InodeOf(path), before);
        struct stat info
        {
        };
        ::stat(path.c_str(), &info);
        // The 07777 mask keeps the permission and special bits and drops the file type bits.
        EXPECT_EQ(info.st_mode & 07777, 0600u) << "attributes left alone";
        EXPECT_FALSE(setup.IsLibraryLoaded());
        EXPECT_TRUE(App().styleSheet().isEmpty());
        // No second file, such as a copy under another name, is left next to the foreign one.
        EXPECT_EQ(dir.Names(), std::vector<std::string>{SkinLibraryFileName});
    }
}

TEST_F(SkinTest, LeavesOtherKindsOfNamesAloneWithoutHanging)
{
    struct Row
    {
        const char* what;
        void (*make)(const std::string& path);
    };
    // A directory, a FIFO and a dangling symlink take the library's name. Opening a FIFO for
    // reading blocks until a writer appears, hence "without hanging".
    const Row rows[] = {
        {"a directory", [](const std::string& path) { ::mkdir(path.c_str(), 0700); }},
        {"a FIFO", [](const std::string& path) { ::mkfifo(path.c_str(), 0600); }},
        {"a dangling link",
         [](const std::string& path) { ::symlink((path + "-nowhere").c_str(), path.c_str()); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDirectory dir;
        std::string path = dir.File(SkinLibraryFileName);
        row.make(path);

        SkinSetup setup(dir.Path());
        setup.ApplyEmbeddedSkin(9);
        setup.EnableSkinAero();

        EXPECT_FALSE(setup.IsLibraryLoaded());
        EXPECT_TRUE(App().styleSheet().isEmpty());
        EXPECT_EQ(dir.Names(), std::vector<std::string>{SkinLibraryFileName});
    }
}

TEST_F(SkinTest, AnUnwritableDirectoryLeavesTheWindowsUnskinned)
{
    // The directory does not exist, and the setup must not create it.
    SkinSetup setup(m_dir.File("missing-directory"));
    setup.ApplyEmbeddedSkin(9);
    setup.EnableSkinAero();
    EXPECT_FALSE(setup.IsLibraryLoaded());
    EXPECT_TRUE(App().styleSheet().isEmpty());
    EXPECT_FALSE(FileExists(m_dir.File("missing-directory")));
}

TEST_F(SkinTest, NumbersOutsideTheRangeHandOverNoSkin)
{
    // Zero, negatives, the int extremes and a number just above the checked values; skin numbers
    // start at 1, as the loops below show.
    for (int number : {0, 34, -1, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(number);
        EXPECT_TRUE(EmbeddedSkin(number).empty());

        SkinSetup setup(m_dir.Path());
        setup.ApplyEmbeddedSkin(9);
        ASSERT_FALSE(App().styleSheet().isEmpty());
        // Skin 9 goes first so the effect is visible: a number with no skin removes the sheet
        // while the library stays loaded.
        setup.ApplyEmbeddedSkin(number);
        EXPECT_TRUE(setup.IsLibraryLoaded());
        EXPECT_TRUE(App().styleSheet().isEmpty()) << "no skin handed over takes the skin off";
    }
}

TEST_F(SkinTest, TheModuleRestylesOnlyFromTheApplicationsThread)
{
    SkinSetup setup(m_dir.Path());
    setup.EnsureSkinLibraryFile();
    // Calls from another thread still load the library but leave the application's style sheet
    // unchanged.
    std::thread worker([&setup] {
        setup.ApplyEmbeddedSkin(9);
        setup.EnableSkinAero();
    });
    worker.join();
    EXPECT_TRUE(setup.IsLibraryLoaded());
    EXPECT_TRUE(App().styleSheet().isEmpty());
}

TEST_F(SkinTest, SkinNineIsApplied)
{
    SkinSetup setup(m_dir.Path());
    setup.ApplyEmbeddedSkin(9);
    EXPECT_FALSE(App().styleSheet().isEmpty());
    EXPECT_EQ(App().styleSheet(), SkinText(9));
}

TEST_F(SkinTest, EverySkinIsItsOwn)
{
    std::map<QString, int> seen;
    for (int number = 1; number <= SkinCount; ++number) {
        SCOPED_TRACE(number);
        QString text = SkinText(number);
        EXPECT_FALSE(text.isEmpty());
        // emplace fails on a text already seen, and the message names the skin that had it first.
        EXPECT_TRUE(seen.emplace(text, number).second) << "same as skin " << seen[text];
    }
}

// Aero: the window background runs from a lighter top into the skin's colour.
TEST_F(SkinTest, AeroLayersAGradientOverTheSkin)
{
    SkinSetup setup(m_dir.Path());
    setup.ApplyEmbeddedSkin(9);
    setup.EnableSkinAero();
    QString sheet = App().styleSheet();
    ASSERT_TRUE(sheet.startsWith(SkinText(9)));
    EXPECT_GT(sheet.size(), SkinText(9).size());

    QMainWindow window;
    window.resize(200, 200);
    QImage image = window.grab().toImage();
    ASSERT_FALSE(image.isNull());
    QColor top = image.pixelColor(100, 1);
    QColor bottom = image.pixelColor(100, 198);
    EXPECT_GT(top.lightness(), bottom.lightness());

    // A skin chosen after Aero keeps the Aero layer.
    setup.ApplyEmbeddedSkin(20);
    EXPECT_TRUE(App().styleSheet().startsWith(SkinText(20)));
    EXPECT_GT(App().styleSheet().size(), SkinText(20).size());
}

TEST_F(SkinTest, TheProgramsSetUpWorksBesideTheProgram)
{
    std::string path = GetRunDirectory() + "/" + SkinLibraryFileName;
    std::filesystem::remove(path);
    EnsureSkinLibraryFile();
    EXPECT_EQ(ReadWholeFile(path), Image());
    ApplyEmbeddedSkin(9);
    EnableSkinAero();
    EXPECT_TRUE(App().styleSheet().startsWith(SkinText(9)));
    std::filesystem::remove(path);
}

// --- Legibility of every skin -------------------------------------------------------------

double Luminance(QColor colour)
{
    // sRGB relative luminance: each channel is made linear, then the channels are weighted, and
    // the weights sum to 1, so white gives 1 and black gives 0.
    auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double Contrast(QColor a, QColor b)
{
    double la = Luminance(a);
    double lb = Luminance(b);
    // The ratio of the lighter to the darker luminance, each plus 0.05, which keeps black finite.
    // White on black gives 1.05/0.05 = 21; pure red on white gives 1.05/0.2626 ≈ 4.0.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The region's most common colour (its background) and the pixel that stands out most.
struct TextAndBackground
{
    QColor background;
    QColor text;
};

TextAndBackground Inspect(const QImage& image, QRect region)
{
    // Counts every exact RGB value inside the region after the region is clipped to the image.
    std::map<QRgb, int> counts;
    region &= image.rect();
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = 0;
    // std::map iterates in ascending QRgb order and only a strictly larger count replaces the
    // current one, so on a tie the lowest value wins.
    for (auto [rgb, count] : counts)
        if (count > most) {
            most = count;
            background = rgb;
        }
    QColor back = QColor::fromRgb(background);
    QColor text = back;
    // Starts from the background itself, so a single-colour region reports a contrast of 1 and
    // fails any threshold above that.
    for (auto [rgb, count] : counts)
        if (Contrast(QColor::fromRgb(rgb), back) > Contrast(text, back))
            text = QColor::fromRgb(rgb);
    return {back, text};
}

bool HasRedPixel(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QColor c = image.pixelColor(x, y);
            // R ≥ 200 with G and B ≤ 60 counts as red, which leaves room for anti-aliased edges.
            if (c.red() >= 200 && c.green() <= 60 && c.blue() <= 60)
                return true;
        }
    return false;
}

// The main window's controls as the program styles them, in small.
class SampleWindow
{
public:
    // Builds the widgets, shows the window and takes a single snapshot, so every measurement
    // reflects the style sheet in force at construction.
    SampleWindow()
    {
        m_window.resize(360, 300);
        auto* central = new QWidget(&m_window);
        auto* layout = new QVBoxLayout(central);
        m_plainLabel = new QLabel(QString::fromUtf8("发送内容："), central);
        m_plainLabel->setObjectName(QString::fromUtf8("状态标签1"));
        m_paletteLabel = StatusLabel(central);
        m_sheetLabel = StatusLabel(central);
        // The same red status label again, this time coloured by a widget style sheet instead of
        // the palette, so both ways must survive the skin.
        m_sheetLabel->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0); font-weight: bold;"));
        m_button = new QPushButton(QString::fromUtf8("发送"), central);
        m_list = new QTreeWidget(central);
        m_list->setHeaderLabels({QString::fromUtf8("编号"), QString::fromUtf8("昵称")});
        for (int row = 0; row < 2; ++row) {
            auto* item = new QTreeWidgetItem(
                m_list, {QStringLiteral("1%1").arg(row), QString::fromUtf8("澄岚好友")});
            item->setCheckState(0, Qt::Unchecked);
        }
        // Row 1 is made current so that selected-row colours are measured too.
        m_list->setCurrentItem(m_list->topLevelItem(1));
        for (QWidget* widget :
             {static_cast<QWidget*>(m_plainLabel), static_cast<QWidget*>(m_paletteLabel),
              static_cast<QWidget*>(m_sheetLabel), static_cast<QWidget*>(m_button),
              static_cast<QWidget*>(m_list)})
            layout->addWidget(widget);
        m_window.setCentralWidget(central);
        m_window.show();
        m_image = m_window.grab().toImage();
    }

    // Maps the widget's top-left corner into window coordinates, the same coordinates as the
    // grabbed image.
    QRect Area(QWidget* widget) const
    {
        return QRect(widget->mapTo(&m_window, QPoint(0, 0)), widget->size());
    }
    QImage Part(QWidget* widget) const { return m_image.copy(Area(widget)); }

    QMainWindow m_window;
    QImage m_image;
    QLabel* m_plainLabel;
    QLabel* m_paletteLabel;
    QLabel* m_sheetLabel;
    QPushButton* m_button;
    QTreeWidget* m_list;

private:
    static QLabel* StatusLabel(QWidget* parent)
    {
        auto* label = new QLabel(QString::fromUtf8("未登录 ■■"), parent);
        label->setObjectName(QString::fromUtf8("状态标签"));
        QFont font = label->font();
        font.setBold(true);
        font.setPixelSize(14);
        label->setFont(font);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QColor(255, 0, 0));
        label->setPalette(palette);
        return label;
    }
};

// Status labels bold red at their own size, captions and cells readable.
void ExpectLegible()
{
    SampleWindow sample;
    ASSERT_FALSE(sample.m_image.isNull());
    EXPECT_TRUE(HasRedPixel(sample.Part(sample.m_paletteLabel))) << "palette status label";
    EXPECT_TRUE(HasRedPixel(sample.Part(sample.m_sheetLabel))) << "style sheet status label";
    EXPECT_EQ(sample.m_paletteLabel->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(sample.m_paletteLabel->font().pixelSize(), 14) << "the skin keeps its size";
    EXPECT_TRUE(sample.m_paletteLabel->font().bold());

    QTreeWidget* list = sample.m_list;
    QHeaderView* header = list->header();
    // The first header section minus 2 pixels wide, trimmed by 1 pixel at the top and 2 at the
    // bottom, keeps the measure inside that section.
    QRect headerArea = QRect(header->mapTo(&sample.m_window, QPoint(0, 0)),
                             QSize(header->sectionSize(0) - 2, header->height()))
                           .adjusted(0, 1, 0, -2);
    QRect plainRow = list->visualItemRect(list->topLevelItem(0));
    QRect selectedRow = list->visualItemRect(list->topLevelItem(1));
    QPoint viewport = list->viewport()->mapTo(&sample.m_window, QPoint(0, 0));
    struct Row
    {
        const char* what;
        QRect area;
        double least;
    };
    // Plain labels need a contrast of 7, the red status label 3, and button, header and cell text
    // 4.5.
    for (const Row& row :
         {Row{"plain label", sample.Area(sample.m_plainLabel), 7.0},
          Row{"status label", sample.Area(sample.m_paletteLabel), 3.0},
          Row{"button caption", sample.Area(sample.m_button).adjusted(4, 4, -4, -4), 4.5},
          Row{"header caption", headerArea, 4.5},
          Row{"cell", plainRow.translated(viewport).adjusted(30, 0, 0, 0), 4.5},
          Row{"selected cell", selectedRow.translated(viewport).adjusted(30, 0, 0, 0), 4.5}}) {
        SCOPED_TRACE(row.what);
        ASSERT_FALSE(row.area.isEmpty());
        TextAndBackground seen = Inspect(sample.m_image, row.area);
        EXPECT_GE(Contrast(seen.text, seen.background), row.least)
            << seen.text.name().toStdString() << " on " << seen.background.name().toStdString();
    }
}

TEST_F(SkinTest, EverySkinParsesAndKeepsCaptionsReadable)
{
    SkinSetup setup(m_dir.Path());
    for (int number = 1; number <= SkinCount; ++number) {
        SCOPED_TRACE("skin " + std::to_string(number));
        setup.ApplyEmbeddedSkin(number);
        // Without Aero, the sheet is exactly the skin's text.
        ASSERT_EQ(App().styleSheet(), SkinText(number));
        ExpectLegible();
    }
}

TEST_F(SkinTest, EverySkinStaysReadableUnderAero)
{
    SkinSetup setup(m_dir.Path());
    // Aero is switched on before any skin, and every skin chosen later must keep it, shown by a
    // sheet that only starts with the skin's text.
    setup.EnableSkinAero();
    for (int number = 1; number <= SkinCount; ++number) {
        SCOPED_TRACE("skin " + std::to_string(number));
        setup.ApplyEmbeddedSkin(number);
        ASSERT_TRUE(App().styleSheet().startsWith(SkinText(number)));
        ExpectLegible();
    }
}

} // namespace
} // namespace chenglan
