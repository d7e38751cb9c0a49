# Where a test's home and XDG folders are (read when the build is configured and when ctest runs).

# The folder of `test` under `homes`: its name with only file-name characters.
function(couchwave_test_home out homes test)
  string(REGEX REPLACE "[^A-Za-z0-9._-]" "_" folder "${test}")
  set(${out} "${homes}/${folder}" PARENT_SCOPE)
endfunction()

# The entries of `test`'s ENVIRONMENT: HOME and the XDG folders, laid out as in a home.
function(couchwave_test_home_environment out homes test)
  couchwave_test_home(home ${homes} "${test}")
  set(${out}
    "HOME=${home}"
    "XDG_CONFIG_HOME=${home}/.config"
    "XDG_DATA_HOME=${home}/.local/share"
    "XDG_CACHE_HOME=${home}/.cache"
    "XDG_STATE_HOME=${home}/.local/state"
    "XDG_RUNTIME_DIR=${home}/runtime"
    PARENT_SCOPE)
endfunction()
