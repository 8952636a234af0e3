# One benchmark executable per bench/*.cpp (bench/FilterMath.cpp -> bench_FilterMath);
# bench/UI*.cpp link the UI libraries.
file(GLOB _bench_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
foreach(_f IN LISTS _bench_files)
  get_filename_component(_n ${_f} NAME_WE)
  add_executable(bench_${_n} ${_f})
  if(_n MATCHES "^UI")
    target_link_libraries(bench_${_n} PRIVATE TavrixUIWidgets benchmark::benchmark_main)
  else()
    target_link_libraries(bench_${_n} PRIVATE TavrixCore benchmark::benchmark_main)
  endif()
  set_target_properties(bench_${_n} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endforeach()
