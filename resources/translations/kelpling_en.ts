<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Kelpling</name>
    <message>
        <source>today_data</source>
        <translation>Today</translation>
    </message>
    <message>
        <source>keyboard_strokes</source>
        <translation>Keystrokes</translation>
    </message>
    <message>
        <source>mouse_movement</source>
        <translation>Mouse Travel</translation>
    </message>
    <message>
        <source>scroll_laps</source>
        <translation>Scroll Laps</translation>
    </message>
    <message>
        <source>mouse_clicks</source>
        <translation>Mouse Clicks</translation>
    </message>
    <message>
        <source>profile_center</source>
        <translation>Profile Center</translation>
    </message>
    <message>
        <source>tab_stats</source>
        <translation>Statistics</translation>
    </message>
    <message>
        <source>tab_skins</source>
        <translation>Skins</translation>
    </message>
    <message>
        <source>launch_at_login</source>
        <translation>Launch at Login</translation>
    </message>
    <message>
        <source>quit</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>sunshine_yellow</source>
        <translation>Sunshine Yellow</translation>
    </message>
    <message>
        <source>sunset_orange</source>
        <translation>Sunset Orange</translation>
    </message>
    <message>
        <source>cherry_pink</source>
        <translation>Cherry Pink</translation>
    </message>
    <message>
        <source>dream_purple</source>
        <translation>Dream Purple</translation>
    </message>
    <message>
        <source>fresh_green</source>
        <translation>Fresh Green</translation>
    </message>
    <message>
        <source>ocean_blue</source>
        <translation>Ocean Blue</translation>
    </message>
    <message>
        <source>skin_7</source>
        <translation>Mint</translation>
    </message>
    <message>
        <source>skin_8</source>
        <translation>Coral Red</translation>
    </message>
    <message>
        <source>skin_9</source>
        <translation>Lavender</translation>
    </message>
    <message>
        <source>skin_10</source>
        <translation>Midnight Navy</translation>
    </message>
    <message>
        <source>skin_11</source>
        <translation>Snow White</translation>
    </message>
    <message>
        <source>skin_12</source>
        <translation>Charcoal</translation>
    </message>
    <message>
        <source>unit_meters</source>
        <translation>m</translation>
    </message>
    <message>
        <source>unit_kilometers</source>
        <translation>km</translation>
    </message>
    <message>
        <source>unit_days</source>
        <translation>days</translation>
    </message>
    <message>
        <source>yearly_overview</source>
        <translation>Year Overview</translation>
    </message>
    <message>
        <source>yearly_active_days</source>
        <translation>Active Days</translation>
    </message>
    <message>
        <source>longest_streak_days</source>
        <translation>Longest Streak</translation>
    </message>
    <message>
        <source>busiest_day</source>
        <translation>Busiest Day</translation>
    </message>
    <message>
        <source>weekday_mon</source>
        <translation>Mon</translation>
    </message>
    <message>
        <source>weekday_wed</source>
        <translation>Wed</translation>
    </message>
    <message>
        <source>weekday_fri</source>
        <translation>Fri</translation>
    </message>
    <message>
        <source>no_data</source>
        <translation>No activity</translation>
    </message>
    <message>
        <source>keystrokes_count</source>
        <translation>Keystrokes</translation>
    </message>
    <message>
        <source>movement_distance</source>
        <translation>Distance</translation>
    </message>
    <message>
        <source>scroll_count</source>
        <translation>Scroll Laps</translation>
    </message>
    <message>
        <source>app_name_with_version</source>
        <translation>Kelpling %1</translation>
    </message>
    <message>
        <source>feedback_prefix</source>
        <translation>Feedback: </translation>
    </message>
    <message>
        <source>accessibility_permission_title</source>
        <translation>Key Presses Can't Be Counted Here</translation>
    </message>
    <message>
        <source>accessibility_permission_message</source>
        <translation>On this X server %1 cannot observe key presses: that needs the XInput2 extension, version 2.2 or later.

It counts how many keys you press, never which ones. Pointer travel and scroll laps are still counted. On a server that offers XInput 2.2, %2 starts counting key presses within a second.</translation>
    </message>
    <message>
        <source>open_system_settings</source>
        <translation>Learn More</translation>
    </message>
    <message>
        <source>setup_later</source>
        <translation>Later</translation>
    </message>
    <message>
        <source>update_available_title</source>
        <translation>A New Version Is Available</translation>
    </message>
    <message>
        <source>update_available_message</source>
        <translation>%1 %2 is available. You have %3. Would you like to download it now?</translation>
    </message>
    <message>
        <source>update_download_now</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>update_remind_later</source>
        <translation>Remind Me Later</translation>
    </message>
    <message>
        <source>check_for_updates</source>
        <translation>Check for Updates</translation>
    </message>
    <message>
        <source>checking_for_updates</source>
        <translation>Checking…</translation>
    </message>
    <message>
        <source>update_already_latest_title</source>
        <translation>You're Up to Date</translation>
    </message>
    <message>
        <source>update_already_latest_message</source>
        <translation>Version %1 is the latest version.</translation>
    </message>
    <message>
        <source>update_check_failed_title</source>
        <translation>Update Check Failed</translation>
    </message>
    <message>
        <source>update_check_failed_message</source>
        <translation>The update check could not be completed: %1</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>counting_note_keys_need_xinput</source>
        <translation>Key presses are not counted: this X server lacks XInput 2.2.</translation>
    </message>
    <message>
        <source>counting_note_no_backend</source>
        <translation>Nothing is counted: this build has no input support for this desktop.</translation>
    </message>
    <message>
        <source>counting_note_service_missing</source>
        <translation>Nothing is counted: the input service is not running. It comes with a system-wide install; the Debian package turns it on.</translation>
    </message>
    <message>
        <source>counting_note_service_refused</source>
        <translation>Nothing is counted: the input service counts only for the user at this computer’s screen.</translation>
    </message>
    <message>
        <source>counting_unavailable_title</source>
        <translation>Nothing Can Be Counted Yet</translation>
    </message>
    <message>
        <source>counting_no_backend_message</source>
        <translation>This build of %1 has no input support for this kind of desktop session, so nothing is counted here.

It counts how many keys you press, never which ones.</translation>
    </message>
    <message>
        <source>counting_service_missing_message</source>
        <translation>Nothing is counted: on a Wayland session %1 counts through its input service, which is not running.

The service comes with a system-wide install: installing the Debian package (sudo apt install ./kelpling_….deb) also turns it on. An install into your own account (~/.local) cannot include it.

%2 counts how many keys you press, never which ones, and starts counting within a few seconds of the service starting.</translation>
    </message>
    <message>
        <source>counting_service_refused_message</source>
        <translation>Nothing is counted in this session: the input service of %1 counts only for the user at this computer’s own screen, and this session is not that one (a remote session, or one in the background).

%1 counts how many keys you press, never which ones.</translation>
    </message>
    <message>
        <source>save_problem_note</source>
        <translation>Counts are not being saved: %1</translation>
    </message>
    <message>
        <source>save_problem_title</source>
        <translation>Counts Can’t Be Saved</translation>
    </message>
    <message>
        <source>save_problem_message</source>
        <translation>%1 keeps counting, but it cannot keep the counts on disk:

%2

Nothing counted is lost while it runs; it tries again every few seconds.</translation>
    </message>
    <message>
        <source>Less</source>
        <translation>Less</translation>
    </message>
    <message>
        <source>More</source>
        <translation>More</translation>
    </message>
    <message>
        <source>:</source>
        <translation>:</translation>
    </message>
    <message>
        <source>export_history</source>
        <translation>Export…</translation>
    </message>
    <message>
        <source>export_dialog_title</source>
        <translation>Export History</translation>
    </message>
    <message>
        <source>export_filter_csv</source>
        <translation>CSV, one row per day (*.csv)</translation>
    </message>
    <message>
        <source>export_filter_json</source>
        <translation>JSON, with today’s hours (*.json)</translation>
    </message>
    <message>
        <source>export_failed_title</source>
        <translation>Export Failed</translation>
    </message>
    <message>
        <source>export_failed_message</source>
        <translation>The history could not be written to “%1”:

%2</translation>
    </message>
    <message>
        <source>year_previous</source>
        <translation>Previous Year</translation>
    </message>
    <message>
        <source>year_next</source>
        <translation>Next Year</translation>
    </message>
    <message>
        <source>heatmap_name</source>
        <translation>Daily Activity</translation>
    </message>
    <message>
        <source>sync_folder_button</source>
        <translation>Sync Folder…</translation>
    </message>
    <message>
        <source>sync_dialog_title</source>
        <translation>Sync Folder</translation>
    </message>
    <message>
        <source>sync_dialog_message</source>
        <translation>To see your day, week and year whole on several computers, choose a folder that your sync program (Syncthing, Nextcloud, a network share) keeps alike on all of them. %1 keeps this computer’s counts in a folder of its own inside it and adds up every computer’s; no server and no account are involved.</translation>
    </message>
    <message>
        <source>sync_folder_off</source>
        <translation>Off: only this computer’s counts are shown.</translation>
    </message>
    <message>
        <source>sync_folder_current</source>
        <translation>Folder: %1</translation>
    </message>
    <message>
        <source>sync_choose</source>
        <translation>Choose Folder…</translation>
    </message>
    <message>
        <source>sync_off</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>sync_other_computers</source>
        <translation>Other computers</translation>
    </message>
    <message>
        <source>sync_no_other_computers</source>
        <translation>No other computer has written to this folder yet.</translation>
    </message>
    <message>
        <source>sync_forget</source>
        <translation>Forget</translation>
    </message>
    <message>
        <source>sync_forget_failed_title</source>
        <translation>Cannot Forget This Computer</translation>
    </message>
    <message>
        <source>sync_all_computers</source>
        <translation>All Computers</translation>
    </message>
    <message>
        <source>sync_this_computer</source>
        <translation>This Computer</translation>
    </message>
    <message>
        <source>sync_all_today</source>
        <translation>All computers today: %1 keys, %2, %3 laps, %4 clicks</translation>
    </message>
    <message>
        <source>sync_share</source>
        <translation>%1: %2 keys, %3, %4 laps, %5 clicks</translation>
    </message>
    <message>
        <source>sync_problem_write</source>
        <translation>This computer's counts are not reaching the sync folder: %1</translation>
    </message>
    <message>
        <source>sync_problem_read</source>
        <translation>The sync folder cannot be read; other computers are shown as last read: %1</translation>
    </message>
    <message>
        <source>sync_folder_refused</source>
        <translation>Not a folder to sync in: %1</translation>
    </message>
    <message>
        <source>sync_folder_not_answering</source>
        <translation>“%1” does not answer</translation>
    </message>
    <message>
        <source>rest_due_title</source>
        <translation>Time for a rest</translation>
    </message>
    <message>
        <source>rest_due_message</source>
        <translation>You have been typing and pointing for %1 minutes. Stand up, look into the distance and stretch for a few minutes.</translation>
    </message>
    <message>
        <source>rest_snooze</source>
        <translation>Snooze 10 Minutes</translation>
    </message>
    <message>
        <source>rest_skip</source>
        <translation>Skip</translation>
    </message>
    <message>
        <source>rest_stretch_line</source>
        <translation>Active for %1 min without a rest</translation>
    </message>
    <message>
        <source>clicks_in_card</source>
        <translation>Clicks: %1</translation>
    </message>
    <message>
        <source>tab_settings</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>tab_settings_pet</source>
        <translation>The Pet</translation>
    </message>
    <message>
        <source>tab_settings_program</source>
        <translation>The Program</translation>
    </message>
    <message>
        <source>unit_day</source>
        <translation>day</translation>
    </message>
    <message>
        <source>legend_spoken</source>
        <translation>Activity from %1 to %2</translation>
    </message>
    <message>
        <source>heatmap_scroll</source>
        <translation>Year heatmap</translation>
    </message>
    <message>
        <source>chart_by_hour</source>
        <translation>%1 by hour: busiest %2, %3</translation>
    </message>
    <message>
        <source>chart_by_hour_none</source>
        <translation>%1 by hour: nothing yet</translation>
    </message>
    <message>
        <source>show_todays_counts</source>
        <translation>Show Today's Counts</translation>
    </message>
    <message>
        <source>heartbeat_switch</source>
        <translation>Send an anonymous daily heartbeat</translation>
    </message>
    <message>
        <source>heartbeat_explained</source>
        <translation>Once a day, Kelpling tells its makers that it runs: a scrambled random ID of this installation, the version, the platform and the kind of download — never anything about what you type or do.</translation>
    </message>
    <message>
        <source>pet_size</source>
        <translation>Pet size:</translation>
    </message>
    <message>
        <source>hide_in_full_screen</source>
        <translation>Hide while a full-screen window is in front</translation>
    </message>
    <message>
        <source>open_skins_folder</source>
        <translation>Open Skins Folder</translation>
    </message>
    <message>
        <source>pet_naps</source>
        <translation>Nap after 10 minutes without input</translation>
    </message>
    <message>
        <source>tray_show_pet</source>
        <translation>Show the Pet</translation>
    </message>
    <message>
        <source>tray_hide_pet</source>
        <translation>Hide the Pet</translation>
    </message>
    <message>
        <source>tray_pause_rest</source>
        <translation>Pause Rest Reminders for an Hour</translation>
    </message>
    <message>
        <source>rest_switch</source>
        <translation>Remind Me to Rest</translation>
    </message>
    <message>
        <source>rest_every_label</source>
        <translation>Minutes of activity before a rest:</translation>
    </message>
    <message>
        <source>rest_minutes_label</source>
        <translation>Minutes without input that make a rest:</translation>
    </message>
</context>
</TS>
