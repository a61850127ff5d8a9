# The Windows deliveries, made by the cross build: a portable zip and a
# per-user installer (NSIS), both from one staged folder.
# Both are part of the build (target quenrith_windows_packages), in dist/.
set(stage "${CMAKE_BINARY_DIR}/dist/stage")
set(dist "${CMAKE_BINARY_DIR}/dist")
set(zip "${dist}/quenrith-${PROJECT_VERSION}-windows-x64.zip")
set(setup "${dist}/quenrith-${PROJECT_VERSION}-setup.exe")
set(QUENRITH_QT_LICENSES "" CACHE PATH "Licence texts of the Qt linked into quenrith.exe")

set(license_files)
if(QUENRITH_QT_LICENSES)
  file(GLOB license_files "${QUENRITH_QT_LICENSES}/*")
endif()
if(EXISTS "${PROJECT_SOURCE_DIR}/LICENSE")
  list(APPEND license_files "${PROJECT_SOURCE_DIR}/LICENSE")
endif()
list(APPEND license_files "${CMAKE_CURRENT_LIST_DIR}/hadith-collections.txt")

add_custom_command(OUTPUT "${zip}"
  COMMAND ${CMAKE_COMMAND} -E rm -rf "${stage}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${stage}/licenses"
  COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:quenrith>" "${QUENRITH_SAMPLE_DATA}" "${QUENRITH_SAMPLE_DATA_ARABIC}" "${stage}"
  COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_CURRENT_LIST_DIR}/README.txt" "${stage}"
  COMMAND ${CMAKE_COMMAND} -E copy ${license_files} "${stage}/licenses"
  COMMAND ${CMAKE_COMMAND} -E copy "${QUENRITH_ARABIC_FONT}" "${stage}/Amiri-Regular.ttf"
  COMMAND ${CMAKE_COMMAND} -E copy "${QUENRITH_ARABIC_FONT_LICENSE}" "${stage}/licenses/Amiri-OFL.txt"
  COMMAND ${CMAKE_COMMAND} -E chdir "${stage}"
          ${CMAKE_COMMAND} -E tar cf "${zip}" --format=zip quenrith.exe hadith.dat hadith-ar.dat Amiri-Regular.ttf
          README.txt licenses
  DEPENDS quenrith "${QUENRITH_SAMPLE_DATA}" "${QUENRITH_SAMPLE_DATA_ARABIC}" "${CMAKE_CURRENT_LIST_DIR}/README.txt"
          ${license_files} "${QUENRITH_ARABIC_FONT}" "${QUENRITH_ARABIC_FONT_LICENSE}"
  COMMENT "Packing ${zip}"
  VERBATIM)
set(outputs "${zip}")

find_program(MAKENSIS_EXECUTABLE makensis)
if(MAKENSIS_EXECUTABLE)
  add_custom_command(OUTPUT "${setup}"
    COMMAND ${CMAKE_COMMAND} -E copy "${QUENRITH_ICO}" "${stage}/quenrith.ico"
    COMMAND "${MAKENSIS_EXECUTABLE}" -V2 -DVERSION=${PROJECT_VERSION}
            "-DSTAGE=${stage}" "-DOUTFILE=${setup}" "${CMAKE_CURRENT_LIST_DIR}/quenrith.nsi"
    DEPENDS "${zip}" "${CMAKE_CURRENT_LIST_DIR}/quenrith.nsi" quenrith_icons
    COMMENT "Making the installer ${setup}"
    VERBATIM)
  list(APPEND outputs "${setup}")
  set(QUENRITH_WINDOWS_SETUP "${setup}" CACHE INTERNAL "")
else()
  unset(QUENRITH_WINDOWS_SETUP CACHE)
  message(WARNING "makensis missing (package nsis): no Windows installer")
endif()
add_custom_target(quenrith_windows_packages ALL DEPENDS ${outputs})
set(QUENRITH_WINDOWS_ZIP "${zip}" CACHE INTERNAL "")
