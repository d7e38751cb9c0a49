# The discovery instance that lab tests and the discovery benchmark start on lab hosts.
add_executable(couchwave_lab_peer ${CMAKE_CURRENT_SOURCE_DIR}/lab_peer/lab_peer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/lab_peer/lab_screens.cpp ${CMAKE_CURRENT_SOURCE_DIR}/lab_peer/lab_screens.h)
target_link_libraries(couchwave_lab_peer PRIVATE couchwave_headless_program)
couchwave_warnings(couchwave_lab_peer)
add_dependencies(tests_discovery couchwave_lab_peer)
target_compile_definitions(tests_discovery PRIVATE COUCHWAVE_LAB_PEER="$<TARGET_FILE:couchwave_lab_peer>")
