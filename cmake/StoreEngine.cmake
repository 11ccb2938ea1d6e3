# The store engine: the pinned SQLite3 Multiple Ciphers amalgamation, compiled into a
# private shared library (lune_engine, liblunesqlite.so) that src/data loads on first
# use. Its tarball comes from scripts/fetch-engine.sh; a tarball whose SHA-512 differs
# from the pin stops the configuration.

file(STRINGS ${PROJECT_SOURCE_DIR}/scripts/store-engine.pin lune_pin REGEX "^LUNE_ENGINE_[A-Z0-9]+=")
foreach(line IN LISTS lune_pin)
  string(REGEX MATCH "^(LUNE_ENGINE_[A-Z0-9]+)=(.*)$" _ "${line}")
  set(${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
endforeach()

if(DEFINED ENV{LUNE_DEPS_CACHE})
  set(lune_deps_cache "$ENV{LUNE_DEPS_CACHE}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(lune_deps_cache "$ENV{XDG_CACHE_HOME}/lunedream")
else()
  set(lune_deps_cache "$ENV{HOME}/.cache/lunedream")
endif()
string(REPLACE "/" "-" lune_engine_file "${LUNE_ENGINE_PACKAGE}-${LUNE_ENGINE_VERSION}.tgz")
set(LUNE_ENGINE_TARBALL "${lune_deps_cache}/${lune_engine_file}" CACHE FILEPATH
    "The store engine's npm tarball (scripts/fetch-engine.sh fetches it)")

if(NOT EXISTS "${LUNE_ENGINE_TARBALL}")
  message(STATUS "Fetching the store engine (${LUNE_ENGINE_PACKAGE}@${LUNE_ENGINE_VERSION})")
  execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/fetch-engine.sh
                  RESULT_VARIABLE lune_fetch OUTPUT_QUIET)
endif()
if(NOT EXISTS "${LUNE_ENGINE_TARBALL}")
  message(FATAL_ERROR "The store engine's tarball is missing: ${LUNE_ENGINE_TARBALL}\n"
          "Run scripts/fetch-engine.sh (it needs npm and the npm registry), "
          "or set LUNE_ENGINE_TARBALL to a copy of ${LUNE_ENGINE_PACKAGE}@${LUNE_ENGINE_VERSION}.")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/CheckEngineTarball.cmake)
lune_check_engine_tarball("${LUNE_ENGINE_TARBALL}" "${LUNE_ENGINE_SHA512}")
set(lune_engine_sum "${LUNE_ENGINE_SHA512}")

set(LUNE_ENGINE_DIR ${CMAKE_BINARY_DIR}/store-engine)
if(NOT EXISTS ${LUNE_ENGINE_DIR}/${lune_engine_sum}.stamp)
  file(REMOVE_RECURSE ${LUNE_ENGINE_DIR})
  file(ARCHIVE_EXTRACT INPUT "${LUNE_ENGINE_TARBALL}" DESTINATION ${LUNE_ENGINE_DIR}
       PATTERNS package/deps/sqlite3/sqlite3.c package/deps/sqlite3/sqlite3.h)
  file(TOUCH ${LUNE_ENGINE_DIR}/${lune_engine_sum}.stamp)
endif()
# Only the engine's API header: our code includes <sqlite3.h> from here.
set(LUNE_ENGINE_INCLUDE ${LUNE_ENGINE_DIR}/include)
file(COPY ${LUNE_ENGINE_DIR}/package/deps/sqlite3/sqlite3.h DESTINATION ${LUNE_ENGINE_INCLUDE})

enable_language(C)
add_library(lune_engine SHARED ${LUNE_ENGINE_DIR}/package/deps/sqlite3/sqlite3.c)
# Not our code: none of our warning flags or sanitizers, and its own optimisation.
set_property(TARGET lune_engine PROPERTY COMPILE_OPTIONS -w -O2)
# The engine itself needs no libcrypto; kept as a dependency all the same (see below).
set_property(TARGET lune_engine PROPERTY LINK_OPTIONS "LINKER:--no-as-needed")
target_compile_definitions(lune_engine PRIVATE
  # Stores and update files keep the format the program has always written
  # (SQLCipher 3, raw key), so every existing file opens and no file is rewritten.
  CODEC_TYPE=CODEC_TYPE_SQLCIPHER
  SQLCIPHER_VERSION_DEFAULT=3
  SQLITE3MC_USE_SQLCIPHER_LEGACY
  # Connections are opened per thread (the searcher and the symbol count read on
  # their own threads).
  SQLITE_THREADSAFE=2
  # Nothing of a store ever reaches a temporary file: sorts and temporary tables
  # stay in memory.
  SQLITE_TEMP_STORE=3
  # The recordset reads a column's table and origin.
  SQLITE_ENABLE_COLUMN_METADATA
  # Busy waits sleep in milliseconds, not whole seconds.
  HAVE_USLEEP=1
  HAVE_FDATASYNC=1
  SQLITE_DEFAULT_MEMSTATUS=0
  SQLITE_OMIT_LOAD_EXTENSION
  SQLITE_USE_URI=0
  # No virtual-table modules (rtree, FTS, geopoly...) are compiled in: a crafted
  # update file naming one fails before it reaches any module code.
)
target_link_libraries(lune_engine PRIVATE Threads::Threads m
  # The store key's derivation (src/data/keying.cpp) finds libcrypto through the
  # engine, so neither is mapped before the first store is opened.
  PkgConfig::LIBCRYPTO)
set_target_properties(lune_engine PROPERTIES
  AUTOMOC OFF AUTORCC OFF AUTOUIC OFF
  OUTPUT_NAME lunesqlite
  NO_SONAME ON
  C_VISIBILITY_PRESET default
  LIBRARY_OUTPUT_DIRECTORY ${LUNE_RUNTIME_DIR})
install(TARGETS lune_engine LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/lunedream)
