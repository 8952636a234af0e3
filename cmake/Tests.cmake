# One test executable per folder of tests/ that holds .cpp files, named after the
# folder (tests/TavrixShared/Model -> test_TavrixShared_Model). tests/TestSupport is a
# small library every test links; the tests of the core's audio part link that part alone, the
# other core tests the whole core. A folder named <Name>Program holds a program that the tests
# of its parent folder start as a child process: it is built as its own executable, never as
# a test, and its path reaches those tests as testpaths::<name>Program. Under tests/TavrixUI/,
# a Model/ folder and Store/ link the UI model library alone; every other folder there is a widget test
# that links the widget library and tests/UITestSupport, whose main runs the tests inside one
# QApplication.
include(GoogleTest)

file(GLOB_RECURSE _support CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/TestSupport/*.cpp)
add_library(TavrixTestSupport STATIC ${_support} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
target_include_directories(TavrixTestSupport PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(TavrixTestSupport PUBLIC TavrixShared GTest::gtest GTest::gmock)
# The paths of this checkout and build reach the tests through one generated source file, a
# library of its own (declared in tests/TestSupport/TestPaths.hpp), so every test compiles alike
# in any clone (a cache hit) and only that file differs.
set(TAVRIX_TEST_PATHS
  "const char* const bundleDir = \"${TAVRIX_BUNDLE_DIR}\"$<SEMICOLON>\n"
  "const char* const uiBundleDir = \"${TAVRIX_UI_BUNDLE_DIR}\"$<SEMICOLON>\n"
  "const char* const sourceDir = \"${CMAKE_SOURCE_DIR}\"$<SEMICOLON>\n"
  "const char* const screenshotDir = \"${CMAKE_BINARY_DIR}/screenshots\"$<SEMICOLON>\n")
set(TAVRIX_TEST_PATHS_SOURCE ${CMAKE_BINARY_DIR}/generated/TestPaths.cpp)
set_source_files_properties(${TAVRIX_TEST_PATHS_SOURCE} PROPERTIES GENERATED TRUE)
add_library(TavrixTestPaths STATIC ${TAVRIX_TEST_PATHS_SOURCE})
target_include_directories(TavrixTestPaths PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(TavrixTestSupport PUBLIC TavrixTestPaths)
add_dependencies(TavrixTestSupport TavrixBundle)

if(TAVRIX_BUILD_UI)
  file(GLOB _ui_support CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/UITestSupport/*.cpp)
  list(FILTER _ui_support EXCLUDE REGEX "/UITestMain\\.cpp$")
  add_library(TavrixUITestSupport STATIC ${_ui_support} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  target_link_libraries(TavrixUITestSupport PUBLIC TavrixTestSupport TavrixUIWidgets)
  list(APPEND TAVRIX_TEST_PATHS "const char* const uiExecutable = \"$<TARGET_FILE:TavrixUI>\"$<SEMICOLON>\n")
  add_dependencies(TavrixUITestSupport TavrixUI)
  add_library(TavrixUITestMain OBJECT ${CMAKE_SOURCE_DIR}/tests/UITestSupport/UITestMain.cpp)
  target_link_libraries(TavrixUITestMain PUBLIC TavrixUITestSupport)

  # Not a test: spawns the built TavrixUI with a scripted core, for a person to use under Xvfb.
  file(GLOB _preview CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/UITestSupport/Preview/*.cpp)
  add_executable(TavrixUIPreview ${_preview})
  target_link_libraries(TavrixUIPreview PRIVATE TavrixUITestSupport)
endif()

file(GLOB_RECURSE _test_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*.cpp)
set(_test_dirs)
set(_program_dirs)
foreach(_f IN LISTS _test_files)
  get_filename_component(_d ${_f} DIRECTORY)
  if(_d MATCHES "/tests/TavrixUI(/|$)" AND NOT TAVRIX_BUILD_UI)
    continue()
  endif()
  if(_d MATCHES "/tests/(TestSupport|UITestSupport)(/|$)")
  elseif(_d MATCHES "Program$")
    list(APPEND _program_dirs ${_d})
  else()
    list(APPEND _test_dirs ${_d})
  endif()
endforeach()
list(REMOVE_DUPLICATES _test_dirs)
list(REMOVE_DUPLICATES _program_dirs)

foreach(_d IN LISTS _test_dirs)
  file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR}/tests ${_d})
  string(REPLACE "/" "_" _name "test_${_rel}")
  file(GLOB _srcs CONFIGURE_DEPENDS ${_d}/*.cpp)
  add_executable(${_name} ${_srcs})
  if(_rel MATCHES "^TavrixUI/" AND NOT _rel MATCHES "/Model$|^TavrixUI/Store$")
    target_link_libraries(${_name} PRIVATE TavrixUITestSupport TavrixUITestMain)
  elseif(_rel MATCHES "^TavrixUI/")
    target_link_libraries(${_name} PRIVATE TavrixTestSupport TavrixUIModel GTest::gtest_main)
    add_dependencies(${_name} TavrixUISymbols)
  elseif(_rel MATCHES "^Tavrix/Shell/Widgets$")
    target_link_libraries(${_name} PRIVATE TavrixTestSupport GTest::gtest_main TavrixShellWidgets)
  elseif(_rel MATCHES "^Platform/PipeWire$")
    target_link_libraries(${_name} PRIVATE TavrixTestSupport GTest::gtest_main PlatformPipeWire)
  elseif(_rel MATCHES "^Tavrix/(Devices|DSP|Engine)$")
    target_link_libraries(${_name} PRIVATE TavrixTestSupport GTest::gtest_main TavrixAudio)
  else()
    target_link_libraries(${_name} PRIVATE TavrixTestSupport GTest::gtest_main TavrixCore)
  endif()
  gtest_discover_tests(${_name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endforeach()

foreach(_d IN LISTS _program_dirs)
  get_filename_component(_program ${_d} NAME)
  get_filename_component(_parent ${_d} DIRECTORY)
  file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR}/tests ${_parent})
  string(REPLACE "/" "_" _user "test_${_rel}")
  file(GLOB _srcs CONFIGURE_DEPENDS ${_d}/*.cpp)
  add_executable(${_program} ${_srcs})
  if(TARGET ${_user})
    add_dependencies(${_user} ${_program})
    # FakeUIProgram -> fakeUIProgram
    string(SUBSTRING ${_program} 0 1 _first)
    string(SUBSTRING ${_program} 1 -1 _rest)
    string(TOLOWER ${_first} _first)
    list(APPEND TAVRIX_TEST_PATHS "const char* const ${_first}${_rest} = \"$<TARGET_FILE:${_program}>\"$<SEMICOLON>\n")
  endif()
endforeach()

# These tests and programs speak to the X server themselves, not only through the Platform library.
foreach(_x11_user test_Platform_HotKeys test_Platform_Workspace WindowProgram test_Tavrix_Shell_EndToEnd)
  if(TARGET ${_x11_user})
    target_link_libraries(${_x11_user} PRIVATE X11::X11)
  endif()
endforeach()

# The PipeWire backend's tests and the programs they start link the backend.
foreach(_pipewire_user test_Platform_Workspace PipeWireTapOwnerProgram)
  if(TARGET ${_pipewire_user})
    target_link_libraries(${_pipewire_user} PRIVATE PlatformPipeWire)
  endif()
endforeach()

# The fuzz checks reach the profile library's parser, a part of the UI model library.
if(TARGET test_Fuzz)
  if(TARGET TavrixUIModel)
    target_link_libraries(test_Fuzz PRIVATE TavrixUIModel)
  else()
    target_sources(test_Fuzz PRIVATE ${TAVRIX_PRESET_PARSER_SOURCES})
  endif()
endif()
