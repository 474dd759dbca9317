# The fuzz configuration: everything is compiled with libFuzzer's coverage hooks and the address and
# undefined-behaviour sanitizers; each target in fuzz/ links libFuzzer's driver. Any sanitizer report aborts, so
# the fuzzer stops and keeps the input that caused it.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "CLIENT_FUZZ needs clang (configure with CC=clang CXX=clang++)")
endif()
# The JSON library's and the containers' own functions carry no coverage points (fuzz/coverage_ignorelist.txt):
# coverage is spent on the client's own branches. Neither the build nor ccache reads the list's text, so its
# hash goes on the command line: a changed list compiles everything again.
set(CLIENT_FUZZ_IGNORELIST ${CMAKE_SOURCE_DIR}/fuzz/coverage_ignorelist.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CLIENT_FUZZ_IGNORELIST})
file(MD5 ${CLIENT_FUZZ_IGNORELIST} _ignorelist_hash)
set(CLIENT_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fsanitize-coverage-ignorelist=${CLIENT_FUZZ_IGNORELIST}
                      -DCLIENT_FUZZ_IGNORELIST_HASH=${_ignorelist_hash} -fno-omit-frame-pointer -O1 -g1)
add_compile_options(${CLIENT_FUZZ_FLAGS})
add_link_options(-fsanitize=address,undefined)
set(CLIENT_BENCH OFF)
