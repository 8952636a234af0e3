# The application bundle laid out in the build folder, so bundle lookups from tests
# behave exactly as in the shipped program:
#   Tavrix.app/Contents/{Info.plist, MacOS/, Resources/, Helpers/TavrixUI.app/Contents/...}
set(TAVRIX_BUNDLE_DIR ${CMAKE_BINARY_DIR}/Tavrix.app)
set(TAVRIX_UI_BUNDLE_DIR ${TAVRIX_BUNDLE_DIR}/Contents/Helpers/TavrixUI.app)

file(GLOB_RECURSE TAVRIX_RESOURCE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Resources/*)
set(_bundle_stamp ${CMAKE_BINARY_DIR}/bundle.stamp)
add_custom_command(
  OUTPUT ${_bundle_stamp}
  COMMAND ${CMAKE_COMMAND}
    -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
    -DBUNDLE_DIR=${TAVRIX_BUNDLE_DIR}
    -DUI_BUNDLE_DIR=${TAVRIX_UI_BUNDLE_DIR}
    -DVERSION=${PROJECT_VERSION}
    -P ${CMAKE_SOURCE_DIR}/cmake/LayOutBundle.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${_bundle_stamp}
  DEPENDS ${TAVRIX_RESOURCE_FILES} ${CMAKE_SOURCE_DIR}/cmake/LayOutBundle.cmake
  COMMENT "Laying out Tavrix.app")
add_custom_target(TavrixBundle ALL DEPENDS ${_bundle_stamp})
include(${CMAKE_SOURCE_DIR}/cmake/Signing.cmake)
