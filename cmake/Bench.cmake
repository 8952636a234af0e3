# One benchmark executable per bench/*.cpp (bench/FilterMath.cpp -> bench_FilterMath);
# bench/UI*.cpp link the UI libraries, except bench/UIHelper*.cpp, which measure the core's side
# of the UI program.
file(GLOB _bench_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
foreach(_f IN LISTS _bench_files)
  get_filename_component(_n ${_f} NAME_WE)
  set(_ui_bench OFF)
  if(_n MATCHES "^UI" AND NOT _n MATCHES "^UIHelper")
    set(_ui_bench ON)
  endif()
  if(_ui_bench AND NOT TAVRIX_BUILD_UI)
    continue()
  endif()
  add_executable(bench_${_n} ${_f})
  if(_ui_bench)
    target_link_libraries(bench_${_n} PRIVATE TavrixUIWidgets benchmark::benchmark_main)
  else()
    target_link_libraries(bench_${_n} PRIVATE TavrixCore benchmark::benchmark_main)
  endif()
  set_target_properties(bench_${_n} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endforeach()

# Two benchmarks read the paths the tests read (tests/TestSupport/TestPaths.hpp), so that they too
# compile alike in any clone.
foreach(_n UIHelperSupervisor UIProfilesSearch)
  if(TARGET bench_${_n})
    target_link_libraries(bench_${_n} PRIVATE TavrixTestPaths)
  endif()
endforeach()

# The supervisor's benchmark starts the tests' fake UI program.
if(TARGET bench_UIHelperSupervisor AND TARGET FakeUIProgram)
  add_dependencies(bench_UIHelperSupervisor FakeUIProgram)
endif()

# The status items' benchmark draws the icons with the toolkit.
if(TARGET bench_StatusItems)
  target_link_libraries(bench_StatusItems PRIVATE TavrixShellWidgets)
endif()

# The catalogue search runs over the catalogue the UI bundle ships.
if(TARGET bench_UIProfilesSearch)
  add_dependencies(bench_UIProfilesSearch TavrixBundle)
endif()
