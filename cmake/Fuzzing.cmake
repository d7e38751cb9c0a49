# Every library object of the fuzzing build carries libFuzzer's coverage hooks,
# AddressSanitizer and UBSan; an undefined behaviour stops the run like a crash, so it is
# found, not just printed. UBSan's function-type check stays off: clang 14 cannot compile
# it in templated coroutines ("Cannot represent a difference across sections", LLVM #49689).
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "The fuzzing build needs clang (scripts/fuzz-build)")
endif()
set(couchwave_sanitizers -fsanitize=address,undefined -fno-sanitize=function -fno-sanitize-recover=all)
add_compile_options(${couchwave_sanitizers} -fsanitize=fuzzer-no-link -fno-omit-frame-pointer)
add_link_options(${couchwave_sanitizers})
