// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

namespace kelpling {
class BundleInfo;
}

namespace kelpling::text {

// Every user-visible text built in code is reached through one of these keys. A key's text
// is looked up the first time it is read and kept for the rest of the process; a key
// without an entry in the string table reads as the key itself.
enum class Key {
    today_data,
    keyboard_strokes,
    mouse_movement,
    scroll_laps,
    mouse_clicks,
    profile_center,
    tab_stats,
    tab_skins,
    launch_at_login,
    quit,
    cancel,
    sunshine_yellow,
    sunset_orange,
    cherry_pink,
    dream_purple,
    fresh_green,
    ocean_blue,
    skin_7,
    skin_8,
    skin_9,
    skin_10,
    skin_11,
    skin_12,
    unit_meters,
    unit_kilometers,
    unit_days,
    yearly_overview,
    yearly_active_days,
    longest_streak_days,
    busiest_day,
    weekday_mon,
    weekday_wed,
    weekday_fri,
    no_data,
    keystrokes_count,
    movement_distance,
    scroll_count,
    app_name_with_version,
    feedback_prefix,
    accessibility_permission_title,
    accessibility_permission_message,
    open_system_settings,
    setup_later,
    update_available_title,
    update_available_message,
    update_download_now,
    update_remind_later,
    check_for_updates,
    checking_for_updates,
    update_already_latest_title,
    update_already_latest_message,
    update_check_failed_title,
    update_check_failed_message,
    ok,
    counting_note_keys_need_xinput,
    counting_note_no_backend,
    counting_note_service_missing,
    counting_note_service_refused,
    counting_unavailable_title,
    counting_no_backend_message,
    counting_service_missing_message,
    counting_service_refused_message,
    save_problem_note,
    save_problem_title,
    save_problem_message,
    export_history,
    export_dialog_title,
    export_filter_csv,
    export_filter_json,
    export_failed_title,
    export_failed_message,
    year_previous,
    year_next,
    heatmap_name,
    sync_folder_button,
    sync_dialog_title,
    sync_dialog_message,
    sync_folder_off,
    sync_folder_current,
    sync_choose,
    sync_off,
    sync_other_computers,
    sync_no_other_computers,
    sync_forget,
    sync_forget_failed_title,
    sync_all_computers,
    sync_this_computer,
    sync_all_today,
    sync_share,
    sync_problem_write,
    sync_problem_read,
    sync_folder_refused,
    sync_folder_not_answering,
    rest_due_title,
    rest_due_message,
    rest_snooze,
    rest_skip,
    rest_stretch_line,
    clicks_in_card,
    tab_settings,
    tab_settings_pet,
    tab_settings_program,
    unit_day,
    legend_spoken,
    heatmap_scroll,
    chart_by_hour,
    chart_by_hour_none,
    show_todays_counts,
    heartbeat_switch,
    heartbeat_explained,
    pet_size,
    hide_in_full_screen,
    open_skins_folder,
    pet_naps,
    tray_show_pet,
    tray_hide_pet,
    tray_pause_rest,
    rest_switch,
    rest_every_label,
    rest_minutes_label,
    Count
};

// The key's source string, e.g. "today_data".
const char* keyName(Key key);

// The text of a key (looked up once per process).
const QString& get(Key key);

// A format key's text with its placeholders (%1, %2, ...) filled in, in order.
QString format(Key key, const QStringList& arguments);

// `pattern` with each %1 ... %99 replaced by that argument, in one pass: the arguments' own
// text is left as it is. A placeholder without an argument stays.
QString substitute(const QString& pattern, const QStringList& arguments);

// Texts looked up each time a view draws them ("Less", "More", ":"); not cached.
QString drawTime(const char* key);

// The program's display name: the bundle's display name, else its name, else "Kelpling".
QString appDisplayName(const BundleInfo& info);

// Loads the string table for the user's first preferred language: Simplified Chinese for
// any Chinese, English otherwise.
void installTranslations(QCoreApplication& app);

} // namespace kelpling::text
