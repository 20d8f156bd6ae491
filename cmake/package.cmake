# Release packages of the Windows build: the per-user installer and the portable zip, in
# dist/ of the build directory. Built with the program when makensis is installed.
find_program(VANTREL_MAKENSIS makensis)
find_program(VANTREL_ZIP zip)
if(NOT VANTREL_MAKENSIS OR NOT VANTREL_ZIP)
    message(STATUS "makensis or zip not found: no installer or portable zip")
    return()
endif()

set(VANTREL_DIST_DIR "${CMAKE_BINARY_DIR}/dist")
set(VANTREL_SETUP "${VANTREL_DIST_DIR}/Vantrel-${PROJECT_VERSION}-setup.exe")
set(VANTREL_PORTABLE_ZIP "${VANTREL_DIST_DIR}/Vantrel-${PROJECT_VERSION}-portable.zip")

add_custom_command(OUTPUT "${VANTREL_SETUP}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${VANTREL_DIST_DIR}"
    COMMAND "${VANTREL_MAKENSIS}" -V2 -INPUTCHARSET UTF8 "-DVERSION=${PROJECT_VERSION}"
            "-DEXE=$<TARGET_FILE:Vantrel>" "-DOUTFILE=${VANTREL_SETUP}"
            "${CMAKE_SOURCE_DIR}/resources/installer.nsi"
    DEPENDS Vantrel "${CMAKE_SOURCE_DIR}/resources/installer.nsi" "${CMAKE_SOURCE_DIR}/resources/vantrel.ico"
    VERBATIM)
add_custom_command(OUTPUT "${VANTREL_PORTABLE_ZIP}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${VANTREL_DIST_DIR}"
    COMMAND "${CMAKE_SOURCE_DIR}/scripts/portable-zip.sh" "$<TARGET_FILE:Vantrel>"
            "${CMAKE_SOURCE_DIR}/resources/portable-readme.txt" "${PROJECT_VERSION}" "${VANTREL_PORTABLE_ZIP}"
    DEPENDS Vantrel "${CMAKE_SOURCE_DIR}/resources/portable-readme.txt" "${CMAKE_SOURCE_DIR}/scripts/portable-zip.sh"
    VERBATIM)
add_custom_target(packages ALL DEPENDS "${VANTREL_SETUP}" "${VANTREL_PORTABLE_ZIP}")
