# Helpers shared by every folder's CMakeLists.

# Warnings are errors in the developers' and CI builds (./dev sets TARVO_WERROR); an outside
# build (a packager's, another compiler's optimiser) reports them and goes on, since a
# compiler's flow analysis at other optimisation levels finds false positives.
option(TARVO_WERROR "Treat compiler warnings as errors" OFF)
set(TARVO_WARNINGS -Wall -Wextra)
if(TARVO_WERROR)
  list(APPEND TARVO_WARNINGS -Werror)
endif()
# GCC 12 reports false overlaps and bounds inside std::string's inlined copies: -Wrestrict at
# -O3 (GCC bug 105329), -Wstringop-overflow and -Warray-bounds at -O1 (GCC bugs 105651,
# 106199). The sanitized build checks the bounds at run time.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND TARVO_WARNINGS -Wno-restrict -Wno-stringop-overflow -Wno-array-bounds)
endif()

# Precompiled standard (and, for tests, GoogleTest) headers: built once by the first library
# and the first test binary, reused by the others. Parsing these headers is a large share of
# each file's compile time.
option(TARVO_PCH "Precompile the common headers" ON)
set(TARVO_PCH_HEADERS <algorithm> <functional> <map> <memory> <optional> <string> <string_view> <vector>)
set(TARVO_TEST_PCH_HEADERS ${TARVO_PCH_HEADERS} <filesystem> <fstream> <sstream> <gtest/gtest.h>)

# tarvo_use_pch(target kind headers...): the first target of a kind builds the precompiled
# header, later ones reuse it.
function(tarvo_use_pch target kind)
  if(NOT TARVO_PCH)
    return()
  endif()
  get_property(owner GLOBAL PROPERTY TARVO_PCH_OWNER_${kind})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${target} PRIVATE ${ARGN})
    set_property(GLOBAL PROPERTY TARVO_PCH_OWNER_${kind} ${target})
  endif()
endfunction()

# tarvo_library(name SOURCES ... DEPS ...): one static library per folder.
function(tarvo_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${TARVO_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  tarvo_use_pch(${name} library ${TARVO_PCH_HEADERS})
endfunction()

# tarvo_test(name SOURCES ... DEPS ... [TIMEOUT seconds]): one test binary per folder. Each
# test case is stopped after TIMEOUT seconds (default 900), so that nothing can hang a run.
function(tarvo_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 900)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${TARVO_WARNINGS})
  # Test files are compiled one by one: each keeps its own helpers in an unnamed namespace.
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  if(TARVO_SANITIZE)
    # The sanitizers check the program's code; the tests' own code is left uninstrumented,
    # which halves their compile time.
    target_compile_options(${name} PRIVATE -fno-sanitize=all)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  tarvo_use_pch(${name} test ${TARVO_TEST_PCH_HEADERS})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES TIMEOUT ${ARG_TIMEOUT}
               ENVIRONMENT "TARVO_SOURCE_DIR=${PROJECT_SOURCE_DIR};TARVO_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()
