# One benchmark executable per bench/*.cpp (bench/FilterMath.cpp -> bench_FilterMath).
file(GLOB _bench_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
foreach(_f IN LISTS _bench_files)
  get_filename_component(_n ${_f} NAME_WE)
  add_executable(bench_${_n} ${_f})
  target_link_libraries(bench_${_n} PRIVATE TavrixCore benchmark::benchmark_main)
  set_target_properties(bench_${_n} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endforeach()

# The supervisor's benchmark starts the tests' fake UI program.
if(TARGET bench_UIHelperSupervisor AND TARGET FakeUIProgram)
  add_dependencies(bench_UIHelperSupervisor FakeUIProgram)
  target_compile_definitions(bench_UIHelperSupervisor PRIVATE
    TAVRIX_BENCH_FAKEUI_PROGRAM="$<TARGET_FILE:FakeUIProgram>")
endif()

# The status items' benchmark draws the icons with the toolkit.
if(TARGET bench_StatusItems)
  target_link_libraries(bench_StatusItems PRIVATE TavrixShellWidgets)
endif()
