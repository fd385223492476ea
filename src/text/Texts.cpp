// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "text/Texts.h"

#include "platform/BundleInfo.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

#include <array>
#include <optional>

namespace kelpling::text {
namespace {

// Turns text keys into the strings the user sees, by way of Qt's translation system. A key picks
// its source string from a table, Qt translates that string in one fixed context, and the result
// is cached for the rest of the process. Formatted texts take the cached pattern and fill in its
// numbered placeholders, while draw-time texts go to Qt on each call. The translator has to be
// installed before a key is first read, because a text cached earlier stays in the language it was
// looked up in.
constexpr const char* kContext = "Kelpling";

// Indexed by the enumerator's value, so the order must match Key exactly: Key::quit is 9 and has
// to find "quit" at index 9. One name too many does not compile, but one too few leaves a null
// pointer at the end, so add to both lists at the same place.
constexpr std::array<const char*, size_t(Key::Count)> kNames = {
    "today_data",
    "keyboard_strokes",
    "mouse_movement",
    "scroll_laps",
    "mouse_clicks",
    "profile_center",
    "tab_stats",
    "tab_skins",
    "launch_at_login",
    "quit",
    "cancel",
    "sunshine_yellow",
    "sunset_orange",
    "cherry_pink",
    "dream_purple",
    "fresh_green",
    "ocean_blue",
    "skin_7",
    "skin_8",
    "skin_9",
    "skin_10",
    "skin_11",
    "skin_12",
    "unit_meters",
    "unit_kilometers",
    "unit_days",
    "yearly_overview",
    "yearly_active_days",
    "longest_streak_days",
    "busiest_day",
    "weekday_mon",
    "weekday_wed",
    "weekday_fri",
    "no_data",
    "keystrokes_count",
    "movement_distance",
    "scroll_count",
    "app_name_with_version",
    "feedback_prefix",
    "accessibility_permission_title",
    "accessibility_permission_message",
    "open_system_settings",
    "setup_later",
    "update_available_title",
    "update_available_message",
    "update_download_now",
    "update_remind_later",
    "check_for_updates",
    "checking_for_updates",
    "update_already_latest_title",
    "update_already_latest_message",
    "update_check_failed_title",
    "update_check_failed_message",
    "ok",
    "counting_note_keys_need_xinput",
    "counting_note_no_backend",
    "counting_note_service_missing",
    "counting_note_service_refused",
    "counting_unavailable_title",
    "counting_no_backend_message",
    "counting_service_missing_message",
    "counting_service_refused_message",
    "save_problem_note",
    "save_problem_title",
    "save_problem_message",
    "export_history",
    "export_dialog_title",
    "export_filter_csv",
    "export_filter_json",
    "export_failed_title",
    "export_failed_message",
    "year_previous",
    "year_next",
    "heatmap_name",
    "sync_folder_button",
    "sync_dialog_title",
    "sync_dialog_message",
    "sync_folder_off",
    "sync_folder_current",
    "sync_choose",
    "sync_off",
    "sync_other_computers",
    "sync_no_other_computers",
    "sync_forget",
    "sync_forget_failed_title",
    "sync_all_computers",
    "sync_this_computer",
    "sync_all_today",
    "sync_share",
    "sync_problem_write",
    "sync_problem_read",
    "sync_folder_refused",
    "sync_folder_not_answering",
    "rest_due_title",
    "rest_due_message",
    "rest_snooze",
    "rest_skip",
    "rest_stretch_line",
    "clicks_in_card",
    "tab_settings",
    "tab_settings_pet",
    "tab_settings_program",
    "unit_day",
    "legend_spoken",
    "heatmap_scroll",
    "chart_by_hour",
    "chart_by_hour_none",
    "show_todays_counts",
    "heartbeat_switch",
    "heartbeat_explained",
    "pet_size",
    "hide_in_full_screen",
    "open_skins_folder",
    "pet_naps",
    "tray_show_pet",
    "tray_hide_pet",
    "tray_pause_rest",
    "rest_switch",
    "rest_every_label",
    "rest_minutes_label",
};

QString lookUp(const char* key) {
    // Qt returns the source string when no installed translator knows it, which is why an unknown
    // key shows up as itself.
    return QCoreApplication::translate(kContext, key);
}

} // namespace

const char* keyName(Key key) {
    // The index is not checked; Key::Count is the size of the table and not a key to pass here.
    return kNames[size_t(key)];
}

const QString& get(Key key) {
    // The optional tells a text not yet looked up from one that is empty. Slots are never cleared
    // or moved, so the returned reference stays valid; they are filled without a lock.
    static std::array<std::optional<QString>, size_t(Key::Count)> cache;
    auto& slot = cache[size_t(key)];
    if (!slot)
        slot = lookUp(keyName(key));
    return *slot;
}

QString substitute(const QString& pattern, const QStringList& arguments) {
    // One pass over the pattern: an argument's own text is never read for placeholders
    // (a version "%3" from a server stays "%3").
    QString out;
    out.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // A percent sign at the end or before a non-digit is ordinary text, so "50%" comes out
        // unchanged.
        if (c != u'%' || i + 1 >= pattern.size() || !pattern[i + 1].isDigit()) {
            out += c;
            continue;
        }
        qsizetype end = i + 1;
        int number = 0;
        // Takes at most two digits: "%123" is read as placeholder 12 followed by the text "3".
        while (end < pattern.size() && pattern[end].isDigit() && end - i <= 2)
            number = number * 10 + pattern[end++].digitValue();
        if (number >= 1 && number <= arguments.size()) {
            out += arguments[number - 1];
            // Stops on the last digit, because the loop's own increment then steps past the
            // placeholder.
            i = end - 1;
        } else {
            // For %0 or a number beyond the arguments only the percent sign is copied here; the
            // following turns copy the digits, so with one argument "%12" stays "%12".
            out += c;
        }
    }
    return out;
}

QString format(Key key, const QStringList& arguments) {
    return substitute(get(key), arguments);
}

QString drawTime(const char* key) {
    return lookUp(key);
}

QString appDisplayName(const BundleInfo& info) {
    for (const QString& key : {bundlekeys::kDisplayName, bundlekeys::kName}) {
        const QVariant v = info.value(key);
        // A missing value or one of another type falls through to the next key, but a string is
        // returned even when it is empty.
        if (v.typeId() == QMetaType::QString)
            return v.toString();
    }
    return QStringLiteral("Kelpling");
}

void installTranslations(QCoreApplication& app) {
    // The first preferred language decides, as it does for the dates and month names.
    const QStringList languages = QLocale::system().uiLanguages();
    // The prefix covers tags such as zh-CN and zh-Hant-TW; an empty list means English.
    const bool chinese = !languages.isEmpty() && languages.first().startsWith(QLatin1String("zh"));
    // Installing does not hand over ownership, so the application object is the parent that keeps
    // the translator alive.
    auto* translator = new QTranslator(&app);
    const QString file = chinese ? QStringLiteral(":/i18n/kelpling_zh_CN.qm")
                                 : QStringLiteral(":/i18n/kelpling_en.qm");
    if (translator->load(file))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace kelpling::text
