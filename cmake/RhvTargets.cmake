# Build options shared by every target of the project, and the three helpers that make
# libraries, their test binaries, benchmarks and fuzz targets.

add_library(rhv_build_options INTERFACE)
target_include_directories(rhv_build_options INTERFACE ${PROJECT_SOURCE_DIR})
# Contracted multiply-adds change results that callers compare exactly.
target_compile_options(rhv_build_options INTERFACE -Wall -Wextra -ffp-contract=off)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 at -O3 reports impossible overlaps inside libstdc++'s string concatenation
  # (-Wrestrict); the warning says nothing about our code, so it is off.
  target_compile_options(rhv_build_options INTERFACE -Werror -Wno-restrict)
endif()
find_package(Threads REQUIRED)
target_link_libraries(rhv_build_options INTERFACE Threads::Threads)

if(RHV_SANITIZE)
  set(_rhv_san_flags -fsanitize=${RHV_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  if(RHV_SANITIZE MATCHES "undefined")
    list(APPEND _rhv_san_flags -fsanitize=float-cast-overflow)
  endif()
  target_compile_options(rhv_build_options INTERFACE ${_rhv_san_flags} -O1 -g)
  target_link_options(rhv_build_options INTERFACE ${_rhv_san_flags})
endif()

if(RHV_FUZZ)
  set(_rhv_fuzz_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(rhv_build_options INTERFACE ${_rhv_fuzz_flags} -fsanitize=fuzzer-no-link -O1 -g)
  target_link_options(rhv_build_options INTERFACE ${_rhv_fuzz_flags})
endif()

# rhv_library(<name> SOURCES <files...> [DEPS <targets...>])
function(rhv_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC rhv_build_options ${ARG_DEPS})
endfunction()

# rhv_test(<name> SOURCES <files...> DEPS <targets...> [THREADS]): one GoogleTest binary per
# library. THREADS marks a binary whose code shares data between threads: a ThreadSanitizer build
# (RHV_SANITIZE=thread) builds only such binaries, into tsan-bin/, and the ordinary test build
# runs them as one test each when RHV_TSAN_BINARY_DIR names that folder.
function(rhv_test name)
  cmake_parse_arguments(ARG "THREADS" "" "SOURCES;DEPS" ${ARGN})
  if(NOT RHV_BUILD_TESTS)
    return()
  endif()
  if(RHV_SANITIZE STREQUAL "thread")
    if(ARG_THREADS)
      add_executable(${name} ${ARG_SOURCES})
      target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
      set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tsan-bin)
      add_dependencies(rhv_tsan_tests ${name})
    endif()
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 120)
  if(ARG_THREADS AND RHV_TSAN_BINARY_DIR)
    add_test(NAME tsan.${name} COMMAND ${RHV_TSAN_BINARY_DIR}/${name} --gtest_brief=1)
    set_tests_properties(tsan.${name} PROPERTIES TIMEOUT 300 LABELS tsan)
  endif()
endfunction()

# rhv_bench(<name> SOURCES <files...> DEPS <targets...>): built, never run by CI.
function(rhv_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT RHV_BUILD_BENCH)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()

# rhv_fuzz(<name> SOURCES <files...> DEPS <targets...> [SECONDS <n>] [CORPUS <seed folder>]):
# built by the clang fuzz build; the test build runs it briefly when RHV_FUZZ_BINARY_DIR names
# that build's binaries.
function(rhv_fuzz name)
  cmake_parse_arguments(ARG "" "SECONDS;CORPUS" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS 5)
  endif()
  if(RHV_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz-bin)
  elseif(RHV_BUILD_TESTS AND RHV_FUZZ_BINARY_DIR)
    set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
    file(MAKE_DIRECTORY ${corpus})
    add_test(NAME fuzz.${name}
             COMMAND ${RHV_FUZZ_BINARY_DIR}/${name} -max_total_time=${ARG_SECONDS}
                     -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 ${corpus} ${ARG_CORPUS})
    set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 120 LABELS fuzz)
  endif()
endfunction()
