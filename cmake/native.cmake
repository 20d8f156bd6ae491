# Native Linux build: the platform-free core with its tests, fuzz targets and benchmarks.
include(GoogleTest)

file(GLOB core_test_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/core/*_test.cpp")
add_executable(core_tests ${core_test_sources})
target_compile_options(core_tests PRIVATE ${VANTREL_WARNINGS})
target_link_libraries(core_tests PRIVATE vantrel_core vantrel_test_support gtest_main)
# Tests that read recorded datagrams find them under tests/fixtures of this tree.
target_compile_definitions(core_tests PRIVATE VANTREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
# Every test file includes GoogleTest, whose header is most of what compiling one costs.
target_precompile_headers(core_tests PRIVATE <gtest/gtest.h>)
gtest_discover_tests(core_tests DISCOVERY_TIMEOUT 60)

# The layer order is checked once, in the plain native suite; the check's own test makes sure
# it still refuses a wrong include.
if(NOT VANTREL_SANITIZE AND NOT VANTREL_TSAN)
    add_test(NAME layer_order COMMAND "${VANTREL_PYTHON}" "${CMAKE_SOURCE_DIR}/scripts/check_layers.py" "${CMAKE_SOURCE_DIR}")
    add_test(NAME layer_order_check_refuses
             COMMAND "${VANTREL_PYTHON}" -m pytest -q -p no:cacheprovider "${CMAKE_SOURCE_DIR}/tests/scripts/check_layers_test.py")
    # The package script, as users with and without the rights to install.
    add_test(NAME deps_script
             COMMAND "${VANTREL_PYTHON}" -m pytest -q -p no:cacheprovider "${CMAKE_SOURCE_DIR}/tests/scripts/deps_test.py")
endif()

if(VANTREL_FUZZ)
    # The code under test needs coverage feedback of its own; instrumenting only the harness
    # leaves libFuzzer nearly blind.
    target_compile_options(vantrel_core PRIVATE -fsanitize=fuzzer-no-link)
    target_link_options(core_tests PRIVATE -fsanitize=fuzzer-no-link)
    file(GLOB fuzz_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/fuzz/*_fuzz.cpp")
    set(VANTREL_FUZZ_SECONDS 30 CACHE STRING "How long each fuzz target runs in the test command")
    # The receiver hands the parser datagrams of up to 64 KiB; without these the inputs never
    # grow much past the seeds.
    set(fuzz_args_datagram_fuzz "-max_len=65536 -len_control=0")
    # A sequence needs room for seventeen radios and for values past the 1,024-unit cut.
    set(fuzz_args_status_sequence_fuzz "-max_len=65536")
    # Past the JSON reader's 16 KiB limit, so that both sides of it are tried.
    set(fuzz_args_js8_message_fuzz "-max_len=20000")
    # Past the TCI client's 64 KiB bound on a frame and on text without ';'.
    set(fuzz_args_tci_client_fuzz "-max_len=140000")
    foreach(src IN LISTS fuzz_sources)
        get_filename_component(name "${src}" NAME_WE)
        add_executable(${name} "${src}")
        target_compile_options(${name} PRIVATE ${VANTREL_WARNINGS} -fsanitize=fuzzer)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_libraries(${name} PRIVATE vantrel_core vantrel_test_support)
        set(corpus "${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name}")
        set(work "${CMAKE_BINARY_DIR}/fuzz-corpus/${name}")
        add_test(NAME ${name}
                 COMMAND sh -c "mkdir -p '${work}' && exec '$<TARGET_FILE:${name}>' -max_total_time=${VANTREL_FUZZ_SECONDS} ${fuzz_args_${name}} -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 '${work}' '${corpus}'")
    endforeach()
endif()

if(VANTREL_BENCH)
    find_package(benchmark REQUIRED)
    file(GLOB bench_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/bench/*_bench.cpp")
    foreach(src IN LISTS bench_sources)
        get_filename_component(name "${src}" NAME_WE)
        add_executable(${name} "${src}")
        target_compile_options(${name} PRIVATE ${VANTREL_WARNINGS})
        target_link_libraries(${name} PRIVATE vantrel_core vantrel_test_support benchmark::benchmark)
    endforeach()
endif()
