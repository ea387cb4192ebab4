# Sanitizers for every target of this project (system libraries stay as they are).
#   QUILLMERE_SANITIZE: a comma list such as "address,undefined"; empty for none.
#   QUILLMERE_FUZZ: also instrument for libFuzzer and build the targets under fuzz/ (clang only).
set(QUILLMERE_SANITIZE "" CACHE STRING "Sanitizers for our own targets, e.g. address,undefined")
option(QUILLMERE_FUZZ "Build the libFuzzer targets under fuzz/ (needs clang)" OFF)

if(QUILLMERE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QUILLMERE_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  if(QUILLMERE_SANITIZE STREQUAL "")
    set(QUILLMERE_SANITIZE "address,undefined" CACHE STRING "" FORCE)
  endif()
endif()

if(NOT QUILLMERE_SANITIZE STREQUAL "")
  set(quillmere_sanitize_flags -fsanitize=${QUILLMERE_SANITIZE} -fno-omit-frame-pointer)
  if(QUILLMERE_SANITIZE MATCHES "undefined")
    # A report must fail the run, not scroll past.
    list(APPEND quillmere_sanitize_flags -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${quillmere_sanitize_flags})
  add_link_options(${quillmere_sanitize_flags})
  if(QUILLMERE_FUZZ)
    # Coverage for the libraries; the fuzz targets link libFuzzer's main themselves.
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
  message(STATUS "Sanitizers: ${QUILLMERE_SANITIZE}")
endif()
