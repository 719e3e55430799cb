# Targets of the 32-bit configuration: the platform layer as a library and its test fixture
# (its own tests and tools stay 64-bit only), then the settings dictionary with its tests.
set(VQ_PLATFORM_DIR ${CMAKE_SOURCE_DIR}/platform)
file(GLOB VQ_PLATFORM_SOURCES CONFIGURE_DEPENDS ${VQ_PLATFORM_DIR}/src/*.cpp)
add_library(vqplatform SHARED ${VQ_PLATFORM_SOURCES})
target_include_directories(vqplatform PUBLIC ${VQ_PLATFORM_DIR}/include
                                      PRIVATE ${VQ_PLATFORM_DIR}/src)
find_package(SQLite3 REQUIRED)
target_link_libraries(vqplatform PRIVATE dl pthread SQLite::SQLite3)

add_library(vqplatform_testing STATIC ${VQ_PLATFORM_DIR}/testing/machine_test.cpp)
target_include_directories(vqplatform_testing PUBLIC ${VQ_PLATFORM_DIR}/testing)
target_link_libraries(vqplatform_testing PUBLIC vqplatform GTest::gtest)

add_subdirectory(${CMAKE_SOURCE_DIR}/core ${CMAKE_BINARY_DIR}/core)
add_subdirectory(${CMAKE_SOURCE_DIR}/ddm ${CMAKE_BINARY_DIR}/ddm)
