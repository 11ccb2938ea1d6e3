# Refuses a store-engine tarball whose SHA-512 differs from the pin. Included by
# StoreEngine.cmake; also runs as a script (the tests hand it a tampered copy):
#   cmake -DTARBALL=path -DSHA512=hex -P CheckEngineTarball.cmake
function(lune_check_engine_tarball tarball expected)
  file(SHA512 "${tarball}" actual)
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "The store engine's tarball does not match its pinned SHA-512:\n"
            "  ${tarball}\n  expected ${expected}\n  got      ${actual}\n"
            "Delete it and run scripts/fetch-engine.sh again; never build with a tarball that differs.")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  lune_check_engine_tarball("${TARBALL}" "${SHA512}")
  message(STATUS "The store engine's tarball matches its pin.")
endif()
