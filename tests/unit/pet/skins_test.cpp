// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pet/SkinManager.h"
#include "platform/BundleInfo.h"
#include "platform/none/FixedBundleInfo.h"
#include "support/TestPlatform.h"
#include "text/Texts.h"

#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <cmath>

using namespace kelpling;
using namespace kelpling::test;

// Checks the built-in skins, the manager that chooses and scales them, and how the app's texts are
// looked up and filled in. The SkinManager tests build a manager on the defaults of a new
// TestPlatform, so a stored value has to be written before the manager is constructed, and spies
// are attached after that. The text tests cover lookup, placeholders, both string tables and the
// app's name; the lookup test depends on state shared by the whole process.
TEST(Skins, CatalogueFollowsTheNamingRuleAndEveryImageExists) {
    const auto& skins = allSkins();
    // Stops the test if the count differs, since the loop indexes up to skins[11] and would run
    // past a shorter list.
    ASSERT_EQ(skins.size(), 12);
    for (int n = 1; n <= 12; ++n) {
        const PetSkin& s = skins[n - 1];
        EXPECT_EQ(s.id, QStringLiteral("skin_%1").arg(n));
        EXPECT_EQ(s.imageName, QStringLiteral("pet_skin_%1").arg(n));
        EXPECT_EQ(s.previewImageName, QStringLiteral("skin_%1_preview").arg(n));
        for (const QString& image : {s.imageName, s.previewImageName})
            EXPECT_TRUE(QSvgRenderer(imageResourcePath(image)).isValid()) << image.toStdString();
    }
    EXPECT_EQ(skins[0].name, text::get(text::Key::sunshine_yellow));
    EXPECT_TRUE(QSvgRenderer(imageResourcePath(QStringLiteral("pet_base"))).isValid());
    const auto back = PetSkin::fromJson(skins[2].toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->imageName, QStringLiteral("pet_skin_3"));
}

// An unknown id stays the current one and only the image falls back: skin_99 still reports skin_99
// but shows pet_skin_6, the default's image.
TEST(SkinManager, StartsFromTheStoredIdWithTheDefaultAsFallback) {
    struct Case {
        const char* stored; // nullptr: nothing stored
        const char* id;
        const char* image;
    };
    for (const Case& c :
         {Case{nullptr, "skin_6", "pet_skin_6"}, Case{"skin_10", "skin_10", "pet_skin_10"},
          Case{"skin_99", "skin_99", "pet_skin_6"}}) {
        TestPlatform tp;
        if (c.stored)
            tp.defaults->setValue(SkinManager::currentSkinKey, QString::fromLatin1(c.stored));
        SkinManager manager(*tp.defaults);
        EXPECT_EQ(manager.currentSkinId(), QLatin1String(c.id));
        EXPECT_EQ(manager.currentSkinImageName(), QLatin1String(c.image));
        // Nothing is written back at start.
        EXPECT_EQ(tp.defaults->contains(SkinManager::currentSkinKey), c.stored != nullptr);
    }
}

TEST(SkinManager, SelectStoresPublishesAndPostsOnlyKnownIds) {
    TestPlatform tp;
    SkinManager manager(*tp.defaults);
    QSignalSpy posted(&manager, &SkinManager::skinDidChange);
    QSignalSpy image(&manager, &SkinManager::currentSkinImageNameChanged);

    // Ids match by exact case, and the numbers end at 12. An ignored id must leave neither a
    // signal nor a stored value, so both are checked before the first valid choice.
    for (const char* ignored : {"Skin_3", "", "skin_13"})
        manager.selectSkin(QString::fromLatin1(ignored));
    EXPECT_EQ(posted.count(), 0);
    EXPECT_FALSE(tp.defaults->contains(SkinManager::currentSkinKey));

    manager.selectSkin(QStringLiteral("skin_3"));
    EXPECT_EQ(manager.currentSkinId(), QStringLiteral("skin_3"));
    EXPECT_EQ(manager.currentSkinImageName(), QStringLiteral("pet_skin_3"));
    EXPECT_EQ(tp.defaults->value(SkinManager::currentSkinKey).toString(), QStringLiteral("skin_3"));
    ASSERT_EQ(posted.count(), 1);
    EXPECT_EQ(posted.at(0).at(0).value<PetSkin>().imageName, QStringLiteral("pet_skin_3"));
    EXPECT_EQ(image.count(), 1);

    manager.selectSkin(QStringLiteral("skin_3")); // the same skin repeats every step
    EXPECT_EQ(posted.count(), 2);
}

// Finite numbers are clamped, so 0.1 becomes 0.5 and 40 becomes 3. Text is read as a number where
// it can be, but big, nan and inf give 1; inf does not become the upper bound.
TEST(SkinManager, ThePetsSizeIsReadAndKeptWithinHalfToThreeTimes) {
    struct Case {
        QVariant stored; // invalid: nothing stored
        double scale;
    };
    for (const Case& c : {Case{{}, 1}, Case{1.5, 1.5}, Case{QStringLiteral("2"), 2}, Case{0.1, 0.5},
                          Case{40, 3}, Case{QStringLiteral("big"), 1},
                          Case{QStringLiteral("nan"), 1}, Case{QStringLiteral("inf"), 1}}) {
        SCOPED_TRACE(qPrintable(c.stored.toString()));
        TestPlatform tp;
        if (c.stored.isValid())
            tp.defaults->setValue(SkinManager::petScaleKey, c.stored);
        SkinManager manager(*tp.defaults);
        EXPECT_DOUBLE_EQ(manager.petScale(), c.scale);
    }
    TestPlatform tp;
    SkinManager manager(*tp.defaults);
    QSignalSpy changed(&manager, &SkinManager::petScaleChanged);
    manager.setPetScale(1.5);
    manager.setPetScale(std::nan(""));
    manager.setPetScale(9);
    EXPECT_DOUBLE_EQ(manager.petScale(), 3);
    EXPECT_DOUBLE_EQ(tp.defaults->value(SkinManager::petScaleKey).toDouble(), 3);
    // Three calls, two signals: NaN changes nothing, so they come from 1.5 and from 9, which is
    // clamped to 3 before it is stored.
    ASSERT_EQ(changed.count(), 2);
    EXPECT_DOUBLE_EQ(changed.at(0).at(0).toDouble(), 1.5);
}

namespace {
// Counts every lookup that reaches the string tables.
class CountingTranslator : public QTranslator {
public:
    mutable QMap<QString, int> lookups;
    QString translate(const char*, const char* source, const char* = nullptr,
                      int = -1) const override {
        lookups[QString::fromUtf8(source)] += 1;
        // A null string means no entry, so Qt goes on and ends with the source text, which for
        // these lookups is the key.
        return QString::fromUtf8(source) == QLatin1String("quit") ? QStringLiteral("Quit!")
                                                                  : QString();
    }
    // A QTranslator that has loaded no file calls itself empty; this one answers without a file,
    // so it has to say otherwise.
    bool isEmpty() const override { return false; }
};
} // namespace

// Both keys must be new to the process when the translator goes in: a text kept from an earlier
// lookup would leave its count at 0. A miss is kept too, as the second get of setup_later shows.
TEST(Texts, LookedUpOncePerProcessWithTheKeyAsFallback) {
    CountingTranslator translator;
    QCoreApplication::installTranslator(&translator);
    EXPECT_EQ(text::get(text::Key::quit), QStringLiteral("Quit!"));
    EXPECT_EQ(text::get(text::Key::quit), QStringLiteral("Quit!"));
    EXPECT_EQ(text::get(text::Key::setup_later), QStringLiteral("setup_later")); // no entry
    text::get(text::Key::setup_later);
    EXPECT_EQ(translator.lookups.value(QStringLiteral("quit")), 1);
    EXPECT_EQ(translator.lookups.value(QStringLiteral("setup_later")), 1);
    // Draw-time texts are looked up at every draw.
    text::drawTime("Less");
    text::drawTime("Less");
    EXPECT_EQ(translator.lookups.value(QStringLiteral("Less")), 2);
    // With the counter gone, the pattern of the format call below is the bare key, which has no
    // placeholder for the three arguments to fill.
    QCoreApplication::removeTranslator(&translator);

    EXPECT_EQ(text::format(text::Key::update_available_message, {"A", "2.0", "1.0"}),
              QStringLiteral("update_available_message")); // no table: the key itself
}

// Inserted text is not scanned again, whereas chained QString::arg calls would fill placeholders
// that an argument brings in. Digits are read together, so %10 takes the tenth argument and not
// the first followed by a 0. A number without an argument and a lone % stay as written.
TEST(Texts, PlaceholdersAreFilledInOnePassWhateverTheArgumentsHold) {
    struct Case {
        const char* pattern;
        QStringList arguments;
        const char* expected;
    };
    const Case cases[] = {
        {"%1 %2 is out, you have %3.",
         {"Kelpling", "2.0", "1.0"},
         "Kelpling 2.0 is out, you have 1.0."},
        // A server's version text that looks like a placeholder stays as it is.
        {"%1 %2 is out, you have %3.",
         {"Kelpling", "%3", "1.0"},
         "Kelpling %3 is out, you have 1.0."},
        {"%1 %2 is out, you have %3.", {"%2%3", "%1", "%%1"}, "%2%3 %1 is out, you have %%1."},
        {"%2 before %1", {"a", "b"}, "b before a"},
        {"%1%1", {"x"}, "xx"},
        {"no argument for %2, 100% sure, %", {"x"}, "no argument for %2, 100% sure, %"},
        {"%10 is the tenth",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"},
         "ten is the tenth"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text::substitute(QString::fromUtf8(c.pattern), c.arguments),
                  QString::fromUtf8(c.expected))
            << c.pattern;
}

TEST(Texts, BothStringTablesCoverEveryKey) {
    for (const char* table : {":/i18n/kelpling_en.qm", ":/i18n/kelpling_zh_CN.qm"}) {
        QTranslator t;
        ASSERT_TRUE(t.load(QString::fromLatin1(table))) << table;
        for (int k = 0; k < int(text::Key::Count); ++k) {
            const char* key = text::keyName(text::Key(k));
            EXPECT_FALSE(t.translate("Kelpling", key).isEmpty()) << table << " " << key;
        }
        // Checked by their own text, as drawTime takes a string and not a Key.
        for (const char* key : {"Less", "More", ":"})
            EXPECT_FALSE(t.translate("Kelpling", key).isEmpty()) << table << " " << key;
    }
}

// Only a string counts as a name: 42 is passed over for CFBundleName, although QVariant could turn
// it into text.
TEST(Texts, AppDisplayNameFallsBackFromDisplayNameToNameToKelpling) {
    struct Case {
        QVariantMap info;
        const char* expected;
    };
    const Case cases[] = {
        {{{"CFBundleDisplayName", "Kelp"}, {"CFBundleName", "KelpName"}}, "Kelp"},
        {{{"CFBundleDisplayName", 42}, {"CFBundleName", "KelpName"}}, "KelpName"},
        {{}, "Kelpling"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text::appDisplayName(FixedBundleInfo(c.info)), QString::fromLatin1(c.expected));
    }
}
