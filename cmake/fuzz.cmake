# The fuzz configuration: everything is compiled with libFuzzer's coverage hooks and the address and
# undefined-behaviour sanitizers; each target in fuzz/ links libFuzzer's driver. Any sanitizer report aborts, so
# the fuzzer stops and keeps the input that caused it.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "CLIENT_FUZZ needs clang (configure with CC=clang CXX=clang++)")
endif()
set(CLIENT_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -O1 -g1)
add_compile_options(${CLIENT_FUZZ_FLAGS})
add_link_options(-fsanitize=address,undefined)
set(CLIENT_BENCH OFF)
