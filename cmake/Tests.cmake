# One test executable per folder of tests/ that holds .cpp files, named after the
# folder (tests/TavrixShared/Model -> test_TavrixShared_Model). tests/TestSupport is a
# small library every test links.
include(GoogleTest)

file(GLOB_RECURSE _support CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/TestSupport/*.cpp)
add_library(TavrixTestSupport STATIC ${_support} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
target_include_directories(TavrixTestSupport PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(TavrixTestSupport PUBLIC TavrixCore GTest::gtest GTest::gmock)
target_compile_definitions(TavrixTestSupport PUBLIC
  TAVRIX_TEST_BUNDLE_DIR="${TAVRIX_BUNDLE_DIR}"
  TAVRIX_TEST_UI_BUNDLE_DIR="${TAVRIX_UI_BUNDLE_DIR}"
  TAVRIX_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(TavrixTestSupport TavrixBundle)

file(GLOB_RECURSE _test_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*.cpp)
set(_test_dirs)
foreach(_f IN LISTS _test_files)
  get_filename_component(_d ${_f} DIRECTORY)
  if(NOT _d MATCHES "/tests/TestSupport(/|$)")
    list(APPEND _test_dirs ${_d})
  endif()
endforeach()
list(REMOVE_DUPLICATES _test_dirs)

foreach(_d IN LISTS _test_dirs)
  file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR}/tests ${_d})
  string(REPLACE "/" "_" _name "test_${_rel}")
  file(GLOB _srcs CONFIGURE_DEPENDS ${_d}/*.cpp)
  add_executable(${_name} ${_srcs})
  target_link_libraries(${_name} PRIVATE TavrixTestSupport GTest::gtest_main)
  gtest_discover_tests(${_name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endforeach()
