# Compiler settings shared by every target of the tree.
option(VQ_WERROR "Treat warnings as errors" OFF)
option(VQ_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(VQ_FUZZ "Build only the libFuzzer targets (clang)" OFF)

# Optimised builds see more warnings; every build is one unless asked otherwise.
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

find_program(VQ_CCACHE ccache)
if(VQ_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${VQ_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${VQ_CCACHE})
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
# The fuzzing configuration instruments every library as it is normally built; only the fuzz
# targets in fuzz/ link libFuzzer's main (-fsanitize=fuzzer).
if(VQ_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VQ_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined
                      -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
# VQ_CHECKS: programming errors that a release build tolerates as documented (a lock slot used
# before it was created) stop the program in the builds that look for faults.
if(VQ_SANITIZE)
  add_compile_definitions(VQ_CHECKS=1)
else()
  add_compile_definitions($<$<CONFIG:Debug>:VQ_CHECKS=1>)
endif()

# vq_add_test(name SOURCES ... LIBS ...): a GoogleTest program registered with CTest.
function(vq_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()
