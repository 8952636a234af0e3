# The UI program. TavrixUIModel holds TavrixUI/Store/ and every TavrixUI/<Folder>/Model/ file and
# links no toolkit, so a Qt include there fails to build; TavrixUIWidgets holds the other files of
# TavrixUI/ but main.cpp; TavrixUI is the program in the UI bundle.
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets Svg)

tavrix_glob_sources(_ui_all TavrixUI)
set(_ui_model ${_ui_all})
list(FILTER _ui_model INCLUDE REGEX "/TavrixUI/[^/]+/Model/|/TavrixUI/Store/")
set(_ui_widgets ${_ui_all})
list(FILTER _ui_widgets EXCLUDE REGEX "/TavrixUI/[^/]+/Model/|/TavrixUI/Store/|/TavrixUI/main\\.cpp$")

add_library(TavrixUIModel ${TAVRIX_LIBRARY_KIND} ${_ui_model} cmake/empty.cpp)
target_include_directories(TavrixUIModel PUBLIC ${CMAKE_SOURCE_DIR})
# The spectrum analyzer's real FFT, single precision.
pkg_check_modules(KISSFFT REQUIRED IMPORTED_TARGET kissfft-float)
target_link_libraries(TavrixUIModel PUBLIC TavrixShared PRIVATE PkgConfig::KISSFFT)

add_library(TavrixUIWidgets ${TAVRIX_LIBRARY_KIND} ${_ui_widgets} cmake/empty.cpp)
set_target_properties(TavrixUIWidgets PROPERTIES AUTOMOC ON)
target_link_libraries(TavrixUIWidgets PUBLIC TavrixUIModel Qt6::Widgets Qt6::Svg)
# The UI's own sound on the desktop plays through the PipeWire backend's output stream; nothing
# else of it.
target_link_libraries(TavrixUIWidgets PRIVATE PlatformPipeWire)

# The symbol images the catalogue maps, with the icon package's licence, copied into the UI
# bundle after each layout of its resources (the layout rebuilds the resource folder whole).
set(TAVRIX_SYMBOL_TABLE ${CMAKE_SOURCE_DIR}/TavrixUI/Common/Model/SymbolTable.inc)
set(TAVRIX_SYMBOL_SOURCE_DIR /usr/share/bootstrap-icons/svg)
file(STRINGS ${TAVRIX_SYMBOL_TABLE} _symbol_lines REGEX "^ *\\{\"[^\"]+\", *\"[^\"]+\"\\},")
set(_symbol_files)
foreach(_line IN LISTS _symbol_lines)
  string(REGEX REPLACE "^ *\\{\"[^\"]+\", *\"([^\"]+)\"\\},.*$" "\\1" _file "${_line}")
  list(APPEND _symbol_files ${TAVRIX_SYMBOL_SOURCE_DIR}/${_file}.svg)
endforeach()
list(REMOVE_DUPLICATES _symbol_files)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TAVRIX_SYMBOL_TABLE})
set(_symbols_dir ${TAVRIX_UI_BUNDLE_DIR}/Contents/Resources/Symbols)
set(_symbols_stamp ${CMAKE_BINARY_DIR}/symbols.stamp)
add_custom_command(
  OUTPUT ${_symbols_stamp}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_symbols_dir}
  COMMAND ${CMAKE_COMMAND} -E copy ${_symbol_files} ${_symbols_dir}
  COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/bootstrap-icons/copyright ${_symbols_dir}/copyright
  COMMAND ${CMAKE_COMMAND} -E touch ${_symbols_stamp}
  DEPENDS ${CMAKE_BINARY_DIR}/bundle.stamp ${TAVRIX_SYMBOL_TABLE} ${_symbol_files}
  COMMENT "Copying the symbol images into TavrixUI.app")
add_custom_target(TavrixUISymbols ALL DEPENDS ${_symbols_stamp})
add_dependencies(TavrixUISymbols TavrixBundle)

add_executable(TavrixUI TavrixUI/main.cpp)
target_link_libraries(TavrixUI PRIVATE TavrixUIWidgets)
set_target_properties(TavrixUI PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TAVRIX_UI_BUNDLE_DIR}/Contents/MacOS)
add_dependencies(TavrixUI TavrixBundle TavrixUISymbols)
tavrix_sign_bundle(TavrixUI IDENTIFIER com.tavrix.app.ui)
