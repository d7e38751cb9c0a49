# The helper that writes the store until it is killed, for the crash test.
add_executable(couchwave_store_writer ${CMAKE_CURRENT_SOURCE_DIR}/store_writer/store_writer.cpp)
target_link_libraries(couchwave_store_writer PRIVATE couchwave_host)
couchwave_warnings(couchwave_store_writer)
add_dependencies(tests_core couchwave_store_writer)
target_compile_definitions(tests_core PRIVATE COUCHWAVE_STORE_WRITER="$<TARGET_FILE:couchwave_store_writer>")
