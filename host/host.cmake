# XTest presses a player's own key; RandR tells the monitors a window may cover.
if(NOT X11_Xtst_FOUND OR NOT X11_Xrandr_FOUND)
  message(FATAL_ERROR "couchwave needs libXtst and libXrandr (see scripts/packages.txt)")
endif()
target_link_libraries(couchwave_host PUBLIC X11::Xtst X11::Xrandr)
