# The user robot: Python on Debian's python3-pyatspi (so the system interpreter, not one that a
# PATH may put first), driving real couchwave processes under Xvfb over AT-SPI.
find_program(COUCHWAVE_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(robot_dir ${CMAKE_CURRENT_LIST_DIR})
set(robot_screenshots ${PROJECT_BINARY_DIR}/screenshots/robot)

# A robot test's time limit; shortly before it, the flow prints every thread's stack and ends,
# so a hang says where it hangs instead of being killed without a word.
function(robot_limit test seconds)
  math(EXPR watchdog "${seconds} - 15")
  set_tests_properties(${test} PROPERTIES TIMEOUT ${seconds} LABELS robot
    ENVIRONMENT COUCHWAVE_ROBOT_WATCHDOG=${watchdog})
endfunction()

add_test(NAME robot.self_test
  COMMAND ${COUCHWAVE_SYSTEM_PYTHON} -B ${robot_dir}/robot_self_test.py)
robot_limit(robot.self_test 180)

foreach(walk IN ITEMS en de ar ja en:dark)
  string(REPLACE ":" ";" parts ${walk})
  list(GET parts 0 language)
  set(theme light)
  list(LENGTH parts count)
  if(count GREATER 1)
    list(GET parts 1 theme)
  endif()
  string(REPLACE ":" "_" name ${walk})
  add_test(NAME robot.home_walk.${name}
    COMMAND ${COUCHWAVE_SYSTEM_PYTHON} -B ${robot_dir}/home_walk_test.py --app $<TARGET_FILE:couchwave>
      --language ${language} --theme ${theme} --screenshots ${robot_screenshots})
  robot_limit(robot.home_walk.${name} 600)
endforeach()

# One process per flow: the accessibility bus is bound once per process.
foreach(flow IN ITEMS closing_keeps_the_app_in_the_tray_which_brings_the_window_back_at_its_place
    without_a_tray_closing_minimizes control_q_exits_at_once_with_the_exit_announcement
    the_window_fits_an_800x600_screen the_window_fits_a_480x800_screen)
  add_test(NAME robot.shell.${flow}
    COMMAND ${COUCHWAVE_SYSTEM_PYTHON} -B ${robot_dir}/shell_flows_test.py --app $<TARGET_FILE:couchwave>
      ShellFlows.test_${flow})
  robot_limit(robot.shell.${flow} 300)
endforeach()
add_test(NAME robot.onboarding_walk
  COMMAND ${COUCHWAVE_SYSTEM_PYTHON} -B ${robot_dir}/onboarding_walk_test.py --app $<TARGET_FILE:couchwave>
    --screenshots ${robot_screenshots})
robot_limit(robot.onboarding_walk 600)
add_test(NAME robot.onboarding_language
  COMMAND ${COUCHWAVE_SYSTEM_PYTHON} -B ${robot_dir}/onboarding_language_test.py --app $<TARGET_FILE:couchwave>)
robot_limit(robot.onboarding_language 300)
# The README's screenshot walk, so it keeps working as screens land; scripts/screenshots runs it
# into docs/screenshots.
add_test(NAME robot.screenshot_walk
  COMMAND ${COUCHWAVE_SYSTEM_PYTHON} -B ${robot_dir}/screenshot_walk.py --app $<TARGET_FILE:couchwave>
    --out ${PROJECT_BINARY_DIR}/screenshots/readme)
robot_limit(robot.screenshot_walk 600)

# The devices tab between real instances; the flows that take screenshots run in both themes.
foreach(flow IN ITEMS rename_this_device:light pair_edit_rename_delete_and_pair_again:light
    pair_edit_rename_delete_and_pair_again:dark reorder_by_dragging_a_handle:light reorder_by_dragging_a_handle:dark)
  string(REPLACE ":" ";" parts ${flow})
  list(GET parts 0 name)
  list(GET parts 1 theme)
  add_test(NAME robot.devices.${name}.${theme}
    COMMAND ${COUCHWAVE_SYSTEM_PYTHON} -B ${robot_dir}/devices_flows_test.py --app $<TARGET_FILE:couchwave>
      --theme ${theme} --screenshots ${PROJECT_BINARY_DIR}/screenshots/devices DevicesFlows.test_${name})
  robot_limit(robot.devices.${name}.${theme} 400)
endforeach()
# Four instances, three pairings through the screens, then the keyboard.
add_test(NAME robot.devices.pair_three_then_reorder_from_the_keyboard
  COMMAND ${COUCHWAVE_SYSTEM_PYTHON} -B ${robot_dir}/devices_flows_test.py --app $<TARGET_FILE:couchwave>
    DevicesFlows.test_pair_three_then_reorder_from_the_keyboard)
robot_limit(robot.devices.pair_three_then_reorder_from_the_keyboard 600)

# Pairing and remote control between two couchwave processes, one process per flow.
foreach(flow IN ITEMS pair_by_address decline_and_escape_decline_at_once control_plays_pauses_and_moves_the_sink
    open_url_reaches_the_stand_in_browser open_file_lists_bs_media_folder_and_b_opens_the_chosen_file
    a_stopped_device_shows_offline_within_two_polls)
  add_test(NAME robot.pair_and_control.${flow}
    COMMAND ${COUCHWAVE_SYSTEM_PYTHON} -B ${robot_dir}/pair_and_control_test.py --app $<TARGET_FILE:couchwave>
      --player $<TARGET_FILE:couchwave-test-player> --screenshots ${robot_screenshots} PairAndControl.test_${flow})
  robot_limit(robot.pair_and_control.${flow} 600)
endforeach()

# A pairing request that comes while something is open on the asked device, and the Arabic
# pictures of the media tab, the devices tab and the remote panel.
foreach(flow IN ITEMS the_request_comes_above_what_is_open arabic_pictures)
  add_test(NAME robot.request_over_overlays.${flow}
    COMMAND ${COUCHWAVE_SYSTEM_PYTHON} -B ${robot_dir}/request_over_overlays_test.py --app $<TARGET_FILE:couchwave>
      --screenshots ${robot_screenshots} RequestOverOverlays.test_${flow})
  robot_limit(robot.request_over_overlays.${flow} 600)
endforeach()

# The settings screen's flows, and its screenshots in en and ar, light and dark.
set(settings_screenshots ${PROJECT_BINARY_DIR}/screenshots/settings)
foreach(flow IN ITEMS a_new_port_moves_the_server each_language_relabels_everything_and_survives_a_restart
    the_exported_translation_file_is_the_table a_short_compact_window_in_greek)
  add_test(NAME robot.settings.${flow}
    COMMAND ${COUCHWAVE_SYSTEM_PYTHON} -B ${robot_dir}/settings_flows_test.py --app $<TARGET_FILE:couchwave>
      SettingsFlows.test_${flow})
  robot_limit(robot.settings.${flow} 300)
endforeach()
foreach(language IN ITEMS en ar)
  foreach(theme IN ITEMS light dark)
    add_test(NAME robot.settings.screenshots.${language}_${theme}
      COMMAND ${COUCHWAVE_SYSTEM_PYTHON} -B ${robot_dir}/settings_flows_test.py --app $<TARGET_FILE:couchwave>
        --language ${language} --theme ${theme} --screenshots ${settings_screenshots} SettingsFlows.test_screenshots)
    robot_limit(robot.settings.screenshots.${language}_${theme} 300)
  endforeach()
endforeach()

# The history flows: commands sent through one instance's own command client between its runs.
add_executable(couchwave_command_sender ${CMAKE_CURRENT_LIST_DIR}/../command_sender/command_sender.cpp)
target_link_libraries(couchwave_command_sender PRIVATE couchwave_headless_program)
couchwave_warnings(couchwave_command_sender)
foreach(flow IN ITEMS sent_commands_show_on_both_sides selection_mode_ends_by_cancel_by_deleting_and_by_inverting_all
    repeating_an_outgoing_play_pause_toggles_the_player_of_b the_details_url_line_copies_the_raw_url)
  add_test(NAME robot.history.${flow}
    COMMAND ${COUCHWAVE_SYSTEM_PYTHON} -B ${robot_dir}/history_flows_test.py --app $<TARGET_FILE:couchwave>
      --sender $<TARGET_FILE:couchwave_command_sender> --player $<TARGET_FILE:couchwave-test-player>
      --screenshots ${robot_screenshots} HistoryFlows.test_${flow})
  robot_limit(robot.history.${flow} 300)
endforeach()

# The accent colour dialog and the diagnostics page, reached from the settings tab.
foreach(flow IN ITEMS a_cancelled_pick_leaves_the_stored_colour the_log_copy_and_a_reset)
  add_test(NAME robot.accent_diagnostics.${flow}
    COMMAND ${COUCHWAVE_SYSTEM_PYTHON} -B ${robot_dir}/accent_diagnostics_flows_test.py --app $<TARGET_FILE:couchwave>
      AccentDiagnosticsFlows.test_${flow})
  robot_limit(robot.accent_diagnostics.${flow} 300)
endforeach()

# What a screen reader meets on each screen, over AT-SPI and (for the settings) through Orca.
foreach(flow IN ITEMS settings notice_file_browser_and_history remote_panel_menus_and_dialogs
    orca_reads_the_settings_switches_and_the_history)
  add_test(NAME robot.screen_reader.${flow}
    COMMAND ${COUCHWAVE_SYSTEM_PYTHON} -B ${robot_dir}/screen_reader_flows_test.py --app $<TARGET_FILE:couchwave>
      ScreenReaderFlows.test_${flow})
  robot_limit(robot.screen_reader.${flow} 600)
endforeach()
