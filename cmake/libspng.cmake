# libspng, the PNG decoder, with zlib: the target `spng`.
#
# A Linux build links Debian's libspng-dev. pelorin.exe and the fuzzer
# compile the same release from Debian's source package instead: Debian has
# no MinGW build of libspng, and the fuzzer's coverage must reach inside
# the decoder. tools/fetch-libspng-source fetches the package into the build
# directory when CMake first configures it.
set(PELORIN_SPNG_VERSION 0.7.3)

# zlib, for libspng, and for the tests' own PNG writer and reference decoder.
# pelorin.exe takes it in, as it does the C++ runtime: no zlib1.dll.
if(WIN32)
  set(ZLIB_USE_STATIC_LIBS ON)
endif()
find_package(ZLIB REQUIRED)

if(WIN32 OR PELORIN_FUZZ)
  set(pelorin_spng_default ON)
else()
  set(pelorin_spng_default OFF)
endif()
option(PELORIN_SPNG_FROM_SOURCE "Compile libspng from Debian's source package" ${pelorin_spng_default})

if(NOT PELORIN_SPNG_FROM_SOURCE)
  find_path(PELORIN_SPNG_INCLUDE_DIR spng.h)
  find_library(PELORIN_SPNG_LIBRARY spng)
  if(NOT PELORIN_SPNG_INCLUDE_DIR OR NOT PELORIN_SPNG_LIBRARY)
    message(FATAL_ERROR "libspng not found: tools/install-deps build installs libspng-dev")
  endif()
  add_library(spng UNKNOWN IMPORTED)
  set_target_properties(spng PROPERTIES IMPORTED_LOCATION ${PELORIN_SPNG_LIBRARY}
                                        INTERFACE_INCLUDE_DIRECTORIES ${PELORIN_SPNG_INCLUDE_DIR})
  return()
endif()

set(PELORIN_SPNG_SOURCE "" CACHE PATH
    "Unpacked libspng ${PELORIN_SPNG_VERSION} source; empty: fetched into the build directory")
set(pelorin_spng_dir ${PELORIN_SPNG_SOURCE})
if(NOT pelorin_spng_dir)
  set(pelorin_spng_dir ${CMAKE_BINARY_DIR}/libspng-source/libspng-${PELORIN_SPNG_VERSION})
  if(NOT EXISTS ${pelorin_spng_dir}/spng/spng.c)
    message(STATUS "Fetching Debian's libspng ${PELORIN_SPNG_VERSION} source package")
    execute_process(COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tools/fetch-libspng-source
                            ${CMAKE_BINARY_DIR}/libspng-source
                    RESULT_VARIABLE pelorin_fetch_status)
    if(NOT pelorin_fetch_status EQUAL 0)
      message(FATAL_ERROR "Could not fetch libspng's source (tools/fetch-libspng-source); "
                          "or set PELORIN_SPNG_SOURCE to an unpacked copy")
    endif()
  endif()
endif()
if(NOT EXISTS ${pelorin_spng_dir}/spng/spng.c)
  message(FATAL_ERROR "No spng/spng.c in ${pelorin_spng_dir}")
endif()

add_library(spng STATIC ${pelorin_spng_dir}/spng/spng.c)
target_compile_definitions(spng PUBLIC SPNG_STATIC)
target_include_directories(spng SYSTEM PUBLIC ${pelorin_spng_dir}/spng)
target_link_libraries(spng PUBLIC ZLIB::ZLIB)
# Its own code, compiled as its makers do: our warnings are not its concern.
target_compile_options(spng PRIVATE -w)
