# Run as a script: lays out both bundles' information and resources from Resources/. The
# resource folders are rebuilt whole, so a file removed from Resources/ leaves no stale copy.
foreach(_res ${BUNDLE_DIR}/Contents/Resources ${UI_BUNDLE_DIR}/Contents/Resources)
  file(REMOVE_RECURSE ${_res})
endforeach()
file(MAKE_DIRECTORY ${BUNDLE_DIR}/Contents/MacOS ${BUNDLE_DIR}/Contents/Resources
     ${UI_BUNDLE_DIR}/Contents/MacOS ${UI_BUNDLE_DIR}/Contents/Resources)
configure_file(${SOURCE_DIR}/Resources/Info.plist ${BUNDLE_DIR}/Contents/Info.plist @ONLY)
configure_file(${SOURCE_DIR}/Resources/TavrixUI-Info.plist ${UI_BUNDLE_DIR}/Contents/Info.plist @ONLY)
file(GLOB _entries RELATIVE ${SOURCE_DIR}/Resources ${SOURCE_DIR}/Resources/*)
list(REMOVE_ITEM _entries Info.plist TavrixUI-Info.plist)
foreach(_e IN LISTS _entries)
  file(COPY ${SOURCE_DIR}/Resources/${_e} DESTINATION ${BUNDLE_DIR}/Contents/Resources)
  file(COPY ${SOURCE_DIR}/Resources/${_e} DESTINATION ${UI_BUNDLE_DIR}/Contents/Resources)
endforeach()
