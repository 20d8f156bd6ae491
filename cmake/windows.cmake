# Windows build (MinGW-w64): Vantrel.exe, the Win32 shell's tests and the end-to-end tests.
set(VANTREL_ENTRY "${CMAKE_SOURCE_DIR}/app/main_win.cpp")
list(REMOVE_ITEM VANTREL_WIN_SOURCES "${VANTREL_ENTRY}")

set(VANTREL_WIN_LIBS comctl32 ws2_32 iphlpapi winhttp crypt32 shell32 user32 gdi32 advapi32 ole32 oleaut32 uuid)
set(VANTREL_STATIC_LINK -static -static-libgcc -static-libstdc++)
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00)
# Reproducible images: no build time in the PE header, no build folder in the code.
add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}=." "-ffile-prefix-map=${CMAKE_BINARY_DIR}=.")
add_link_options(-Wl,--no-insert-timestamp)

add_library(vantrel_shell STATIC ${VANTREL_WIN_SOURCES})
target_compile_options(vantrel_shell PRIVATE ${VANTREL_WARNINGS})
target_link_libraries(vantrel_shell PUBLIC vantrel_core ${VANTREL_WIN_LIBS})

add_executable(Vantrel WIN32 "${VANTREL_ENTRY}" "${CMAKE_SOURCE_DIR}/resources/vantrel.rc")
target_compile_options(Vantrel PRIVATE ${VANTREL_WARNINGS})
target_link_options(Vantrel PRIVATE -municode ${VANTREL_STATIC_LINK})
target_link_libraries(Vantrel PRIVATE vantrel_shell)
include(cmake/package.cmake)

# A Wine prefix of the build's own, made once before any Windows test runs.
add_test(NAME wine_prefix COMMAND "${CMAKE_SOURCE_DIR}/scripts/wine-run.sh" --prepare)
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)

file(GLOB win_test_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/win/*_test.cpp")
if(win_test_sources)
    add_executable(win_tests ${win_test_sources})
    target_compile_options(win_tests PRIVATE ${VANTREL_WARNINGS})
    target_link_options(win_tests PRIVATE ${VANTREL_STATIC_LINK})
    target_link_libraries(win_tests PRIVATE vantrel_shell vantrel_test_support gtest_main)
    add_test(NAME win_tests COMMAND win_tests)
    set_tests_properties(win_tests PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 600)
    # A crash under Wine may end the program with code 0 before its later tests have run: only
    # the closing summary shows that every test ran, and a failed test fails the whole.
    set_tests_properties(win_tests PROPERTIES
        PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] [0-9]+ tests?\\."
        FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]")
endif()

# The tests' own console tool that drives the real window from another process.
add_executable(vantrel_probe "${CMAKE_SOURCE_DIR}/tests/e2e/probe.cpp")
target_compile_options(vantrel_probe PRIVATE ${VANTREL_WARNINGS})
target_link_options(vantrel_probe PRIVATE -municode ${VANTREL_STATIC_LINK})
target_link_libraries(vantrel_probe PRIVATE user32 gdi32 comctl32 shell32)

# And the one that makes a test certificate authority trusted in the prefix.
add_executable(vantrel_add_root_cert "${CMAKE_SOURCE_DIR}/tests/e2e/add_root_cert.cpp")
target_compile_options(vantrel_add_root_cert PRIVATE ${VANTREL_WARNINGS})
target_link_options(vantrel_add_root_cert PRIVATE -municode ${VANTREL_STATIC_LINK})
target_link_libraries(vantrel_add_root_cert PRIVATE crypt32)

# A fake OmniRig, the COM local server the OmniRig tests register in their prefix: its type
# library and interfaces compiled by widl from OmniRig's public interface definition.
find_program(VANTREL_WIDL x86_64-w64-mingw32-widl REQUIRED)
set(omnirig_idl "${CMAKE_SOURCE_DIR}/tests/e2e/omnirig_fake/omnirig.idl")
set(omnirig_out "${CMAKE_BINARY_DIR}/omnirig_fake")
add_custom_command(
    OUTPUT "${omnirig_out}/omnirig.h" "${omnirig_out}/omnirig.tlb"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${omnirig_out}"
    COMMAND ${VANTREL_WIDL} -I/usr/include/wine/wine/windows
            -L/usr/lib/x86_64-linux-gnu/wine/x86_64-windows -h -H "${omnirig_out}/omnirig.h"
            -t -T "${omnirig_out}/omnirig.tlb" "${omnirig_idl}"
    DEPENDS "${omnirig_idl}")
add_executable(omnirig_fake "${CMAKE_SOURCE_DIR}/tests/e2e/omnirig_fake/omnirig_fake.cpp"
                            "${omnirig_out}/omnirig.h")
target_include_directories(omnirig_fake PRIVATE "${omnirig_out}")
target_compile_options(omnirig_fake PRIVATE -Wall -Wextra)
target_link_options(omnirig_fake PRIVATE -municode ${VANTREL_STATIC_LINK})
target_link_libraries(omnirig_fake PRIVATE ole32 oleaut32 uuid advapi32 user32)
# And the notification area that records what a program hands the shell.
add_executable(vantrel_tray_watch "${CMAKE_SOURCE_DIR}/tests/e2e/tray_watch.cpp")
target_compile_options(vantrel_tray_watch PRIVATE ${VANTREL_WARNINGS})
target_link_options(vantrel_tray_watch PRIVATE -municode ${VANTREL_STATIC_LINK})
target_link_libraries(vantrel_tray_watch PRIVATE user32)

# The bare receive loop that scripts/bench_udp_ceiling.py sets beside Vantrel.exe's receiver.
add_executable(udp_receive_ceiling "${CMAKE_SOURCE_DIR}/bench/udp_receive_ceiling_win.cpp")
target_compile_options(udp_receive_ceiling PRIVATE ${VANTREL_WARNINGS})
target_link_options(udp_receive_ceiling PRIVATE ${VANTREL_STATIC_LINK})
target_link_libraries(udp_receive_ceiling PRIVATE ws2_32)

# The bare datagram-to-POST relay that scripts/bench_udp_latency.py measures beside Vantrel.exe.
add_executable(post_relay "${CMAKE_SOURCE_DIR}/bench/post_relay_win.cpp")
target_compile_options(post_relay PRIVATE ${VANTREL_WARNINGS})
target_link_options(post_relay PRIVATE ${VANTREL_STATIC_LINK})
target_link_libraries(post_relay PRIVATE ws2_32 winhttp)

# Each end-to-end file has its own display and Wine prefix, so files run side by side. Where a
# network of its own can be made (root, or user namespaces), every file also gets one: files then
# share no loopback port, neither the fixed ones (the loopback service URL's, the default UDP port
# 12060) nor a free port one file picks and another could take before it binds. Elsewhere the
# files that share a fixed port take turns.
execute_process(COMMAND id -u OUTPUT_VARIABLE e2e_uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(e2e_uid STREQUAL "0")
    set(e2e_unshare -n)
else()
    set(e2e_unshare -rn)
endif()
execute_process(COMMAND unshare ${e2e_unshare} sh -c "ip link set lo up"
                RESULT_VARIABLE e2e_no_own_network OUTPUT_QUIET ERROR_QUIET)
if(e2e_no_own_network)
    message(STATUS "End-to-end files share this machine's loopback: no network namespace can be made")
    set(e2e_locks_test_lifecycle service udp12060)
    set(e2e_locks_test_settings_form udp12060)
    set(e2e_locks_test_first_run service udp12060)
    set(e2e_locks_test_dashboard_faults service)
    set(e2e_locks_test_https_untrusted service)
    set(e2e_locks_test_udp_posting service)
    set(e2e_locks_test_dashboard_repost service)
    set(e2e_locks_test_diagnostic_report service)
    set(e2e_locks_test_update service)
    set(e2e_locks_test_release service udp12060)
endif()
# Files whose program joins networks beyond loopback run in a network of their own, or skip what
# needs one.
set(e2e_own_network_test_wsjtx TRUE)
set(e2e_own_network_test_rig_lookup TRUE)
# FLRig itself listens on every interface: it runs only where loopback is the only one.
set(e2e_own_network_test_flrig_real TRUE)
# udp_daemon listens on every interface; the slow link and the group are made and joined there.
set(e2e_own_network_test_forwarding TRUE)
# The TCI file counts refused connects in its network's own counters.
set(e2e_own_network_test_tci TRUE)
file(GLOB e2e_tests CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/e2e/test_*.py")
foreach(test_file IN LISTS e2e_tests)
    get_filename_component(name "${test_file}" NAME_WE)
    set(e2e_command "${VANTREL_PYTHON}" -m pytest -q -p no:cacheprovider "${test_file}")
    if(e2e_own_network_${name})
        list(PREPEND e2e_command "${CMAKE_SOURCE_DIR}/tests/e2e/own_network.sh")
    elseif(NOT e2e_no_own_network)
        list(PREPEND e2e_command "${CMAKE_SOURCE_DIR}/tests/e2e/own_network.sh" --required)
    endif()
    add_test(NAME e2e_${name} COMMAND ${e2e_command})
    # The flood measures the receiver keeping up; other files' programs beside it would measure
    # the machine instead. The spray takes all the machine has for minutes, which would stretch
    # the waits of every file beside it.
    if(name STREQUAL "test_udp_flood" OR name STREQUAL "test_udp_spray")
        set_tests_properties(e2e_${name} PROPERTIES RUN_SERIAL TRUE)
    endif()
    if(DEFINED e2e_locks_${name})
        set_tests_properties(e2e_${name} PROPERTIES RESOURCE_LOCK "${e2e_locks_${name}}")
    endif()
    # A file that passed with a test skipped (see conftest.py) is reported as skipped.
    set_tests_properties(e2e_${name} PROPERTIES
        FIXTURES_REQUIRED wine
        SKIP_RETURN_CODE 77
        TIMEOUT 900
        ENVIRONMENT "VANTREL_EXE=$<TARGET_FILE:Vantrel>;VANTREL_PROBE=$<TARGET_FILE:vantrel_probe>;VANTREL_ADD_ROOT_CERT=$<TARGET_FILE:vantrel_add_root_cert>;VANTREL_BUILD_DIR=${CMAKE_BINARY_DIR};VANTREL_SERVICE_URL=${VANTREL_SERVICE_URL};VANTREL_SETUP=${VANTREL_SETUP};VANTREL_PORTABLE_ZIP=${VANTREL_PORTABLE_ZIP}")
endforeach()

# It also needs a mount namespace of its own, and says with this code when there is none.
set_tests_properties(e2e_test_rig_lookup PROPERTIES SKIP_RETURN_CODE 77)

add_test(NAME vantrel_imports COMMAND "${CMAKE_SOURCE_DIR}/scripts/check-imports.sh" "$<TARGET_FILE:Vantrel>")
if(TARGET win_tests)
    target_link_libraries(win_tests PRIVATE version)
    # The resource checks load Vantrel.exe from beside the test program.
    add_dependencies(win_tests Vantrel)
endif()
