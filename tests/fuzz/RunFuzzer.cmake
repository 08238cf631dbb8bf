# Runs one fuzz target for SECONDS from its seed corpus, with a fixed seed:
#   cmake -DFUZZER=... -DCORPUS=... -DWORK=... -DSECONDS=... -P RunFuzzer.cmake
# Inputs the run finds new go to WORK/new, never into the corpus. A crash, a
# sanitizer's report, an input that runs longer than 10 s (a hang) or takes
# more than 1 GiB fails the run, and the input that did it is printed in
# hexadecimal and kept in WORK.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/new)
execute_process(COMMAND ${FUZZER} -seed=1 -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=1024
                        -print_final_stats=1 -artifact_prefix=${WORK}/ ${WORK}/new ${CORPUS}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(GLOB findings ${WORK}/crash-* ${WORK}/leak-* ${WORK}/timeout-* ${WORK}/oom-* ${WORK}/slow-unit-*)
    foreach(finding IN LISTS findings)
        file(READ ${finding} bytes HEX)
        message("${finding}:\n${bytes}")
    endforeach()
    message(FATAL_ERROR "${FUZZER} failed (${status})")
endif()
