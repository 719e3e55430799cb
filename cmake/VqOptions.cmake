# Compiler settings shared by every target of the tree.
option(VQ_WERROR "Treat warnings as errors" OFF)
option(VQ_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
# ThreadSanitizer: scripts/test builds only the language monitor's tests (and the platform they
# need) in such a tree, since the monitor is the part that the spooler calls from many threads.
option(VQ_TSAN "Build with ThreadSanitizer" OFF)
# VQ_FUZZ_TREE: the libFuzzer targets' own clang tree (scripts/fuzz, build/fuzz), with ASan and
# UBSan like the sanitizer tree and libFuzzer's instrumentation (fuzzer-no-link) in every
# library, but optimised as fuzz targets usually are: unoptimised code made an input cost two
# to nine times as much, which held the driver's heavier targets under 1,000 inputs a second.
# The tree is built for its fuzz_targets alone; the sanitizer tree builds no fuzz target.
option(VQ_FUZZ_TREE "Build the libFuzzer targets, optimised, with ASan and UBSan" OFF)
if(VQ_FUZZ_TREE)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VQ_FUZZ_TREE needs clang (libFuzzer)")
  endif()
  set(VQ_SANITIZE ON)
  set(VQ_FUZZ ON)
else()
  set(VQ_FUZZ OFF)
endif()

# Optimised builds see more warnings; every build is one unless asked otherwise.
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()
# Line tables are all that profiles and sanitizer reports read; full debug information costs a
# fifth of the build. The sanitizer trees of the tests do not optimise: their findings need no
# optimiser, which would double their build, and CI builds them on two cores. The fuzz tree
# compiles only what its targets link, where -O2 costs no more to build than -O1 and its
# heaviest targets run 1.2 to 1.4 times as fast; the frame pointer stays (below) for the
# sanitizers' stacks.
if(VQ_FUZZ_TREE)
  set(vq_debug_info "-O2 -gline-tables-only -DNDEBUG")
elseif(VQ_SANITIZE OR VQ_TSAN)
  set(vq_debug_info "-O0 -gline-tables-only -DNDEBUG")
else()
  set(vq_debug_info "-O2 -g1 -DNDEBUG")
endif()
set(CMAKE_C_FLAGS_RELWITHDEBINFO "${vq_debug_info}")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "${vq_debug_info}")

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# Debian's ccache, when present, with its cache in the user's cache folder: paths below the
# tree's parent are hashed relative to the build folder and the folder itself is not hashed, so
# another clone of the tree (CI's, a second work tree) reuses what any clone compiled. The
# sloppiness lets precompiled headers be cached.
find_program(VQ_CCACHE ccache)
if(VQ_CCACHE)
  cmake_path(GET PROJECT_SOURCE_DIR PARENT_PATH vq_ccache_base)
  set(vq_launcher env CCACHE_BASEDIR=${vq_ccache_base} CCACHE_NOHASHDIR=1
      CCACHE_SLOPPINESS=pch_defines,time_macros
      ${VQ_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${vq_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${vq_launcher})
endif()

# Some results (unit conversions, imposition geometry) must be bit-exact.
add_compile_options(-Wall -Wextra -fno-fast-math -ffp-contract=off)
if(VQ_WERROR)
  add_compile_options(-Werror)
endif()
if(VQ_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(VQ_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
# Only the fuzz targets link libFuzzer's main (-fsanitize=fuzzer); anything else the fuzz tree
# builds runs on the sanitizer runtime's stand-ins for the coverage callbacks.
if(VQ_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
# VQ_CHECKS: programming errors that a release build tolerates as documented (a lock slot used
# before it was created) stop the program in the builds that look for faults.
if(VQ_SANITIZE)
  add_compile_definitions(VQ_CHECKS=1)
else()
  add_compile_definitions($<$<CONFIG:Debug>:VQ_CHECKS=1>)
endif()

# vq_build_paths(<target> NAME <file> ...): defines each NAME in <target>'s sources as the
# run-time path (a std::string) of <file>, a file or folder of the build or source tree, found
# from the running program's place (platform/testing/build_paths.h), so that no compiled source
# names this checkout's absolute paths.
function(vq_build_paths target)
  set(defs "")
  while(ARGN)
    list(POP_FRONT ARGN name file)
    list(APPEND defs
         "${name}=vqtest::BuildPath(\"$<PATH:RELATIVE_PATH,${file},${CMAKE_BINARY_DIR}>\")")
  endwhile()
  target_compile_definitions(${target} PRIVATE ${defs})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/platform/testing)
endfunction()

# vq_add_test(name SOURCES ... LIBS ... [PROPERTIES ...]): a GoogleTest program registered with
# CTest; PROPERTIES are CTest test properties given to each of its tests (a fixture, say).
function(vq_add_test name)
  cmake_parse_arguments(T "ISOLATED" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  # Test bodies are long runs of expanded assertions that cost the optimiser most of the build
  # and gain nothing from it: they are built for debugging, line tables only, while the code
  # under test keeps the build type's flags.
  # Under the sanitizers every tree is built at -O0 already (see above).
  if(NOT (VQ_SANITIZE OR VQ_TSAN))
    target_compile_options(${name} PRIVATE -Og -g1)
  endif()
  # GoogleTest's headers cost more to compile than most test files: each program compiles
  # them, and the standard headers most tests use, once.
  target_precompile_headers(${name} PRIVATE
      "$<$<COMPILE_LANGUAGE:CXX>:<gtest/gtest.h$<ANGLE-R>>"
      "$<$<COMPILE_LANGUAGE:CXX>:<algorithm$<ANGLE-R>>"
      "$<$<COMPILE_LANGUAGE:CXX>:<cstring$<ANGLE-R>>"
      "$<$<COMPILE_LANGUAGE:CXX>:<filesystem$<ANGLE-R>>"
      "$<$<COMPILE_LANGUAGE:CXX>:<fstream$<ANGLE-R>>"
      "$<$<COMPILE_LANGUAGE:CXX>:<string$<ANGLE-R>>"
      "$<$<COMPILE_LANGUAGE:CXX>:<vector$<ANGLE-R>>")
  if(VQ_SANITIZE AND NOT T_ISOLATED)
    # Under the sanitizers a program's start costs more than most of its tests, so that pass
    # runs each program whole, in four shards that share the cores; the plain tree runs every
    # test in a process of its own, and so do ISOLATED programs everywhere (their threads may
    # outlive a test).
    foreach(shard RANGE 3)
      add_test(NAME ${name}/${shard} COMMAND ${name})
      set_tests_properties(${name}/${shard} PROPERTIES TIMEOUT 1500 ${T_PROPERTIES})
      set_property(TEST ${name}/${shard} APPEND PROPERTY ENVIRONMENT GTEST_TOTAL_SHARDS=4
                   GTEST_SHARD_INDEX=${shard})
    endforeach()
  else()
    # Each test is named after its program too ("ui_inner_tests.Suite.Test"), so that one
    # `ctest -R <program>` picks the same program in this tree as in the sanitizer tree.
    gtest_discover_tests(${name} TEST_PREFIX ${name}. DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 120 ${T_PROPERTIES})
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/VqSnmpAgent.cmake)
