# Warnings on for our own targets; Qt's and QCoro's headers come in as system headers.
# The shadow warnings are GCC's; the clang build (fuzzing) goes without them. The App's layers
# and the host (APP) take the whole -Wshadow, which also finds a local that hides a member or
# a global; the tests' plain structs name constructor parameters after their members, so the
# other targets take -Wshadow=local.
# In CI (scripts/build and scripts/fuzz-build turn it on when CI is set) a warning in a file
# of ours fails the build. Code that Qt's tools generate into the build folder (moc,
# qmlcache, qrc) is not ours to fix, so it only warns.
option(COUCHWAVE_WERROR "Fail the build on a warning in our own sources" OFF)

function(couchwave_warnings target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "APP" "" "")
  if(arg_APP)
    set(shadow -Wshadow)
  else()
    set(shadow -Wshadow=local)
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
    $<$<CXX_COMPILER_ID:GNU>:${shadow}> -Wno-missing-field-initializers)
  if(NOT COUCHWAVE_WERROR)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(own_sources)
  foreach(source IN LISTS sources)
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${path} NORMALIZE in_tree)
    cmake_path(IS_PREFIX PROJECT_BINARY_DIR ${path} NORMALIZE generated)
    if(in_tree AND NOT generated AND path MATCHES "\\.(c|cc|cpp)$")
      list(APPEND own_sources ${path})
    endif()
  endforeach()
  if(own_sources)
    set_property(SOURCE ${own_sources} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS -Werror)
  endif()
endfunction()
