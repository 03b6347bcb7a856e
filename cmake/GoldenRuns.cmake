# The reference runs of tests/data/golden/, in one place: the golden tests
# give them to the render tool, and the differential tests and the benchmark
# replay run C's clock and counter (through the generated GoldenRuns.h).
set(GOLDEN_DIR ${PROJECT_SOURCE_DIR}/tests/data/golden)
set(RUN_C_COUNTER_START 0xDEADBEEF)
set(RUN_C_COUNTER_STEP 0x9E3779B97F4A7C15)
set(RUN_C_TIME_START 1000000)
set(RUN_C_TIME_STEP 1.1666666)

set(RUN_A --frames 300 --counter 0x12345678:1000003 --hashes)
set(RUN_B --frames 40 --counter 0:0 --hashes)
set(RUN_C --frames 150 --counter ${RUN_C_COUNTER_START}:${RUN_C_COUNTER_STEP} --time-start ${RUN_C_TIME_START}
          --time-step ${RUN_C_TIME_STEP} --init-frame ${GOLDEN_DIR}/noise.raw --hashes)

configure_file(${CMAKE_CURRENT_LIST_DIR}/GoldenRuns.h.in ${PROJECT_BINARY_DIR}/generated/GoldenRuns.h @ONLY)
