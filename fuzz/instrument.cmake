# Instrumentation of the whole tree for the fuzz targets (clang only):
# AddressSanitizer, UndefinedBehaviorSanitizer (fatal, so that the fuzzer
# stops on it) and the coverage hooks of libFuzzer. The fuzz targets link
# the libFuzzer driver themselves (fuzz/CMakeLists.txt).
if(ORVALIS_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options(-fsanitize=address,undefined -fsanitize=fuzzer-no-link
                      -fno-omit-frame-pointer -fno-sanitize-recover=undefined
                      # The AES tables are computed at compile time in more
                      # steps than clang allows by default.
                      $<$<COMPILE_LANGUAGE:CXX>:-fconstexpr-steps=16777216>)
  add_link_options(-fsanitize=address,undefined)
endif()
