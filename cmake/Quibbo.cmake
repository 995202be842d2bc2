# Shared build settings and the helpers every layer uses to declare its targets.
include_guard(GLOBAL)

add_library(quibbo_options INTERFACE)
target_include_directories(quibbo_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(quibbo_options INTERFACE
  -Wall -Wextra -Wpedantic -Wno-missing-field-initializers -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wextra-semi
  # Decoders of peer data use float32 arithmetic that must give the same bytes everywhere: no fused multiply-add.
  -ffp-contract=off)
if(QUIBBO_WERROR)
  target_compile_options(quibbo_options INTERFACE -Werror)
endif()
if(QUIBBO_SANITIZE)
  target_compile_options(quibbo_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                  -fno-sanitize-recover=undefined)
  target_link_options(quibbo_options INTERFACE -fsanitize=address,undefined)
endif()
if(QUIBBO_TSAN)
  target_compile_options(quibbo_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(quibbo_options INTERFACE -fsanitize=thread)
endif()
if(QUIBBO_FUZZ)
  # clang 14 cannot place UBSan's function-type prologue in coroutines that carry coverage counters ("Cannot
  # represent a difference across sections"); fuzzing keeps every other check.
  target_compile_options(quibbo_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                                                  -fno-sanitize=function)
  target_link_options(quibbo_options INTERFACE -fsanitize=address,undefined)
endif()

find_package(Threads REQUIRED)

# quibbo_library(NAME <target> SOURCES <files...> [DEPS <targets...>])
function(quibbo_library)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_library(${ARG_NAME} STATIC ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PUBLIC quibbo_options ${ARG_DEPS})
endfunction()

# quibbo_test(NAME <target> SOURCES <files...> [DEPS <targets...>] [PROCESSORS <n>])
# One GoogleTest binary; every test case becomes a CTest test, discovered when CTest runs. PROCESSORS is how many of
# CTest's job slots each case takes: a case that runs several programs at once (a backend and a client per player)
# takes more than one, so a parallel run does not start more of them than the machine's cores and memory carry.
# Listing a binary's cases may take a while on a busy machine (a sanitizer build starts slowly), hence the long
# discovery time-out.
function(quibbo_test)
  cmake_parse_arguments(ARG "" "NAME;PROCESSORS" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_PROCESSORS)
    set(ARG_PROCESSORS 1)
  endif()
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE quibbo_options ${ARG_DEPS} quibbo_test_main GTest::gmock)
  gtest_discover_tests(${ARG_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES PROCESSORS ${ARG_PROCESSORS})
endfunction()

# quibbo_bench(NAME <target> SOURCES <files...> [DEPS <targets...>])
function(quibbo_bench)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(bench_${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(bench_${ARG_NAME} PRIVATE quibbo_options ${ARG_DEPS} benchmark::benchmark)
endfunction()

# quibbo_fuzz(NAME <target> SOURCES <files...> [DEPS <targets...>])
function(quibbo_fuzz)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(fuzz_${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(fuzz_${ARG_NAME} PRIVATE quibbo_options ${ARG_DEPS})
  target_link_options(fuzz_${ARG_NAME} PRIVATE -fsanitize=fuzzer)
endfunction()

# quibbo_layer(NAME <target> [DEPS <targets...>])
# A layer is every .cpp file in the calling folder (not its subfolders), picked up when files are added. A folder
# without sources yet is an interface library, so the layers above can already name it.
function(quibbo_layer)
  cmake_parse_arguments(ARG "" "NAME" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${ARG_NAME} STATIC ${sources})
    target_link_libraries(${ARG_NAME} PUBLIC quibbo_options ${ARG_DEPS})
  else()
    add_library(${ARG_NAME} INTERFACE)
    target_link_libraries(${ARG_NAME} INTERFACE quibbo_options ${ARG_DEPS})
  endif()
endfunction()

# quibbo_test_layer(NAME <target> [DEPS <targets...>])
# One test binary from every *Test.cpp in the calling folder.
function(quibbo_test_layer)
  cmake_parse_arguments(ARG "" "NAME" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  if(sources)
    quibbo_test(NAME ${ARG_NAME} SOURCES ${sources} DEPS ${ARG_DEPS})
  endif()
endfunction()

# Outside libraries, found once for every layer.
find_package(fmt REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(SQLite3 REQUIRED)
find_path(QUIBBO_ASIO_INCLUDE asio.hpp REQUIRED)
add_library(quibbo_asio INTERFACE)
target_include_directories(quibbo_asio SYSTEM INTERFACE ${QUIBBO_ASIO_INCLUDE})
target_compile_definitions(quibbo_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
target_link_libraries(quibbo_asio INTERFACE Threads::Threads)
find_path(QUIBBO_HTTPLIB_INCLUDE httplib.h REQUIRED)
add_library(quibbo_httplib INTERFACE)
target_include_directories(quibbo_httplib SYSTEM INTERFACE ${QUIBBO_HTTPLIB_INCLUDE})
# Debian ships cpp-httplib split into a header and a shared library built with OpenSSL, zlib and Brotli support;
# the same switches must be on for every user, or the library's Request and Response would not match the header's.
find_library(QUIBBO_HTTPLIB_LIBRARY NAMES cpp-httplib REQUIRED)
target_link_libraries(quibbo_httplib INTERFACE ${QUIBBO_HTTPLIB_LIBRARY} OpenSSL::SSL Threads::Threads)
target_compile_definitions(quibbo_httplib INTERFACE
  CPPHTTPLIB_OPENSSL_SUPPORT CPPHTTPLIB_ZLIB_SUPPORT CPPHTTPLIB_BROTLI_SUPPORT)

# The counting global allocator that tests and benchmarks link when they check that work does not allocate.
add_library(quibbo_counting_allocator OBJECT ${PROJECT_SOURCE_DIR}/tests/support/CountingAllocator.cpp)
target_link_libraries(quibbo_counting_allocator PUBLIC quibbo_options)
