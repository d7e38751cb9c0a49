# XTest presses a player's own key; RandR tells the monitors a window may cover.
if(NOT X11_Xtst_FOUND OR NOT X11_Xrandr_FOUND)
  message(FATAL_ERROR "couchwave needs libXtst and libXrandr (see scripts/packages.txt)")
endif()
target_link_libraries(couchwave_host PUBLIC X11::Xtst X11::Xrandr)

# The now-playing helper, installed beside couchwave: the host starts it on demand.
add_executable(couchwave-nowplaying
  ${CMAKE_CURRENT_SOURCE_DIR}/nowplaying_helper/main.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/mpris_players.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/mpris_players.h
  ${PROJECT_SOURCE_DIR}/app/core/json_writer.cpp
  ${PROJECT_SOURCE_DIR}/app/core/detached_task.cpp)
target_include_directories(couchwave-nowplaying PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/app)
target_link_libraries(couchwave-nowplaying PRIVATE Qt6::Core Qt6::DBus QCoro6::Core QCoro6::DBus)
target_compile_definitions(couchwave-nowplaying PRIVATE QT_NO_KEYWORDS)
couchwave_warnings(couchwave-nowplaying APP)
add_dependencies(couchwave couchwave-nowplaying)
