# Warnings on for our own targets; Qt's and QCoro's headers come in as system headers.
# -Wshadow=local is GCC's; the clang build (fuzzing) goes without it.
function(couchwave_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
    $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local> -Wno-missing-field-initializers)
endfunction()
