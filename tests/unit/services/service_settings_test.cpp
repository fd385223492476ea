// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/BundleInfo.h"
#include "services/ServiceSettings.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

using namespace kelpling;
using namespace kelpling::test;

// Checks which service addresses the app uses and which texts count as web addresses.
// ServiceSettings prefers a non-empty value from the user defaults and otherwise falls back to the
// built-in one, without judging whether the stored text is usable. That judgement is left to
// parseWebURL, which yields a URL or nothing, so the tests look at the choice of value and at its
// validity separately.
TEST(ServiceSettings, BuiltInValuesAreWebAddressesWithTheirPaths) {
    const auto update = parseWebURL(ServiceSettings::builtInUpdateEndpoint());
    ASSERT_TRUE(update);
    EXPECT_EQ(update->path(), QStringLiteral("/app-version.json"));
    const auto analytics = parseWebURL(ServiceSettings::builtInAnalyticsEndpoint());
    ASSERT_TRUE(analytics);
    EXPECT_EQ(analytics->path(), QStringLiteral("/v1/event"));
    EXPECT_FALSE(ServiceSettings::builtInFeedbackAddress().isEmpty());
}

TEST(ServiceSettings, UserDefaultsReplaceTheBuiltInValues) {
    struct Row {
        const char* name;
        QVariant stored; // invalid: key absent
        bool replaces;
    };
    const Row rows[] = {
        {"absent", QVariant(), false},
        {"empty", QString(), false},
        {"set", QStringLiteral("http://127.0.0.1:8080/x"), true},
        {"set, even if unusable", QStringLiteral("not a url"), true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TestPlatform tp;
        // The "empty" row holds a null QString, which still makes a valid QVariant, so its keys
        // are stored with empty text; the "absent" row alone writes nothing.
        if (r.stored.isValid())
            for (const QString& key :
                 {ServiceSettings::updateEndpointKey, ServiceSettings::analyticsEndpointKey,
                  ServiceSettings::feedbackAddressKey})
                tp.defaults->setValue(key, r.stored);
        const auto expect = [&](const QString& builtIn) {
            return r.replaces ? r.stored.toString() : builtIn;
        };
        EXPECT_EQ(ServiceSettings::updateEndpoint(*tp.defaults),
                  expect(ServiceSettings::builtInUpdateEndpoint()));
        EXPECT_EQ(ServiceSettings::analyticsEndpoint(*tp.defaults),
                  expect(ServiceSettings::builtInAnalyticsEndpoint()));
        EXPECT_EQ(ServiceSettings::feedbackAddress(*tp.defaults),
                  expect(ServiceSettings::builtInFeedbackAddress()));
    }
    // The names are spelled out because a changed key would leave values that users have already
    // set unread.
    EXPECT_EQ(ServiceSettings::updateEndpointKey, QStringLiteral("updateEndpoint"));
    EXPECT_EQ(ServiceSettings::analyticsEndpointKey, QStringLiteral("analyticsEndpoint"));
    EXPECT_EQ(ServiceSettings::feedbackAddressKey, QStringLiteral("feedbackAddress"));
}

TEST(ServiceSettings, AListValuedEndpointIsAnInvalidAddressNotTheBuiltInOne) {
    TestPlatform tp;
    const QString path = tp.defaults->fileName();
    // The old object is gone before the file is rewritten and a new one is opened after it, so the
    // value comes from this text and not from something already loaded.
    tp.defaults.reset();
    // Unquoted commas make the INI reader answer a list.
    writeFile(path, "[General]\nupdateEndpoint=http://127.0.0.1:8080/a, http://127.0.0.1/b\n");
    tp.defaults = std::make_unique<UserDefaults>(path);
    const QString endpoint = ServiceSettings::updateEndpoint(*tp.defaults);
    EXPECT_NE(endpoint, ServiceSettings::builtInUpdateEndpoint());
    // The two list items come back joined with a comma and a blank, and that blank is enough to
    // keep the text from passing as an address.
    EXPECT_EQ(endpoint, QStringLiteral("http://127.0.0.1:8080/a, http://127.0.0.1/b"));
    EXPECT_FALSE(parseWebURL(endpoint));
}

TEST(ServiceSettings, OnlyHttpAndHttpsAddressesPass) {
    struct Row {
        const char* text;
        bool accepted;
    };
    // An address needs an http or https scheme, in upper or lower case, and a host:
    // "http:kelpling.app" has the scheme but no host, and "//kelpling.app/download" the host but
    // no scheme. Blanks are neither trimmed nor encoded, so a leading one is refused as well.
    const Row rows[] = {
        {"https://kelpling.app/download", true},
        {"http://127.0.0.1:8080/app-version.json", true},
        {"HTTPS://Kelpling.app/Download?from=app#top", true},
        {"https://user@kelpling.app/", true},
        {"", false},
        {"not a url", false},
        {"kelpling.app/download", false},
        {"//kelpling.app/download", false},
        {"/download", false},
        {"https://", false},
        {"http:kelpling.app", false},
        {" https://kelpling.app/download", false},
        {"https://kelpling.app/down load", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"data:text/html,hello", false},
        {"mailto:feedback@kelpling.app", false},
        {"ftp://kelpling.app/k.tar.gz", false},
        {"kelpling://install", false},
        {"x-kelpling-handler:open", false},
    };
    for (const Row& r : rows) {
        const auto url = parseWebURL(QString::fromUtf8(r.text));
        EXPECT_EQ(url.has_value(), r.accepted) << r.text;
        if (url) {
            EXPECT_TRUE(url->scheme() == QLatin1String("http") ||
                        url->scheme() == QLatin1String("https"));
        }
    }
}
