/*
 * Checks how a language is chosen, how keys turn into text and what a change of language sets in
 * motion. The plain tests cover lookups that need no files, while the fixture tests write JSON
 * into the home directory of UiTest or load the bundled languages. They share the static map
 * inside Translator: a successful load replaces it, a failed one leaves it, and translate reads
 * from it. AppNotifier and the delegate drive the same map and also set the layout direction and
 * the stored "lang_code".
 */
#include "ui/app_localizations_delegate.h"
#include "ui/app_notifier.h"
#include "ui/app_theme.h"
#include "ui/language.h"
#include "ui/translator.h"

#include "platform/key_value_store.h"
#include "support/run_task.h"
#include "theme_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace ui;
using uitest::UiTest;

namespace {

class TranslatorTest : public UiTest {
 protected:
  // Returns the path so that the call can sit inside loadFrom. The QFile closes when it goes out
  // of scope, so the content is on disk before the caller reads it. The check is EXPECT because
  // ASSERT cannot be used in a function that returns a value.
  QString writeFile(const QString& name, const QByteArray& content) {
    const QString path = QDir(home.root()).filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return path;
  }
};

}  // namespace

TEST(LanguageList, FiveLanguagesInOrder) {
  EXPECT_EQ(Language::getLanguagesCodes(), QStringList({"en", "hi", "ar", "fr", "zh"}));
  const QList<QLocale> locales = Language::getLocales();
  ASSERT_EQ(locales.size(), 5);
  // Index 2 is "ar" in the code list above, so the locales must keep the same order as the codes.
  EXPECT_EQ(locales[2].language(), QLocale::Arabic);
  int rtl = 0;
  for (const Language& l : Language::languages()) rtl += l.isRTL() ? 1 : 0;
  EXPECT_EQ(rtl, 1);
  EXPECT_TRUE(Language::getLanguageFromCode("ar").isRTL());
  EXPECT_EQ(Language::getLanguageFromCode("zh").languageName(), "Chinese");
  // A code that is not offered, and an empty one, fall back to English instead of failing.
  EXPECT_EQ(Language::getLanguageFromCode("es").code(), "en");
  EXPECT_EQ(Language::getLanguageFromCode("").code(), "en");
  EXPECT_EQ(Language::getLanguageFromCode("en").toString(), "Language{locale: en, isRTL: false, languageName: English}");
}

// The preferred locales are tried in order and match on language alone. With es-EC, fr-CA, ar,
// Spanish is not offered, fr-CA matches "fr", and "ar" no longer counts. Script, region, letter
// case and an underscore as separator make no difference, and an empty list gives English.
TEST(LanguageChoice, FirstOfferedPreferredLocaleElseEnglish) {
  const std::pair<QStringList, const char*> cases[] = {
      {{"es-EC"}, "en"},
      {{"ar-EG"}, "ar"},
      {{"es-EC", "fr-CA", "ar"}, "fr"},
      {{"zh-Hans-CN"}, "zh"},
      {{"hi_IN"}, "hi"},
      {{"AR"}, "ar"},
      {{}, "en"},
  };
  for (const auto& [preferred, code] : cases) {
    EXPECT_EQ(Language::resolve(preferred).code(), code) << preferred.join(",").toStdString();
  }
  EXPECT_TRUE(AppLocalizationsDelegate::isSupported(QLocale("fr_FR")));
  EXPECT_FALSE(AppLocalizationsDelegate::isSupported(QLocale("es_EC")));
}

// Each word gets a capital and a space after it, so the results end in a space. A doubled, leading
// or trailing underscore would make an empty word, and such a key comes back unchanged.
TEST(AutoTranslate, KeysBecomeWords) {
  const std::pair<const char*, const char*> cases[] = {
      {"modo_claro", "Modo Claro "},
      {"preferencias", "Preferencias "},
      {"derecha_a_izquierda", "Derecha A Izquierda "},
      {"modo__claro", "modo__claro"},
      {"_modo", "_modo"},
      {"modo_", "modo_"},
      {"", ""},
      {"ñandú_ágil", "Ñandú Ágil "},
  };
  for (const auto& [key, words] : cases) EXPECT_EQ(Translator::autoTranslate(QString::fromUtf8(key)), QString::fromUtf8(words)) << key;
}

TEST_F(TranslatorTest, TranslateThroughTheLoadedMap) {
  // No map yet: keys come back unchanged.
  EXPECT_FALSE(Translator::hasMap());
  // Without a map the key is not even split into words, unlike a key that is absent from a loaded
  // map, further down.
  EXPECT_EQ(Translator::translate("preferencias"), "preferencias");

  // Values that are not strings are kept as their JSON text, so 12 reads as "12" and null as the
  // word "null".
  ASSERT_TRUE(Translator::loadFrom(writeFile("a.json", R"({"preferencias": "Preferences", "n": 12, "b": true, "z": null, "f": 1.5})")));
  EXPECT_EQ(Translator::translate("preferencias"), "Preferences");
  EXPECT_EQ(Translator::translate("n"), "12");
  EXPECT_EQ(Translator::translate("b"), "true");
  EXPECT_EQ(Translator::translate("z"), "null");
  EXPECT_EQ(Translator::translate("f"), "1.5");
  // The map lacks this key, so the text comes from autoTranslate, trailing space included.
  EXPECT_EQ(Translator::translate("modo_claro"), "Modo Claro ");

  // Files that do not load keep the previous map.
  EXPECT_FALSE(Translator::loadFrom(writeFile("array.json", R"(["preferencias"])")));
  // The array before this is valid JSON but not an object; this one ends in the middle of a pair.
  EXPECT_FALSE(Translator::loadFrom(writeFile("broken.json", R"({"preferencias": )")));
  EXPECT_FALSE(Translator::loadFrom(QDir(home.root()).filePath("missing.json")));
  EXPECT_EQ(Translator::translate("preferencias"), "Preferences");

  // A load replaces the whole map.
  ASSERT_TRUE(Translator::loadFrom(writeFile("b.json", R"({"otra": "x"})")));
  // The trailing space shows that the entry from a.json is gone and autoTranslate answered.
  EXPECT_EQ(Translator::translate("preferencias"), "Preferencias ");
}

TEST_F(TranslatorTest, BundledFilesHaveTheLauncherKeys) {
  const QStringList keys = {"claro_modo", "ocuro_modo", "modo_claro", "modo_oscuro", "derecha_a_izquierda",
                            "izquierda_a_derecha", "preferencias"};
  for (const Language& language : Language::languages()) {
    // Cleared before each language, so the texts checked below cannot come from the language
    // before it.
    Translator::clear();
    ASSERT_TRUE(testsupport::runTask(Translator::changeLanguage(language))) << language.code().toStdString();
    for (const QString& key : keys) {
      const QString text = Translator::translate(key);
      // Text equal to the key would mean no map, and text equal to the autoTranslate result would
      // mean the key is absent from this language's file.
      EXPECT_NE(text, key) << language.code().toStdString() << " " << key.toStdString();
      EXPECT_NE(text, Translator::autoTranslate(key)) << language.code().toStdString() << " " << key.toStdString();
    }
  }
  Translator::clear();
  testsupport::runTask(Translator::changeLanguage(Language::getLanguageFromCode("en")));
  EXPECT_EQ(Translator::translate("preferencias"), "Preferences");
}

TEST_F(TranslatorTest, LanguageChangeSetsDirectionLoadsStoresAndNotifies) {
  AppNotifier notifier;
  QSignalSpy spy(&notifier, &AppNotifier::changed);
  struct Seen {
    Qt::LayoutDirection direction;
    QString translated;
  };
  std::vector<Seen> seen;
  // Records the state at the moment of the signal, so the test proves that direction and map are
  // already in place when listeners run, not merely once the task has ended.
  QObject::connect(&notifier, &AppNotifier::changed,
                   [&] { seen.push_back({QApplication::layoutDirection(), Translator::translate("preferencias")}); });

  testsupport::runTask(notifier.changeLanguage(Language::getLanguageFromCode("ar")));
  EXPECT_EQ(AppTheme::textDirection(), Qt::RightToLeft);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].direction, Qt::RightToLeft);
  EXPECT_EQ(seen[0].translated, QString::fromUtf8("التفضيلات"));
  EXPECT_EQ(platform::PreferencesStore::instance().readString("lang_code"), "ar");

  testsupport::runTask(notifier.changeLanguage(Language::getLanguageFromCode("fr")));
  EXPECT_EQ(QApplication::layoutDirection(), Qt::LeftToRight);
  EXPECT_EQ(seen.back().translated, QString::fromUtf8("Préférences"));

  // A language without a file: still stored and notified, the map stays.
  testsupport::runTask(notifier.changeLanguage(Language(QStringLiteral("xx"), true, QStringLiteral("Test"))));
  // The language is built by hand because getLanguageFromCode would turn "xx" into English.
  EXPECT_EQ(platform::PreferencesStore::instance().readString("lang_code"), "xx");
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen.back().direction, Qt::RightToLeft);
  // The direction follows the language's own flag, true here, while the text is still the French
  // one.
  EXPECT_EQ(seen.back().translated, QString::fromUtf8("Préférences"));
}

TEST_F(TranslatorTest, DelegateLoadsTheLocaleLanguage) {
  AppNotifier notifier;
  QSignalSpy spy(&notifier, &AppNotifier::changed);
  AppLocalizationsDelegate delegate(&notifier);
  delegate.load(QLocale("es_EC"));
  // load hands back no task to run here, so the test waits for the notification before it reads
  // the results. Spanish is not offered, hence English below.
  ASSERT_TRUE(testsupport::waitUntil([&] { return spy.count() == 1; }));
  EXPECT_EQ(AppTheme::textDirection(), Qt::LeftToRight);
  EXPECT_EQ(Translator::translate("preferencias"), "Preferences");
  EXPECT_EQ(platform::PreferencesStore::instance().readString("lang_code"), "en");
}
