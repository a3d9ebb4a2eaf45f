# veltra_add_fuzz_target(name SOURCES file... LIBRARIES target...
#     [INSTRUMENT target...] [DEFINITIONS definition...] [SEEDS folder...] [MAX_LEN bytes])
# One fuzz target: SOURCES define LLVMFuzzerTestOneInput. Every build makes
# name_replay, which runs the target once on each saved crash (the folder's
# crashes/name/) and each seed, as the CTest test fuzz_replay.name: a crash
# once found stays fixed, and the seeds stay valid inputs. With VELTRA_FUZZ
# (clang) the libFuzzer binary name is built too, with the INSTRUMENT
# libraries compiled for coverage, and listed in fuzz-targets.txt in the build
# directory, one tab-separated line per target (name, binary, crash folder,
# max_len, seed folders), which tools/fuzz.sh and test.sh read.
set(VELTRA_FUZZ_REPLAY_MAIN ${CMAKE_CURRENT_LIST_DIR}/../tests/support/FuzzReplay.cpp)
set(VELTRA_FUZZ_LIST ${CMAKE_BINARY_DIR}/fuzz-targets.txt)
# Libraries instrumented for edge coverage only, without compare tracing: the
# core's character classes and scanning loops compare every character with
# constants, which under tracing took over a quarter of the map target's time
# and teach the mutator nothing (the keywords are compared in the callers).
set(VELTRA_FUZZ_EDGES_ONLY veltra_core)
file(WRITE ${VELTRA_FUZZ_LIST} "")
if(VELTRA_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "VELTRA_FUZZ needs clang: configure with -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
    endif()
    add_custom_target(fuzzers)
endif()

function(veltra_add_fuzz_target name)
    cmake_parse_arguments(ARG "" "MAX_LEN" "SOURCES;LIBRARIES;INSTRUMENT;DEFINITIONS;SEEDS" ${ARGN})
    if(NOT ARG_MAX_LEN)
        set(ARG_MAX_LEN 65536)
    endif()
    set(crashes ${CMAKE_CURRENT_SOURCE_DIR}/crashes/${name})
    # A seed folder of the repository that holds nothing (a clone that lost
    # it, a path gone wrong) would have the target fuzz from nothing, with a
    # fraction of the coverage, and nobody would notice: it stops the build.
    foreach(folder ${ARG_SEEDS})
        string(FIND "${folder}" "${PROJECT_SOURCE_DIR}/" inside)
        if(inside EQUAL 0)
            file(GLOB_RECURSE seedFiles LIST_DIRECTORIES false "${folder}/*")
            if(NOT seedFiles)
                message(FATAL_ERROR "${name}: its seed folder ${folder} holds no seeds")
            endif()
        endif()
    endforeach()

    add_executable(${name}_replay ${ARG_SOURCES} ${VELTRA_FUZZ_REPLAY_MAIN})
    target_link_libraries(${name}_replay PRIVATE ${ARG_LIBRARIES})
    target_compile_definitions(${name}_replay PRIVATE ${ARG_DEFINITIONS})
    add_test(NAME fuzz_replay.${name} COMMAND ${name}_replay ${crashes} ${ARG_SEEDS})

    if(VELTRA_FUZZ)
        add_executable(${name} ${ARG_SOURCES})
        target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
        foreach(library ${ARG_INSTRUMENT})
            target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link)
            if(library IN_LIST VELTRA_FUZZ_EDGES_ONLY)
                target_compile_options(${library} PRIVATE -fno-sanitize-coverage=trace-cmp)
            endif()
        endforeach()
        add_dependencies(fuzzers ${name})
        list(JOIN ARG_SEEDS "\t" seeds)
        file(APPEND ${VELTRA_FUZZ_LIST}
             "${name}\t${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name}\t${crashes}\t${ARG_MAX_LEN}\t${seeds}\n")
    endif()
endfunction()
