# veltra_add_test(NAME SOURCES file... LIBRARIES target...)
# One GoogleTest executable per subsystem; each test case becomes a CTest test.
# Tests that need the real-world sample files get VELTRA_CORPUS_DIR, which is
# empty when ../shared/corpus is not beside the checkout.
function(veltra_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gtest_main)
    set(corpus "${PROJECT_SOURCE_DIR}/../shared/corpus")
    if(NOT EXISTS "${corpus}")
        set(corpus "")
    endif()
    target_compile_definitions(${name} PRIVATE
        VELTRA_CORPUS_DIR="${corpus}"
        VELTRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        VELTRA_BINARY_DIR="${PROJECT_BINARY_DIR}")
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${name}."
        PROPERTIES ENVIRONMENT "VELTRA_SETTINGS=${CMAKE_CURRENT_BINARY_DIR}/${name}.settings")
endfunction()

# Sanitized builds: a library preloaded into the test runs (see KeepLoaded.c
# and sanitizer-options.sh) so that the leaks of libraries unloaded before
# the process ends keep their library's name.
if(VELTRA_SANITIZE)
    add_library(veltra_keep_loaded SHARED ${CMAKE_CURRENT_LIST_DIR}/KeepLoaded.c)
    target_compile_options(veltra_keep_loaded PRIVATE -fno-sanitize=all)
    target_link_options(veltra_keep_loaded PRIVATE -fno-sanitize=all)
    set_target_properties(veltra_keep_loaded PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
endif()
