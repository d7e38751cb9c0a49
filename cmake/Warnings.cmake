# Warnings on for our own targets; Qt's and QCoro's headers come in as system headers.
function(couchwave_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local
    -Wno-missing-field-initializers)
endfunction()
