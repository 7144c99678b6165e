# Build options shared by every target of the project, the layer table's helpers, and the helpers
# that make libraries, test-support libraries, test binaries, benchmarks and fuzz targets.

add_library(rhv_build_options INTERFACE)
target_include_directories(rhv_build_options INTERFACE ${PROJECT_SOURCE_DIR})
# Contracted multiply-adds change results that callers compare exactly.
target_compile_options(rhv_build_options INTERFACE -Wall -Wextra -ffp-contract=off)
target_compile_options(rhv_build_options INTERFACE -Werror)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 at -O3 reports impossible overlaps inside libstdc++'s string concatenation
  # (-Wrestrict); the warning says nothing about our code, so it is off.
  target_compile_options(rhv_build_options INTERFACE -Wno-restrict)
  # In a unity batch every source is an included file, and GCC takes a class with a member of a
  # file-local type in an included file for a header's ODR hazard; one source's own class that
  # keeps its file-local helpers is none.
  target_compile_options(rhv_build_options INTERFACE -Wno-subobject-linkage)
endif()
find_package(Threads REQUIRED)
target_link_libraries(rhv_build_options INTERFACE Threads::Threads)
# Every source compiles with -pthread, as the libraries found through pkg-config ask for: the
# test sources share one precompiled header, which must be built with the same setting.
target_compile_options(rhv_build_options INTERFACE -pthread)

# lld links the few hundred test, benchmark and fuzz binaries in about half the time of the
# default linker, which is most of an incremental build.
find_program(RHV_LLD ld.lld)
if(RHV_LLD)
  target_link_options(rhv_build_options INTERFACE -fuse-ld=lld)
endif()

# Sanitizer builds keep line tables only: enough for every report's file and line, at a fraction
# of the compile and link time of full debug information.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(_rhv_line_tables -gline-tables-only)
else()
  set(_rhv_line_tables -g1)
endif()

# What the code under test is compiled with (libraries, benchmarks, fuzz targets) and what the
# tests' own sources are compiled with. In a sanitizer build the code under test is optimised a
# little, so that tests of heavy code stay fast, while the tests' own sources, which are most of
# the build's objects and do little work, are not optimised at all: that halves their compile
# time, and the sanitizers check unoptimised code as fully as optimised code.
add_library(rhv_code_options INTERFACE)
add_library(rhv_test_code_options INTERFACE)

if(RHV_SANITIZE)
  set(_rhv_san_flags -fsanitize=${RHV_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  if(RHV_SANITIZE MATCHES "undefined")
    list(APPEND _rhv_san_flags -fsanitize=float-cast-overflow)
  endif()
  target_compile_options(rhv_build_options INTERFACE ${_rhv_san_flags} ${_rhv_line_tables})
  target_link_options(rhv_build_options INTERFACE ${_rhv_san_flags})
  target_compile_options(rhv_code_options INTERFACE -O1)
  target_compile_options(rhv_test_code_options INTERFACE -O0)
endif()

if(RHV_FUZZ)
  # One build serves the tests and the fuzz targets: the code under test carries the fuzzer's
  # coverage instrumentation, which the sanitizer runtime answers in the test binaries. The tests'
  # own sources are never fuzzed, so they go without it.
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT RHV_SANITIZE MATCHES "address")
    message(FATAL_ERROR "RHV_FUZZ needs clang and RHV_SANITIZE with address")
  endif()
  target_compile_options(rhv_code_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

# --- The layer table -------------------------------------------------------------------------
# rhv_layer(<layer> <libraries...>): appends the libraries, in order, to the one bottom-up order
# of the build (cmake/Layers.cmake). Each library's rank is its place in that order.
function(rhv_layer layer)
  get_property(rank GLOBAL PROPERTY RHV_NEXT_RANK)
  if(NOT rank)
    set(rank 0)
  endif()
  foreach(lib IN LISTS ARGN)
    get_property(known GLOBAL PROPERTY RHV_RANK_${lib} SET)
    if(known)
      message(FATAL_ERROR "${lib} stands twice in the layer table")
    endif()
    set_property(GLOBAL PROPERTY RHV_RANK_${lib} ${rank})
    set_property(GLOBAL PROPERTY RHV_LAYER_${lib} ${layer})
    math(EXPR rank "${rank} + 1")
  endforeach()
  set_property(GLOBAL PROPERTY RHV_NEXT_RANK ${rank})
endfunction()

# Ours by name: such a target must be in the layer table; anything else (system packages,
# imported targets) is outside the layering.
function(_rhv_is_ours out target)
  if(target MATCHES "^(crl|rhv|pq|pqs)_")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

function(_rhv_rank_of out target)
  get_property(known GLOBAL PROPERTY RHV_RANK_${target} SET)
  if(NOT known)
    message(FATAL_ERROR "${target} has no place in the layer table (cmake/Layers.cmake)")
  endif()
  get_property(rank GLOBAL PROPERTY RHV_RANK_${target})
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

# The highest rank a target pulls in when linked: a library's own, or for a test-support library
# the highest of what it stands on (it is only ever linked into tests).
function(_rhv_reach_of out target)
  get_property(support GLOBAL PROPERTY RHV_REACH_${target} SET)
  if(support)
    get_property(reach GLOBAL PROPERTY RHV_REACH_${target})
  else()
    _rhv_rank_of(reach ${target})
  endif()
  set(${out} ${reach} PARENT_SCOPE)
endfunction()

# Refuses any dependency of ours that reaches above `limit` (a rank); `strict` refuses the
# limit itself too, as a library may not link itself or its equals.
function(_rhv_check_deps owner limit strict)
  foreach(dep IN LISTS ARGN)
    _rhv_is_ours(ours ${dep})
    if(NOT ours)
      continue()
    endif()
    _rhv_reach_of(reach ${dep})
    if(reach GREATER limit OR (strict AND reach EQUAL limit))
      get_property(layer GLOBAL PROPERTY RHV_LAYER_${dep})
      message(FATAL_ERROR "${owner} may not depend on ${dep} (layer ${layer}): it stands "
                          "higher in the layer table (cmake/Layers.cmake). Move the needed code "
                          "down, or the dependent code up.")
    endif()
  endforeach()
endfunction()

# One library per folder, so that every header belongs to exactly one library by its path.
function(_rhv_claim_folder name)
  get_property(claimed DIRECTORY PROPERTY RHV_FOLDER_LIBRARY)
  if(claimed)
    message(FATAL_ERROR "${name}: the folder already holds ${claimed}; give each library a "
                        "folder of its own")
  endif()
  set_property(DIRECTORY PROPERTY RHV_FOLDER_LIBRARY ${name})
endfunction()

# The rank that the tests, benchmarks and fuzz targets of the current folder may reach: that of
# the folder's library.
function(_rhv_folder_rank out owner)
  get_property(lib DIRECTORY PROPERTY RHV_FOLDER_LIBRARY)
  if(NOT lib)
    message(FATAL_ERROR "${owner}: its folder defines no library to test")
  endif()
  _rhv_reach_of(rank ${lib})
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

# Tests, benchmarks and fuzz targets may use test-support libraries defined after them, so their
# dependencies are checked once every folder has been read (rhv_write_layer_manifest).
function(_rhv_check_later name)
  _rhv_folder_rank(limit ${name})
  list(JOIN ARGN "," deps)
  set_property(GLOBAL APPEND PROPERTY RHV_PENDING_CHECKS "${name}|${limit}|${deps}")
endfunction()

function(_rhv_run_pending_checks)
  get_property(pending GLOBAL PROPERTY RHV_PENDING_CHECKS)
  foreach(entry IN LISTS pending)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 name)
    list(GET fields 1 limit)
    list(LENGTH fields count)
    set(deps "")
    if(count GREATER 2)
      list(GET fields 2 deps)
      string(REPLACE "," ";" deps "${deps}")
    endif()
    _rhv_check_deps(${name} ${limit} FALSE ${deps})
  endforeach()
endfunction()

# Records a target for the include check (scripts/check_layers.py), which reads the list from
# layers.json in the build folder.
function(_rhv_record kind name)
  cmake_parse_arguments(REC "" "" "SOURCES;DEPS" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(ours "")
  foreach(dep IN LISTS REC_DEPS)
    _rhv_is_ours(is_ours ${dep})
    if(is_ours)
      list(APPEND ours "\"${dep}\"")
    endif()
  endforeach()
  list(JOIN ours "," deps_json)
  set(sources "")
  foreach(source IN LISTS REC_SOURCES)
    list(APPEND sources "\"${folder}/${source}\"")
  endforeach()
  list(JOIN sources "," sources_json)
  set_property(GLOBAL APPEND_STRING PROPERTY RHV_MANIFEST
    "{\"name\":\"${name}\",\"kind\":\"${kind}\",\"folder\":\"${folder}\",\"deps\":[${deps_json}],\"sources\":[${sources_json}]},\n")
endfunction()

function(rhv_write_layer_manifest)
  _rhv_run_pending_checks()
  get_property(entries GLOBAL PROPERTY RHV_MANIFEST)
  string(REGEX REPLACE ",\n$" "\n" entries "${entries}")
  file(WRITE ${CMAKE_BINARY_DIR}/layers.json "[\n${entries}]\n")
endfunction()

# --- Unity builds ------------------------------------------------------------------------------
# Most of a build's time goes to parsing the same headers and generating the same inline code in
# every source of a library; compiling a library's sources together in a few batches pays that
# once per batch. Every source of a target must therefore compile beside any other: no two may
# define file-local names alike.
# The batches are written here rather than by CMake's own unity build, which includes each source
# by its absolute path: a clone in another folder then differs in every batch's text and in every
# __FILE__ (each test names its file), and the compiler cache misses there. Included by their path
# from the source root (found through its include directory), the batches read the same in every
# checkout. Sources outside the source root (generated ones) compile on their own.
function(_rhv_unity_sources out name)
  if(NOT RHV_UNITY)
    set(${out} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(batched)
  set(alone)
  foreach(source IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE path)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${path}" NORMALIZE in_tree)
    # A build folder may lie inside the source root; what is generated there must stay a source
    # of its own, or the build would not know to make it first.
    cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${path}" NORMALIZE generated)
    # A source with options of its own (another instruction set) compiles alone too.
    get_source_file_property(own_options ${source} COMPILE_OPTIONS)
    if(in_tree AND NOT generated AND NOT own_options AND path MATCHES "\\.(cpp|cc|cxx)$")
      cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
      list(APPEND batched "${path}")
    else()
      list(APPEND alone "${source}")
    endif()
  endforeach()
  list(LENGTH batched count)
  set(size ${RHV_UNITY_BATCH})
  if(size LESS_EQUAL 0 OR size GREATER count)
    set(size ${count})
  endif()
  set(batches)
  set(index 0)
  set(start 0)
  while(start LESS count)
    set(text "/* generated by cmake/RhvTargets.cmake: one unity batch of ${name} */\n")
    math(EXPR stop "${start} + ${size}")
    if(stop GREATER count)
      set(stop ${count})
    endif()
    math(EXPR last "${stop} - 1")
    foreach(i RANGE ${start} ${last})
      list(GET batched ${i} path)
      string(APPEND text "#include \"${path}\"\n")
    endforeach()
    set(batch ${CMAKE_CURRENT_BINARY_DIR}/unity/${name}_${index}.cxx)
    # Rewritten only when its text changes, so a configure run recompiles nothing.
    file(CONFIGURE OUTPUT ${batch} CONTENT "${text}")
    list(APPEND batches ${batch})
    math(EXPR index "${index} + 1")
    set(start ${stop})
  endwhile()
  set(${out} ${batches} ${alone} PARENT_SCOPE)
endfunction()

# --- Targets -----------------------------------------------------------------------------------
# rhv_library(<name> SOURCES <files...> [DEPS <targets...>]): a static library in a folder of its
# own, linking only libraries below it in the layer table. DEPS names every library whose
# headers it includes (checked by the include check of the test run).
function(rhv_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  _rhv_claim_folder(${name})
  _rhv_rank_of(rank ${name})
  _rhv_check_deps(${name} ${rank} TRUE ${ARG_DEPS})
  _rhv_record(library ${name} SOURCES ${ARG_SOURCES} DEPS ${ARG_DEPS})
  _rhv_unity_sources(sources ${name} ${ARG_SOURCES})
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC rhv_build_options ${ARG_DEPS})
  target_link_libraries(${name} PRIVATE rhv_code_options)
  _rhv_use_std_headers_pch(${name})
endfunction()

# rhv_test_support(<name> [SOURCES <files...>] [DEPS <targets...>]): helpers that the tests of
# several folders share, mostly headers. Linked only into tests, never into a library; a test may
# use it when nothing it stands on is above the library under test. Its sources are compiled into
# every test binary that links it (for what a binary must define once, such as sanitizer
# settings).
function(rhv_test_support name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  _rhv_claim_folder(${name})
  _rhv_rank_of(rank ${name})
  _rhv_check_deps(${name} ${rank} TRUE ${ARG_DEPS})
  set(reach -1)
  foreach(dep IN LISTS ARG_DEPS)
    _rhv_is_ours(ours ${dep})
    if(ours)
      _rhv_reach_of(dep_reach ${dep})
      if(dep_reach GREATER reach)
        set(reach ${dep_reach})
      endif()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY RHV_REACH_${name} ${reach})
  _rhv_record(support ${name} SOURCES ${ARG_SOURCES} DEPS ${ARG_DEPS})
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE rhv_build_options ${ARG_DEPS})
  list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  target_sources(${name} INTERFACE ${ARG_SOURCES})
endfunction()

# Most of the clang build's time went to parsing the same installed headers in every source: the
# C++ standard library everywhere, GoogleTest and GoogleMock in every test. The clang builds parse
# them once into precompiled headers: bits/stdc++.h (the whole standard library) for libraries,
# benchmarks and fuzz targets, gmock.h (which includes gtest.h) for tests. The headers precompiled
# are installed ones, not ours: a precompiled header records the paths of its inputs, and only a
# system path is the same in every checkout, so a precompiled header taken from the compiler cache
# of another checkout still finds its inputs (target_precompile_headers would wrap them in a
# generated header in the build folder). The GCC builds (development, ThreadSanitizer) parse every
# header as written, so a missing include still fails somewhere.
function(_rhv_precompile target header out)
  add_library(${target} OBJECT ${header})
  target_link_libraries(${target} PRIVATE rhv_build_options ${ARGN})
  # Without a time stamp the header compiles to the same bytes in every checkout.
  set_source_files_properties(${header} PROPERTIES LANGUAGE CXX
    COMPILE_OPTIONS "-xc++-header;-fpch-instantiate-templates;-Xclang;-fno-pch-timestamp")
  # Where the build puts that object: a file path, because a source's dependencies cannot be
  # generator expressions.
  set(object ${PROJECT_BINARY_DIR}/CMakeFiles/${target}.dir${header}.o)
  add_custom_target(${target}_ready DEPENDS ${object})
  set(${out} ${object} PARENT_SCOPE)
endfunction()

function(_rhv_precompiles_headers out)
  set(precompiles FALSE)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND NOT RHV_SANITIZE STREQUAL "thread")
    set(precompiles TRUE)
  endif()
  set(${out} ${precompiles} PARENT_SCOPE)
endfunction()

function(rhv_make_std_headers_pch)
  _rhv_precompiles_headers(precompiles)
  if(precompiles)
    find_file(RHV_STD_HEADER bits/stdc++.h PATHS ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES}
              NO_DEFAULT_PATH REQUIRED)
    _rhv_precompile(rhv_std_headers ${RHV_STD_HEADER} pch rhv_code_options)
    set(RHV_STD_HEADERS_PCH ${pch} PARENT_SCOPE)
  endif()
endfunction()

function(rhv_make_test_headers_pch)
  _rhv_precompiles_headers(precompiles)
  if(precompiles)
    find_file(RHV_GMOCK_HEADER gmock/gmock.h REQUIRED)
    _rhv_precompile(rhv_test_headers ${RHV_GMOCK_HEADER} pch rhv_test_code_options GTest::gmock
                    GTest::gtest)
    set(RHV_TEST_HEADERS_PCH ${pch} PARENT_SCOPE)
  endif()
endfunction()

# A precompiled header is loaded only by a source compiled for the same processor: a target with a
# source built for another instruction set sets the target property RHV_NO_PCH.
function(_rhv_use_pch name pch_target pch)
  if(TARGET ${pch_target})
    set(wanted "$<NOT:$<BOOL:$<TARGET_PROPERTY:RHV_NO_PCH>>>")
    target_compile_options(${name} PRIVATE "$<${wanted}:-include-pch;${pch}>")
    # The sources a support library adds to the target are not among its SOURCES here, so the
    # file dependency below misses them; ordering the target after a utility target that needs the
    # header file makes the header exist before any of them compiles (Ninja orders a target's
    # objects only after the utility targets it depends on, not after its object libraries).
    add_dependencies(${name} ${pch_target}_ready)
    get_target_property(sources ${name} SOURCES)
    set_property(SOURCE ${sources} APPEND PROPERTY OBJECT_DEPENDS ${pch})
  endif()
endfunction()

function(_rhv_use_std_headers_pch name)
  _rhv_use_pch(${name} rhv_std_headers "${RHV_STD_HEADERS_PCH}")
endfunction()

function(_rhv_use_test_headers_pch name)
  _rhv_use_pch(${name} rhv_test_headers "${RHV_TEST_HEADERS_PCH}")
endfunction()

# rhv_test(<name> SOURCES <files...> DEPS <targets...> [THREADS [<files...>]]): one GoogleTest
# binary per library. THREADS marks a binary whose code shares data between threads: a
# ThreadSanitizer build (RHV_SANITIZE=thread) builds only such binaries, into tsan-bin/, and the
# ordinary test build runs them as one test each when RHV_TSAN_BINARY_DIR names that folder.
# Files after THREADS narrow the ThreadSanitizer binary to the sources whose tests run code on
# more than one thread: the others would only be compiled a second time, slowly, to find nothing.
# THREADS alone takes every source (for libraries whose every test runs their own threads).
function(rhv_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;THREADS" ${ARGN})
  set(tsan_sources ${ARG_THREADS})
  if("THREADS" IN_LIST ARG_KEYWORDS_MISSING_VALUES)
    set(tsan_sources ${ARG_SOURCES})
  endif()
  foreach(source IN LISTS tsan_sources)
    if(NOT source IN_LIST ARG_SOURCES)
      message(FATAL_ERROR "${name}: THREADS names ${source}, which is not among its SOURCES")
    endif()
  endforeach()
  _rhv_check_later(${name} ${ARG_DEPS})
  _rhv_record(test ${name} SOURCES ${ARG_SOURCES} DEPS ${ARG_DEPS})
  if(NOT RHV_BUILD_TESTS)
    return()
  endif()
  if(RHV_SANITIZE STREQUAL "thread")
    if(tsan_sources)
      _rhv_unity_sources(sources ${name} ${tsan_sources})
      add_executable(${name} ${sources})
      target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main
                                            rhv_test_code_options)
      set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tsan-bin)
      add_dependencies(rhv_tsan_tests ${name})
    endif()
    return()
  endif()
  _rhv_unity_sources(sources ${name} ${ARG_SOURCES})
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main
                                        rhv_test_code_options)
  _rhv_use_test_headers_pch(${name})
  # One test per binary, not one per case: a process per case paid the sanitizer's start-up and
  # every once-per-binary fixture thousands of times over, twenty times the cost of the tests.
  # Pick cases with --gtest_filter when running a binary by hand.
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  if(tsan_sources AND RHV_TSAN_BINARY_DIR)
    add_test(NAME tsan.${name} COMMAND ${RHV_TSAN_BINARY_DIR}/${name} --gtest_brief=1)
    set_tests_properties(tsan.${name} PROPERTIES TIMEOUT 300 LABELS tsan)
  endif()
endfunction()

# rhv_bench(<name> SOURCES <files...> DEPS <targets...>): built, never run by CI.
function(rhv_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  _rhv_check_later(${name} ${ARG_DEPS})
  _rhv_record(bench ${name} SOURCES ${ARG_SOURCES} DEPS ${ARG_DEPS})
  if(NOT RHV_BUILD_BENCH)
    return()
  endif()
  _rhv_unity_sources(sources ${name} ${ARG_SOURCES})
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark rhv_code_options)
  _rhv_use_std_headers_pch(${name})
endfunction()

# rhv_fuzz(<name> SOURCES <files...> DEPS <targets...> [SECONDS <n>] [CORPUS <seed folder>]):
# built by a clang build with RHV_FUZZ, which also runs it briefly as a test. Each run starts from
# the committed seeds and keeps what it finds in the build folder.
function(rhv_fuzz name)
  cmake_parse_arguments(ARG "" "SECONDS;CORPUS" "SOURCES;DEPS" ${ARGN})
  # Two seconds per target in CI: the committed seeds and what earlier runs kept replay every
  # time, and longer random search belongs in a dedicated fuzzing run, not in every test pass.
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS 2)
  endif()
  _rhv_check_later(${name} ${ARG_DEPS})
  _rhv_record(fuzz ${name} SOURCES ${ARG_SOURCES} DEPS ${ARG_DEPS})
  if(NOT RHV_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} rhv_code_options)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  _rhv_use_std_headers_pch(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz-bin)
  if(RHV_BUILD_TESTS)
    set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
    file(MAKE_DIRECTORY ${corpus})
    add_test(NAME fuzz.${name}
             COMMAND ${name} -max_total_time=${ARG_SECONDS} -rss_limit_mb=2048 -timeout=10
                     -print_final_stats=0 ${corpus} ${ARG_CORPUS})
    set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 120 LABELS fuzz)
  endif()
endfunction()
