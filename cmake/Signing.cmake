# Signs a bundle's executable after every link:
#   tavrix_sign_bundle(Tavrix IDENTIFIER com.tavrix.app [ENTITLEMENTS file])
# The team comes from TAVRIX_TEAM_IDENTIFIER; left empty, the build is signed ad hoc.
set(TAVRIX_TEAM_IDENTIFIER "" CACHE STRING "Code-signing team identifier (empty: ad hoc)")

function(tavrix_sign_bundle target)
  cmake_parse_arguments(_sign "" "IDENTIFIER;ENTITLEMENTS" "" ${ARGN})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND}
      -DEXECUTABLE=$<TARGET_FILE:${target}>
      -DIDENTIFIER=${_sign_IDENTIFIER}
      -DTEAM_IDENTIFIER=${TAVRIX_TEAM_IDENTIFIER}
      -DENTITLEMENTS=${_sign_ENTITLEMENTS}
      -P ${CMAKE_SOURCE_DIR}/cmake/SignBundle.cmake
    COMMENT "Signing ${target}"
    VERBATIM)
endfunction()
