# Shared build settings and helpers. Every subsystem folder is one static library whose
# sources are the .cpp files of that folder, so adding a unit needs no CMake edit.

set(CV_WARNINGS -Wall -Wextra -Wno-unused-parameter)
if(CV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND CV_BUILD_FUZZ AND CV_FUZZ_INSTRUMENT)
  set(CV_LIBFUZZER ON)
  # Instrument the libraries for coverage so the fuzzers can steer. Every object of the build
  # gets it, the programs too, which is why it is only on in the sanitizer build: a default
  # build gives programs without instrumentation.
  add_compile_options(-fsanitize=fuzzer-no-link)
  # Without AddressSanitizer nothing else brings the coverage runtime into the link.
  add_link_options(-fsanitize=fuzzer-no-link)
else()
  set(CV_LIBFUZZER OFF)
endif()

# cv_add_library(name [DEPS targets...])
function(cv_add_library name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    set(srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${CV_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

# Environment of every test: the leak suppressions for system libraries. It is one item on
# purpose: gtest_discover_tests splits list separators into property names. The Qt test main
# chooses the offscreen platform and SDL's dummy audio driver itself.
set(CV_TEST_ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")

# cv_add_test_suite(name [UI] DEPS targets...): one GoogleTest executable from the .cpp files
# of the current folder. UI suites get a main that starts a QApplication on the offscreen
# platform; the others use gtest_main.
function(cv_add_test_suite name)
  cmake_parse_arguments(A "UI" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs} ${PROJECT_SOURCE_DIR}/tests/common/TestUtil.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${CV_WARNINGS})
  target_compile_definitions(${name} PRIVATE
    CV_BINARY_DIR="${PROJECT_BINARY_DIR}" CV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(A_UI)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common/QtTestMain.cpp
                           ${PROJECT_SOURCE_DIR}/tests/common/ControlsTestUtil.cpp)
    target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock Qt6::Test)
  else()
    target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest_main GTest::gmock)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "${CV_TEST_ENVIRONMENT}")
endfunction()
