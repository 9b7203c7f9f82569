/*
 * Checks that the bundled font files reach Qt's font database and that the icon code points can be
 * drawn with the icon font. The loader is tested first through its shared instance and then
 * through loaders built on their own lists of faces, some pointing at files that do not exist. A
 * missing file leaves a log line when it is tried, so the log shows which faces were tried and
 * when. The icon test follows a code point to its glyph and on to the drawn pixels.
 */
#include "platform/font_loader.h"
#include "platform/icons.h"
#include "platform/paths.h"

#include "support/temp_home.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>

using platform::FontLoader;
using platform::Icons;
using testsupport::HomeTest;

TEST_F(HomeTest, BundledFamiliesAreRegistered) {
  auto& loader = FontLoader::instance();
  for (const QString& family : {FontLoader::kIbmPlexSans, FontLoader::kABeeZee, FontLoader::kAbel, FontLoader::kIcons}) {
    EXPECT_TRUE(loader.isLoaded(family)) << family.toStdString();
    EXPECT_TRUE(QFontDatabase::families().contains(family)) << family.toStdString();
    // QFontInfo reports the font that Qt really uses, so a silent substitution would show here
    // even if the requested name were right.
    EXPECT_EQ(QFontInfo(loader.font(family, 14)).family(), family);
  }
  // The kit's weights come from their own faces.
  EXPECT_TRUE(QFontDatabase::styles(FontLoader::kIbmPlexSans).contains("SemiBold"));
  EXPECT_TRUE(QFontDatabase::styles(FontLoader::kIbmPlexSans).contains("Light"));
}

TEST_F(HomeTest, MissingFontFileFallsBackToTheSystemFontWithALogLine) {
  FontLoader loader({{"Abel", platform::Paths::asset("fonts/Abel-Regular.ttf")},
                     {"Vanished Sans", home.root() + "/nowhere/Vanished-Regular.ttf"}});
  loader.load();
  EXPECT_TRUE(loader.isLoaded("Abel"));
  EXPECT_FALSE(loader.isLoaded("Vanished Sans"));
  EXPECT_EQ(loader.family("Vanished Sans"), QGuiApplication::font().family());
  EXPECT_TRUE(home.logged("Vanished-Regular.ttf is missing or unreadable; Vanished Sans falls back to the system font"));
  // The log is emptied so that a second try at the missing file would be the only thing to write
  // to it.
  home.clearLog();
  loader.load();  // once only
  EXPECT_TRUE(home.logLines().isEmpty());
}

TEST_F(HomeTest, TheFirstScreensFacesComeFirstAndAFamilyAskedForBeforeTheRestLoadsItsOwnFaces) {
  // Makes a face whose file cannot exist, so each try at it leaves its file name in the log.
  const auto face = [&](const char* family, const char* file, bool firstScreen) {
    return FontLoader::Face{family, home.root() + "/nowhere/" + file, firstScreen};
  };
  FontLoader loader({{"Abel", platform::Paths::asset("fonts/Abel-Regular.ttf"), true},
                     face("Late Sans", "Late-Regular.ttf", false),
                     face("Late Sans", "Late-Bold.ttf", false),
                     face("Other Sans", "Other-Regular.ttf", false)});
  loader.loadFirstScreenFaces();
  // A family of the first screen is there without trying the others.
  EXPECT_TRUE(loader.isLoaded("Abel"));
  // Three of the four faces would have logged a failure if tried, so an empty log proves they were
  // left alone.
  EXPECT_TRUE(home.logLines().isEmpty());
  // A family none of whose faces was tried has all of its own faces tried.
  EXPECT_FALSE(loader.isLoaded("Late Sans"));
  // The isLoaded question itself set off these two tries. Both faces of the family are tried
  // although the first one fails, and the family not asked for stays untouched.
  EXPECT_TRUE(home.logged("Late-Regular.ttf is missing or unreadable"));
  EXPECT_TRUE(home.logged("Late-Bold.ttf is missing or unreadable"));
  EXPECT_FALSE(home.logged("Other-Regular.ttf"));
  // The rest comes with load; each face is tried once.
  loader.load();
  EXPECT_TRUE(home.logged("Other-Regular.ttf is missing or unreadable"));
  home.clearLog();
  loader.load();
  loader.loadFirstScreenFaces();
  // Asking about a family whose face has already failed must not try the file again, so the log
  // stays empty after this too.
  EXPECT_FALSE(loader.isLoaded("Other Sans"));
  EXPECT_TRUE(home.logLines().isEmpty());
}

TEST_F(HomeTest, EveryNamedCodePointShowsAGlyphOfTheIconFont) {
  const QFontMetrics metrics(Icons::font(24));
  const char32_t named[] = {Icons::kOrdersTile,       Icons::kPointOfSaleTile, Icons::kStoreAdminTile,
                            Icons::kFoodAndBeverageTile, Icons::kCollectionsTile, Icons::kStockCountTile,
                            Icons::kAppsTab,          Icons::kAdminTab,        Icons::kForwardChevron,
                            Icons::kBackChevron};
  std::set<char32_t> glyphs;
  for (char32_t cp : named) {
    const platform::IconGlyph glyph = Icons::forCodePoint(cp);
    EXPECT_TRUE(metrics.inFontUcs4(glyph.codePoint)) << static_cast<unsigned>(cp);
    // Collects the glyphs after the mapping, so two names that map to the same glyph would leave
    // the set smaller than the list.
    glyphs.insert(glyph.codePoint);
  }
  EXPECT_EQ(glyphs.size(), std::size(named));  // no two screens' pictures collapse into one
  for (platform::IconGlyph glyph : {Icons::Home, Icons::Search, Icons::Cart, Icons::Settings, Icons::Receipt,
                                    Icons::Printer, Icons::ImageMissing, Icons::Eye, Icons::EyeOff, Icons::Delete}) {
    EXPECT_TRUE(metrics.inFontUcs4(glyph.codePoint)) << static_cast<unsigned>(glyph.codePoint);
  }
  // A drawn glyph has ink in the requested colour.
  const QImage image = Icons::pixmap(Icons::forCodePoint(Icons::kForwardChevron), 32, Qt::red).toImage();
  // Counts pixels that are more than half opaque and clearly red. A blank pixmap gives 0, and the
  // low threshold leaves room for thin, smoothed edges.
  int ink = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) ink += qAlpha(image.pixel(x, y)) > 128 && qRed(image.pixel(x, y)) > 128;
  }
  EXPECT_GT(ink, 10);
}
