# The core's toolkit code (tray icon, menus, icon drawing) in a library of its own, so
# TavrixCore and everything the sanitizer builds compile stay toolkit-free.
if(NOT TARGET Qt6::Widgets)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets)
endif()

file(GLOB_RECURSE SHELL_WIDGETS_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Tavrix/Shell/Widgets/*.cpp)
add_library(TavrixShellWidgets ${TAVRIX_LIBRARY_KIND} ${SHELL_WIDGETS_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
target_include_directories(TavrixShellWidgets PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(TavrixShellWidgets PUBLIC TavrixCore Qt6::Widgets)
